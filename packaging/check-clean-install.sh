#!/usr/bin/env bash
# Installs a built package into a clean Debian 12 root made by debootstrap (minbase, from the Debian
# archive this machine's apt uses) with --no-install-recommends, and starts the programs inside it:
# nrdlm-cli --version and list, and nrdlm on the offscreen platform and on an X server (the host's
# Xvfb, so the root holds nothing but what the package pulls in). The bare root and the downloaded
# packages are kept in the machine's cache (/var/cache/nrdlm/clean-root, or NRDLM_CLEAN_ROOT_CACHE) for
# the next run, from whichever clone. Where no root can be made here, it says why and exits 0.
#   packaging/check-clean-install.sh nrdlm_VERSION_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."

deb=$(realpath "${1:?usage: $0 PACKAGE.deb}")
cache=${NRDLM_CLEAN_ROOT_CACHE:-/var/cache/nrdlm/clean-root}
skip() {
    echo "check-clean-install: skipped: $*"
    exit 0
}
fail() {
    echo "check-clean-install: $*" >&2
    exit 1
}
[ "$(id -u)" -eq 0 ] || skip "making a Debian root and entering it needs root"
command -v debootstrap >/dev/null || skip "debootstrap is not installed"
command -v Xvfb >/dev/null || skip "Xvfb is not installed"

# The archive that serves bookworm to this machine (deb822 .sources or one-line sources.list).
mirror=$(
    {
        awk '/^URIs:/ {u=$2} /^Suites:/ && / bookworm( |$)/ {print u}' /etc/apt/sources.list.d/*.sources 2>/dev/null
        sed -n 's/^deb \(\[[^]]*\] \)\?\([^ ]*\) bookworm .*/\2/p' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null
    } | head -1 || true
)
[ -n "$mirror" ] || skip "this machine's apt sources name no Debian 12 (bookworm) archive"

mkdir -p "$cache/archives/partial"
tarball=$cache/bookworm-minbase.tar.gz
root=$cache/root
mounts=()
cleanup() {
    local m
    for ((m = ${#mounts[@]} - 1; m >= 0; m--)); do umount -l "${mounts[m]}" 2>/dev/null || true; done
    [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$root"
}
trap cleanup EXIT
bind() { # bind SOURCE TARGET-IN-ROOT
    mkdir -p "$root$2"
    mount --bind "$1" "$root$2" || return 1
    mounts+=("$root$2")
}

rm -rf "$root"
if [ ! -s "$tarball" ]; then
    echo "check-clean-install: making a Debian 12 root from $mirror (once; kept in $tarball)"
    debootstrap --variant=minbase bookworm "$root" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
        skip "debootstrap cannot make the root: $(tail -1 "$cache/debootstrap.log")"
    cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
    chroot "$root" apt-get update -qq >>"$cache/debootstrap.log" 2>&1 ||
        skip "the root cannot reach $mirror: $(tail -1 "$cache/debootstrap.log")"
    chroot "$root" apt-get clean
    # The root is thrown away after each run: dpkg need not sync every file it unpacks.
    echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/unsafe-io"
    tar -C "$root" -czf "$tarball.part" . && mv "$tarball.part" "$tarball"
else
    mkdir -p "$root"
    tar -C "$root" -xzf "$tarball"
fi

bind /proc /proc || skip "cannot mount /proc into the root"
bind /dev /dev
bind /sys /sys
bind "$cache/archives" /var/cache/apt/archives
# The host's X server sockets, for the Xvfb started below.
mkdir -p -m 1777 /tmp/.X11-unix
bind /tmp/.X11-unix /tmp/.X11-unix
cp -L /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
cp "$deb" "$root/tmp/"
inside() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

install() {
    inside env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "./tmp/$(basename "$deb")" >>"$cache/apt.log" 2>&1
}
# The package lists kept with the root serve until the archive has moved on.
: >"$cache/apt.log"
echo "check-clean-install: root ready after ${SECONDS}s"
if ! install; then
    inside apt-get update -qq >>"$cache/apt.log" 2>&1 || skip "the root cannot reach $mirror: $(tail -1 "$cache/apt.log")"
    install || {
        tail -20 "$cache/apt.log" >&2
        fail "apt-get cannot install the package into a clean root"
    }
fi
echo "check-clean-install: package installed after ${SECONDS}s"
inside dpkg-query -W qt6-qpa-plugins >/dev/null || fail "the package did not pull in qt6-qpa-plugins"

version=$(inside nrdlm-cli --version) || fail "nrdlm-cli does not run in the clean root"
[ "$version" = "nrdlm-cli $(dpkg-deb -f "$deb" Version)" ] || fail "nrdlm-cli --version says \"$version\""
inside nrdlm-cli list >/dev/null || fail "nrdlm-cli list fails in the clean root"

# nrdlm runs until stopped: still running after a few seconds, with no word about the platform.
starts() { # starts LABEL [VARIABLE=VALUE...]
    local label=$1 status
    shift
    status=0
    inside env "$@" timeout 3 nrdlm >"$cache/nrdlm.log" 2>&1 || status=$?
    if [ "$status" -ne 124 ] || grep -Eiq 'qt\.qpa|platform plugin' "$cache/nrdlm.log"; then
        cat "$cache/nrdlm.log" >&2
        fail "nrdlm does not start $label in the clean root (exit $status)"
    fi
}
starts "offscreen" QT_QPA_PLATFORM=offscreen
display=$(for n in $(seq 90 120); do [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || { echo "$n"; break; }; done)
Xvfb ":$display" -nolisten tcp -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -S "/tmp/.X11-unix/X$display" ] && break
    sleep 0.05
done
[ -S "/tmp/.X11-unix/X$display" ] || fail "Xvfb did not start"
starts "on an X server" DISPLAY=":$display"

echo "check-clean-install: the package installs into a clean Debian 12 root, and nrdlm-cli and nrdlm start there (${SECONDS}s)"
