#!/usr/bin/env bash
# Configures the tree the application is built in: g++, optimized with line tables, linked as
# CMakeLists.txt links every program. scripts/run.sh builds the application in it and
# scripts/test.sh builds and runs every test in it, so the program users start is the one the
# tests ran against.
# The tests' own code is compiled at -O1 (in half the time of -O2); the libraries they link are
# the application's, compiled as it is. The benchmarks are built by bench/run.sh, in a tree of
# their own.
# Usage: scripts/release_tree.sh <build dir>
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$1"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DOSKRO_BUILD_TESTS=ON -DOSKRO_HEADLESS_TESTS=ON -DOSKRO_BUILD_BENCH=OFF -DOSKRO_TEST_CODE_FLAGS=-O1 >/dev/null
