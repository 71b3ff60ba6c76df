#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test, by default under AddressSanitizer,
# UndefinedBehaviorSanitizer and leak detection (in build-sanitize/); VELDMARK_SANITIZE=0 makes a
# plain build (in build-test/).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# The screens make no requests of their own: service paths, ApiClient::request and ownedRequest
# calls belong to the core's typed calls, so a screen cannot send what the core's tests never saw.
if grep -rnE '"/(api|dict)/|/(api|dict)/v[0-9]|(\.|->)request\(|ownedRequest\(' "$root/src/gui"; then
  echo "test.sh: the lines above write a service path or call ApiClient::request or ownedRequest under src/gui;" \
       "put the request in src/core and call it from there." >&2
  exit 1
fi
# Colours belong to the theme (src/gui/ui/theme.*): a screen names a role of AppTheme, so both
# layouts and the dark learning screen keep one palette. This refuses colour literals elsewhere in
# src/gui: "#rrggbb", rgb()/rgba(), numeric QColor and 0xAARRGGBB values, Qt's named colours and
# colour names in style sheets.
if grep -rnE --include='*.cpp' --include='*.h' \
     -e '#[0-9A-Fa-f]{3}([0-9A-Fa-f]{3}([0-9A-Fa-f]{2})?)?\b' \
     -e '(^|[^.>A-Za-z_])(rgba?|hsla?)\(' \
     -e 'QColor(::fromRgbF?)?\(\s*(0x|[0-9])' -e 'QColor [A-Za-z_]+\(\s*(0x|[0-9])' -e '\bqRgba?\(' \
     -e '0[xX][0-9A-Fa-f]{6}([0-9A-Fa-f]{2})?\b' \
     -e 'Qt::(white|black|red|green|blue|cyan|magenta|yellow|gray|darkGray|lightGray|dark(Red|Green|Blue|Cyan|Magenta|Yellow))\b' \
     -e '(color|background|background-color|border(-[a-z]+)?)\s*:\s*[^;"]*\b(white|black|red|green|blue|gray|grey|orange|yellow)\b' \
     -e 'glClearColor\(\s*[0-9]' \
     "$root/src/gui" | grep -vE "^$root/src/gui/ui/theme\.(cpp|h):"; then
  echo "test.sh: the lines above write a colour under src/gui outside the theme;" \
       "give AppTheme a role for it (src/gui/ui/theme.h) and use that." >&2
  exit 1
fi
"$root/scripts/install-deps.sh"
# The tests build in their own folder with the cheap "Check" build type (-O1, no debug
# information); the application's optimised build stays in build/.
export VELDMARK_BUILD_TYPE="${VELDMARK_BUILD_TYPE:-Check}"
args=(-DVELDMARK_TESTS=ON -DVELDMARK_WERROR=ON)
if [ "${VELDMARK_SANITIZE:-1}" = "1" ]; then
  args+=(-DVELDMARK_SANITIZE=ON)
  export VELDMARK_BUILD_DIR="${VELDMARK_BUILD_DIR:-$root/build-sanitize}"
else
  args+=(-DVELDMARK_SANITIZE=OFF)
  export VELDMARK_BUILD_DIR="${VELDMARK_BUILD_DIR:-$root/build-test}"
fi
"$root/scripts/build.sh" "${args[@]}"
build="$VELDMARK_BUILD_DIR"
cd "$build"
# Widget tests draw offscreen (set per test by CMake); tests labelled "display" need a real
# X server, so the whole run happens under Xvfb with a private session bus.
exec xvfb-run -a -s "-screen 0 1600x1200x24" dbus-run-session -- \
  ctest --output-on-failure --parallel "$(nproc)" "$@"
