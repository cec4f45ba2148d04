#!/usr/bin/env bash
# Compares the speed of two revisions of the engine side by side: builds
# bench/tarvolen_signature for each, runs `tarvolen_signature DEPTH`
# alternately old, new, old, new ... RUNS times each, and prints every run,
# the medians of nodes per second (wall clock) and nodes per CPU second, and
# the ratio new/old of the medians.  Both sides must search the same tree: the
# Bench numbers have to agree, or the comparison fails.
#
# Usage: tools/compare-revisions.sh OLD NEW [RUNS] [DEPTH]
#   OLD, NEW  any revision git understands (HEAD~1, a branch, a hash), or
#             WORKTREE for the working tree as it is, uncommitted changes and
#             untracked files (not ignored ones) included
#   RUNS      runs of each side (default 5)
#   DEPTH     search depth (default 7)
#
# Environment (optional):
#   OLD_CMAKE_ARGS, NEW_CMAKE_ARGS  extra CMake options for one side, split at
#       spaces, e.g. NEW_CMAKE_ARGS="-DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON"
#   TARVOLEN_COMPARE_CACHE  build cache (default tarvolen-compare in the temporary folder);
#       one folder per commit (and CMake options), reused by later comparisons
#
# Sources are taken with `git archive` into a scratch folder that is removed
# at the end; builds are Release, -j1.
# Exit status: 0 when the Bench numbers agree, 1 when they differ or a run
# fails, 2 on bad arguments or a failed build.
set -u -o pipefail
TOOL=compare-revisions; DIE_STATUS=2; . "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
bad_usage() { echo "compare-revisions: $*" >&2; usage >&2; exit 2; }

