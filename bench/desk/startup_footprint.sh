#!/bin/sh
# HalvexDesk's start-up cost on the Computer page against a peer tool's on its first page, in
# one run: CPU time (user + system) of each program and every process it started, and their
# proportional memory (PSS) and their private memory (USS: what no other process shares, so what
# a change to the program itself adds), read from /proc once the page has had time to show. Runs of the
# two programs are interleaved under a virtual display; medians and the ratio are printed.
#   bench/desk/startup_footprint.sh [program folder] [seconds to wait] [runs] [peer program]
# The peer is hardinfo when it is installed; "none" measures HalvexDesk alone.
# BRIDGE=on starts each program as a screen reader's user has it: on a private session bus with
# the accessibility bus (at-spi-bus-launcher) and the toolkit's bridge on
# (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1); the bus and its registry are not counted, only the
# program. Whatever else the environment holds (QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY) reaches
# the program as given.
set -eu
bin=${1:-build/bin}
wait=${2:-12}
runs=${3:-3}
peer=${4:-$(command -v hardinfo || echo none)}
ticks=$(getconf CLK_TCK)
results=$(mktemp)
bridge=${BRIDGE:-off}

# With the bridge, the program is started by this script on a private session bus (sh -c, given
# the program): the accessibility bus first, and it and what it started end with the program.
withBridge='
  tree() { echo "$1"; for c in $(cat /proc/"$1"/task/*/children 2>/dev/null); do tree "$c"; done; }
  /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
  launcher=$!
  i=0
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q "boolean true"; do
    i=$((i + 1)); [ $i -lt 150 ] || { echo "no accessibility bus" >&2; break; }
    sleep 0.2
  done
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$1"
  for pid in $(tree "$launcher"); do kill "$pid" 2>/dev/null || true; done'

tree() {   # the process and all its descendants
  echo "$1"
  for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do tree "$child"; done
}

# measure PROGRAM: one line "name cpu-seconds pss-MiB processes uss-MiB"
measure() {
  program=$1
  name=$(basename "$program")
  data=$(mktemp -d)
  [ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
  set -- "$program"
  if [ "$bridge" = on ]; then
    mkdir -m 700 "$data/runtime"
    export XDG_RUNTIME_DIR="$data/runtime"   # where the accessibility bus puts its socket
    set -- dbus-run-session -- sh -c "$withBridge" sh "$program"
  fi
  HVX_DATA_DIR=$data XDG_CONFIG_HOME=$data ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0 \
    xvfb-run -a -s "-screen 0 1280x800x24" "$@" >/dev/null 2>&1 &
  runner=$!
  sleep "$wait"
  # The program among the processes this run started (never another user's copy of it).
  found=""
  for pid in $(tree "$runner"); do
    [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = "$(echo "$name" | cut -c1-15)" ] && found=$pid
  done
  if [ -z "$found" ]; then
    echo "$name did not start" >&2
  else
    pss=0; uss=0; cpu=0; count=0
    for pid in $(tree "$found"); do
      [ -r /proc/"$pid"/smaps_rollup ] || continue
      kb=$(awk '/^Pss:/ {print $2}' /proc/"$pid"/smaps_rollup)
      own=$(awk '/^Private_(Clean|Dirty):/ {n += $2} END {print n + 0}' /proc/"$pid"/smaps_rollup)
      t=$(awk '{print $14 + $15}' /proc/"$pid"/stat)
      pss=$((pss + kb)); uss=$((uss + own)); cpu=$((cpu + t)); count=$((count + 1))
    done
    kill "$found" 2>/dev/null || true   # xvfb-run ends with it
    echo "$name $(echo "scale=2; $cpu / $ticks" | bc) $((pss / 1024)) $count $((uss / 1024))" | tee -a "$results"
  fi
  wait "$runner" 2>/dev/null || true
  rm -rf "$data"
}

echo "program cpu_s pss_MiB processes uss_MiB"
i=0
while [ $i -lt "$runs" ]; do
  measure "$bin/HalvexDesk"
  [ "$peer" = none ] || measure "$peer"
  i=$((i + 1))
done
median() {   # median of column $2 for program $1
  awk -v n="$1" -v c="$2" '$1 == n {print $c}' "$results" | sort -n | awk '{v[NR] = $1} END {if (NR) print v[int((NR + 1) / 2)]}'
}
ours_cpu=$(median HalvexDesk 2); ours_pss=$(median HalvexDesk 3); ours_uss=$(median HalvexDesk 5)
echo "HalvexDesk median of $runs: cpu ${ours_cpu:-?} s, pss ${ours_pss:-?} MiB (goal: pss <= 120 MiB), uss ${ours_uss:-?} MiB"
if [ "$peer" != none ]; then
  p=$(basename "$peer" | cut -c1-15)
  peer_cpu=$(median "$p" 2); peer_pss=$(median "$p" 3)
  if [ -n "$ours_cpu" ] && [ -n "$peer_cpu" ]; then
    echo "$p median: cpu $peer_cpu s, pss $peer_pss MiB; cpu HalvexDesk / $p = $(echo "scale=2; $ours_cpu / $peer_cpu" | bc)x (goal <= 2x)"
  fi
fi
rm -f "$results"
