#!/bin/bash
# HalvexDesk's cost of a long batch with the desktop's accessibility bridge on against off, in one
# run. The real program runs under a virtual display with a window manager and is driven as a user
# drives it: Batch testing > Open batch file (F6), the batch file typed into the file dialog, a
# click on Run; the test window's line list keeps the keyboard focus it takes at the run's start.
# The run's end is its own event: the data folder's record of batch logs notes the end of the batch
# log's run. For each run it prints the wall time and the CPU time (user + system) from the click
# to that end, of HalvexDesk and every process it started, and with the bridge on, of the
# accessibility bus and registry beside; then the list's lines/s around a few sizes, and on/off.
#   bench/desk/burn_in_accessibility.sh [program folder] [passes] [--read-list] [--hold]
# Passes default to 1000 (or PASSES); TESTS names the batch's tests by their batch-file ids. The
# default is a pass of the three seek tests of the hard drives, which only read: where the system
# refuses the drive's device, as in a virtual machine, each ends at once with its error, 4 lines.
# The batch window takes 1000 passes at the most, and a test named twice is one test: a longer
# run adds slower tests (TESTS="T4_4 T4_8 T4_16 T4_32 T1_1", the quick test and a processor test).
# "On" is a private session bus (dbus-launch), the accessibility bus (at-spi-bus-launcher) and
# QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1, checked by finding HalvexDesk on the accessible tree; "off"
# is the same private session bus alone, checked by no accessibility bus on it after the run.
# --read-list also prints what a screen reader is given of the list once the run with the bridge
# on has ended (bench/desk/read_test_log.py list --all).
# END_EVERY=S presses End every S seconds during both runs, with xdotool, to the test window that
# holds the keyboard focus, as a user who follows the newest line does (both runs, so their pace
# stays comparable). With the bridge on, a reader listens all along (read_test_log.py listen) and
# the count of the list's lines is asked just before each press; the end prints what the reader
# was told: the events of each kind, the presses, and what each press's Focus event named.
# --hold, once the run with the bridge on has ended: a reader holds the list's focused item while
# it walks 500 other lines (each one an item the program keeps until the lines are cleared), then
# asks the held item again (read_test_log.py hold).
# With either, the end also prints the accessibility bridge's warnings in HalvexDesk's output
# (none expected; the bridge's debug messages are on for that) and the list's lines/s in each
# tenth of the run.
# Needs xvfb, xauth, openbox, dbus-x11, at-spi2-core, xdotool and python3-pyatspi.
# Data, settings and home live in one folder made with mktemp, removed at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
reader=$here/read_test_log.py
python=/usr/bin/python3   # Debian's, which python3-pyatspi serves