case ${1:-} in -h|--help) usage; exit 0 ;; esac
(($# >= 2 && $# <= 4)) || bad_usage "expected OLD NEW [RUNS] [DEPTH]"
old_rev=$1
new_rev=$2
runs=${3:-5}
depth=${4:-7}
[[ $runs =~ ^[1-9][0-9]*$ ]] || bad_usage "RUNS must be a positive number, got '$runs'"
[[ $depth =~ ^[1-9][0-9]*$ ]] || bad_usage "DEPTH must be a positive number, got '$depth'"
command -v python3 >/dev/null || die "python3 is needed"

repo_root=$(git -C "$tools_dir" rev-parse --show-toplevel) || die "not in a git repository"
cache=${TARVOLEN_COMPARE_CACHE:-${TMPDIR:-/tmp}/tarvolen-compare}
mkdir -p "$cache" || die "cannot create $cache"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarvolen-compare-src.XXXXXX") || die "mktemp failed"
trap 'rm -rf "$scratch"' EXIT

# Prints the tree-ish to archive and the cache name for a revision.
resolve() {
    local rev=$1 index tree commit
    if [[ $rev == WORKTREE ]]; then
        # The working tree as a tree object: everything git would add,
        # through an index of our own so the real one is left alone.
        index=$scratch/index.$RANDOM
        GIT_INDEX_FILE=$index git -C "$repo_root" add -A . >/dev/null 2>&1 &&
            tree=$(GIT_INDEX_FILE=$index git -C "$repo_root" write-tree) || return 1
        rm -f "$index"
        echo "$tree worktree-$tree"
    else
        commit=$(git -C "$repo_root" rev-parse --verify --quiet "$rev^{commit}") || return 1
        echo "$commit $commit"
    fi
}

# Builds tarvolen_signature for one side (unless the cache has it) and prints
# the binary's path.  Build output goes to the cache folder's build.log.
build_side() {
    local rev=$1 cmake_args=$2 treeish name dir src key
    read -r treeish name < <(resolve "$rev") || { echo "compare-revisions: unknown revision '$rev'" >&2; return 1; }
    [[ -n ${treeish:-} ]] || { echo "compare-revisions: unknown revision '$rev'" >&2; return 1; }
    key=$name
    if [[ -n $cmake_args ]]; then
        key=$name-$(printf '%s' "$cmake_args" | sha1sum | cut -c1-10)
    fi
    dir=$cache/$key
    if [[ -f $dir/done && -x $dir/build/bench/tarvolen_signature ]]; then
        echo "compare-revisions: $rev: reusing $dir" >&2
        echo "$dir/build/bench/tarvolen_signature"
        return 0
    fi
    rm -rf "$dir" && mkdir -p "$dir" || return 1
    src=$scratch/$key
    mkdir -p "$src" && git -C "$repo_root" archive "$treeish" | tar -x -C "$src" || return 1
    echo "compare-revisions: $rev: building $name ${cmake_args:+($cmake_args) }in $dir" >&2
    local -a extra=()
    read -r -a extra <<<"$cmake_args"
    {
        printf 'revision: %s\nsource: %s\ncmake args: %s\n' "$rev" "$name" "$cmake_args"
        cmake -S "$src" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release "${extra[@]}" &&
            cmake --build "$dir/build" --target tarvolen_signature -j1
    } >"$dir/build.log" 2>&1 || { echo "compare-revisions: build of $rev failed, see $dir/build.log" >&2; return 1; }
    printf '%s %s\n' "$rev" "$cmake_args" >"$dir/done"
    echo "$dir/build/bench/tarvolen_signature"
}

old_bin=$(build_side "$old_rev" "${OLD_CMAKE_ARGS:-}") || exit 2
new_bin=$(build_side "$new_rev" "${NEW_CMAKE_ARGS:-}") || exit 2

python3 - "$old_bin" "$new_bin" "$runs" "$depth" "$old_rev" "$new_rev" <<'EOF'
import os, re, statistics, subprocess, sys, time

old_bin, new_bin, runs, depth, old_rev, new_rev = sys.argv[1:]
runs = int(runs)


def run(binary):
    """One signature run: (bench, nodes/s as printed, wall s, CPU s)."""
    start = time.monotonic()
    proc = subprocess.Popen([binary, depth], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    out = proc.stdout.read().decode("utf-8", "replace")
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    wall = time.monotonic() - start
    bench = re.search(r"^Bench: (\d+)", out, re.M)
    nps = re.search(r"^Nodes/second: ([\d.]+)", out, re.M)
    if proc.returncode != 0 or not bench or not nps:
        sys.stderr.write(out[-2000:])
        sys.exit(f"compare-revisions: {binary} {depth} failed (exit {proc.returncode})")
    return int(bench.group(1)), float(nps.group(1)), wall, usage.ru_utime + usage.ru_stime


rows = []
for i in range(1, runs + 1):
    for side, binary in (("old", old_bin), ("new", new_bin)):
        bench, nps, wall, cpu = run(binary)
        rows.append((i, side, bench, nps, wall, cpu, bench / cpu if cpu > 0 else 0.0))
        print(f"run {i} {side}: Bench {bench}, {nps:,.0f} nodes/s, {cpu:.2f} s CPU", file=sys.stderr, flush=True)

print(f"\nold = {old_rev}  ({old_bin})\nnew = {new_rev}  ({new_bin})\ndepth {depth}, {runs} runs each, alternating\n")
print(f"{'run':>3}  {'side':4}  {'Bench':>10}  {'nodes/s (wall)':>15}  {'wall s':>7}  {'CPU s':>7}  {'nodes/CPU s':>12}")
for i, side, bench, nps, wall, cpu, ncpu in rows:
    print(f"{i:>3}  {side:4}  {bench:>10}  {nps:>15,.0f}  {wall:>7.2f}  {cpu:>7.2f}  {ncpu:>12,.0f}")


def median(side, col):
    return statistics.median(r[col] for r in rows if r[1] == side)


print()
print(f"{'median':10}  {'nodes/s (wall)':>15}  {'nodes/CPU s':>12}")
for side in ("old", "new"):
    print(f"{side:10}  {median(side, 3):>15,.0f}  {median(side, 6):>12,.0f}")
print(f"{'new/old':10}  {median('new', 3) / median('old', 3):>15.3f}  {median('new', 6) / median('old', 6):>12.3f}")

benches = {(r[1], r[2]) for r in rows}
if len({b for _, b in benches}) != 1:
    print("\n" + "!" * 72)
    for side in ("old", "new"):
        print(f"!!  {side}: Bench {' '.join(sorted({str(b) for s, b in benches if s == side}))}")
    print("!!  THE BENCH NUMBERS DIFFER: the two sides search different trees,")
    print("!!  so their speeds cannot be compared -- speed never buys a different node.")
    print("!" * 72)
    sys.exit(1)
print(f"\nBench {rows[0][2]} on both sides.")
EOF
