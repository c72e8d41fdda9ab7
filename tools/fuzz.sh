#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one for a bounded time, from a copy of its corpus and
# regression inputs, so the committed corpus never changes. Fails when any target crashes, times
# out or runs out of memory; what it found is kept in build/fuzz/run/<target>/crashes/.
#   TARVANE_FUZZ_SECONDS  seconds per target (default 30)
#   TARVANE_FUZZ_JOBS     parallel compile jobs (default 8)
#   TARVANE_FUZZ_TARGETS  the targets to run, separated by blanks (default: every target)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${TARVANE_FUZZ_SECONDS:-30}
jobs=${TARVANE_FUZZ_JOBS:-8}

if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ is missing (Debian: apt-get install clang libclang-rt-14-dev)" >&2
  exit 1
fi

build=build/fuzz
cmake -S tests/fuzz -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$jobs"

if [ -n "${TARVANE_FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$TARVANE_FUZZ_TARGETS"
else
  mapfile -t targets < <(grep -v '^$' "$build/fuzz_targets.txt")
fi

failed=()
for target in "${targets[@]}"; do
  seeds=tests/fuzz/corpus/$target
  if [ ! -d "$seeds" ] || [ -z "$(ls -A "$seeds")" ]; then
    echo "fuzz.sh: $target has no corpus in $seeds" >&2
    failed+=("$target")
    continue
  fi
  work=$build/run/$target
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/crashes"
  cp -p "$seeds"/. "$work/corpus/" -R
  if [ -d "tests/fuzz/regressions/$target" ]; then
    cp -p "tests/fuzz/regressions/$target"/. "$work/corpus/" -R
  fi
  echo "fuzz.sh: $target for ${seconds} s"
  if "$build/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$work/crashes/" "$work/corpus" >"$work/log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
    cover=$(grep -o 'cov: [0-9]*' "$work/log" | tail -1)
    echo "fuzz.sh: $target: ${runs:-?} runs, ${cover:-cov: ?}, no crash"
  else
    echo "fuzz.sh: $target FAILED; input kept in $work/crashes/, log in $work/log:" >&2
    grep -E 'ERROR|property does not hold|SUMMARY|Test unit written' "$work/log" >&2 || tail -20 "$work/log" >&2
    failed+=("$target")
  fi
done

if ((${#failed[@]})); then
  echo "fuzz.sh: failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz.sh: every target ran ${seconds} s without a crash"
