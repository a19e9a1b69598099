#!/usr/bin/env bash
# setup.sh [package list]: installs the Debian packages of the list (scripts/packages.txt unless
# another is named) that are missing. One apt-get update, and only when something is missing.
#
# Another install may hold the package manager (on a fresh machine, the daily update or
# unattended-upgrades for minutes after boot). Then this waits, says once for whom, and runs apt
# when the holder is done: up to HVX_APT_LOCK_WAIT of waiting (10 minutes by default), then it
# ends naming the holder, before apt has installed anything. apt's own attempt to take its locks
# decides whether they are free; the kernel's lock table is only a hint of when to try and of
# whom to name, since it cannot prove a lock free (a PID namespace hides holders).
# HVX_APT_LOCK_WAIT: seconds (600), or hours, minutes and seconds with their units (600s, 10m,
# 10min, 1h, 1h30m, 90 s). HVX_APT_LOCK_POLL: seconds between looks (2 by default; 0.5 is taken).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
package_list="${1:-$here/packages.txt}"

# A value a user wrote for a time, in seconds; nothing (and a failure) for anything else.
# Seconds alone (600), or parts in the order hours, minutes, seconds, each a whole number with its
# unit: h, hr, hour(s); m, min, minute(s); s, sec, second(s). Blanks may stand between them.
seconds_of() {
  local value="${1,,}" number='([0-9]{1,9})'
  local hours=" *$number *(h|hrs?|hours?)" minutes=" *$number *(m|mins?|minutes?)"
  local seconds=" *$number *(s|secs?|seconds?)"
  if [[ "$value" =~ ^\ *$number\ *$ ]]; then
    echo "$((10#${BASH_REMATCH[1]}))"
  elif [[ "$value" == *[0-9]* && "$value" =~ ^($hours)?($minutes)?($seconds)?\ *$ ]]; then
    echo "$((10#${BASH_REMATCH[2]:-0} * 3600 + 10#${BASH_REMATCH[5]:-0} * 60 + 10#${BASH_REMATCH[8]:-0}))"
  else
    return 1
  fi
}

# "1 h 30 min", "10 min", "45 s": a wait's bound as the notices give it.
duration_text() {
  local total="$1" text=""
  ((total < 3600)) || text+=" $((total / 3600)) h"
  ((total % 3600 < 60)) || text+=" $((total % 3600 / 60)) min"
  ((total % 60 == 0 && total > 0)) || text+=" $((total % 60)) s"
  echo "${text# }"
}

# Ends the script before anything is done when a setting is not what it takes.
refuse() {
  echo "scripts/setup.sh: $1='$2' is not taken: $1 takes $3." >&2
  exit 2
}

wait_limit=$(seconds_of "${HVX_APT_LOCK_WAIT:-600}") ||
  refuse HVX_APT_LOCK_WAIT "$HVX_APT_LOCK_WAIT" \
    "seconds (600) or hours, minutes and seconds with their units (600s, 10m, 10min, 1h, 1h30m, 90 s)"
poll="${HVX_APT_LOCK_POLL:-2}"
[[ "$poll" =~ ^[0-9]{1,6}(\.[0-9]{1,6})?$ && "$poll" =~ [1-9] ]] ||
  refuse HVX_APT_LOCK_POLL "$poll" "a number of seconds above 0 (2, 0.5)"
[[ -f "$package_list" && -r "$package_list" ]] || {
  echo "scripts/setup.sh: no package list can be read at $package_list." >&2
  exit 2
}

# The lock files apt and dpkg take, where this machine's apt configuration puts them.
lock_files() {
  local status lists archives
  eval "$(apt-config shell status Dir::State::status/f lists Dir::State::lists/d archives Dir::Cache::archives/d)"
  status="${status:-/var/lib/dpkg/status}"
  printf '%s\n' "${status%/*}/lock-frontend" "${status%/*}/lock" \
    "${lists:-/var/lib/apt/lists/}lock" "${archives:-/var/cache/apt/archives/}lock"
}

