#!/usr/bin/env bash
# build_quietly.sh <build folder> <cmake --build arguments...>
# Runs the build with its whole output in <build folder>/build.log and shows only its progress:
# on a terminal one line that counts ninja's steps in place, elsewhere a line at each tenth.
# A step counts once it has succeeded, and the last step is told only when the whole build has,
# so nothing looks done before a failure.
# On failure: what each failed step said (the compiler's or linker's errors with the lines around
# them, CMake's errors with their text), the log's absolute path, and the build's own exit code.
set -euo pipefail
build="$1"
shift
mkdir -p "$build"
# Absolute, so that the path opens from wherever the user started the command that called this.
log="$(cd "$build" && pwd)/build.log"
status_pattern='^\[hvx ([0-9]+)/([0-9]+)\] '

shown=-1 total=0
# Shows that `done` of `total` steps have succeeded, unless that is all of them: the build's
# end says that, once it is known to have succeeded.
show_step() {
  local done="$1" percent
  # A count starts again when ninja re-runs CMake first and then the build itself.
  (($2 == total)) || shown=-1
  total=$2
  ((done && done < total)) || return 0
  percent=$((done * 100 / total))
  if [[ -t 1 ]]; then
    printf '\r  %d of %d steps (%d%%)' "$done" "$total" "$percent"
    shown=$percent
  elif ((percent / 10 > shown)); then
    shown=$((percent / 10))
    printf '  %d of %d steps (%d%%)\n' "$done" "$total" "$percent"
  fi
}

# Reads the build's output and keeps all of it in the log. Ninja prints a step's count as the
# step ends, failed or not, and "FAILED:" right after the count of one that failed: so a count
# is shown only once the next line shows that its step did not fail.
show_progress() {
  local line pending=""
  while IFS= read -r line; do
    printf '%s\n' "$line" >> "$log"
    if [[ -n "$pending" ]]; then
      [[ "$line" == FAILED:* ]] || show_step $pending
      pending=""
    fi
    [[ "$line" =~ $status_pattern ]] && pending="${BASH_REMATCH[1]} ${BASH_REMATCH[2]}"
  done
  return 0
}

# What the log says of the failure: each failed step's output (without its command line, which
# the log keeps), up to 60 lines a step; CMake's errors with their indented paragraphs; ninja's own.
failure_report() {
  awk -v limit=60 '
    function close_step() {
      if (failed && cut > 0) printf "  ... and %d more lines of this step in the log\n", cut
      failed = 0
    }
    /^\[hvx [0-9]+\/[0-9]+\] / || /^ninja: build stopped/ { close_step(); cmake = 0; next }
    /^FAILED: / { close_step(); failed = 1; command = 1; kept = 0; cut = 0; print; next }
    failed && command { command = 0; next }
    failed { if (kept < limit) { print; kept++ } else cut++; next }
    cmake && ($0 == "" || /^ /) { if ($0 != "") print; next }
    { cmake = 0 }
    /^CMake Error/ { cmake = 1; print; next }
    /^ninja: error|^Error|error:/ { print }
    END { close_step() }
  ' "$log"
}

: > "$log"
echo "Building (the compiler's output goes to $log)..."
rc=0
NINJA_STATUS='[hvx %f/%t] ' cmake --build "$build" "$@" 2>&1 | show_progress || rc=$?
last=$(grep -E "$status_pattern" "$log" | tail -n 1 || true)
if ((rc)); then
  [[ -t 1 && -n "$last" ]] && printf '\n'
  echo "The build failed. What it said:" >&2
  report=$(failure_report)
  # Nothing recognised as an error: the end of the log is the best clue.
  [[ -n "$report" ]] || report=$(tail -n 20 "$log")
  printf '%s\n' "$report" >&2
  echo "The whole output is in $log." >&2
  exit "$rc"
fi
if [[ "$last" =~ $status_pattern ]]; then
  [[ -t 1 ]] && printf '\r'
  printf '  %d of %d steps (100%%), done.\n' "${BASH_REMATCH[2]}" "${BASH_REMATCH[2]}"
fi
