#!/usr/bin/env bash
# Plays Tarvolen's UCI mode against Debian's stockfish at a low skill level
# through tools/match.py: installs stockfish when missing, builds the engine
# when it is missing, and passes the rest on.
#
# Usage: tools/uci-stockfish-match.sh [GAMES] [SECONDS] [INCREMENT] [SKILL] [-- more match.py options]
#   defaults: 20 games, 10 s + 0.1 s a move, Skill Level 0
# Environment:
#   TARVOLEN_BINARY  the engine (default <repo>/build/tarvolen, built with CMake when missing)
#   MATCH_OUT        the folder for games.pgn, match.log and report.txt
#                    (default a new one in the temporary folder)
# Exit status: that of match.py (0 when Tarvolen had no illegal move,
# crash, hang or time loss).
set -u
TOOL=uci-stockfish-match; DIE_STATUS=2; . "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
games=${1:-20}
seconds=${2:-10}
increment=${3:-0.1}
skill=${4:-0}
shift $(($# < 4 ? $# : 4))
[[ ${1:-} == -- ]] && shift

[[ $games =~ ^[0-9]+$ ]] || die "GAMES must be a number: $games"
[[ $skill =~ ^[0-9]+$ ]] && ((skill <= 20)) || die "SKILL must be 0..20: $skill"
ensure_packages stockfish
binary=$(ensure_engine "${TARVOLEN_BINARY:-$repo_root/build/tarvolen}") || exit 2

out=(); [[ -n ${MATCH_OUT:-} ]] && out=(--out "$MATCH_OUT")
exec python3 "$tools_dir/match.py" "uci:$binary" stockfish --games "$games" --time "$seconds" \
    --inc "$increment" --option2 "Skill Level=$skill" "${out[@]}" "$@"
