#!/usr/bin/env bash
# Finds coroutine tasks that are started and dropped outside startTask (core/base/task.h): compiles
# every source under src/ (syntax only) with QCoro::Task marked [[nodiscard]], so each dropped
# task is a warning. Prints them and fails when there are any.
#   bash scripts/check-discarded-tasks.sh BUILD_DIR [JOBS]
# BUILD_DIR is a configured build folder (it holds compile_commands.json).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:?usage: check-discarded-tasks.sh BUILD_DIR [JOBS]}" && pwd)"
jobs="${2:-3}"
header="$(find /usr/include /usr/local/include -path '*qcoro6*' -name qcorotask.h 2>/dev/null | head -n 1)"
[ -n "$header" ] || { echo "qcorotask.h not found" >&2; exit 2; }
scratch="$(mktemp -d "${TMPDIR:-/tmp}/veldmark-tasks.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT
# A copy of QCoro's headers in which the task class is marked; QCoro's own headers include it by
# relative name, so the whole folder is copied.
qcoro="$(dirname "$(dirname "$header")")"
cp -r "$qcoro" "$scratch/qcoro"
patched="$scratch/qcoro/$(basename "$(dirname "$header")")/qcorotask.h"
sed -i 's/^class Task {/class [[nodiscard]] Task {/' "$patched"
grep -q 'class \[\[nodiscard\]\] Task {' "$patched" || { echo "Task class not found in $header" >&2; exit 2; }

# One command per source: QCoro's headers from the copy, the precompiled header read as text (its
# binary form holds the unmarked class), no output files.
python3 - "$build/compile_commands.json" "$root/src/" "$scratch" "$qcoro" > "$scratch/commands" <<'PY'
import hashlib, json, shlex, shutil, sys
database, src, scratch, qcoro = sys.argv[1:]
for entry in json.load(open(database)):
    if not entry["file"].startswith(src):
        continue
    words, out, skip = shlex.split(entry["command"]), [], False
    for word in words:
        if skip:
            skip = False
            continue
        if word in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if word in ("-MD", "-MMD", "-Winvalid-pch"):
            continue
        if qcoro in word:
            word = word.replace(qcoro, scratch + "/qcoro")
        if word.endswith("cmake_pch.hxx"):
            copy = f"{scratch}/pch_{hashlib.md5(word.encode()).hexdigest()}.hxx"
            shutil.copy(word, copy)
            word = copy
        out.append(word)
    # Warnings are reported, not fatal, even in a build folder that makes them errors.
    out += ["-fsyntax-only", "-Wunused-result", "-Wno-error"]
    print("cd " + shlex.quote(entry["directory"]) + " && " + shlex.join(out))
PY
# A build folder of another checkout, or one configured without the sources, holds no command for
# these sources: that would pass without having checked anything.
checked="$(grep -c . "$scratch/commands" || true)"
if [ "$checked" -eq 0 ]; then
  echo "check-discarded-tasks: $build/compile_commands.json compiles nothing under $root/src;" \
       "give the build folder of this checkout." >&2
  exit 2
fi
if ! grep -qF -- "$scratch/qcoro" "$scratch/commands"; then
  echo "check-discarded-tasks: no command reads QCoro's headers from $qcoro; nothing would be marked." >&2
  exit 2
fi
xargs -P "$jobs" -d '\n' -n 1 bash -c 'eval "$1"' _ < "$scratch/commands" > "$scratch/log" 2>&1 || {
  cat "$scratch/log" >&2
  exit 2
}
# startTask itself drops the task it wraps; nothing else may.
found="$(grep -E "warning: ignoring return(ed)? value of type 'QCoro::Task|warning: ignoring returned value of type ‘QCoro::Task" "$scratch/log" \
  | grep -v '/core/base/task.h:' | sort -u || true)"
if [ -n "$found" ]; then
  echo "$found"
  exit 1
fi
echo "No dropped task outside startTask ($checked sources checked)."
