# The keyboard walk's runs (steps 14-16), sourced by keyboard_walk.sh: what a screen reader's user
# hears of a run's start and end, whatever the run's length and however many lines it writes, and
# of its progress bars and current test.
#  14  a page run of one short test (16 Bits Registers on Core 1, under a second), RUN_TIMES times
#      (3 unless told): Tab and Space leave only that test and that core ticked, Tab to Run Tests
#      and Return, the run's end, Escape; each run's start and end heard once each.
#  15  a batch of that one test run 60 times: F5, Load and the batch file typed, Tab to Run and
#      Space; its start and end heard once each, the progress bars by their names, the current
#      test told; Escape closes the test window and the batch window.
#  16  a batch that writes thousands of lines in seconds (the drive seeks, FLOOD_PASSES passes,
#      1000 unless told): its start and end heard once each, the end within 2 s of Close showing
#      (the moment the run's end is noted in the data folder's record of batch logs, just after
#      the window shows Close and tells the end).
# PARTS=runs in orca_speech.sh, or PARTS=walk with WALK_STEPS="14 15 16", runs these steps alone
# (a few minutes); PARTS=walk runs them after the walk's steps 1 to 13.

runsShortTest="16 Bits Registers"   # as the processor's test page names it; T1_1 in a batch
runsCore="Core 1"
runsNotes=()   # "STEP<TAB>what<TAB>result", as heardNotes

# heard_once STEP WHAT PATTERN: what Orca said since the step's last key must hold PATTERN exactly
# once (a turn told twice is as wrong as one not told).
heard_once() {
  local said count
  said=$("$python" "$keys" said "$run/speech" "$run/step.$1" 2>/dev/null || true)
  count=$(grep -oiE -- "$3" <<<"$said" | wc -l || true)
  if [ "$count" = 1 ]; then
    heardNotes+=("$1	$2	heard once: '$said'")
  else
    heardNotes+=("$1	$2	HEARD $count TIMES: Orca said '${said:-nothing}'")
    walkSilent=yes
  fi
}

# runs_ticks: Tab and Space until only the short test and its core are ticked on the page, every
# other box as it must be; each box passed in the page's order, as Tab goes.
runs_ticks() {
  local tick name want
  while read -r tick name; do
    [ "$tick" = off ] && continue
    want=unticked
    { [ "$name" = "$runsShortTest" ] || [ "$name" = "$runsCore" ]; } && want=ticked
    [ "$tick" = "$want" ] && continue
    walk_keys 14 "Tab~$name check box" space || return 1
    until_true 10 box_ticked_is "$want" "$name" || return 1
  done < <(boxes)
  [ "$(boxes | grep -c '^ticked ')" = 2 ]
}
box_ticked_is() { grep -qxF "$1 $2" <<<"$(boxes)"; }

# runs_wait_end STEP: the run over, then Orca idle (what it says of the end is said by then).
runs_wait_end() {
  until_true "${2:-300}" "$python" "$state" run-over || return 1
  idle 30 >/dev/null || true
}

walk_run_steps() {
  local what n runs=${RUN_TIMES:-3} ok=yes
  keysWatched="" keysSettle="" keysBound=""

  # 14: a page run of one short test, several times.
  what="Tests > Processor > Select Tests; only $runsShortTest and $runsCore ticked; Run Tests and Return, $runs times, each run's start and end heard once; Escape"
  if ! walk_step_wanted 14; then
    ok=""
  elif ! { open_menu 14 alt+t Processor && walk_keys 14 p s && until_true 30 page_is "Processor Test"; }; then
    stop 14 "$what" "the page did not show (page: $("$python" "$state" page))"
    ok=""
  elif ! runs_ticks; then
    stop 14 "$what" "the ticks could not be set: $(boxes | grep '^ticked' | tr '\n' ' ')"
    ok=""
  elif ! walk_keys 14 "Tab~Run Tests"; then
    stop 14 "$what" "Tab never reached Run Tests"
    ok=""
  fi
  for ((n = 1; n <= runs; n++)); do
    [ -n "$ok" ] || break
    if ! { walk_keys 14 Return && until_true 30 window '^Test$'; }; then
      stop 14 "$what" "run $n: no test window within 30 s of Return"
      ok=""
    elif ! runs_wait_end 14; then
      stop 14 "$what" "run $n: the run was not over within 300 s"
      ok=""
    else
      heard_once 14 "run $n of one short test: its start" "Tests started"
      heard_once 14 "run $n of one short test: its end" "Tests ended"
      if walk_keys 14 Escape && until_true 30 window_gone '^Test$'; then
        heard_focus 14 "run $n: Escape closed the test window: the focused control"
        focus_is "push button 'Run Tests'" || walk_keys 14 "Tab~Run Tests" || ok=""
      else
        stop 14 "$what" "run $n: Escape left the test window open"
        ok=""
      fi
    fi
  done
  [ -n "$ok" ] && step_note 14 "$what" done
  [ -n "$(window '^Test$')" ] && xdotool windowclose "$(window '^Test$')"   # not a user's step

  walk_step_wanted 15 && runs_batch 15 "$work/runs60.bt" runs60.log 60 T1_1
  walk_step_wanted 16 && runs_batch 16 "$work/flood.bt" flood.log "${FLOOD_PASSES:-1000}" T4_4 T4_8 T4_16
  return 0
}

