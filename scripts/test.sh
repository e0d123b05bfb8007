#!/usr/bin/env bash
# Builds and runs every test: the headless tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, a short run of every fuzz target, and last the whole
# suite in the Debug build.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/deps.sh"
jobs="$(nproc)"
export CCACHE_BASEDIR="$root" CCACHE_DIR="${CCACHE_DIR:-$root/build/.ccache}"

echo "== Build"
cmake -S "$root" -B "$root/build/debug" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$root/build/debug" -j "$jobs"
cmake -S "$root" -B "$root/build/asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOSKRO_SANITIZE=ON \
  -DOSKRO_BUILD_BENCH=OFF >/dev/null
cmake --build "$root/build/asan" -j "$jobs"

echo "== Headless tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir "$root/build/asan" -j "$jobs" --output-on-failure --timeout 600 -LE widget

echo "== Fuzz targets (short runs)"
bash "$root/fuzz/run.sh" "$root/build/fuzz" "${OSKRO_FUZZ_SECONDS:-20}"

echo "== All tests"
ctest --test-dir "$root/build/debug" -j "$jobs" --output-on-failure --timeout 300
