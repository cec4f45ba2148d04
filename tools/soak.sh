#!/usr/bin/env bash
# Soak: many fast games under a headless xboard, Tarvolen against itself and
# against fairymax, at a repeating and at an increment time control.  Each
# match leaves its PGN, xboard's debug file and a report in its own folder
# under SOAK_DIR; the script ends with the reports' summaries and exits non-zero
# when any match found an illegal move, a crash, a hang or a time loss.
#
# Usage: tools/soak.sh [GAMES_PER_MATCH=100] [INCREMENT_GAMES=50]
set -u -o pipefail
script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo_root=$(cd "$script_dir/.." && pwd)
games=${1:-100}
inc_games=${2:-50}
binary=${TARVOLEN_BINARY:-$repo_root/build/tarvolen}
soak_dir=${SOAK_DIR:-$(mktemp -d /tmp/tarvolen-soak.XXXXXX)}
status=0

run() {  # name opponent games timecontrol
    local name=$1 opponent=$2 n=$3 tc=$4
    echo "== $name: $n games at $tc"
    MATCH_DIR=$soak_dir/$name OPPONENT=$opponent "$script_dir/xboard-match.sh" "$n" "$tc" "$binary" ||
        status=1
}

run self-40-20s "$binary" "$games" 40/0:20
run fairymax-40-20s "" "$games" 40/0:20
run fairymax-increment "" "$inc_games" 0:10+1
for f in "$soak_dir"/*/report.txt; do
    echo "== $f"
    cat "$f"
done
exit $status
