#!/usr/bin/env bash
# Soak: many fast games under a headless xboard, Tarvolen against itself and
# against fairymax, at a repeating and at an increment time control, every
# game from the initial position (the engines' own books).  Each match leaves
# its folder of tools/match.py --referee xboard under SOAK_DIR (games,
# xboard's debug log, report.txt); the script ends with the reports and exits
# non-zero when any match found an illegal move, a crash, a hang or a time
# loss of Tarvolen's.
#
# Usage: tools/soak.sh [GAMES_PER_MATCH=100] [INCREMENT_GAMES=50]
#
# Environment (all optional):
#   TARVOLEN_BINARY  engine under test (default build/tarvolen)
#   SOAK_DIR         results folder (default a new one in the temporary folder)
#   SOAK_PARALLEL=1  play the three matches at the same time instead of one
#                    after the other.  Without pondering each match keeps about
#                    one core busy, so on two cores the engines get less CPU
#                    each but their clocks still run on wall time: a harder
#                    test of time keeping, and a soak that ends three times
#                    sooner.
set -u -o pipefail
TOOL=soak; . "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
games=${1:-100}
inc_games=${2:-50}
binary=$(ensure_engine "${TARVOLEN_BINARY:-$repo_root/build/tarvolen}") || exit 3
soak_dir=$(out_folder "${SOAK_DIR:-}" tarvolen-soak) || exit 3
status=0
parallel=${SOAK_PARALLEL:-0}
pids=()
# Install what is missing once, before the matches start together.
python3 "$tools_dir/match.py" "tarvolen:$binary" fairymax --referee xboard --setup-only || exit 3

run() {  # name opponent games timecontrol
    local name=$1 opponent=$2 n=$3 tc=$4
    local match=(python3 "$tools_dir/match.py" "tarvolen:$binary" "$opponent" --referee xboard --games "$n"
                 --tc "$tc" --openings none --pause 3000 --out "$soak_dir/$name")
    echo "== $name: $n games at $tc"
    if [[ $parallel == 1 ]]; then
        "${match[@]}" >"$soak_dir/$name.out" 2>&1 &
        pids+=($!)
    else
        "${match[@]}" || status=1
    fi
}

run self-40-20s "tarvolen:$binary" "$games" 40/0:20
run fairymax-40-20s fairymax "$games" 40/0:20
run fairymax-increment fairymax "$inc_games" 0:10+1
for pid in "${pids[@]}"; do
    wait "$pid" || status=1
done
for f in "$soak_dir"/*/report.txt; do
    echo "== $f"
    cat "$f"
done
exit $status
