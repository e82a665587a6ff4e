#!/usr/bin/env bash
# The project's one test command: installs what is missing, builds, runs every
# test through CTest, then does the same for the sanitizer build.
#   VZM_SKIP_SANITIZE=1  skip the AddressSanitizer/UBSan build (local use)
#   VZM_TSAN=1           also build and run the whole suite under
#                        ThreadSanitizer (build-tsan; what it cannot see is
#                        told to it where it happens, or listed in
#                        tests/support/tsan.supp)
#   VZM_JOBS=N           parallel jobs (default: all cores)
# In CI (CI=true) the benchmarks and the fuzz targets (scripts/fuzz.sh) also
# run briefly, the threaded test programs run under ThreadSanitizer, and each
# build tree is removed once its phase has passed, so that no two trees take
# disk space at the same time.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

JOBS="${VZM_JOBS:-$(nproc)}"
export XDG_RUNTIME_DIR="$(mktemp -d)"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT

run_tests() {
  ctest --test-dir "$1" -j "$JOBS" --output-on-failure --no-tests=error
}

run_build() {
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$JOBS"
  run_tests "$dir"
}

df -h . | tail -1 | awk '{print "disk free before building: " $4}'

echo "== release build (-O3, as users build it) =="
run_build build -DCMAKE_BUILD_TYPE=Release

if [ "${CI:-}" = "true" ]; then
  echo "== benchmarks (brief runs) =="
  for b in build/bench/*_bench; do
    [ -x "$b" ] || continue
    "$b" --benchmark_min_time=0.01 >/dev/null
    echo "bench ok: $(basename "$b")"
  done
  rm -rf build
fi

if [ "${CI:-}" = "true" ]; then
  echo "== fuzz targets (brief runs) =="
  VZM_JOBS="$JOBS" bash scripts/fuzz.sh
  # A finding stops the script above, so the tree (and its findings) stays.
  rm -rf build-fuzz
fi

if [ "${VZM_SKIP_SANITIZE:-0}" != "1" ]; then
  echo "== sanitizer build (ASan + UBSan) =="
  run_build build-asan -DCMAKE_BUILD_TYPE=Debug -DVZM_SANITIZE=ON -DVZM_BUILD_BENCH=OFF
  if [ "${CI:-}" = "true" ]; then
    rm -rf build-asan
  fi
fi

TSAN_CONFIG=(-DCMAKE_BUILD_TYPE=Release -DVZM_TSAN=ON -DVZM_BUILD_BENCH=OFF)
# The test programs that start threads of their own (CI runs these under
# ThreadSanitizer; VZM_TSAN=1 runs every test).
TSAN_PROGRAMS=(pyx_runtime_test platform_win32_test brixel_test pyx_host_threads_test
  network_services_test intaro_server_test vcenter_connector_test inventory_test
  infra_manager_test text_catalog_test vzm_console_host_test vzm_console_ui_core_test
  vzm_console_services_test vzm_console_entry_test console_host_test)
# The program whose runs show that a race of ours between a worker and the
# GUI thread is still reported with the suppression file in force (its tests
# are hand_over_tsan_*).
TSAN_PROBES=(hand_over_probe)

if [ "${VZM_TSAN:-0}" = "1" ]; then
  echo "== ThreadSanitizer build (every test) =="
  run_build build-tsan "${TSAN_CONFIG[@]}"
elif [ "${CI:-}" = "true" ]; then
  echo "== threaded test programs under ThreadSanitizer =="
  cmake -S . -B build-tsan -G Ninja "${TSAN_CONFIG[@]}"
  # The plug-in folder too: several of the programs run against it.
  cmake --build build-tsan -j "$JOBS" --target plugin_folder "${TSAN_PROGRAMS[@]}" \
    "${TSAN_PROBES[@]}"
  ctest --test-dir build-tsan -j "$JOBS" --output-on-failure --no-tests=error \
    -R "^($(IFS='|'; echo "${TSAN_PROGRAMS[*]}")|hand_over_tsan_.*)\$"
  rm -rf build-tsan
fi
