#!/usr/bin/env bash
# The project's one test command: installs what is missing, builds, runs every
# test through CTest, then does the same for the sanitizer build.
#   VZM_SKIP_SANITIZE=1  skip the AddressSanitizer/UBSan build (local use)
#   VZM_JOBS=N           parallel jobs (default: all cores)
# In CI (CI=true) the benchmarks and the fuzz targets (scripts/fuzz.sh) also
# run briefly, and each build tree is removed once its phase has passed, so the
# three trees never take disk space at the same time.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

JOBS="${VZM_JOBS:-$(nproc)}"
export XDG_RUNTIME_DIR="$(mktemp -d)"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT

run_build() {
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$JOBS"
  ctest --test-dir "$dir" -j "$JOBS" --output-on-failure --no-tests=error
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
fi
