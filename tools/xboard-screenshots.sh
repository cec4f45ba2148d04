#!/usr/bin/env bash
# Pictures of the strong engine in a real xboard, as a user sees it: a
# headless X server (Xvfb) without a window manager, xboard 4.9 with
# "tarvolen --search strong" as its first engine, and ImageMagick's import
# taking the screen.  Two pictures:
#   analysis.png  xboard's analysis mode after SECONDS of thinking (the
#                 engine-output window with its lines of thinking);
#   settings.png  Engine > Engine #1 Settings..., the dialog xboard builds
#                 from the engine's "feature option=" lines;
#   polyglot.png  the engine in its UCI mode behind polyglot in xboard's
#                 analysis mode (polyglot turns "analyze" into "go
#                 infinite"; its log, polyglot.log, shows the UCI side);
#                 the strong search chosen by a TConfig.txt with "sea 1".
# xdotool opens the menu by clicking at the places xboard 4.9 draws it in
# its "medium" size (Engine at 272,13; its first engine's settings at
# 340,118).  Also left: the xboard debug logs of both runs.
#
# Usage: tools/xboard-screenshots.sh [TARVOLEN_BINARY] [SECONDS]
#   defaults: build/tarvolen, 12 seconds of analysis
# Environment: OUT_DIR, the folder for the pictures (default a new one in
# the temporary folder).
set -u -o pipefail
TOOL=xboard-screenshots; . "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
binary=$(ensure_engine "${1:-$repo_root/build/tarvolen}") || exit 3
seconds=${2:-12}
out=$(out_folder "${OUT_DIR:-}" tarvolen-screenshots) || exit 3
ensure_packages xboard xvfb:Xvfb imagemagick:import xdotool polyglot
xboard_bin=$(find_program xboard)

# The engine's working folder: the book beside the program when there is one.
mkdir -p "$out/engine" || die "cannot create $out/engine"
[[ -f $(dirname "$binary")/Tarvolen.bk ]] && cp "$(dirname "$binary")/Tarvolen.bk" "$out/engine/"

# run NAME SECONDS ENGINE [XBOARD OPTIONS...]: xboard with ENGINE (a command)
# in FOLDER on its own display for SECONDS, then the function 'act_NAME' (if
# any), then the picture NAME.png.
run() {
    local name=$1 wait=$2 engine=$3 folder=$4 display
    shift 4
    for display in $(seq 91 120); do [[ -e /tmp/.X11-unix/X$display ]] || break; done
    Xvfb ":$display" -screen 0 1100x800x24 >/dev/null 2>&1 &
    local xvfb=$!
    sleep 1
    DISPLAY=":$display" "$xboard_bin" -fcp "$engine" -fd "$folder" -size medium \
        -debug -nameOfDebugFile "$out/xboard-$name.debug" -popupExitMessage false \
        -settingsFile "$out/xboardrc" -saveSettingsOnExit false "$@" >"$out/xboard-$name.out" 2>&1 &
    local xboard=$!
    sleep "$wait"
    if declare -F "act_$name" >/dev/null; then DISPLAY=":$display" "act_$name"; fi
    DISPLAY=":$display" import -window root "$out/$name.png" || echo "$TOOL: no picture of $name" >&2
    kill "$xboard" 2>/dev/null
    sleep 1
    kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
}

act_settings() {
    xdotool mousemove 272 13 click 1
    sleep 1
    xdotool mousemove 340 118 click 1
    sleep 2
}

: >"$out/xboardrc"
run analysis "$seconds" "$binary --search strong" "$out/engine" -initialMode Analysis
run settings 5 "$binary --search strong" "$out/engine"
mkdir -p "$out/uci/polyglot-settings" && cp "$out"/engine/*.bk "$out/uci/" 2>/dev/null
echo "sea 1" >"$out/uci/TConfig.txt"
run polyglot "$seconds" "$(find_program polyglot) -noini -log true -lf $out/polyglot.log -pg SettingsDir=$out/uci/polyglot-settings -ec $binary -ed $out/uci" \
    "$out/uci" -initialMode Analysis
ls "$out"/*.png
