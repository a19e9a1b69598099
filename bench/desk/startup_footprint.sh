#!/bin/sh
# HalvexDesk's start-up cost on the Computer page: CPU time (user + system) of the program and
# every process it started, and their proportional memory (PSS), read from /proc once the page
# has had time to show. Runs under a virtual display.
#   bench/desk/startup_footprint.sh [program folder] [seconds to wait] [runs] [program]
# The fourth argument measures another program the same way (a peer tool, for comparison).
set -eu
bin=${1:-build/bin}
wait=${2:-12}
runs=${3:-3}
program=${4:-$bin/HalvexDesk}
name=$(basename "$program")
ticks=$(getconf CLK_TCK)

tree() {   # the process and all its descendants
  echo "$1"
  for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do tree "$child"; done
}

measure() {
  data=$(mktemp -d)
  [ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
  HVX_DATA_DIR=$data XDG_CONFIG_HOME=$data ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0 \
    xvfb-run -a -s "-screen 0 1280x800x24" "$program" >/dev/null 2>&1 &
  runner=$!
  sleep "$wait"
  # The program among the processes this run started (never another user's copy of it).
  desk=""
  for pid in $(tree "$runner"); do
    [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = "$name" ] && desk=$pid
  done
  [ -n "$desk" ] || { echo "$name did not start"; wait "$runner" 2>/dev/null || true; rm -rf "$data"; return; }
  pss=0; cpu=0; count=0
  for pid in $(tree "$desk"); do
    [ -r /proc/"$pid"/smaps_rollup ] || continue
    kb=$(awk '/^Pss:/ {print $2}' /proc/"$pid"/smaps_rollup)
    t=$(awk '{print $14 + $15}' /proc/"$pid"/stat)
    pss=$((pss + kb)); cpu=$((cpu + t)); count=$((count + 1))
  done
  kill "$desk" 2>/dev/null || true   # xvfb-run ends with it
  wait "$runner" 2>/dev/null || true
  rm -rf "$data"
  echo "processes $count  cpu $(echo "scale=2; $cpu / $ticks" | bc) s  pss $((pss / 1024)) MiB"
}

i=0
while [ $i -lt "$runs" ]; do measure; i=$((i + 1)); done
