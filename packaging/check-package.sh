#!/usr/bin/env bash
# Checks a built Debian package of the program without installing it: the files it holds, its
# dependencies and maintainer scripts, and the unpacked tree (desktop entry, file type, udev rule,
# icons, manual pages, and the installed nrdlm-cli running from it).
#   packaging/check-package.sh nrdlm_VERSION_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."

deb=${1:?usage: $0 PACKAGE.deb}
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() {
    echo "check-package: $*" >&2
    failures=$((failures + 1))
}

files=(
    usr/bin/nrdlm
    usr/bin/nrdlm-cli
    usr/share/doc/nrdlm/NereonDivelog.html
    usr/share/icons/hicolor/scalable/apps/nrdlm.svg
    usr/share/icons/hicolor/48x48/apps/nrdlm.png
    usr/share/icons/hicolor/256x256/apps/nrdlm.png
    usr/share/applications/com.tidewell.nereon.nrdlm.desktop
    usr/share/metainfo/com.tidewell.nereon.nrdlm.metainfo.xml
    usr/share/mime/packages/nrdlm.xml
    usr/share/bash-completion/completions/nrdlm-cli
    usr/lib/udev/rules.d/60-nereon-x1.rules
    usr/share/man/man1/nrdlm.1.gz
    usr/share/man/man1/nrdlm-cli.1.gz
    usr/share/doc/nrdlm/copyright
    usr/share/doc/nrdlm/changelog.gz
    usr/libexec/nrdlm/cradlekit64
    usr/libexec/nrdlm/cradlekit32
    usr/share/polkit-1/actions/com.tidewell.nereon.cradlekit.policy
)
listing=$(dpkg-deb -c "$deb")
for f in "${files[@]}"; do
    grep -q " \./$f\$" <<<"$listing" || fail "the package lacks /$f"
done

# Dependencies found by dpkg-shlibdeps, and the scripts that refresh the desktop's databases.
grep -q 'libqt6widgets6' <<<"$(dpkg-deb -f "$deb" Depends)" || fail "Depends lacks the Qt libraries"
grep -q 'qt6-qpa-plugins' <<<"$(dpkg-deb -f "$deb" Depends)" || fail "Depends lacks the Qt platform plugins"
grep -q 'qt6-wayland' <<<"$(dpkg-deb -f "$deb" Recommends)" || fail "Recommends lacks the Wayland plugin"
dpkg-deb -e "$deb" "$root/DEBIAN"
for script in postinst postrm; do
    [ -x "$root/DEBIAN/$script" ] || fail "no executable $script"
    sh -n "$root/DEBIAN/$script" || fail "$script is no valid shell script"
done
grep -q 'update-desktop-database' "$root/DEBIAN/postinst" || fail "postinst leaves the menu database alone"

dpkg-deb -x "$deb" "$root"
for f in "${files[@]}"; do
    [ -s "$root/$f" ] || fail "/$f is empty once unpacked"
done

# The menu entry, and the file type it opens.
desktop="$root/usr/share/applications/com.tidewell.nereon.nrdlm.desktop"
desktop-file-validate "$desktop" || fail "the desktop entry does not validate"
for line in 'Name=Nereon Divelog' 'Exec=nrdlm %f' 'Icon=nrdlm' 'MimeType=application/x-nrdive;'; do
    grep -qxF "$line" "$desktop" || fail "the desktop entry lacks \"$line\""
done
grep -q '^Categories=.*;$' "$desktop" || fail "the desktop entry has no categories"
mime="$root/usr/share/mime/packages/nrdlm.xml"
xmllint --noout "$mime" || fail "the MIME package is not well-formed XML"
glob=$(xmllint --xpath 'string(//*[local-name()="mime-type"][@type="application/x-nrdive"]/*[local-name()="glob"]/@pattern)' "$mime")
[ "$glob" = '*.nrdive' ] || fail "the MIME package gives application/x-nrdive the glob \"$glob\""
update-mime-database "$root/usr/share/mime" 2>/dev/null || fail "update-mime-database refuses the MIME package"
grep -qxF 'application/x-nrdive:*.nrdive' "$root/usr/share/mime/globs" || fail "*.nrdive is not in the built MIME database"

