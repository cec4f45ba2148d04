#!/usr/bin/env bash
# Installs Tarvolen into a fresh prefix and lets a headless xboard play games
# against fairymax with the engine named only by its program name: xboard
# finds it on PATH and starts it in xboard's own working folder (no -fd), as
# a user's GUI would.  The installed engine must find its book there and
# play book moves.
#
# Usage: tools/installed-xboard-game.sh [GAMES]      (default 1, 40 moves in 1 minute)
# Environment: BUILD_DIR (default build/), WORK_DIR (default a new folder in
# the temporary folder).
# Exit status: 0 when every game finished and Tarvolen played at least one
# book move in each, 1 otherwise, 3 on a set-up error.
set -u -o pipefail
TOOL=installed-xboard-game; . "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
games=${1:-1}
build=${BUILD_DIR:-$repo_root/build}
work=$(out_folder "${WORK_DIR:-}" tarvolen-installed) || exit 3
ensure_packages xboard xvfb:xvfb-run fairymax

[[ -x $build/tarvolen ]] || die "no program in $build: build it first"
cmake --install "$build" --prefix "$work/prefix" >/dev/null || die "cmake --install failed"
export PATH="$work/prefix/games:/usr/games:$PATH"
[[ $(command -v tarvolen) == "$work/prefix/games/tarvolen" ]] || die "the installed tarvolen is not first on PATH"

# xboard's working folder, where it starts both engines: no book, no configuration.
mkdir -p "$work/gui" && cd "$work/gui" || die "cannot enter $work/gui"
xboard_bin=$(find_program xboard)
limit=$((games * 600 + 60))
xvfb-run -a -s "-screen 0 1024x768x24" timeout -k 30 "$limit" "$xboard_bin" \
    -fcp tarvolen -scp fairymax \
    -mg "$games" -tc 1 -mps 40 \
    -sgf "$work/games.pgn" -debug -nameOfDebugFile "$work/xboard.debug" \
    -xexit -xpopup -autoflag -xponder -testClaims true -checkMates true -matchPause 3000 \
    -noGUI -xanimate -soundMove "" \
    -settingsFile "$work/xboardrc" -saveSettingsOnExit false \
    </dev/null >"$work/xboard.out" 2>&1
status=$?
echo "installed-xboard-game: xboard exited with status $status; files in $work"

finished=$(grep -c '^\[Result "[^*]' "$work/games.pgn" 2>/dev/null || echo 0)
book=$(grep -c 'from openingbook' "$work/xboard.debug" 2>/dev/null || echo 0)
found=$(grep -c 'Openingbook found' "$work/xboard.debug" 2>/dev/null || echo 0)
echo "installed-xboard-game: $finished of $games games finished; Tarvolen found its book $found times and played $book book moves"
grep '^\[Result' "$work/games.pgn" 2>/dev/null | sed 's/^/  /'
ls "$work/gui"
if ((finished == games && book >= games)); then exit 0; fi
exit 1
