#!/usr/bin/env bash
# Instructions per evaluation, the network's against the classic one's, on
# the same nodes: runs bench/tarvolen_network_bench under valgrind's
# callgrind and divides the instructions spent inside EvaluateByNetwork
# (the move's changes noted, the sums brought up to date, the output) and
# inside EvaluateClassic by the evaluations.  Instruction counts do not
# depend on the machine's load (time: run the program itself).
#
# Usage: tools/instructions-per-eval.sh [EVALUATIONS] [PROGRAM]
#   EVALUATIONS  per evaluation kind and round (default 100000)
#   PROGRAM      default <repo>/build/bench/tarvolen_network_bench
set -u
TOOL=instructions-per-eval; DIE_STATUS=2; . "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
case ${1:-} in -h|--help) usage; exit 0 ;; esac
count=${1:-100000}
program=${2:-$repo_root/build/bench/tarvolen_network_bench}
[[ $count =~ ^[0-9]+$ ]] || die "EVALUATIONS must be a number: $count"
[[ -x $program ]] || die "no bench program at $program (build the target tarvolen_network_bench)"
command -v valgrind >/dev/null || die "valgrind is missing (apt-get install valgrind)"
work=$(mktemp -d "${TMPDIR:-/tmp}/instructions.XXXXXX")
trap 'rm -rf "$work"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$work/out" "$program" "$count" >"$work/stdout" 2>"$work/stderr" ||
    die "the run failed: $(tail -3 "$work/stderr")"
# Three rounds, each evaluating 'count' nodes (rounded up to a whole root's walk) both ways.
nodes=$(sed -n 's/^round [0-9]*: \([0-9]*\) nodes.*/\1/p' "$work/stdout" | awk '{ s += $1 } END { print s }')
kernel=$(sed -n 's/^Network kernel: \([^;]*\);.*/\1/p' "$work/stdout")
callgrind_annotate --inclusive=yes "$work/out" 2>/dev/null >"$work/annotated"
cost() { grep -E "[^A-Za-z]$1\(" "$work/annotated" | head -1 | awk '{ gsub(",", "", $1); print $1 }'; }
network=$(cost EvaluateByNetwork)
classic=$(cost EvaluateClassic)
[[ -n $nodes && -n $network && -n $classic ]] || die "could not read the counts"
awk -v n="$nodes" -v a="$network" -v b="$classic" -v k="$kernel" 'BEGIN {
    printf "%d evaluations each (%s kernel): network %.0f instructions, classic %.0f instructions an evaluation (network / classic %.2f)\n",
           n, k, a / n, b / n, a / b }'