# One run under its own virtual display: the script again, inside xvfb-run.
if [ "${1:-}" = --one-run ]; then
  mode=$2 bin=$3 work=$4 passes=$5 readList=$6 endEvery=$7 hold=$8
  run=$work/$mode
  source "$here/desk_session.sh"
  session_start "$mode"

  if [ -n "$endEvery" ] || [ "$hold" = yes ]; then
    # The bridge says it was asked of an item it no longer has ("Could not find accessible on
    # path") only among its debug messages; they are few (a line as a window is first asked).
    export QT_LOGGING_RULES="${QT_LOGGING_RULES:+$QT_LOGGING_RULES;}qt.accessibility.atspi.debug=true"
  fi
  desk_start "$bin"
  batch_open "$work/burn_in.bt"

  if [ "$mode" = on ]; then
    until_true 30 "$python" "$reader" app || fail "HalvexDesk is not on the accessible tree: the bridge is off"
    "$python" "$reader" app | sed "s/^/$mode: /" >&2
    # Where Run lies in its window, for both runs.
    "$python" "$reader" centre 'Batch testing' Run >"$work/run_button"
    if [ -n "$endEvery" ]; then
      # The reader listens before the run starts: the bridge tells only the events someone has
      # asked the registry for.
      "$python" "$reader" listen "$run/events" 2>"$run/listen.err" &
      listener=$!
      started+=("$listener")
      until_true 30 grep -q '^# listening' "$run/events" || fail "the reader did not start listening"
    fi
  fi
  [ -s "$work/run_button" ] || fail "the place of Run is not known"
  read -r x y <"$work/run_button"

  session=$run/data/SessionLog.log.txt
  record=$run/data/WrittenBatchLogs.record
  result='(OK|Failed|Aborted) +[0-9]+:[0-9]+:[0-9]+ +[0-9]+:[0-9]+:[0-9]+[[:space:]]*$'   # CRLF lines

  before=$(ticks "$desk"); servicesBefore=$([ -n "$launcher" ] && ticks "$launcher" || echo 0)
  t0=$(date +%s.%N)
  xdotool mousemove --window "$batch" "$x" "$y" click 1
  # The session log's result lines every half second, for the rate along the run.
  (while :; do echo "$(date +%s.%N) $(grep -c -E "$result" "$session" 2>/dev/null || true)"; sleep 0.5; done) \
    >"$work/samples.$mode" &
  sampler=$!
  started+=("$sampler")
  until_true 60 test -f "$record" || fail "Run did not start the batch"
  if [ -n "$endEvery" ]; then
    until_true 60 test_window_active || fail "the test window did not become the active one"
    # With the bridge on, the list's lines are counted just before each press.
    counted=no
    [ "$mode" = on ] && counted=yes
    press_end_every "$endEvery" "$counted" >"$run/presses" 2>/dev/null &
    presser=$!
    started+=("$presser")
  fi
  run_ended_within "${TIMEOUT:-$((600 + passes * 3))}"
  t1=$(date +%s.%N)
  after=$(ticks "$desk"); servicesAfter=$([ -n "$launcher" ] && ticks "$launcher" || echo 0)
  kill "$sampler"
  if [ -n "$endEvery" ]; then
    kill "$presser"
    wait "$presser" 2>/dev/null || true
    # Once more now that no more lines come (after the timing), where the newest line is known.
    count=-
    [ "$mode" = on ] && count=$("$python" "$reader" count 2>/dev/null || echo -)
    test_window_active && { echo "$(date +%s.%N) $count end" >>"$run/presses"; xdotool key End; }
    if [ "$mode" = on ]; then
      # That press's Focus event may still be on its way to the reader.
      lastPress=$(awk '$2 != "skipped" {t = $1} END {print t + 0}' "$run/presses")
      toldSince() { awk -F'\t' -v t="$lastPress" '$1 > t && $2 == "focus:" {f = 1} END {exit !f}' "$run/events"; }
      until_true 10 toldSince || true
      kill "$listener"
      wait "$listener" 2>/dev/null || true
      [ -s "$run/listen.err" ] && sed "s/^/$mode: reader: /" "$run/listen.err" >&2
    fi
    cp "$run/presses" "$work/presses.$mode"
  fi
  results=$(grep -c -E "$result" "$session" || true)

  # The keys went to the test window all along: it is still the active one.
  [ "$(xdotool getactivewindow getwindowname)" = Test ] || echo "$mode: the test window is not the active one" >&2
  lines=""
  if [ "$mode" = on ]; then
    "$python" "$reader" list >"$run/list"
    lines=$(awk '/^children:/ {print $2}' "$run/list")
    grep -q '^states:.* focused' "$run/list" || echo "$mode: the test window's list does not have the focus" >&2
    if [ "$readList" = yes ]; then
      echo "What a screen reader is given of the test window's list, the run ended:"
      "$python" "$reader" list --all
    fi >&2
    # The reader's item across a walk of other lines; then what the
    # reader was told, whose check reads lines again (so after the hold, which wants the items
    # the run left).
    [ "$hold" = yes ] && { "$python" "$reader" hold >"$work/hold" 2>&1 || true; }
    [ -n "$endEvery" ] && { "$python" "$reader" told "$run/events" "$run/presses" >"$work/told" 2>&1 || true; }
  else
    ! ownsName org.a11y.Bus || fail "an accessibility bus appeared: the bridge may have been on"
  fi
  if [ -n "$endEvery" ] || [ "$hold" = yes ]; then
    # What the accessibility bridge complained of, in the program's own output: its warnings,
    # not its debug notes of the questions it answered.
    grep -E 'AtSpiAdaptor|Could not find accessible|Accessible invalid|qt\.accessibility|QAccessible' "$run/desk.out" |
      grep -E 'WARNING|[Ww]arning|Could not|[Ii]nvalid' >"$work/bridge.$mode" || true
    kill -0 "$desk" 2>/dev/null || echo "$mode: HalvexDesk is gone after the run's end" >&2
  fi
  awk -v hz="$(getconf CLK_TCK)" -v wall="$t1 - $t0" \
    -v line="$mode $((after - before)) $((servicesAfter - servicesBefore)) $results ${lines:--}" \
    'BEGIN {split(line, f, " "); split(wall, w, " - ")
    printf "%s %.2f %.2f %.2f %s %s\n", f[1], w[1] - w[2], f[2] / hz, f[3] / hz, f[4], f[5]}' >>"$work/results"
  exit 0
fi