# runs_batch STEP FILE LOG PASSES ID...: the batch loaded by keys into the quick batch's window and
# run; its start and end heard once each; for the step of thousands of lines, how long after Close
# showed Orca spoke the end. Escape closes the test window, Escape the batch window.
runs_batch() {
  local step=$1 file=$2 log=$3 passes=$4; shift 4
  local what="F5, Load, $(basename "$file") ($passes passes of $*), Tab to Run and Space; its start and end heard once each; Escape, Escape"
  batchLog=$log batch_file "$file" "$passes" "$@"
  if ! { walk_keys "$step" F5 && until_true 60 window '^Batch testing$'; }; then
    stop "$step" "$what" "F5 opened no batch window"; return
  elif ! { walk_keys "$step" "Tab~Load push button" space && until_true 30 window '^Load batch test file$'; }; then
    stop "$step" "$what" "Load was not reached, or Space on it opened no file dialog"; return
  elif ! { walk_keys "$step" "type:$file" Return && until_true 30 window_gone '^Load batch test file$'; }; then
    stop "$step" "$what" "the file dialog did not take the typed file"; return
  elif ! batch_window_back; then
    stop "$step" "$what" "once the file dialog closed, the batch window held no focus"; return
  elif ! walk_keys "$step" "Tab~Run push button"; then
    stop "$step" "$what" "Tab never reached Run"; return
  fi
  keysWatched=$orca,$launcher keysSettle=5 keysBound=10
  walk_keys "$step" space
  keysWatched="" keysSettle="" keysBound=""
  if ! until_true 30 window '^Test$'; then
    stop "$step" "$what" "Space on Run opened no test window"; return
  elif ! until_true 600 batch_ended "$log"; then
    stop "$step" "$what" "the batch did not end within 600 s"; return
  fi
  local closeAt
  closeAt=$(stat -c %.Y "$run/data/WrittenBatchLogs.record")   # the end noted: Close is showing
  runs_wait_end "$step" 60
  heard_once "$step" "the batch's start" "Tests started"
  heard_once "$step" "the batch's end" "Tests ended"
  heard "$step" "the progress bars by their names" "Current test progress|Overall progress"
  local endAt
  endAt=$("$python" "$keys" said-at "$run/speech" "$run/step.$step" "Tests ended" 2>/dev/null || true)
  if [ -n "$endAt" ]; then
    local delay
    delay=$(awk -v a="$closeAt" -v b="$endAt" 'BEGIN { printf "%.2f", b - a }')
    if awk -v d="$delay" 'BEGIN { exit !(d <= 2.0) }'; then
      heardNotes+=("$step	the end within 2 s of Close showing	heard $delay s after")
    else
      heardNotes+=("$step	the end within 2 s of Close showing	TOO LATE: $delay s after")
      walkSilent=yes
    fi
  fi
  runsNotes+=("$step	lines in the run's log	$(wc -l <"$run/data/$log" 2>/dev/null || echo '?')")
  if walk_keys "$step" Escape && until_true 30 window_gone '^Test$' && walk_keys "$step" Escape &&
    until_true 30 window_gone '^Batch testing$'; then
    step_note "$step" "$what" done
  else
    stop "$step" "$what" "Escape left the test window or the batch window open"
  fi
  [ -n "$(window '^Test$')" ] && xdotool windowclose "$(window '^Test$')"   # not a user's step
  [ -n "$(window '^Batch testing$')" ] && xdotool windowclose "$(window '^Batch testing$')"
  return 0
}

# runs_report: what the runs' steps noted besides the keys (the walk's report prints each step's keys).
runs_report() { runs_notes "${runsNotes[@]}"; }

# runs_notes NOTE...: each "STEP<TAB>what<TAB>result" as a line of the report.
runs_notes() {
  local line n what result
  for line in "$@"; do
    IFS=$'\t' read -r n what result <<<"$line"
    echo "  $n. $what: $result"
  done
}

# PARTS=runs: steps 14-16 alone, in a session of their own.
runs_part() {
  session_start on
  desk_start "$bin"
  orca_start
  watched=$orca,$desk,$launcher
  idle 90 || true
  walkSilent=""
  walk_run_steps
  orca_stop
  echo "== runs: the keys, with Orca attached"
  local n
  for n in 14 15 16; do
    [ -f "$run/step.$n" ] || continue
    echo "-- step $n"
    "$python" "$keys" report "$run/speech" "$run/step.$n"
  done
  runs_report
  echo "== runs: the steps"
  runs_notes "${steps[@]}"
  echo "== runs: what Orca was to say"
  runs_notes "${heardNotes[@]}"
  [ -z "$walkSilent" ] || echo "runs: FAULT: Orca did not say what a step was to make heard (above)" >&2
}
