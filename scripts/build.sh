#!/usr/bin/env bash
# Configures and builds into build/ (or $VELDMARK_BUILD_DIR). Extra arguments go to CMake.
# VELDMARK_BUILD_TARGET builds that one target (and what it needs) instead of everything.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELDMARK_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${VELDMARK_BUILD_TYPE:-RelWithDebInfo}" "$@"
cmake --build "$build" --parallel "$(nproc)" ${VELDMARK_BUILD_TARGET:+--target "$VELDMARK_BUILD_TARGET"}
