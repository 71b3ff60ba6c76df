#!/usr/bin/env bash
# Builds the subtitle fuzz target with clang (libFuzzer, AddressSanitizer, UBSan) and runs it
# for a bounded time. usage: scripts/fuzz-subtitles.sh [seconds, default 600] [libFuzzer options]
# New inputs go to build-fuzz/corpus (seeded from fuzz/corpus/subtitles); crashes are written to
# build-fuzz/artifacts/. The last line of the output is "fuzz_subtitles runs=N findings=M".
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-600}"
shift || true
build="${VELDMARK_FUZZ_BUILD_DIR:-$root/build-fuzz}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVELDMARK_FUZZ=ON -DVELDMARK_TESTS=OFF -DVELDMARK_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_subtitles

mkdir -p "$build/corpus" "$build/artifacts"
cp -n "$root"/fuzz/corpus/subtitles/* "$build/corpus/"
log="$build/fuzz_subtitles.log"
set +e
"$build/fuzz/fuzz_subtitles" "$build/corpus" \
  -dict="$root/fuzz/subtitles.dict" -max_len=16384 -timeout=10 -rss_limit_mb=4096 \
  -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build/artifacts/" "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
findings="$(find "$build/artifacts" -type f | wc -l)"
echo "fuzz_subtitles runs=${runs:-unknown} findings=$findings"
exit "$status"
