#!/usr/bin/env bash
# Counts the instructions the signature program executes under valgrind's
# callgrind and divides them by its node count.  Instruction counts do not
# depend on what else the machine is doing, so two builds compare exactly
# even on a busy machine (time still has to be measured side by side:
# tools/compare-revisions.sh).
#
# Usage: tools/instructions-per-node.sh [DEPTH] [SIGNATURE_PROGRAM] [TOP]
#   DEPTH              search depth (default 5)
#   SIGNATURE_PROGRAM  default <repo>/build/bench/tarvolen_signature
#   TOP                also list the TOP functions by instructions (default 0)
# Installs valgrind when it is missing.
set -u
TOOL=instructions-per-node; DIE_STATUS=2; . "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
case ${1:-} in -h|--help) usage; exit 0 ;; esac
depth=${1:-5}
program=${2:-$repo_root/build/bench/tarvolen_signature}
top=${3:-0}
[[ $depth =~ ^[0-9]+$ ]] || die "DEPTH must be a number: $depth"
[[ $top =~ ^[0-9]+$ ]] || die "TOP must be a number: $top"
[[ -x $program ]] || die "no signature program at $program (build the target tarvolen_signature)"
ensure_packages valgrind
work=$(mktemp -d "${TMPDIR:-/tmp}/instructions.XXXXXX")
trap 'rm -rf "$work"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$work/out" "$program" "$depth" >"$work/stdout" 2>"$work/stderr" ||
    die "the run failed: $(tail -3 "$work/stderr")"
nodes=$(sed -n 's/^Bench: *//p' "$work/stdout" | tail -1)
instructions=$(sed -n 's/.*Collected : *//p' "$work/stderr" | tail -1)
[[ -n $nodes && -n $instructions ]] || die "could not read the node or instruction count"
awk -v i="$instructions" -v n="$nodes" -v d="$depth" \
    'BEGIN { printf "depth %d: %d nodes, %.0f instructions, %.0f instructions per node\n", d, n, i, i / n }'
if ((top > 0)); then
    callgrind_annotate "$work/out" 2>/dev/null | grep -E '^ *[0-9,]+ \(' | sed -n "2,$((top + 1))p" |
        sed -E 's/\[[^]]*\]$//; s/\?\?\?://'
fi
