#!/usr/bin/env bash
# compare-dupes.sh [WORK_DIR]: our duplicate finder beside jdupes, rdfind and fdupes on one
# generated tree, warm, each timed as a whole process, best of 3; the whole-content stage's rate
# against one thread reading and hashing a warm 1 GiB file; our groups against fdupes'; and the
# large-file walk against find. Installs the three tools by apt-get when missing (for this bench
# only). Prints key=value lines. BUILD_DIR (default build) holds the built bench programs; SEED
# picks the tree.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:-build}
WORK=${1:-/tmp/tarnby-dupes-bench}
SEED=${SEED:-7}
MIN=102400

missing=()
for tool in jdupes rdfind fdupes; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if [ ${#missing[@]} -gt 0 ]; then
  [ "$(id -u)" -eq 0 ] || { echo "compare-dupes: install ${missing[*]} first (as root)" >&2; exit 1; }
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
fi

mkdir -p "$WORK"
TREE=$WORK/tree
if [ ! -d "$TREE" ]; then
  "$BUILD_DIR/bench/make-dupes-tree" "$TREE" "$SEED" | sed 's/^/tree_/'
fi
if [ ! -f "$WORK/one-gib" ]; then
  head -c 1073741824 /dev/urandom > "$WORK/one-gib"
fi
# Warm: every file read once, so each run below is served from the page cache.
find "$TREE" -type f -print0 | xargs -0 cat > /dev/null
cat "$WORK/one-gib" > /dev/null

export BUILD_DIR WORK TREE MIN
python3 - <<'PY'
import os, subprocess, sys, tempfile, time

build, work, tree, minsize = os.environ["BUILD_DIR"], os.environ["WORK"], os.environ["TREE"], os.environ["MIN"]
dupes = os.path.join(build, "bench", "dupes")
cores = os.cpu_count()

def best_of_3(name, argv, cwd=None):
    best, out, err = None, b"", b""
    for _ in range(3):
        start = time.perf_counter()
        p = subprocess.run(argv, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        took = time.perf_counter() - start
        if p.returncode not in (0, 1):
            sys.exit(f"compare-dupes: {name} failed ({p.returncode}): {p.stderr.decode(errors='replace')[:400]}")
        if best is None or took < best:
            best, out, err = took, p.stdout, p.stderr
    print(f"{name}_seconds={best:.3f}")
    return best, out, err

def keyvalues(text):
    return dict(l.split("=", 1) for l in text.decode().splitlines() if "=" in l and not l.startswith("/"))

rate = float(keyvalues(subprocess.run([dupes, "--hash-rate", os.path.join(work, "one-gib")], stdout=subprocess.PIPE, check=True).stdout)["hash_rate_bytes_per_second"])
print(f"one_thread_hash_rate_bytes_per_second={rate:.0f}")
# What this machine gives when every core does the same at once (shared machines fall short of
# cores x one thread): as many single-thread runs side by side, their rates summed.
runs = [subprocess.Popen([dupes, "--hash-rate", os.path.join(work, "one-gib")], stdout=subprocess.PIPE) for _ in range(cores)]
together = sum(float(keyvalues(p.communicate()[0])["hash_rate_bytes_per_second"]) for p in runs)
print(f"all_cores_side_by_side_hash_rate_bytes_per_second={together:.0f}")

ours, ours_out, ours_err = best_of_3("ours", [dupes, tree])
# The whole-content stage's rate: best of three separate runs, as the times above.
whole_rates = []
for _ in range(3):
    p = subprocess.run([dupes, tree], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
    whole_rates.append(float(keyvalues(p.stderr)["whole_bytes_per_second"]))
stage = keyvalues(ours_err)
for k in ("files_accepted", "size_groups", "head_files", "whole_files", "whole_bytes", "walk_seconds", "head_seconds", "whole_seconds"):
    print(f"ours_{k}={stage[k]}")
jd, _, _ = best_of_3("jdupes", ["jdupes", "-r", "-q", "-A", "-X", f"size+=:{minsize}", tree])
with tempfile.TemporaryDirectory() as scratch:
    rd, _, _ = best_of_3("rdfind", ["rdfind", "-minsize", minsize, "-checksum", "sha256", tree], cwd=scratch)
fd, fd_out, _ = best_of_3("fdupes", ["fdupes", "-r", "-q", "-A", "-G", minsize, tree])

fastest = min(jd, rd, fd)
print(f"fastest_other_seconds={fastest:.3f}")
print(f"time_budget_met={'yes' if ours <= fastest else 'no'}")
whole = max(whole_rates)
print(f"whole_stage_bytes_per_second={whole:.0f}")
print(f"whole_stage_share_of_cores={whole / (cores * rate):.2f}")
print(f"rate_budget_met={'yes' if whole >= 0.7 * cores * rate else 'no'}")
print(f"whole_stage_share_of_side_by_side={whole / together:.2f}")

# Groups: ours against fdupes', and what of the difference our rules explain.
def ours_groups(text):
    return {frozenset(l.split("\t")) for l in text.decode().splitlines() if l.startswith("/")}
def fdupes_groups(text):
    groups, cur = [], []
    for l in text.decode().splitlines():
        if l: cur.append(l)
        elif cur: groups.append(cur); cur = []
    if cur: groups.append(cur)
    return [frozenset(g) for g in groups]
SUFFIXES = (".photoslibrary", ".migratedphotolibrary", ".musiclibrary", ".tvlibrary", ".aplibrary", ".imovielibrary",
            ".fcpbundle", ".theater", ".band", ".logicx", ".app", ".framework", ".bundle", ".plugin", ".pvm", ".vmwarevm", ".utm")
def in_package(path):
    rel = os.path.relpath(os.path.dirname(path), tree)
    return any(c.lower().endswith(SUFFIXES) for c in rel.split(os.sep) if c != ".")
def files_of(group):
    # A file is its (device, inode): another name of a listed file is not another copy.
    return frozenset((st.st_dev, st.st_ino) for st in (os.lstat(p) for p in group))
def explained(group):
    # Packages are not entered.
    kept = files_of(p for p in group if not in_package(p))
    return kept if len(kept) > 1 else None
mine, theirs = ours_groups(ours_out), fdupes_groups(fd_out)
theirs_explained = {g for g in map(explained, theirs) if g}
mine_files = {files_of(g) for g in mine}
print(f"groups_ours={len(mine)}")
print(f"groups_fdupes={len(theirs)}")
print(f"groups_equal_raw={'yes' if mine == set(theirs) else 'no'}")
print(f"groups_fdupes_in_packages={sum(1 for g in theirs if all(in_package(p) for p in g))}")
print(f"groups_differing_after_our_rules={len(mine_files ^ theirs_explained)}")
PY

# The large-file walk lists exactly what find lists at or above the size.
"$BUILD_DIR/bench/largefiles" "$TREE" "$MIN" > "$WORK/largefiles.out"
grep '^seconds=' "$WORK/largefiles.out" | sed 's/^/largefiles_/'
grep -v -E '^(files|seconds)=' "$WORK/largefiles.out" | LC_ALL=C sort > "$WORK/largefiles.sorted"
find "$TREE" -xdev -type f -printf '%s\t%p\n' | awk -F'\t' -v min="$MIN" '$1 >= min { print $2 }' | LC_ALL=C sort > "$WORK/find.sorted"
echo "largefiles_files=$(wc -l < "$WORK/largefiles.sorted")"
cmp -s "$WORK/largefiles.sorted" "$WORK/find.sorted" && echo "largefiles_equal_find=yes" || echo "largefiles_equal_find=no"
