#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (address and undefined-
# behaviour sanitizers) and runs each in turn for the given number of seconds
# from its seed corpus in fuzz/corpus/<target>/.  New corpus entries and crash
# inputs go to a scratch folder outside the repository; the seed corpus is
# never written to.
#
# Usage: tools/fuzz.sh [seconds per target, default 600] [target ...]
#   targets: commands config book uci (default: all four, one after the other)
# Environment:
#   TARVOLEN_FUZZ_BUILD    build folder   (default: <repo>/build-fuzz)
#   TARVOLEN_FUZZ_SCRATCH  scratch folder (default: tarvolen-fuzz in the temporary folder)
#   TARVOLEN_FUZZ_ARGS     extra libFuzzer options, e.g. "-max_len=2048"
# Exit status: 0 when no target found a crash, 1 otherwise.
set -euo pipefail
TOOL=fuzz; DIE_STATUS=2; . "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

seconds="${1:-600}"
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(commands config book uci)

root=$repo_root
build="${TARVOLEN_FUZZ_BUILD:-$root/build-fuzz}"
scratch="${TARVOLEN_FUZZ_SCRATCH:-${TMPDIR:-/tmp}/tarvolen-fuzz}"
extra=(${TARVOLEN_FUZZ_ARGS:-})

case "$seconds" in ''|*[!0-9]*) die "seconds must be a number: $seconds" ;; esac

cxx="${CXX:-clang++}"
command -v "$cxx" >/dev/null || die "clang++ not found (apt-get install clang libclang-rt-14-dev)"

echo "== building the fuzz targets in $build"
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARVOLEN_FUZZ=ON -DTARVOLEN_TESTS=OFF -DTARVOLEN_BENCH=OFF >/dev/null
for t in "${targets[@]}"; do
  cmake --build "$build" --target "fuzz_$t" -j1 >/dev/null
done

failed=0
summary=()
for t in "${targets[@]}"; do
  binary="$build/fuzz/fuzz_$t"
  seeds="$root/fuzz/corpus/$t"
  corpus="$scratch/$t/corpus"
  artifacts="$scratch/$t/artifacts"
  log="$scratch/$t/fuzz.log"
  mkdir -p "$corpus" "$artifacts"
  echo "== fuzz_$t for ${seconds}s (corpus: $corpus, crashes: $artifacts, log: $log)"
  marker="$scratch/$t/.started"
  touch "$marker"
  status=0
  # One process, one worker; new entries land in the first (scratch) folder.
  "$binary" "$corpus" "$seeds" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 "${extra[@]}" >"$log" 2>&1 || status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  [ -z "$runs" ] && runs=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#')
  new_artifacts=$(find "$artifacts" -type f -newer "$marker" | head -3 | tr '\n' ' ')
  if [ "$status" -ne 0 ] || [ -n "$new_artifacts" ]; then
    failed=1
    found="CRASH (exit $status): ${new_artifacts:-see $log}"
    grep -m3 -E 'ERROR: (AddressSanitizer|libFuzzer|UndefinedBehaviorSanitizer)|runtime error|SUMMARY' "$log" || true
  else
    found="no crash"
  fi
  summary+=("fuzz_$t: ${runs:-?} executions, $(find "$corpus" -type f | wc -l) corpus entries in scratch, $found")
done

echo "== summary"
printf '%s\n' "${summary[@]}"
exit "$failed"
