#!/usr/bin/env bash
# Configures and builds the sanitizer tree: clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, no widgets. It holds the headless tests and every fuzz
# target, so the core is compiled once for both.
# Usage: scripts/sanitizer_tree.sh <build dir> [ON|OFF: the headless tests too, default ON]
# -O1 with line tables only: the sanitizers stay exact and their reports keep file and line,
# at several times the speed of an unoptimised build. The tests' own code (test programs, peers
# and helpers) compiles at -O0, in about 60 % of the time: the code under test keeps -O1.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$1"
tests="${2:-ON}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE= -DOSKRO_SANITIZE=ON -DOSKRO_FUZZ=ON \
  -DOSKRO_BUILD_TESTS="$tests" -DOSKRO_BUILD_BENCH=OFF -DOSKRO_TEST_CODE_FLAGS=-O0 \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_CXX_FLAGS="-O1" -DCMAKE_C_FLAGS="-O1" >/dev/null
cmake --build "$build" -j "$(nproc)"