# The software-centre entry: valid, named after the desktop entry, offering the same file type, with a
# screenshot of the tree's own picture at the size it states.
metainfo="$root/usr/share/metainfo/com.tidewell.nereon.nrdlm.metainfo.xml"
appstreamcli validate --pedantic --no-net "$metainfo" >&2 || fail "appstreamcli rejects the metainfo file"
appstreamcli validate-tree --pedantic --no-net "$root" >&2 || fail "appstreamcli rejects the installed tree"
meta() { xmllint --xpath "string($1)" "$metainfo"; }
[ "$(meta '/component/id')" = "$(basename "$desktop" .desktop)" ] || fail "the metainfo id is not the desktop entry's name"
[ "$(meta '/component/launchable')" = "$(basename "$desktop")" ] || fail "the metainfo launches another desktop entry"
[ "$(meta '/component/provides/mediatype')" = application/x-nrdive ] || fail "the metainfo provides no application/x-nrdive"
shot=packaging/screenshots/$(basename "$(meta '/component/screenshots/screenshot/image')")
file -b "$shot" | grep -q "PNG image data, $(meta '/component/screenshots/screenshot/image/@width') x $(meta '/component/screenshots/screenshot/image/@height')" ||
    fail "$shot is missing or not the size the metainfo states"

# The X1 attachment: every product of the vendor, for the user at the seat.
rules="$root/usr/lib/udev/rules.d/60-nereon-x1.rules"
for product in ea60 ea61 ea62; do
    for subsystem in usb tty; do
        grep -Eq "^SUBSYSTEM==\"$subsystem\".*idVendor\}==\"10c4\".*idProduct\}==\"$product\".*TAG\+=\"uaccess\"" \
            "$rules" || fail "the udev rules miss $subsystem device 10c4:$product"
    done
done

# pkexec starts the installer from where the package puts it.
policy="$root/usr/share/polkit-1/actions/com.tidewell.nereon.cradlekit.policy"
xmllint --noout "$policy" || fail "the polkit action is not well-formed XML"
grep -qF '>/usr/libexec/nrdlm/cradlekit64<' "$policy" || fail "the polkit action does not name the installer"

icons="$root/usr/share/icons/hicolor"
file -b "$icons/scalable/apps/nrdlm.svg" | grep -q 'SVG' || fail "the scalable icon is no SVG"
for size in 48 256; do
    file -b "$icons/${size}x${size}/apps/nrdlm.png" | grep -q "PNG image data, $size x $size" ||
        fail "the ${size} px icon is no $size x $size PNG"
done

# The installed tool runs as it is: Qt comes from the system.
cli="$root/usr/bin/nrdlm-cli"
version=$("$cli" --version) || fail "the installed nrdlm-cli does not run"
[ "$version" = "nrdlm-cli $(dpkg-deb -f "$deb" Version)" ] || fail "nrdlm-cli --version says \"$version\""
file -b "$root/usr/bin/nrdlm" | grep -q ', stripped' || fail "nrdlm is not stripped"

# Every command of the tool is in its manual page and in the README.
for page in nrdlm nrdlm-cli; do
    zcat "$root/usr/share/man/man1/$page.1.gz" | groff -man -Tutf8 -ww -z 2>&1 | grep . &&
        fail "$page.1 has groff warnings"
done
commands=$("$cli" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z0-9-]*\).*/\1/p')
[ -n "$commands" ] || fail "nrdlm-cli --help lists no commands"
for command in $commands; do
    zcat "$root/usr/share/man/man1/nrdlm-cli.1.gz" | grep -q "^\.B $command\( \|$\)" ||
        fail "nrdlm-cli.1 does not describe \"$command\""
    grep -q "^    nrdlm-cli $command\( \|$\)" README.md || fail "README.md does not list \"nrdlm-cli $command\""
done

# The change log's latest entry is this version.
zcat "$root/usr/share/doc/nrdlm/changelog.gz" | head -1 | grep -qF "nrdlm ($(dpkg-deb -f "$deb" Version))" ||
    fail "the change log does not begin with this version"

# Debian's own checks: any error or warning fails; informational tags are only shown.
lintian_out=$(lintian --no-cfg --display-info "$deb" 2>&1) || true
[ -n "$lintian_out" ] && echo "$lintian_out" >&2
grep -Eq '^[EW]: ' <<<"$lintian_out" && fail "lintian reports errors or warnings"

if [ "$failures" -gt 0 ]; then
    echo "check-package: $failures problem(s) in $deb" >&2
    exit 1
fi
echo "check-package: $deb holds a sound installation"