bin=${1:-build/bin}
passes=${PASSES:-1000}
readList=no
hold=no
endEvery=${END_EVERY:-}
for arg in "${@:2}"; do
  case $arg in
    --read-list) readList=yes ;;
    --hold) hold=yes ;;
    *) passes=$arg ;;
  esac
done
tests=${TESTS:-T4_4 T4_8 T4_16}
bin=$(cd "$bin" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The batch file: the tests once per pass, the batch log re-written in the data folder.
source "$here/desk_session.sh"
batch_file "$work/burn_in.bt" "$passes" $tests

echo "HalvexDesk from $bin: $passes passes of $tests"
# With the bridge on first: that run finds where Run lies in its window, for both.
for mode in on off; do
  xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" \
    bash "$0" --one-run "$mode" "$bin" "$work" "$passes" "$readList" "$endEvery" "$hold"
done

# on/off: wall s, CPU s of the program, CPU s of the accessibility services, result lines, list lines
read -r _ onWall onCpu onServices onResults onLines < <(grep '^on ' "$work/results")
read -r _ offWall offCpu _ offResults _ < <(grep '^off ' "$work/results")
[ "$onResults" = "$offResults" ] || echo "the runs logged different numbers of results: $onResults on, $offResults off"
printf '%-8s %8s %8s %16s %8s\n' bridge wall_s cpu_s services_cpu_s results \
  on "$onWall" "$onCpu" "$onServices" "$onResults" off "$offWall" "$offCpu" - "$offResults"

# Lines/s of the list around a few of its sizes (a 2 s window of samples). The list holds two
# lines before the first result, the same number of lines for each result and two at the end.
perResult=$(awk -v l="$onLines" -v r="$onResults" 'BEGIN {print r ? (l - 4) / r : 0}')
echo "list: $onLines lines at the end, $perResult a result"
rates() {   # rates FILE: lines/s around each size
  awk -v per="$perResult" -v sizes="500 1000 2000 5000 10000 20000" '
    {t[NR] = $1; n[NR] = 2 + $2 * per}
    END {
      split(sizes, s, " ")
      for (k = 1; k in s; ++k) {
        i = 0
        for (j = 1; j <= NR; ++j) if (n[j] >= s[k]) {i = j; break}
        a = i > 2 ? i - 2 : 1; b = i + 2 <= NR ? i + 2 : NR
        if (!i || t[b] == t[a]) printf " %8s", "-"
        else printf " %8.0f", (n[b] - n[a]) / (t[b] - t[a])
      }
      print ""
    }' "$1"
}
printf '%-8s %8s %8s %8s %8s %8s %8s\n' 'lines/s' 500 1000 2000 5000 10000 20000
printf '%-8s%s\n' on "$(rates "$work/samples.on")" off "$(rates "$work/samples.off")"
awk -v w1="$onWall" -v w0="$offWall" -v c1="$onCpu" -v s1="$onServices" -v c0="$offCpu" 'BEGIN {
  printf "on/off: wall %.2fx, cpu %.2fx (HalvexDesk), %.2fx (with the accessibility services)\n", w1 / w0, c1 / c0, (c1 + s1) / c0}'

[ -n "$endEvery" ] || [ "$hold" = yes ] || exit 0
# Lines/s in each tenth of the run, from its first result to its last sample.
tenths() {
  awk -v per="$perResult" '
    $2 > 0 && !start {start = NR > 1 ? NR - 1 : 1}
    {t[NR] = $1; n[NR] = 2 + $2 * per}
    END {
      if (!start) start = 1
      for (k = 0; k < 10; ++k) {
        a = start + int((NR - start) * k / 10); b = start + int((NR - start) * (k + 1) / 10)
        if (t[b] == t[a]) printf " %6s", "-"; else printf " %6.0f", (n[b] - n[a]) / (t[b] - t[a])
      }
      print ""
    }' "$1"
}
echo "lines/s in each tenth of the run:"
printf '%-8s%s\n' on "$(tenths "$work/samples.on")" off "$(tenths "$work/samples.off")"
if [ -n "$endEvery" ]; then
  echo "End every $endEvery s: $(grep -vc 'skipped\| end$' "$work/presses.on" || true) presses sent during" \
    "the run on, $(grep -vc 'skipped\| end$' "$work/presses.off" || true) off (and one after each run's end)"
  echo "What the reader was told with the bridge on:"
  cat "$work/told"
fi
if [ "$hold" = yes ]; then
  echo "A reader holding the list's focused item while it walks other lines:"
  cat "$work/hold"
fi
for mode in on off; do
  echo "accessibility bridge warnings in HalvexDesk's output, bridge $mode: $(wc -l <"$work/bridge.$mode")"
  sed 's/^/  /' "$work/bridge.$mode"
done
