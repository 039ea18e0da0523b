#!/usr/bin/env bash
# Compares the scan walk with `du -s` and `gdu -n -p` in one run, warm and cold, on a generated
# tree and on /usr; then the walk on two cores against the single-thread reference walk, and the
# memory per entry. Medians of RUNS runs per tool, the tools alternating; before each cold run the
# page cache is dropped (root only). gdu is installed for this comparison only.
#
#   bench/compare-scan.sh BUILD_DIR [TREE_DIR]     (TREE_DIR default: /tmp/tarnby-scan-tree)
set -euo pipefail
build=${1:?usage: compare-scan.sh BUILD_DIR [TREE_DIR]}
tree=${2:-/tmp/tarnby-scan-tree}
runs=${RUNS:-5}
scan="$build/bench/scan"

if ! command -v gdu >/dev/null; then
  [ "$(id -u)" -eq 0 ] || { echo "gdu is missing; install it (apt-get install gdu) or run as root" >&2; exit 1; }
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends gdu >/dev/null
fi
[ -d "$tree" ] || "$build/bench/make-tree" "$tree" 100000 400000 42 >/dev/null

can_drop=0
[ "$(id -u)" -eq 0 ] && [ -w /proc/sys/vm/drop_caches ] && can_drop=1
drop() { sync; echo 3 > /proc/sys/vm/drop_caches; }

# Wall seconds of one command.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { print e - s }'
}
median() { sort -g | awk '{ a[NR] = $1 } END { printf "%.3f", a[int((NR + 1) / 2)] }'; }

compare() {  # compare NAME DIR warm|cold
  local name=$1 dir=$2 mode=$3 i ours="" du="" gdu=""
  if [ "$mode" = warm ]; then du -s "$dir" >/dev/null 2>&1 || true; fi
  for ((i = 0; i < runs; i++)); do
    for tool in ours du gdu; do
      [ "$mode" = cold ] && drop
      case $tool in
        ours) ours+="$(seconds "$scan" "$dir")"$'\n' ;;
        du) du+="$(seconds du -s "$dir")"$'\n' ;;
        gdu) gdu+="$(seconds gdu -n -p "$dir")"$'\n' ;;
      esac
    done
  done
  printf '%s_%s_ours_s=%s\n' "$name" "$mode" "$(printf '%s' "$ours" | median)"
  printf '%s_%s_du_s=%s\n' "$name" "$mode" "$(printf '%s' "$du" | median)"
  printf '%s_%s_gdu_s=%s\n' "$name" "$mode" "$(printf '%s' "$gdu" | median)"
}

"$scan" "$tree" | grep '^threads='
for dir in "$tree:tree" "/usr:usr"; do
  compare "${dir##*:}" "${dir%%:*}" warm
  if [ $can_drop = 1 ]; then compare "${dir##*:}" "${dir%%:*}" cold; fi
done

# Two cores: the parallel walk against the single-thread reference walk.
two="" one=""
for ((i = 0; i < runs; i++)); do
  two+="$(seconds taskset -c 0,1 "$scan" "$tree")"$'\n'
  one+="$(seconds taskset -c 0,1 "$scan" "$tree" --threads 1)"$'\n'
done
printf 'tree_2cores_parallel_s=%s\ntree_2cores_reference_s=%s\n' "$(printf '%s' "$two" | median)" "$(printf '%s' "$one" | median)"

# Memory per entry: (peak on the tree - peak on an empty folder) / entries find lists.
empty=$(mktemp -d)
peak_tree=$("$scan" "$tree" | sed -n 's/^peak_rss_kib=//p')
peak_empty=$("$scan" "$empty" | sed -n 's/^peak_rss_kib=//p')
rmdir "$empty"
entries=$(find "$tree" -xdev | wc -l)
printf 'peak_rss_tree_kib=%s\npeak_rss_empty_kib=%s\nentries=%s\nbytes_per_entry=%s\n' "$peak_tree" "$peak_empty" \
  "$entries" "$(awk -v t="$peak_tree" -v e="$peak_empty" -v n="$entries" 'BEGIN { printf "%.1f", (t - e) * 1024 / n }')"
