#!/usr/bin/env bash
# Builds Zelvo Oskro and starts it. On the first run, when the installation has no settings
# yet, it asks for the user name and password that the login will accept.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/deps.sh"
# The tree scripts/test.sh runs every test in: only the two programs are built here.
build="$root/build/release"
bash "$root/scripts/release_tree.sh" "$build"
cmake --build "$build" --target zelvo-oskro zelvo-oskro-setup
"$build/src/app/zelvo-oskro-setup" --if-missing
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting under Xvfb."
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$build/src/app/zelvo-oskro"
fi
exec "$build/src/app/zelvo-oskro"
