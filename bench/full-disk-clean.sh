#!/usr/bin/env bash
# full-disk-clean.sh [COUNT...]: bench/smartclean's permanent road (`--clean permanent`) over a home
# Trash of COUNT items (default 1500 and 5000), each a small file with a 60-character name and its
# info file, on a small home filled to 0 bytes by its owner (the user "nobody", who runs the cleanup:
# ext4 keeps blocks only root may take). Each run is one row of:
# - DISKS (default "tmpfs ext4"): the home's file system; ext4 is made in an image file and mounted
#   through a loop device (a new folder there needs a block).
# - MODES (default "kept none given"): "kept", a first start while there was room kept the room the
#   unfinished-work records keep for a full disk; "none", the disk was full before any start (no
#   records folder yet); "given", the records folder is there but its room was given back (as after a
#   Move to Quarantine on the full disk). For the cost of the records' syncs, MODES may add "room"
#   (the home not filled) and "disk" (a home under /var/tmp, on the machine's own disk, not filled).
# - RUNTIME (default "yes no"): the session's runtime folder (XDG_RUNTIME_DIR, beside the home), or none.
# Needs root: it mounts in a private mount namespace. Prints key=value lines per run: what was
# cleaned and failed, the seconds the cleanup took (its scan excluded), and the Trash entries left.
# BUILD_DIR (default build) holds the built bench programs.
set -euo pipefail
BUILD_DIR=$(realpath "${BUILD_DIR:-build}")
COUNTS=("$@")
[ ${#COUNTS[@]} -gt 0 ] || COUNTS=(1500 5000)
[ "$(id -u)" -eq 0 ] || { echo "full-disk-clean: run as root (it mounts file systems)" >&2; exit 1; }

DISKS=${DISKS:-tmpfs ext4}
MODES=${MODES:-kept none given}
RUNTIME=${RUNTIME:-yes no}
export BUILD_DIR DISKS MODES RUNTIME
exec unshare -m --propagation private bash -s "${COUNTS[@]}" <<'INNER'
set -euo pipefail
as_owner() { setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"; }
for count in "$@"; do
for fs in $DISKS; do
for reserve in $MODES; do
for runtime in $RUNTIME; do
    [ "$reserve" = disk ] && [ "$fs" != tmpfs ] && continue
    disk=$(mktemp -d /var/tmp/tarnby-full-disk-XXXXXX)
    chmod 755 "$disk"
    if [ "$reserve" != disk ]; then
      if [ "$fs" = ext4 ]; then
        # A block for each item and each info file, the folders, and the journal of a small disk.
        truncate -s $(( count * 9 + 24576 ))k "$disk.img"
        mkfs.ext4 -q -F "$disk.img"
        mount -o loop "$disk.img" "$disk"
      else
        # Room for the items (a page each on tmpfs, item and info file) and a little more.
        mount -t tmpfs -o size=$(( count * 10 + 4096 ))k tmpfs "$disk"
      fi
    fi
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
    chown -R nobody:nogroup "$home"
    run=$disk-runtime
    mkdir -m 0700 "$run" && chown nobody:nogroup "$run"
    if [ "$runtime" = yes ]; then export XDG_RUNTIME_DIR=$run; else unset XDG_RUNTIME_DIR; fi
    # A first start keeps the room for a full disk; without it, the disk fills before any start.
    if [ "$reserve" = kept ] || [ "$reserve" = given ]; then as_owner "$BUILD_DIR/bench/smartclean" "$home" > /dev/null 2>&1; fi
    [ "$reserve" = given ] && rm -f "$home/.local/share/MirelsCleaner/Unfinished/.reserve"
    reserve_bytes=$(stat -c %s "$home/.local/share/MirelsCleaner/Unfinished/.reserve" 2>/dev/null || echo 0)
    if [ "$reserve" != room ] && [ "$reserve" != disk ]; then
      as_owner dd if=/dev/zero of="$disk/home/filler" bs=1M status=none 2>/dev/null || true
      as_owner dd if=/dev/zero of="$disk/home/filler" bs=4k oflag=append conv=notrunc status=none 2>/dev/null || true
      as_owner dd if=/dev/zero of="$disk/home/filler" bs=1 oflag=append conv=notrunc status=none 2>/dev/null || true
    fi
    free_before=$(as_owner df -B1 --output=avail "$disk" | tail -1 | tr -d ' ')
    [ "$reserve" = disk ] && sync
    out=$(as_owner "$BUILD_DIR/bench/smartclean" "$home" --clean permanent 2>/dev/null)
    start_scan=$(grep '^seconds=' <<<"$out" | cut -d= -f2)
    left=$(find "$home/.local/share/Trash/files" -mindepth 1 -maxdepth 1 | wc -l)
    info_left=$(find "$home/.local/share/Trash/info" -mindepth 1 -maxdepth 1 | wc -l)
    echo "items=$count disk=$fs reserve=$reserve runtime=$runtime reserve_bytes=$reserve_bytes free_before=$free_before" \
         "$(grep -E '^(cleaned|failed|clean_seconds)=' <<<"$out" | tr '\n' ' ')trash_left=$left info_left=$info_left scan_seconds=$start_scan"
    if [ "$reserve" = disk ]; then rm -rf "$disk"; else umount "$disk"; rm -rf "$disk" "$disk.img"; fi
    rm -rf "$run"
done
done
done
done
INNER
