#!/usr/bin/env bash
# Plays Tarvolen's UCI mode against Debian's stockfish at a low skill level
# through tools/uci-match.py: installs stockfish when missing, builds the
# engine when it is missing, and passes the rest on.
#
# Usage: tools/uci-stockfish-match.sh [GAMES] [SECONDS] [INCREMENT] [SKILL] [-- more uci-match.py options]
#   defaults: 20 games, 10 s + 0.1 s a move, Skill Level 0
# Environment:
#   TARVOLEN_BINARY  the engine (default <repo>/build/tarvolen, built with CMake when missing)
#   MATCH_OUT        the folder for games.pgn, match.log and report.txt
#                    (default a new /tmp/uci-match.XXXXXX)
# Exit status: that of uci-match.py (0 when Tarvolen had no illegal move,
# crash, hang or time loss).
set -u
die() { echo "uci-stockfish-match: $*" >&2; exit 2; }

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
games=${1:-20}
seconds=${2:-10}
increment=${3:-0.1}
skill=${4:-0}
shift $(($# < 4 ? $# : 4))
[[ ${1:-} == -- ]] && shift

[[ $games =~ ^[0-9]+$ ]] || die "GAMES must be a number: $games"
[[ $skill =~ ^[0-9]+$ ]] && ((skill <= 20)) || die "SKILL must be 0..20: $skill"

as_root() { if [[ $(id -u) -eq 0 ]]; then "$@"; elif command -v sudo >/dev/null; then sudo "$@"; else "$@"; fi; }
stockfish=$(command -v stockfish || echo /usr/games/stockfish)
if [[ ! -x $stockfish ]]; then
    echo "uci-stockfish-match: installing stockfish"
    as_root apt-get update -qq || die "apt-get update failed"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq stockfish >/dev/null ||
        die "apt-get install stockfish failed"
    stockfish=$(command -v stockfish || echo /usr/games/stockfish)
    [[ -x $stockfish ]] || die "stockfish not found after install"
fi
command -v python3 >/dev/null || die "python3 is needed"

binary=${TARVOLEN_BINARY:-$repo_root/build/tarvolen}
if [[ ! -x $binary ]]; then
    build_dir=$(dirname "$binary")
    echo "uci-stockfish-match: $binary missing, building it in $build_dir"
    cmake -S "$repo_root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null &&
        cmake --build "$build_dir" -j1 --target tarvolen >/dev/null || die "build failed"
    [[ -x $binary ]] || die "the build did not produce $binary"
fi

out=(); [[ -n ${MATCH_OUT:-} ]] && out=(--out "$MATCH_OUT")
exec python3 "$repo_root/tools/uci-match.py" "$binary" "$stockfish" --games "$games" --time "$seconds" \
    --inc "$increment" --option2 "Skill Level=$skill" "${out[@]}" "$@"
