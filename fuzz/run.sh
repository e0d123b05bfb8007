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
# The fuzz targets live in the sanitizer tree; a tree the caller has just built is reused
# (OSKRO_FUZZ_PREBUILT=1), otherwise it is built here without the tests.
if [ "${OSKRO_FUZZ_PREBUILT:-0}" != "1" ]; then
  bash "$root/scripts/sanitizer_tree.sh" "$build" OFF
fi
# The targets run side by side, as many at a time as there are cores. The entropic input
# scheduler is off: with the many coverage features of the instrumented core its bookkeeping
# took most of each run (measured: 20 times fewer inputs a second with it).
run_one() {
  local target="$1" name corpus log
  name="$(basename "$target")"
  corpus="$build/corpus/$name"
  log="$build/$name.log"
  rm -rf "$corpus"
  mkdir -p "$corpus"
  local seeds=()
  [ -d "$root/fuzz/seeds/$name" ] && seeds+=("$root/fuzz/seeds/$name")
  if QT_HASH_SEED=0 ASAN_OPTIONS="detect_leaks=1" "$target" -seed="${OSKRO_FUZZ_SEED:-1}" -entropic=0 \
      -max_total_time="$seconds" -rss_limit_mb=2048 -artifact_prefix="$build/" \
      "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    echo "ok" >"$log.status"
  else
    echo "failed" >"$log.status"
  fi
}
slots="$(nproc)"
names=()
for target in "$build"/fuzz/*_fuzz; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  [ -z "$only" ] || [ "$name" = "$only" ] || continue
  names+=("$name")
  rm -f "$build/$name.log.status"
  while [ "$(jobs -rp | wc -l)" -ge "$slots" ]; do wait -n || true; done
  run_one "$target" &
done
wait
echo "== ${#names[@]} fuzz targets, ${seconds}s each, $slots at a time"
failed=0
for name in "${names[@]}"; do
  log="$build/$name.log"
  if [ "$(cat "$log.status" 2>/dev/null)" != "ok" ]; then
    tail -n 60 "$log"
    echo "fuzz target $name failed"
    failed=1
    continue
  fi
  runs="$(grep -E "^(#[0-9]+ +DONE|Done [0-9]+ runs)" "$log" | tail -n 1 || tail -n 1 "$log")"
  echo "$name: $runs"
done
exit "$failed"
