#!/usr/bin/env bash
# Plays a match of Tarvolen against fairymax under xboard, headless (Xvfb),
# with alternating colours, then reports from xboard's PGN and debug file:
# the score and every game that ended by an illegal move, an engine crash, a
# time forfeit or a disputed claim.
#
# Usage: tools/xboard-match.sh [GAMES] [TIMECONTROL] [TARVOLEN_BINARY]
#   GAMES        number of games (default 20); Tarvolen has White in odd games
#   TIMECONTROL  MOVES/MINUTES  e.g. 40/1 (default) or 40/0:30  (repeating periods)
#                MINUTES+INC    e.g. 2+1   (increment in seconds per move)
#                MINUTES        e.g. 5     (whole game in one period)
#   TARVOLEN_BINARY  default build/tarvolen under the repository root; built
#                with CMake (-j1) when missing
#
# Environment (all optional):
#   MATCH_DIR     folder for the results (default: a new /tmp/xboard-match.XXXXXX)
#   MATCH_PAUSE   milliseconds between games (default 3000; Tarvolen answers
#                 xboard's "ping", so a late move is dropped even without one,
#                 but an opponent without ping may still need the pause)
#   TARVOLEN_LOG  1 = put "log 1" into Tarvolen's TConfig.txt (its own log file)
#   TARVOLEN_DIR  Tarvolen's working folder (default MATCH_DIR/tarvolen, empty,
#                 so no TConfig.txt / Tarvolen.bk is picked up by accident)
#   XBOARD_EXTRA  extra xboard options, word-split (e.g. "-xreuse")
#   OPPONENT      the second engine's command (default fairymax); e.g. the
#                 tarvolen binary itself for a self-play soak
#   TARVOLEN_UCI  1 = play Tarvolen in its UCI mode through polyglot (installed
#                 when missing), which speaks xboard to xboard and UCI to the
#                 engine; polyglot's log of both sides goes to MATCH_DIR/polyglot.log
#   MATCH_SETUP_ONLY  1 = install the packages and build the binary, then exit
#                 (lets several matches start together without racing apt-get
#                 or the build)
#
# Files left in MATCH_DIR: games.pgn, xboard.debug, xboard.out (xboard's
# stdout/stderr), report.txt, and with TARVOLEN_UCI=1 polyglot.log.  Exit status: 0 if the match ran to the end and
# Tarvolen had no illegal move / crash / time loss / false claim, 1 if it had
# any, 2 if the match itself did not complete, 3 on a setup error.
set -u -o pipefail

die() { echo "xboard-match: $*" >&2; exit 3; }

script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo_root=$(cd "$script_dir/.." && pwd)

games=${1:-20}
tc=${2:-40/1}
binary=${3:-$repo_root/build/tarvolen}

[[ $games =~ ^[1-9][0-9]*$ ]] || die "GAMES must be a positive number, got '$games'"

