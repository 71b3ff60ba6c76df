#!/usr/bin/env bash
# Times a clean build of the test configuration (what scripts/test.sh builds) with JOBS parallel
# jobs, in a scratch folder. Prints the wall time and the sum of compiler time from .ninja_log.
#   bash scripts/build-time.sh 2 [extra CMake arguments]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${1:?usage: build-time.sh JOBS [cmake args]}"
shift
"$root/scripts/install-deps.sh"
build="$(mktemp -d "${TMPDIR:-/tmp}/veldmark-build-time.XXXXXX")"
trap 'rm -rf "$build"' EXIT
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${VELDMARK_BUILD_TYPE:-Check}" \
  -DVELDMARK_TESTS=ON "$@" >/dev/null
start=$(date +%s%N)
cmake --build "$build" --parallel "$jobs" >/dev/null
end=$(date +%s%N)
# .ninja_log: start, end (ms), mtime, output, hash; count each output once.
awk -v wall="$(( (end - start) / 1000000000 ))" -v jobs="$jobs" '
  NR > 1 && !seen[$4]++ { t = ($2 - $1) / 1000; sum += t; if ($4 ~ /\.o$/) cc += t }
  END {
    printf "jobs %d\n", jobs
    printf "wall %.0f s\n", wall
    printf "compile %.0f s (sum over object files)\n", cc
    printf "all steps %.0f s (sum, linking and code generation included)\n", sum
  }' "$build/.ninja_log"
