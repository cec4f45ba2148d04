#!/usr/bin/env bash
# A profile-guided Release build: builds the signature program instrumented,
# runs it as the training run (the fixed positions of the search signature),
# then builds everything in the same folder optimised with that profile, and
# checks that the signature is still the pinned one.
#
# Usage: tools/pgo-build.sh [BUILD_DIR] [TRAINING_DEPTH]
#   BUILD_DIR       default <repo>/build-pgo
#   TRAINING_DEPTH  depth of the training run (default 7)
# Extra CMake options for both stages may come in PGO_CMAKE_ARGS.
set -u
TOOL=pgo-build; DIE_STATUS=2; . "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
case ${1:-} in -h|--help) usage; exit 0 ;; esac
build=${1:-$repo_root/build-pgo}
depth=${2:-7}
[[ $depth =~ ^[0-9]+$ ]] && ((depth >= 1 && depth <= 10)) || die "TRAINING_DEPTH must be 1..10: $depth"
extra=(${PGO_CMAKE_ARGS:-})
jobs=${PGO_JOBS:-2}
profile=$build/pgo-profile

echo "pgo-build: instrumented build in $build"
cmake -S "$repo_root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVOLEN_PGO=GENERATE \
    -DTARVOLEN_PGO_DIR="$profile" "${extra[@]}" >/dev/null || die "configure failed"
cmake --build "$build" -j"$jobs" --target tarvolen_signature >/dev/null || die "instrumented build failed"
rm -rf "$profile"
echo "pgo-build: training run (signature at depth $depth)"
"$build/bench/tarvolen_signature" "$depth" | tail -1 || die "training run failed"
[[ -d $profile ]] || die "the training run wrote no profile to $profile"

echo "pgo-build: optimised build"
cmake -S "$repo_root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVOLEN_PGO=USE \
    -DTARVOLEN_PGO_DIR="$profile" "${extra[@]}" >/dev/null || die "configure failed"
cmake --build "$build" -j"$jobs" >/dev/null || die "optimised build failed"
"$build/bench/tarvolen_signature" --expect "$repo_root/bench/signature.txt" | tail -1 ||
    die "the optimised build's signature differs"
echo "pgo-build: done: $build/tarvolen"
