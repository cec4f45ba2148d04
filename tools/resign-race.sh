#!/usr/bin/env bash
# The race of a move against a resignation, played under a real xboard: the
# opponent (tools/move-and-resign.py) resigns in the instant it makes its
# second move, so Tarvolen is thinking on that move when the game ends and
# its answer arrives while xboard is already starting the next game, 0.1 s
# later.  xboard must drop that answer (it comes before the pong of the ping
# sent with "new"), and no game may end by a fault of Tarvolen's.
#
# Usage: tools/resign-race.sh [TARVOLEN_BINARY] [GAMES]
#   TARVOLEN_BINARY  default build/tarvolen (built when missing); it is run in
#                    an empty folder, and copied there so that it finds no book
#                    beside itself: out of book it thinks on every move.
#   GAMES            default 4 (one race per game, both colours)
# Environment: MATCH_DIR (default a new folder in the temporary folder) keeps
# the match's files (tools/match.py --referee xboard).
# Exit status: 0 when every game was won by the opponent's resignation and
# xboard dropped at least one late move, 1 otherwise, 3 on a set-up error.
set -u -o pipefail
TOOL=resign-race; . "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
binary=$(ensure_engine "${1:-$repo_root/build/tarvolen}") || exit 3
games=${2:-4}
[[ $games =~ ^[1-9][0-9]*$ ]] || die "GAMES must be a positive number, got '$games'"
out_dir=$(out_folder "${MATCH_DIR:-}" resign-race) || exit 3
mkdir -p "$out_dir/program" || die "cannot create $out_dir/program"
cp "$binary" "$out_dir/program/tarvolen" || die "cannot copy $binary"

python3 "$tools_dir/match.py" "tarvolen:$out_dir/program/tarvolen" "xboard:$tools_dir/move-and-resign.py" \
    --referee xboard --games "$games" --tc 40/1 --openings none --pause 100 --out "$out_dir/match"
status=$?

won=$(grep -cE '\{(White|Black) resigns\}' "$out_dir/match/instance-1/games.pgn" 2>/dev/null)
dropped=$(grep -c '^Ignoring extra move from first' "$out_dir/match/instance-1/xboard.debug" 2>/dev/null)
echo "resign-race: $won of $games games ended by the opponent's resignation; xboard dropped $dropped late move(s) of Tarvolen's"
if ((status == 0 && won == games && dropped >= 1)); then
    echo "resign-race: passed"
    exit 0
fi
echo "resign-race: FAILED (match status $status)"
exit 1
