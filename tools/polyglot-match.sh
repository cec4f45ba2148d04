#!/usr/bin/env bash
# Plays Tarvolen in its UCI mode against fairymax under a headless xboard,
# with polyglot between xboard and Tarvolen (tools/match.py --referee xboard
# with the engine given as uci:BINARY), every game from the initial position.
# The report adds what polyglot's log shows of the UCI side: that the
# start-up text before "uciok" was passed over, and the time each "go" took
# against the clock it gave.
#
# Usage: tools/polyglot-match.sh [GAMES] [TIMECONTROL] [TARVOLEN_BINARY] [-- more match.py options]
#   defaults: 20 games at 40/1 (40 moves a minute, repeating), build/tarvolen
# Environment: MATCH_DIR, the results folder (default a new one in the
# temporary folder).
set -u -o pipefail
TOOL=polyglot-match; . "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
games=${1:-20}
tc=${2:-40/1}
binary=$(ensure_engine "${3:-$repo_root/build/tarvolen}") || exit 3
shift $(($# < 3 ? $# : 3))
[[ ${1:-} == -- ]] && shift
out_dir=$(out_folder "${MATCH_DIR:-}" polyglot-match) || exit 3
exec python3 "$tools_dir/match.py" "uci:$binary" fairymax --referee xboard --games "$games" --tc "$tc" \
    --openings none --pause 3000 --out "$out_dir" "$@"