# ---------------------------------------------------------------- time control
# xboard: -tc minutes[:seconds], -mps moves (repeating periods) or -inc seconds.
tc_seconds() {  # "1" -> 60, "0:30" -> 30, "1.5" is not accepted
    local t=$1
    if [[ $t =~ ^([0-9]+):([0-5][0-9])$ ]]; then
        echo $((10#${BASH_REMATCH[1]} * 60 + 10#${BASH_REMATCH[2]}))
    elif [[ $t =~ ^[0-9]+$ ]]; then
        echo $((10#$t * 60))
    else
        return 1
    fi
}
tc_opts=()
if [[ $tc =~ ^([0-9]+)/([0-9:]+)$ ]]; then
    mps=${BASH_REMATCH[1]}; base=${BASH_REMATCH[2]}; inc=0
    base_s=$(tc_seconds "$base") || die "bad time in '$tc'"
    ((mps > 0)) || die "moves per period must be positive in '$tc'"
    tc_opts=(-tc "$base" -mps "$mps")
elif [[ $tc =~ ^([0-9:]+)\+([0-9]+)$ ]]; then
    base=${BASH_REMATCH[1]}; inc=${BASH_REMATCH[2]}; mps=0
    base_s=$(tc_seconds "$base") || die "bad time in '$tc'"
    tc_opts=(-tc "$base" -inc "$inc")
elif [[ $tc =~ ^[0-9:]+$ ]]; then
    base=$tc; inc=0; mps=0
    base_s=$(tc_seconds "$base") || die "bad time '$tc'"
    tc_opts=(-tc "$base" -inc 0)
else
    die "TIMECONTROL must look like 40/1, 40/0:30, 2+1 or 5; got '$tc'"
fi
((base_s > 0 || inc > 0)) || die "time control '$tc' gives no time"

# ---------------------------------------------------------------- packages
as_root() { if [[ $(id -u) -eq 0 ]]; then "$@"; elif command -v sudo >/dev/null; then sudo "$@"; else "$@"; fi; }
need=()
[[ -x /usr/games/xboard || -n $(command -v xboard) ]] || need+=(xboard)
command -v xvfb-run >/dev/null || need+=(xvfb)
[[ -x /usr/games/fairymax || -n $(command -v fairymax) ]] || need+=(fairymax)
uci=${TARVOLEN_UCI:-0}
[[ $uci != 1 || -x /usr/games/polyglot || -n $(command -v polyglot) ]] || need+=(polyglot)
if ((${#need[@]})); then
    echo "xboard-match: installing ${need[*]}"
    as_root apt-get update -qq || die "apt-get update failed"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null ||
        die "apt-get install ${need[*]} failed"
fi
xboard_bin=$(command -v xboard || echo /usr/games/xboard)
fairymax_bin=$(command -v fairymax || echo /usr/games/fairymax)
[[ -x $xboard_bin && -x $fairymax_bin ]] || die "xboard or fairymax not found after install"
polyglot_bin=$(command -v polyglot || echo /usr/games/polyglot)
[[ $uci != 1 || -x $polyglot_bin ]] || die "polyglot not found after install"

# ---------------------------------------------------------------- engine binary
case $binary in /*) ;; *) binary=$PWD/$binary ;; esac
if [[ ! -x $binary ]]; then
    build_dir=$(dirname "$binary")
    echo "xboard-match: $binary missing, building it in $build_dir"
    generator=()
    if [[ ! -f $build_dir/CMakeCache.txt ]] && command -v ninja >/dev/null; then generator=(-G Ninja); fi
    if ! cmake -S "$repo_root" -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release >/dev/null ||
        ! cmake --build "$build_dir" -j1 --target tarvolen >/dev/null; then
        die "build failed"
    fi
    [[ -x $binary ]] || die "the build did not produce $binary"
fi

[[ ${MATCH_SETUP_ONLY:-0} == 1 ]] && exit 0

# ---------------------------------------------------------------- folders
if [[ -n ${MATCH_DIR:-} ]]; then
    out_dir=$MATCH_DIR
    mkdir -p "$out_dir" || die "cannot create $out_dir"
else
    out_dir=$(mktemp -d /tmp/xboard-match.XXXXXX) || die "mktemp failed"
fi
out_dir=$(cd "$out_dir" && pwd)
t_dir=${TARVOLEN_DIR:-$out_dir/tarvolen}
f_dir=$out_dir/fairymax
mkdir -p "$t_dir" "$f_dir" || die "cannot create engine folders"
if [[ ${TARVOLEN_LOG:-0} == 1 ]]; then
    echo "log 1" >"$t_dir/TConfig.txt"
fi
pgn=$out_dir/games.pgn
debug=$out_dir/xboard.debug
pg_log=$out_dir/polyglot.log
rm -f "$pgn" "$debug" "$pg_log" "$out_dir/report.txt"

# The first engine's command.  Through polyglot: no ini file (-noini, and its
# settings folder inside MATCH_DIR so nothing in ~/.polyglot is read), a log of
# everything, the engine started in Tarvolen's working folder.  xboard splits
# the command at spaces, so these paths must have none.
first_cmd=$binary
if [[ $uci == 1 ]]; then
    [[ $binary$out_dir$t_dir != *" "* ]] || die "TARVOLEN_UCI=1 needs paths without spaces"
    mkdir -p "$out_dir/polyglot-settings" || die "cannot create the polyglot settings folder"
    first_cmd="$polyglot_bin -noini -log true -lf $pg_log -pg SettingsDir=$out_dir/polyglot-settings"
    first_cmd+=" -ec $binary -ed $t_dir"
fi

# Safety net only: xboard ends the match by itself.  Allow each game four
# periods (or 200 moves of increment) per side plus a minute, then kill.
pause_ms=${MATCH_PAUSE:-3000}
per_game=$((2 * (base_s * (mps > 0 ? 4 : 1) + inc * 200) + 60 + pause_ms / 1000))
limit=$((games * per_game + 120))

# ---------------------------------------------------------------- xboard
# -mg N            match of N games, colours alternate, Tarvolen (first) White in game 1
# -fd/-sd          engines' working folders
# -sgf / -debug    PGN of every game; all engine traffic into the debug file
# -xexit           no "match over" pop-up: xboard exits when the match ends
# -xpopup          move errors go to the message line, not a pop-up
# -autoflag        xboard itself ends a game on a fallen flag
# -xponder         no pondering: two engines share two cores
# -noGUI -xanimate no board drawing, so xboard relays moves without delay
# -soundMove ""    no sound program for every move (none works under Xvfb)
# -settingsFile / -saveSettingsOnExit false   leave ~/.xboardrc alone
# -testClaims/-checkMates (defaults, given explicitly) verify engine claims
xboard_cmd=("$xboard_bin"
    -fcp "$first_cmd" -fd "$t_dir"
    -scp "${OPPONENT:-$fairymax_bin}" -sd "$f_dir"
    -mg "$games" "${tc_opts[@]}"
    -sgf "$pgn"
    -debug -nameOfDebugFile "$debug"
    -xexit -xpopup -autoflag -xponder
    -testClaims true -checkMates true
    -matchPause "$pause_ms"
    -noGUI -xanimate -soundMove ""
    -settingsFile "$out_dir/xboardrc" -saveSettingsOnExit false)
# shellcheck disable=SC2206
[[ -n ${XBOARD_EXTRA:-} ]] && xboard_cmd+=(${XBOARD_EXTRA})

echo "xboard-match: $games games, time control $tc, results in $out_dir"
printf 'xboard-match: xvfb-run -a timeout -k 30 %s' "$limit"
printf ' %q' "${xboard_cmd[@]}"
echo
start=$(date +%s)
# timeout runs inside xvfb-run so that on expiry it signals xboard and the
# engines (one process group) and xvfb-run then tears the X server down.
xvfb-run -a -s "-screen 0 1024x768x24" timeout -k 30 "$limit" "${xboard_cmd[@]}" \
    </dev/null >"$out_dir/xboard.out" 2>&1
status=$?
elapsed=$(($(date +%s) - start))
echo "xboard-match: xboard exited with status $status after ${elapsed}s"
if ((status == 124 || status == 137)); then
    echo "xboard-match: xboard was KILLED after ${limit}s (match did not finish by itself)"
fi

# ---------------------------------------------------------------- report
summary_status=0
pg_args=()
[[ $uci == 1 ]] && pg_args=(--polyglot-log "$pg_log")
python3 "$script_dir/pgn-summary.py" --engine Tarvolen --games "$games" \
    --xboard-status "$status" "${pg_args[@]}" "$pgn" "$debug" | tee "$out_dir/report.txt" || summary_status=$?
# xboard's own messages (final score, fatal errors such as a dead engine).
grep -h '^xboard:' "$out_dir/xboard.out" 2>/dev/null | sed 's/^/xboard-match: /'
echo "xboard-match: files in $out_dir"
exit "$summary_status"
