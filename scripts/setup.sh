#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt that are missing.
# One apt-get update, and only when something is missing.
#
# Another install may hold the package manager (on a fresh machine, the daily update or
# unattended-upgrades for minutes after boot). Then this waits, says once for whom, and runs apt
# when the holder is done: up to HVX_APT_LOCK_WAIT seconds of waiting (600 by default), then it
# ends naming the holder, before apt has installed anything. apt's own attempt to take its locks
# decides whether they are free; the kernel's lock table is only a hint of when to try and of
# whom to name, since it cannot prove a lock free (a PID namespace hides holders).
# HVX_APT_LOCK_POLL: seconds between looks (2 by default).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
wait_limit="${HVX_APT_LOCK_WAIT:-600}"
poll="${HVX_APT_LOCK_POLL:-2}"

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
  local holder="$1" bound="${wait_limit} s"
  ((wait_limit < 60 || wait_limit % 60)) || bound="$((wait_limit / 60)) min"
  if [[ -z "$waiting_since" ]]; then
    waiting_since=$SECONDS
    echo "The package manager is in use: $holder. Waiting for it to finish (up to $bound)..."
  fi
  if ((SECONDS - waiting_since >= wait_limit)); then
    echo "Gave up after $bound: the package manager is still in use: $holder." >&2
    echo "Nothing was installed. Run this again when that has finished, or set HVX_APT_LOCK_WAIT (seconds) to wait longer." >&2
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
# to the terminal as it says them; a failure not about a lock ends the script at once.
apt_get() {
  local holder rc
  while :; do
    while holder=$(lock_holder) && [[ -n "$holder" ]]; do wait_turn "$holder"; done
    rc=0
    { $sudo env DEBIAN_FRONTEND=noninteractive apt-get "$@" 2>&1 1>&3 3>&- | tee "$apt_errors" >&2 3>&-; } 3>&1 || rc=$?
    ((rc)) || return 0
    holder=$(busy_lock_holder)
    [[ -n "$holder" ]] || exit "$rc"
    wait_turn "$holder"
  done
}

missing=()
while read -r pkg; do
  [[ -z "$pkg" || "$pkg" == \#* ]] && continue
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done < "$here/packages.txt"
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
