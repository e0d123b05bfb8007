#!/usr/bin/env bash
# Builds and runs every test: the main build, then the headless tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, then a short run of every fuzz target.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/deps.sh"
jobs="$(nproc)"
export CCACHE_BASEDIR="$root" CCACHE_DIR="${CCACHE_DIR:-$root/build/.ccache}"

echo "== Build and test"
cmake -S "$root" -B "$root/build/debug" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$root/build/debug" -j "$jobs"
ctest --test-dir "$root/build/debug" -j "$jobs" --output-on-failure --timeout 300

echo "== Sanitizers (AddressSanitizer, UndefinedBehaviorSanitizer)"
cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOSKRO_SANITIZE=ON \
  -DOSKRO_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build/asan" -j "$jobs"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir "$root/build/asan" -j "$jobs" --output-on-failure --timeout 600 -LE widget

echo "== Fuzz targets (short runs)"
bash "$root/fuzz/run.sh" "$root/build/fuzz" 20
