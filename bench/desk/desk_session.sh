# Shell functions of the desk benchmarks that drive the real HalvexDesk as a user does, under a
# virtual display (run inside xvfb-run): a private desktop session, the program started in it, a
# batch file opened and run. Sourced by burn_in_accessibility.sh and orca_speech.sh.
#
# The caller sets run (a folder of its own for this session) and mode (a name for messages), and
# keeps in the array started the ids of what it starts; session_finish, set as the EXIT trap by
# session_start, ends only those, the program first, then the buses the session started.
# Needs xvfb, xauth, openbox, dbus-x11, at-spi2-core and xdotool.

started=()
launcher=""

fail() {   # the reason, and the end of what the program printed
  echo "$mode: $*" >&2
  [ -s "$run/desk.out" ] && tail -n 5 "$run/desk.out" | sed "s/^/$mode: HalvexDesk: /" >&2
  exit 1
}

# until_true SECONDS COMMAND...: waits for COMMAND to succeed, looking again every 0.2 s.
until_true() {
  local limit=$(( $(date +%s) + $1 )); shift
  until "$@" >/dev/null 2>&1; do
    [ "$(date +%s)" -lt "$limit" ] || return 1
    sleep 0.2
  done
}

tree() {   # the process and all its descendants
  echo "$1"
  for child in $(cat /proc/"$1"/task/*/children 2>/dev/null); do tree "$child"; done
}

ticks() {   # CPU ticks of a process tree; the root's reaped children included
  local root=$1 total=0 pid fields
  for pid in $(tree "$root"); do
    fields=$(sed 's/.*) //' /proc/"$pid"/stat 2>/dev/null) || continue
    total=$((total + $(echo "$fields" | awk -v root=$((pid == root)) '{print $12 + $13 + (root ? $14 + $15 : 0)}')))
  done
  echo "$total"
}

window() { xdotool search --onlyvisible --name "$1" | head -1; }

ownsName() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" | grep -q 'boolean true'
}

# ended PID: the process is gone, or only waits to be reaped.
ended() { ! kill -0 "$1" 2>/dev/null || [ "$(sed 's/.*) //' /proc/"$1"/stat 2>/dev/null | cut -d' ' -f1)" = Z ]; }

session_finish() {   # only what this session started, by its id, the program first
  local services="" pid
  [ -n "$launcher" ] && services=$(tree "$launcher" | tail -n +2)   # its bus and registry
  for pid in "${started[@]}" $services; do kill "$pid" 2>/dev/null || true; done
  # One that does not end on being asked (Orca, busy with a program's answers) is made to.
  for pid in "${started[@]}"; do
    until_true 10 ended "$pid" || kill -KILL "$pid" 2>/dev/null || true
    { wait "$pid"; } 2>/dev/null || true
  done
  [ -n "${DBUS_SESSION_BUS_PID:-}" ] && kill "$DBUS_SESSION_BUS_PID" 2>/dev/null || true
}

# session_start on|off: a desktop of its own in $run. Nothing of the real home is read or written,
# by the program or the services beside it (the accessibility bus puts its socket in the runtime
# folder); a user who turned the start-up wizard off; a window manager; a private session bus
# (dbus-launch), ended with the session. "on" adds the accessibility bus (at-spi-bus-launcher,
# its id in launcher) and QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 for the programs started after.
session_start() {
  mkdir -p "$run/home/.config/Halvex" "$run/data" "$run/runtime"
  chmod 700 "$run/runtime"
  trap session_finish EXIT
  export HOME=$run/home HVX_DATA_DIR=$run/data XDG_RUNTIME_DIR=$run/runtime
  unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
  printf '[Settings]\nStartupWizard=0\nStartupTips=false\n' >"$run/home/.config/Halvex/HalvexDesk.ini"
  openbox >"$run/openbox.out" 2>&1 &
  started+=($!)
  until_true 30 xdotool get_desktop || fail "no window manager"   # it answers once the manager runs
  eval "$(dbus-launch --sh-syntax)"
  unset AT_SPI_BUS_ADDRESS QT_ACCESSIBILITY QT_LINUX_ACCESSIBILITY_ALWAYS_ON
  if [ "$1" = on ]; then
    /usr/libexec/at-spi-bus-launcher --launch-immediately >"$run/atspi.out" 2>&1 &
    launcher=$!
    started+=("$launcher")
    until_true 30 ownsName org.a11y.Bus || fail "the accessibility bus did not start"
    export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  fi
  [ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
  return 0
}

# desk_start PROGRAM-FOLDER: HalvexDesk started (its id in desk, its output in $run/desk.out),
# once its main window is shown (its id in main).
desk_start() {
  "$1/HalvexDesk" >"$run/desk.out" 2>&1 &
  desk=$!
  started=("$desk" "${started[@]}")
  until_true 120 window '\(local mode\)$' || fail "the main window did not open"
  main=$(window '\(local mode\)$')
}

# batch_file FILE PASSES TESTS...: a batch file running the tests (batch-file ids) once per pass,
# its batch log re-written in the data folder: burn_in.log, or batchLog where set.
batch_file() {
  local file=$1 passes=$2 id; shift 2
  {
    echo '<?xml version="1.0" encoding="utf-8" ?>'
    echo "<BATCHTESTFILE><VERSION NO=\"3.5.3\"></VERSION><TESTS>"
    for id in "$@"; do echo "<TEST><NAME>$id</NAME><ID>$id</ID></TEST>"; done
    echo "</TESTS><TESTPASSES NO=\"$passes\"></TESTPASSES><CREATELOG>True</CREATELOG>"
    echo "<OVERWRITELOG>True</OVERWRITELOG><LOGFILE>${batchLog:-burn_in.log}</LOGFILE></BATCHTESTFILE>"
  } >"$file"
}

# batch_open FILE: Batch testing > Open batch file (F6) in the main window, the file typed into
# the file dialog; the batch window's id in batch.
batch_open() {
  local opened="" _
  # F6 until the file dialog opens (the first press may come while the window is still loading
  # its page).
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    xdotool windowactivate --sync "$main" key F6
    if until_true 10 window '^Open batch test file$'; then opened=yes; break; fi
  done
  [ -n "$opened" ] || fail "Batch testing > Open batch file did not open its dialog"
  xdotool windowactivate --sync "$(window '^Open batch test file$')"
  xdotool type --delay 10 "$1"
  xdotool key Return
  until_true 60 window '^Batch testing$' || fail "the batch window did not open"
  batch=$(window '^Batch testing$')
}

# batch_ended [LOG]: the run's end is its own event: the data folder's record of batch logs notes
# the end of the run of the batch log LOG (burn_in.log, as batch_file names it, unless told).
batch_ended() {
  local record=$run/data/WrittenBatchLogs.record
  [ -f "$record" ] && awk -v path="$run/data/${1:-burn_in.log}" '$8 == path && $7 == 0 {found = 1} END {exit !found}' "$record"
}

test_window_active() { [ "$(xdotool getactivewindow getwindowname)" = Test ]; }

# press_end_every S COUNT: End every S s while the test window is the active one (End goes where the
# keyboard focus is), as a user who follows the newest line presses it; until killed. A line for
# each press: its time and, with COUNT "yes", the list's lines asked just before (the newest line at
# the press is at least that far down), "-" otherwise; "TIME skipped WINDOW" while another window
# is active.
press_end_every() {
  local every=$1 count=$2 lines
  test_window_active && xdotool key shift+Tab   # into the list: the window opens on Pause
  while sleep "$every"; do
    if ! test_window_active 2>/dev/null; then echo "$(date +%s.%N) skipped $(xdotool getactivewindow getwindowname)"; continue; fi
    lines=-
    [ "$count" = yes ] && lines=$("$python" "$reader" count 2>/dev/null || echo -)
    echo "$(date +%s.%N) $lines"
    xdotool key End || true
  done
}

# run_ended_within S: waits at most S s for the batch's end; fails when it does not come, or when
# HalvexDesk stopped before it.
run_ended_within() {
  endedOrGone() { batch_ended || ! kill -0 "$desk"; }
  until_true "$1" endedOrGone || fail "the run did not end in time"
  batch_ended || fail "HalvexDesk stopped before the run's end"
}
