#!/usr/bin/env bash
# Builds every fuzz target with clang and runs each for a few seconds.
# Usage: fuzz/run.sh [build dir] [seconds per target] [target name]
# Every run starts from the seed files alone with a fixed random seed (OSKRO_FUZZ_SEED,
# default 1), so a run is repeatable: a longer run at home covers what a shorter one in
# CI tries. Set OSKRO_FUZZ_SEED=0 for a run with a fresh random seed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/fuzz}"
seconds="${2:-20}"
only="${3:-}"
if ! ls "$root"/fuzz/*_fuzz.cpp >/dev/null 2>&1; then
  echo "no fuzz targets"
  exit 0
fi
# clang 14 cannot emit coroutines checked by -fsanitize=function ("Cannot represent a
# difference across sections"), so that one check is left out.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOSKRO_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function" \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
cmake --build "$build" -j "$(nproc)"
for target in "$build"/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  [ -z "$only" ] || [ "$name" = "$only" ] || continue
  corpus="$build/corpus/$name"
  rm -rf "$corpus"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$root/fuzz/seeds/$name" ] && seeds+=("$root/fuzz/seeds/$name")
  echo "== $name (${seconds}s)"
  log="$build/$name.log"
  if ! QT_HASH_SEED=0 ASAN_OPTIONS="detect_leaks=1" "$target" -seed="${OSKRO_FUZZ_SEED:-1}" \
      -max_total_time="$seconds" -rss_limit_mb=2048 \
      "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz target $name failed"
    exit 1
  fi
  grep -E "^(#[0-9]+ +DONE|Done [0-9]+ runs)" "$log" | tail -n 1 || tail -n 1 "$log"
done
