#!/usr/bin/env bash
# Builds and runs every test: all of them in the tree the application is built in (the one
# scripts/run.sh starts: g++, optimized, linked as users get it), the headless ones once more
# under AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of every fuzz target.
# Prints the time each phase took.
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

phase "Release build (application and every test)"
bash "$root/scripts/release_tree.sh" "$root/build/release"
cmake --build "$root/build/release" -j "$jobs"

phase "Sanitizer build (headless tests and fuzz targets)"
bash "$root/scripts/sanitizer_tree.sh" "$root/build/asan"

phase "Fuzz short runs"
# Ten seconds a target from the seeds with a fixed random seed: a repeatable first part of what a
# longer run (fuzz/run.sh, 20 seconds a target by default) tries.
OSKRO_FUZZ_PREBUILT=1 bash "$root/fuzz/run.sh" "$root/build/asan" "${OSKRO_FUZZ_SECONDS:-10}"

phase "All tests (every test in the release tree, headless under the sanitizers)"
# One run over both trees. A test that fails is run once more; one that fails twice fails the
# run. The log keeps both tries. Half again as many tests as cores run at once: a test spends
# about a sixth of its time waiting on timers and the peers, and the others fill it.
suite="$root/build/suite"
mkdir -p "$suite"
printf '# Written by scripts/test.sh: the whole suite, from both trees.\nsubdirs("%s")\nsubdirs("%s")\n' \
  "$root/build/asan" "$root/build/release" >"$suite/CTestTestfile.cmake"
log="$suite/all-tests.log"
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir "$suite" -j "$((jobs + (jobs + 1) / 2))" --output-on-failure --timeout 600 --repeat until-pass:2 2>&1 | tee "$log"
trap - EXIT
summary
# The suite's closing line last, where CI reads it.
grep -E '^[0-9]+% tests passed' "$log" | tail -n 1