# "process PID (command line) holding FILE" for a process that /proc/locks shows holding one of
# the lock files, or nothing. /proc/locks names a file by its file system's device (as the mount
# table shows it, which stat does not on btrfs) and inode.
lock_holder() {
  local -A file_of=()
  local f dev id _ kind pid args=()
  for f in "${locks[@]}"; do
    [[ -e "$f" ]] || continue
    dev=$(findmnt -n -o MAJ:MIN -T "$f") || continue
    dev="${dev//[[:space:]]/}"
    printf -v id '%02x:%02x:%s' "${dev%%:*}" "${dev##*:}" "$(stat -c %i "$f")"
    file_of[$id]="$f"
  done
  while read -r _ kind _ _ pid id _; do
    [[ "$kind" != "->" && -n "${file_of[$id]:-}" ]] || continue   # "->": waiting, not holding
    mapfile -d '' args 2>/dev/null </proc/"$pid"/cmdline || true
    echo "process $pid${args[*]:+ (${args[*]})} holding ${file_of[$id]}"
    return
  done </proc/locks
}

waiting_since=""
# Says once that this waits and for whom; ends the script once the wait has lasted its bound.
wait_turn() {
  local holder="$1" bound
  bound=$(duration_text "$wait_limit")
  if [[ -z "$waiting_since" ]]; then
    waiting_since=$SECONDS
    echo "The package manager is in use: $holder. Waiting for it to finish (up to $bound)..."
  fi
  if ((SECONDS - waiting_since >= wait_limit)); then
    echo "Gave up after $bound: the package manager is still in use: $holder." >&2
    echo "Nothing was installed. Run this again when that has finished, or set HVX_APT_LOCK_WAIT (for example 30m) to wait longer." >&2
    exit 1
  fi
  sleep "$poll"
}

# After apt failed: who holds the lock it could not take, when that was why; nothing otherwise.
# The lock may have been taken between the look and apt's try, or by a holder the lock table
# does not show; then apt's own words name it.
busy_lock_holder() {
  local said holder
  said=$(grep -m1 -F "${locks[@]/#/-e}" "$apt_errors") || return 0
  holder=$(lock_holder)
  [[ -z "$holder" && "$said" == *"Could not get lock"* ]] && holder="apt says: ${said#E: }"
  echo "$holder"
}

# Runs apt-get with the arguments once no other install holds the package manager. apt's words go
# to the terminal as it says them; a failure not about a lock ends the script at once. Once a
# wait has been told, a try's errors are held back until it is known whether they were about
# the lock again (then they are not repeated) or something else (then they are shown).
apt_get() {
  local holder rc
  while :; do
    while holder=$(lock_holder) && [[ -n "$holder" ]]; do wait_turn "$holder"; done
    rc=0
    if [[ -z "$waiting_since" ]]; then
      { $sudo env DEBIAN_FRONTEND=noninteractive apt-get "$@" 2>&1 1>&3 3>&- | tee "$apt_errors" >&2 3>&-; } 3>&1 || rc=$?
    else
      $sudo env DEBIAN_FRONTEND=noninteractive apt-get "$@" 2>"$apt_errors" || rc=$?
    fi
    holder=""
    ((rc == 0)) || holder=$(busy_lock_holder)
    if [[ -z "$holder" ]]; then
      [[ -z "$waiting_since" ]] || cat "$apt_errors" >&2
      ((rc == 0)) || exit "$rc"
      return 0
    fi
    wait_turn "$holder"
  done
}

missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done < "$package_list"
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  mapfile -t locks < <(lock_files)
  apt_errors=$(mktemp)
  trap 'rm -f "$apt_errors"' EXIT
  apt_get update
  apt_get install -y --no-install-recommends "${missing[@]}"
fi
