#!/usr/bin/env bash
# A DR5/VUR volume as the desktop mounts it: dr5vol's FAT image, mounted as a real file system under
# a media folder, found by "nrdlm-cli transfer dr5" through the mount table (no --volume), downloaded,
# and left as it was.
#   dr5_fat_volume_test.sh DR5VOL NRDLM-CLI
set -euo pipefail
dr5vol=$1
cli=$2
work=$(mktemp -d)
mounted=
fusepid=
volume=$work/media/DR5VUR
isMounted() { grep -q " $volume " /proc/self/mountinfo; }
unmount() {
    if [ "$mounted" = fusefat ]; then
        fusermount -u "$volume" 2>/dev/null || umount "$volume"
        wait "$fusepid" || true # every write reached the image
    elif [ -n "$mounted" ]; then
        umount "$volume"
    fi
}
cleanup() {
    unmount || true
    rm -rf "$work"
}
trap cleanup EXIT
skip() {
    echo "SKIP: $*"
    exit 77
}
export MTOOLS_SKIP_CHECK=1

command -v mkfs.fat >/dev/null && command -v mcopy >/dev/null || skip "mkfs.fat or mtools is not installed"
"$dr5vol" --demo --image "$work/dr5.img"

# A volume as the device shows it: its label, and long names over 8.3 short names.
mlabel -s -i "$work/dr5.img" :: | grep -q 'Volume label is DR5VUR' || {
    echo "the image's volume label is not DR5VUR" >&2
    exit 1
}
listing=$(mdir -i "$work/dr5.img" ::/.system/data)
for name in 'FLASH~1  DAT .* flash\.data$' 'DEVICE~1 DAT .* device\.data$'; do
    grep -Eq "$name" <<<"$listing" || {
        echo "the image's .system/data lacks \"$name\":" >&2
        echo "$listing" >&2
        exit 1
    }
done
# What the volume holds: every entry with its size and times, and the files' bytes. (Mounting itself
# marks the FAT in use, as any driver does; that is no change of the volume's content.)
content() {
    mdir -/ -a -i "$work/dr5.img" ::/
    for f in device.data flash.data; do mtype -i "$work/dr5.img" "::/.system/data/$f" | sha256sum; done
}
before=$(content)

# Mounted read-write as udisks does: the kernel's vfat through a loop device, else fusefat.
mkdir -p "$volume" "$work/home"
if mount -o loop "$work/dr5.img" "$volume" 2>"$work/mount.err"; then
    mounted="loop mount"
elif [ -c /dev/fuse ] && command -v fusefat >/dev/null; then
    fusefat -f -o rw+ "$work/dr5.img" "$volume" >"$work/fusefat.log" 2>&1 &
    fusepid=$!
    mounted=fusefat
    for _ in $(seq 200); do
        isMounted || ! kill -0 "$fusepid" 2>/dev/null && break
        sleep 0.05
    done
    isMounted || {
        mounted=
        kill "$fusepid" 2>/dev/null || true
        skip "no FAT mount possible here (loop: $(head -1 "$work/mount.err"); fusefat: $(tail -1 "$work/fusefat.log"))"
    }
else
    skip "no FAT mount possible here (loop: $(head -1 "$work/mount.err"); no fusefat or /dev/fuse)"
fi

out=$(env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_DOCUMENTS_DIR="$work/home/Documents" "$cli" transfer dr5 2>"$work/cli.err") || {
    echo "nrdlm-cli transfer dr5 failed:" >&2
    cat "$work/cli.err" >&2
    exit 1
}
grep -qx 'Log data files located.' <<<"$out" || { echo "the volume was not found: $out" >&2; exit 1; }
grep -qx 'New dives: 5' <<<"$out" || { echo "the five dives did not arrive: $out" >&2; exit 1; }
dives=$(find "$work/home" -name '*.nrdive' | wc -l)
[ "$dives" -eq 5 ] || { echo "the store holds $dives dives, not 5" >&2; exit 1; }

# Unmounted, the volume holds what it held.
how=$mounted
unmount
mounted=
after=$(content)
[ "$after" = "$before" ] || {
    echo "the download changed the volume:" >&2
    diff <(echo "$before") <(echo "$after") >&2
    exit 1
}
echo "DR5/VUR FAT volume ($how): found through the mount table, 5 dives, volume unchanged"
