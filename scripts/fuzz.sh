#!/usr/bin/env bash
# Builds one libFuzzer target with clang (AddressSanitizer, UBSan) and runs it for a bounded time.
# usage: scripts/fuzz.sh subtitles|api_answer|media_index [seconds, default 600] [libFuzzer options]
# New inputs go to build-fuzz/corpus-NAME (seeded from fuzz/corpus/NAME); crashes are written to
# build-fuzz/artifacts-NAME/. The last line of the output is "fuzz_NAME runs=N findings=M".
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
name="${1:?usage: scripts/fuzz.sh subtitles|api_answer|media_index [seconds] [libFuzzer options]}"
shift
seconds="${1:-600}"
shift || true
case "$name" in
  subtitles) dict="$root/fuzz/subtitles.dict"; max_len=16384 ;;
  api_answer|media_index) dict="$root/fuzz/json.dict"; max_len=65536 ;;
  *) echo "unknown fuzz target: $name" >&2; exit 2 ;;
esac
build="${VELDMARK_FUZZ_BUILD_DIR:-$root/build-fuzz}"
target="fuzz_$name"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVELDMARK_FUZZ=ON -DVELDMARK_TESTS=OFF -DVELDMARK_BENCH=OFF >/dev/null
cmake --build "$build" --target "$target"

corpus="$build/corpus-$name"
artifacts="$build/artifacts-$name"
mkdir -p "$corpus" "$artifacts"
cp -n "$root/fuzz/corpus/$name"/* "$corpus/"
log="$build/$target.log"
set +e
"$build/fuzz/$target" "$corpus" \
  -dict="$dict" -max_len="$max_len" -timeout=10 -rss_limit_mb=4096 \
  -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts/" "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
findings="$(find "$artifacts" -type f | wc -l)"
echo "$target runs=${runs:-unknown} findings=$findings"
exit "$status"
