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
#   PEER_TABLE_DIR   output folder (default: a new one in the temporary folder)
#   TARVOLEN_BINARY  the engine (default build/tarvolen under the repository
#                    root; built with CMake, -j1, when missing)
#
# The engines' start commands and book settings are the table at the top of
# tools/peer_table.py.  Missing engines are installed with apt-get.  Each
# engine gets a hard limit of 3*SECONDS+10 s for its move.
# Exit status: 0 when every engine moved on every position, 1 when one hung,
# crashed or could not start, 2 on bad arguments, 3 on a setup error.
set -u -o pipefail
TOOL=peer-table; . "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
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

for e in "${engines[@]}"; do
    [[ $e == tarvolen ]] || ensure_packages "$e"
done
binary=${TARVOLEN_BINARY:-$repo_root/build/tarvolen}
if [[ " ${engines[*]} " == *" tarvolen "* ]]; then
    binary=$(ensure_engine "$binary") || exit 3
fi
out_dir=$(out_folder "${PEER_TABLE_DIR:-}" peer-table) || exit 3
echo "peer-table: ${engines[*]}, $seconds s per position, logs in $out_dir"
python3 "$tools_dir/peer_table.py" --seconds "$seconds" --out "$out_dir" --tarvolen "$binary" "${engines[@]}"
