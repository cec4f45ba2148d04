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
# Environment: MATCH_DIR (default a new /tmp folder) keeps xboard's files.
# Exit status: 0 when every game was won by the opponent's resignation and
# xboard dropped at least one late move, 1 otherwise, 3 on a set-up error.
set -u -o pipefail

die() { echo "resign-race: $*" >&2; exit 3; }

script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo_root=$(cd "$script_dir/.." && pwd)
binary=${1:-$repo_root/build/tarvolen}
games=${2:-4}
[[ $games =~ ^[1-9][0-9]*$ ]] || die "GAMES must be a positive number, got '$games'"

out_dir=${MATCH_DIR:-$(mktemp -d /tmp/resign-race.XXXXXX)}
mkdir -p "$out_dir/program" || die "cannot create $out_dir"
out_dir=$(cd "$out_dir" && pwd)
if [[ ! -x $binary ]]; then
    MATCH_SETUP_ONLY=1 "$script_dir/xboard-match.sh" 1 40/1 "$binary" || die "no engine at $binary"
fi
cp "$binary" "$out_dir/program/tarvolen" || die "cannot copy $binary"

MATCH_DIR=$out_dir MATCH_PAUSE=100 OPPONENT="$script_dir/move-and-resign.py" \
    "$script_dir/xboard-match.sh" "$games" 40/1 "$out_dir/program/tarvolen"
status=$?

won=$(grep -cE '\{(White|Black) resigns\}' "$out_dir/games.pgn" 2>/dev/null)
dropped=$(grep -c '^Ignoring extra move from first' "$out_dir/xboard.debug" 2>/dev/null)
echo "resign-race: $won of $games games ended by the opponent's resignation; xboard dropped $dropped late move(s) of Tarvolen's"
if ((status == 0 && won == games && dropped >= 1)); then
    echo "resign-race: passed"
    exit 0
fi
echo "resign-race: FAILED (xboard-match status $status)"
exit 1
