#!/usr/bin/env bash
# Installs what is missing, builds, and starts the application (under Xvfb when there is no display).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DVELDMARK_TESTS=OFF -DVELDMARK_BENCH=OFF "$@"
app="${VELDMARK_BUILD_DIR:-$root/build}/src/host/veldmark_app"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a "$app"
fi
exec "$app"
