#!/usr/bin/env bash
# Builds and runs every test once: the headless tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, the widget tests in the Debug build, and a short run of every
# fuzz target. Prints the time each phase took.
#
# Compiled objects are cached by ccache outside the clone (~/.cache/oskro-ccache, or
# CCACHE_DIR), shared by every clone on the machine (see CMakeLists.txt).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/deps.sh"
jobs="$(nproc)"

started=$SECONDS
phase_start=$SECONDS
phase_name=""
phases=()
phase() {
  if [ -n "$phase_name" ]; then
    phases+=("$(printf '%-34s %5d s' "$phase_name" $((SECONDS - phase_start)))")
  fi
  phase_name="$1"
  phase_start=$SECONDS
  [ -z "$1" ] || echo "== $1"
}
summary() {
  phase ""
  echo "== Phase times ($jobs cores)"
  printf '%s\n' "${phases[@]}"
  printf '%-34s %5d s\n' "total" $((SECONDS - started))
}
trap summary EXIT

phase "Debug build (application, widget tests, benchmarks)"
# Line tables only: failures keep file and line, and the tree takes about a tenth less compile
# time than with full debug information (a third less in some test files). The headless test
# programs are built in the sanitizer tree only: every test is compiled and run once.
cmake -S "$root" -B "$root/build/debug" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DOSKRO_HEADLESS_TESTS=OFF >/dev/null
cmake --build "$root/build/debug" -j "$jobs"

phase "Sanitizer build (headless tests and fuzz targets)"
bash "$root/scripts/sanitizer_tree.sh" "$root/build/asan"

phase "Fuzz short runs"
OSKRO_FUZZ_PREBUILT=1 bash "$root/fuzz/run.sh" "$root/build/asan" "${OSKRO_FUZZ_SECONDS:-20}"

phase "All tests (headless under the sanitizers, widgets in Debug)"
# One run over both trees: the sanitizer tree holds the headless programs, the Debug tree the
# widget programs. A test that fails is run once more; one that fails twice fails the run. The
# log keeps both tries.
suite="$root/build/suite"
mkdir -p "$suite"
printf '# Written by scripts/test.sh: the whole suite, from both trees.\nsubdirs("%s")\nsubdirs("%s")\n' \
  "$root/build/asan" "$root/build/debug" >"$suite/CTestTestfile.cmake"
log="$suite/all-tests.log"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir "$suite" -j "$jobs" --output-on-failure --timeout 600 --repeat until-pass:2 2>&1 | tee "$log"
trap - EXIT
summary
# The suite's closing line last, where CI reads it.
grep -E '^[0-9]+% tests passed' "$log" | tail -n 1
