#!/usr/bin/env bash
# full-disk-clean.sh [COUNT...]: bench/smartclean's permanent road (`--clean permanent`) over a home
# Trash of COUNT items (default 1500 and 5000), each a small file with a 60-character name and its
# info file, on a tmpfs home filled to 0 bytes: once with the room the unfinished-work records keep
# for a full disk ("kept"), once without it ("none": the disk was already full at the first start).
# For the cost of the records' syncs, MODES may add "room" (the tmpfs not filled) and "disk" (a home
# under /var/tmp, on the machine's own disk, not filled). Needs root: it mounts the tmpfs in a
# private mount namespace. Prints key=value lines per run: what was cleaned and failed, the seconds
# the cleanup took (its scan excluded), and the Trash entries left.
# BUILD_DIR (default build) holds the built bench programs; MODES (default "kept none") the runs.
set -euo pipefail
BUILD_DIR=$(realpath "${BUILD_DIR:-build}")
COUNTS=("$@")
[ ${#COUNTS[@]} -gt 0 ] || COUNTS=(1500 5000)
[ "$(id -u)" -eq 0 ] || { echo "full-disk-clean: run as root (it mounts a tmpfs)" >&2; exit 1; }

MODES=${MODES:-kept none}
export BUILD_DIR MODES
exec unshare -m --propagation private bash -s "${COUNTS[@]}" <<'INNER'
set -euo pipefail
for count in "$@"; do
  for reserve in $MODES; do
    disk=$(mktemp -d /var/tmp/tarnby-full-disk-XXXXXX)
    # Room for the items (a page each on tmpfs, item and info file) and a little more.
    [ "$reserve" = disk ] || mount -t tmpfs -o size=$(( count * 10 + 4096 ))k tmpfs "$disk"
    home=$disk/home
    mkdir -p "$home/.local/share/Trash/files" "$home/.local/share/Trash/info"
    python3 - "$home/.local/share/Trash" "$count" <<'PY'
import sys
trash, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    name = "Screenshot from 2024-03-25 at 10.15.%05d - copy of one .png" % i  # 60 characters
    assert len(name) == 60
    with open(f"{trash}/files/{name}", "w") as f:
        f.write("screenshot %d\n" % i)
    with open(f"{trash}/info/{name}.trashinfo", "w") as f:
        f.write(f"[Trash Info]\nPath=/home/user/Pictures/{name.replace(' ', '%20')}\nDeletionDate=2024-03-25T10:15:00\n")
PY
    # A first start keeps the room for a full disk; without it, the disk fills before any start.
    if [ "$reserve" = kept ]; then "$BUILD_DIR/bench/smartclean" "$home" > /dev/null 2>&1; fi
    reserve_bytes=$(stat -c %s "$home/.local/share/MirelsCleaner/Unfinished/.reserve" 2>/dev/null || echo 0)
    if [ "$reserve" = kept ] || [ "$reserve" = none ]; then
      dd if=/dev/zero of="$disk/filler" bs=1M status=none 2>/dev/null || true
      dd if=/dev/zero of="$disk/filler" bs=4k oflag=append conv=notrunc status=none 2>/dev/null || true
    fi
    free_before=$(df -B1 --output=avail "$disk" | tail -1 | tr -d ' ')
    [ "$reserve" = disk ] && sync
    out=$("$BUILD_DIR/bench/smartclean" "$home" --clean permanent 2>/dev/null)
    start_scan=$(grep '^seconds=' <<<"$out" | cut -d= -f2)
    left=$(find "$home/.local/share/Trash/files" -mindepth 1 -maxdepth 1 | wc -l)
    info_left=$(find "$home/.local/share/Trash/info" -mindepth 1 -maxdepth 1 | wc -l)
    echo "items=$count reserve=$reserve reserve_bytes=$reserve_bytes free_before=$free_before" \
         "$(grep -E '^(cleaned|failed|clean_seconds)=' <<<"$out" | tr '\n' ' ')trash_left=$left info_left=$info_left scan_seconds=$start_scan"
    if [ "$reserve" = disk ]; then rm -rf "$disk"; else umount "$disk"; rmdir "$disk"; fi
  done
done
INNER
