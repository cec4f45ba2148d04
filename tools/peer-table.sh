#!/usr/bin/env bash
# Nodes per CPU second of Tarvolen against Debian's hoichess, gnuchess,
# phalanx and sjeng on four positions (start position, Kiwipete, WAC.039,
# WAC.047), each engine in a fresh process per position, talking xboard over
# pipes.  Prints a markdown table of millions of nodes per CPU second and one
# of the depths reached; every line both ways is kept in the output folder.
#
# Usage: tools/peer-table.sh [SECONDS] [ENGINE ...]
#   SECONDS  thinking time per position (default 10)
#   ENGINE   any of tarvolen hoichess gnuchess phalanx sjeng (default: all)
#
# Environment (optional):
#   PEER_TABLE_DIR   output folder (default: a new /tmp/peer-table.XXXXXX)
#   TARVOLEN_BINARY  the engine (default build/tarvolen under the repository
#                    root; built with CMake, -j1, when missing)
#
# The engines' start commands and book settings are the table at the top of
# tools/peer_table.py.  Missing engines are installed with apt-get.  Each
# engine gets a hard limit of 3*SECONDS+10 s for its move.
# Exit status: 0 when every engine moved on every position, 1 when one hung,
# crashed or could not start, 2 on bad arguments, 3 on a setup error.
set -u -o pipefail

usage() { awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "${BASH_SOURCE[0]}"; }
die() { echo "peer-table: $*" >&2; exit 3; }

script_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo_root=$(cd "$script_dir/.." && pwd)
known=(tarvolen hoichess gnuchess phalanx sjeng)

case ${1:-} in -h|--help) usage; exit 0 ;; esac
seconds=10
if (($#)); then
    if [[ $1 =~ ^[0-9]+$ ]]; then
        seconds=$1; shift
    elif [[ ! " ${known[*]} " == *" $1 "* ]]; then
        echo "peer-table: SECONDS must be a whole number, got '$1'" >&2; usage >&2; exit 2
    fi
fi
((seconds >= 1)) || { echo "peer-table: SECONDS must be at least 1" >&2; usage >&2; exit 2; }
engines=("$@")
((${#engines[@]})) || engines=("${known[@]}")
for e in "${engines[@]}"; do
    [[ " ${known[*]} " == *" $e "* ]] || { echo "peer-table: unknown engine '$e'" >&2; usage >&2; exit 2; }
done
command -v python3 >/dev/null || die "python3 is needed"

# ---------------------------------------------------------------- packages
as_root() { if [[ $(id -u) -eq 0 ]]; then "$@"; elif command -v sudo >/dev/null; then sudo "$@"; else "$@"; fi; }
need=()
for e in "${engines[@]}"; do
    [[ $e == tarvolen ]] && continue
    [[ -x /usr/games/$e ]] || need+=("$e")
done
if ((${#need[@]})); then
    echo "peer-table: installing ${need[*]}"
    as_root apt-get update -qq || die "apt-get update failed"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" >/dev/null ||
        die "apt-get install ${need[*]} failed"
    for e in "${need[@]}"; do [[ -x /usr/games/$e ]] || die "/usr/games/$e missing after the install"; done
fi

# ---------------------------------------------------------------- Tarvolen
binary=${TARVOLEN_BINARY:-$repo_root/build/tarvolen}
case $binary in /*) ;; *) binary=$PWD/$binary ;; esac
if [[ " ${engines[*]} " == *" tarvolen "* && ! -x $binary ]]; then
    build_dir=$(dirname "$binary")
    echo "peer-table: $binary missing, building it in $build_dir"
    cmake -S "$repo_root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null &&
        cmake --build "$build_dir" -j1 --target tarvolen >/dev/null || die "build failed"
    [[ -x $binary ]] || die "the build did not produce $binary"
fi

# ---------------------------------------------------------------- measure
if [[ -n ${PEER_TABLE_DIR:-} ]]; then
    out_dir=$PEER_TABLE_DIR
    mkdir -p "$out_dir" || die "cannot create $out_dir"
else
    out_dir=$(mktemp -d /tmp/peer-table.XXXXXX) || die "mktemp failed"
fi
echo "peer-table: ${engines[*]}, $seconds s per position, logs in $out_dir"
python3 "$script_dir/peer_table.py" --seconds "$seconds" --out "$out_dir" --tarvolen "$binary" "${engines[@]}"
