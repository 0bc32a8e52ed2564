#!/usr/bin/env bash
# Builds the program, lays out the demo installation in the application
# folder and starts the program on it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${NORVANE_BUILD:-$here/build}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"
if [ -x "$build/app/norvane-demo" ]; then
  "$build/app/norvane-demo" "$build/app"
fi
exec "$build/app/norvane"
