#!/usr/bin/env bash
# Soak: many fast games under a headless xboard, Tarvolen against itself and
# against fairymax, at a repeating and at an increment time control.  Each
# match leaves its PGN, xboard's debug file and a report in its own folder
# under SOAK_DIR; the script ends with the reports' summaries and exits non-zero
# when any match found an illegal move, a crash, a hang or a time loss.
#
# Usage: tools/soak.sh [GAMES_PER_MATCH=100] [INCREMENT_GAMES=50]
#
# Environment (all optional):
#   TARVOLEN_BINARY  engine under test (default build/tarvolen)
#   SOAK_DIR         results folder (default a new /tmp/tarvolen-soak.XXXXXX)
#   SOAK_PARALLEL=1  play the three matches at the same time instead of one
#                    after the other.  Without pondering each match keeps about
#                    one core busy, so on two cores the engines get less CPU
#                    each but their clocks still run on wall time: a harder
#                    test of time keeping, and a soak that ends three times
#                    sooner.
set -u -o pipefail
script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo_root=$(cd "$script_dir/.." && pwd)
games=${1:-100}
inc_games=${2:-50}
binary=${TARVOLEN_BINARY:-$repo_root/build/tarvolen}
soak_dir=${SOAK_DIR:-$(mktemp -d /tmp/tarvolen-soak.XXXXXX)}
status=0

parallel=${SOAK_PARALLEL:-0}
pids=()
if [[ $parallel == 1 ]]; then
    # Install the packages and build once, before the matches start together.
    MATCH_SETUP_ONLY=1 "$script_dir/xboard-match.sh" 1 40/1 "$binary" || exit 3
fi

run() {  # name opponent games timecontrol
    local name=$1 opponent=$2 n=$3 tc=$4
    echo "== $name: $n games at $tc"
    if [[ $parallel == 1 ]]; then
        mkdir -p "$soak_dir"
        MATCH_DIR=$soak_dir/$name OPPONENT=$opponent "$script_dir/xboard-match.sh" "$n" "$tc" "$binary" \
            >"$soak_dir/$name.out" 2>&1 &
        pids+=($!)
    else
        MATCH_DIR=$soak_dir/$name OPPONENT=$opponent "$script_dir/xboard-match.sh" "$n" "$tc" "$binary" ||
            status=1
    fi
}

run self-40-20s "$binary" "$games" 40/0:20
run fairymax-40-20s "" "$games" 40/0:20
run fairymax-increment "" "$inc_games" 0:10+1
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
for f in "$soak_dir"/*/report.txt; do
    echo "== $f"
    cat "$f"
done
exit $status
