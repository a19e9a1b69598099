#!/usr/bin/env bash
# build_quietly.sh <build folder> <cmake --build arguments...>
# Runs the build with its whole output in <build folder>/build.log and shows only its progress:
# on a terminal one line that counts ninja's steps in place, elsewhere a line at each tenth.
# On failure: the log's error lines, where the log is, and the build's own exit code.
set -euo pipefail
build="$1"
shift
log="$build/build.log"
mkdir -p "$build"

# Reads the build's output, keeps all of it in the log and shows ninja's [done/total] count.
show_progress() {
  local line done total=0 percent shown=-1
  while IFS= read -r line; do
    printf '%s\n' "$line" >> "$log"
    [[ "$line" =~ ^\[hvx\ ([0-9]+)/([0-9]+)\] ]] || continue
    # A count starts again when ninja re-runs CMake first and then the build itself.
    ((BASH_REMATCH[2] == total)) || shown=-1
    done=${BASH_REMATCH[1]} total=${BASH_REMATCH[2]}
    ((done)) || continue
    percent=$((done * 100 / total))
    if [[ -t 1 ]]; then
      printf '\r  %d of %d steps (%d%%)' "$done" "$total" "$percent"
      shown=$percent
    elif ((percent / 10 > shown)); then
      shown=$((percent / 10))
      printf '  %d of %d steps (%d%%)\n' "$done" "$total" "$percent"
    fi
  done
  if [[ -t 1 ]] && ((shown >= 0)); then printf '\n'; fi
}

: > "$log"
echo "Building (the compiler's output goes to $log)..."
rc=0
NINJA_STATUS='[hvx %f/%t] ' cmake --build "$build" "$@" 2>&1 | show_progress || rc=$?
if ((rc)); then
  echo "The build failed. Its errors:" >&2
  grep -E '^FAILED: |error:|^ninja: error|^CMake Error' "$log" | head -n 40 >&2 || true
  echo "The whole output is in $log." >&2
  exit "$rc"
fi
