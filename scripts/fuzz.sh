#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz/ with clang (AddressSanitizer
# and UBSan) and runs each one briefly from its seed inputs, so that they
# keep building and keep finding nothing.
#   VZM_FUZZ_SECONDS=N   seconds per target (default 30)
#   VZM_JOBS=N           parallel build jobs (default: all cores)
#   VZM_FUZZ_TARGETS="a b"  only these targets (names of tests/fuzz/seeds/
#                        folders), built and run; default: every target
# A finding stops the script; the crashing input is left in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_EACH="${VZM_FUZZ_SECONDS:-30}"
JOBS="${VZM_JOBS:-$(nproc)}"

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVZM_FUZZ=ON -DVZM_BUILD_BENCH=OFF
TARGETS="${VZM_FUZZ_TARGETS:-}"
if [ -n "$TARGETS" ]; then
  for name in $TARGETS; do
    if [ ! -d "tests/fuzz/seeds/$name" ]; then
      echo "fuzz: no target $name (no folder tests/fuzz/seeds/$name)" >&2
      exit 2
    fi
  done
  # shellcheck disable=SC2086 # the names as separate words
  cmake --build build-fuzz -j "$JOBS" --target $TARGETS
else
  cmake --build build-fuzz -j "$JOBS" --target fuzz_targets
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p build-fuzz/findings build-fuzz/logs
for seeds in tests/fuzz/seeds/*/; do
  name="$(basename "$seeds")"
  if [ -n "$TARGETS" ] && [[ " $TARGETS " != *" $name "* ]]; then
    continue
  fi
  corpus="build-fuzz/corpus/$name"
  log="build-fuzz/logs/$name.log"
  mkdir -p "$corpus"
  echo "== $name (${SECONDS_EACH}s) =="
  # New inputs go to the corpus folder; the seeds stay as they are.
  status=0
  "build-fuzz/tests/fuzz/$name" -max_total_time="$SECONDS_EACH" -max_len=65536 \
    -artifact_prefix="build-fuzz/findings/$name-" -print_final_stats=1 \
    "$corpus" "$seeds" >"$log" 2>&1 || status=$?
  grep -E "^stat::(number_of_executed_units|average_exec_per_sec)" "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log" >&2
    echo "fuzz: $name failed (status $status); inputs in build-fuzz/findings/" >&2
    exit 1
  fi
done
