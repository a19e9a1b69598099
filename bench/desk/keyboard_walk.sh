# The keyboard-only walk of orca_speech.sh through HalvexDesk, as a user without a mouse goes:
# sourced by orca_speech.sh, whose session functions (desk_session.sh), orca_start and idle it
# uses. Two parts:
#  walk    with Orca attached: the processor's test page opened from the Tests menu, two tests
#          and a core ticked, the tests run from the page and the test window closed; the memory
#          page opened from Computer > Components, and from Computer > Hardware; its Tests tab; the
#          batch window, a batch file loaded, two passes set and the batch run. Each key is
#          pressed once Orca is idle (speech_per_key.py); a key that looks for something ("Tab
#          until Orca says Run Tests push button") is pressed again until Orca names it; Alt and
#          a menu's letter until the menu is open on its first item. After
#          the keys of a step, the walk waits for the step's event (the page shown, a window
#          opened or gone, the run over). A step whose key or event does not come is "stopped",
#          with where the focus was; the steps that need it are not tried. Then what a reader
#          is to hear, each checked against what Orca said from the key's press until the
#          step's event: a menu's first item as Alt and its letter open it; after Escape closes
#          a window, the name of the control the focus is on then; the quick batch (F5): what it holds as its window opens ("Batch file quick.bt,
#          N of M tests ticked"), a ticked and an unticked test of its tree ("checked", "not
#          checked") and Space on each; a batch file loaded and what it holds; Select All on the
#          processor's test page (what it ticked, "... selected"); the ticked tests run, Pause
#          and Resume by Tab and Space ("Tests paused", "Tests resumed"), the run's start and end
#          ("Tests started", "Tests ended"); Ctrl+O and Ctrl+Tab through the Options dialog's
#          seven pages (each page's tab or frame name). Then the session log: the tests the page
#          ran must be the ticked ones, those the batch ran its tests, once per pass.
#  scroll  no screen reader, the accessibility bus and Qt's bridge on (as an on-screen keyboard
#          or a desktop with accessibility switched on leaves them): a page opened by keys, and
#          Down, Page Down, Space, End, Up and Home on it, each with where the page lies before
#          and after (walk_state.py scroll: from the places the engine gives the page's objects).

state=$here/walk_state.py
source "$here/walk_runs.sh"
source "$here/walk_batch.sh"   # steps 19-20, and walk_step_wanted (WALK_STEPS)
source "$here/walk_help.sh"   # steps 17-18

# The batch the walk loads: tests that only read (processor tests; a memory test would take most
# of the machine's free memory), each an id and the name the processor's test page gives it.
walkBatch=(T1_1 "16 Bits Registers" T1_32 "16 Bits Logical Operations" T1_128 "Floating Point Operations")
# The tests ticked on the processor's test page, and the core they run on.
ticked=("32 Bits Registers" "32 Bits Arithmetical Operations")
walkCore="Core 1"
# The main window's memory pages: the properties, the tests and the general information.
memoryProperties="Memory Information"
memoryPages=("$memoryProperties" "Memory Test" "Memory General Information")

# The quick batch (F5): a test it ticks and one it does not, as the batch window's tree names them.
quickTicked="16 bits registers test"
quickUnticked="String operations test"
# The Options dialog's pages in the order of its tab strip, each as its tab and its frame name it.
optionsTabs=("User" "Netcard tests" "Owner/Customer" "Computer/Technician" "Ratings table" "Report" "Interface")
optionsFrames=("User information" "Net Card Tests Options" "Owner/Customer information"
  "Computer/Technician information" "Ratings table" "Report information" "Interface")

# walk_batch_file FILE: the walk's batch, two passes set by keys later (the file says one), its
# log walk.log in the data folder.
walk_batch_file() {
  local ids=() i
  for ((i = 0; i < ${#walkBatch[@]}; i += 2)); do ids+=("${walkBatch[i]}"); done
  batchLog=walk.log batch_file "$1" 1 "${ids[@]}"
}

steps=()   # "N<TAB>what<TAB>done|stopped: why|not tried: why", in order
step_note() { steps+=("$1	$2	$3"); }

heardNotes=()   # "N<TAB>what was to be heard<TAB>heard: ...|NOT HEARD: ...", in order
# heard STEP WHAT PATTERN [NOT]: what Orca said from the step's last key press until now must
# match PATTERN (an extended regular expression, case ignored) and not NOT; noted either way,
# with what Orca said.
heard() {
  local step=$1 what=$2 pattern=$3 not=${4:-} said
  said=$("$python" "$keys" said "$run/speech" "$run/step.$step" 2>/dev/null || true)
  if grep -qiE -- "$pattern" <<<"$said" && { [ -z "$not" ] || ! grep -qiE -- "$not" <<<"$said"; }; then
    heardNotes+=("$step	$what	heard: '$said'")
  else
    heardNotes+=("$step	$what	NOT HEARD: Orca said '${said:-nothing}'")
    walkSilent=yes
  fi
}

# walk_keys STEP KEY...: the keys of a step, each once Orca is idle (see speech_per_key.py); fails
# when a "KEY~TEXT" never heard its TEXT. While tests run the program is busy by design: then
# keysWatched names only Orca and the bus, whose rest makes Orca idle, and keysSettle and
# keysBound shorten the waits (see speech_per_key.py's --settle and --bound).
walk_keys() {
  local step=$1; shift
  "$python" "$keys" keys "$run/speech" "${keysWatched:-$watched}" "$run/step.$step" \
    --bound "${keysBound:-$bound}" --settle "${keysSettle:-90}" "$@"
}

focus_now() { "$python" "$state" focus 2>/dev/null || echo "(not known)"; }
focus_is() { [ "$(focus_now)" = "$1" ]; }

# stop STEP WHAT WHY: the step stopped; where the focus was, for the report.
stop() { step_note "$1" "$2" "stopped: $3 (focus then: $(focus_now); active window: $(xdotool getactivewindow getwindowname 2>/dev/null))"; }

page_is() { "$python" "$state" page-is "$@"; }
window_gone() { [ -z "$(window "$1")" ]; }

# ran_between FROM TO: the result lines of the session log after its line FROM up to its line TO,
# each test's name as written.
ran_between() {
  sed -n "$(($1 + 1)),${2}p" "$run/data/SessionLog.log.txt" 2>/dev/null | tr -d '\r' |
    awk '/ [0-9][0-9]:[0-9][0-9]:[0-9][0-9]   [0-9][0-9]:[0-9][0-9]:[0-9][0-9]$/ {
      name = substr($0, 3, 45); sub(/ +$/, "", name); print name }'
}
log_lines() { wc -l <"$run/data/SessionLog.log.txt" 2>/dev/null || echo 0; }

# check_ran WHAT FROM TO TIMES NAME...: the session log's results after its line FROM up to its
# line TO must be exactly the tests NAME (as the test page names them; the log writes "Test 32
# bits registers"), each TIMES times. Prints what ran and the verdict; notes a fault otherwise.
check_ran() {
  local what=$1 from=$2 to=$3 times=$4; shift 4
  local ran verdict=ok name count
  ran=$(ran_between "$from" "$to")
  echo "== session log: the tests $what ran ($(echo "$ran" | grep -c . || true) result lines):"
  echo "$ran" | sed '/^$/d; s/^/  /'
  for name in "$@"; do
    count=$(echo "$ran" | grep -cix "test $name" || true)
    [ "$count" = "$times" ] || { verdict=fault; echo "  FAULT: '$name' ran $count times, not $times"; }
  done
  local expected
  expected=$(printf 'test %s\n' "$@")
  while read -r name; do
    [ -n "$name" ] || continue
    echo "$expected" | grep -qix "$name" || { verdict=fault; echo "  FAULT: '$name' ran, but was not asked for"; }
  done <<<"$ran"
  if [ "$verdict" = ok ]; then
    echo "  exactly the tests asked for ran, each $times time(s)"
  else
    echo "  FAULT: $what: other tests than those asked for ran, or not each $times time(s)"
    walkFault=yes
  fi
}

batch_window_focused() { [ "$(focus_now)" != none ]; }

# batch_window_back: after the file dialog, waits (up to 180 s) for the batch window to hold the
# keyboard focus again; in walks with Orca attached it held none for a while (no key reached it),
# which batchNote then tells. Should it not come back, the window is activated again through the
# window manager, as a click on its title would, so the walk goes on.
batch_window_back() {
  local began=$SECONDS
  until_true 5 batch_window_focused && return 0
  if until_true 175 batch_window_focused; then
    batchNote="once the file dialog closed, the batch window held no keyboard focus for $((SECONDS - began)) s (no key reached it)"
    return 0
  fi
  batchNote="once the file dialog closed, the batch window held no keyboard focus for 180 s (no key reached it): a keyboard user is stuck there; the walk activated the window again through the window manager"
  xdotool windowactivate --sync "$(window '^Batch testing$')"
  until_true 60 batch_window_focused
}

walk_part() {
  local batchFile=$work/walk.bt logFrom batchFrom
  session_start on
  desk_start "$bin"
  orca_start
  watched=$orca,$desk,$launcher
  idle 90 || true
  walkFault="" walkSilent="" voiceFrom="" pageRan="" batchRan="" batchNote=""

  if walk_step_wanted 1; then   # the steps 1 to 13 come as one: each needs the one before
  # 1-3: the processor's test page, two tests and a core ticked, run from the page.
  local testPage=ok
  if open_menu 1 alt+t Processor && walk_keys 1 p s && until_true 30 page_is "Processor Test"; then
    step_note 1 "Tests > Processor > Select Tests opens the processor's test page" done
  else
    stop 1 "Tests > Processor > Select Tests opens the processor's test page" "the page did not show (page: $("$python" "$state" page))"
    testPage=stopped
  fi
  if [ $testPage = ok ]; then
    if walk_keys 2 "Tab~${ticked[0]} check box" space "Tab~${ticked[1]} check box" space "Tab~$walkCore check box" space; then
      step_note 2 "Tab and Space tick ${ticked[0]}, ${ticked[1]} and $walkCore" done
    else
      stop 2 "Tab and Space tick ${ticked[0]}, ${ticked[1]} and $walkCore" "a check box was not reached"
      testPage=stopped
    fi
  fi
  logFrom=$(log_lines)
  if [ $testPage = ok ]; then
    if ! walk_keys 3 "Tab~Run Tests" Return; then
      stop 3 "Tab to Run Tests and Return run the ticked tests" "Tab never reached Run Tests"
    elif ! { pageRan=yes; until_true 30 window '^Test$'; }; then
      stop 3 "Tab to Run Tests and Return run the ticked tests" "no test window within 30 s of Return"
    elif ! until_true 300 "$python" "$state" run-over; then
      stop 3 "Tab to Run Tests and Return run the ticked tests" "the run was not over within 300 s"
    elif walk_keys 3 Escape && until_true 30 window_gone '^Test$'; then
      heard_focus 3 "Escape closed the test window: the focused control"
      step_note 3 "Tab to Run Tests and Return run the ticked tests; Escape closes the test window" done
    elif walk_keys 3 "Tab~Close push button" space && until_true 30 window_gone '^Test$'; then
      step_note 3 "Tab to Run Tests and Return run the ticked tests; Escape closes the test window" \
        "stopped: Escape left the test window open; Tab to Close and Space closed it"
    else
      stop 3 "Tab to Run Tests and Return run the ticked tests; the test window closed by keys" "neither Escape nor Close by Tab and Space closed the test window"
    fi
  else
    step_note 3 "Tab to Run Tests and Return run the ticked tests" "not tried: the page or its ticks were not reached"
  fi
  [ -n "$(window '^Test$')" ] && xdotool windowclose "$(window '^Test$')"   # not a user's step: the walk goes on

  # 4: the memory page from Computer > Components (the component tree lies under the page, so it
  # is no Tab stop; the menu carries its nodes).
  local what4="Computer > Components, Down to Memory and Return open its page"
  if open_menu 4 alt+c "Computer Information" && walk_keys 4 m "Down~Memory" Return && until_true 30 page_is "${memoryPages[@]}"; then
    step_note 4 "$what4 ($("$python" "$state" page))" done
  else
    stop 4 "$what4" "no memory page shown (page: $("$python" "$state" page))"
  fi

  # 5-6: Computer > Hardware, the Memory choice and View; the page's Tests tab.
  local hardware=ok
  if ! { open_menu 5 alt+c "Computer Information" && walk_keys 5 h && until_true 30 page_is HARDWARE; }; then
    stop 5 "Computer > Hardware, Memory and View open the memory page" "the Hardware page did not show"
    hardware=stopped
  elif ! walk_keys 5 "Tab~radio button" "Down~Memory" "Tab~View push button" Return; then
    stop 5 "Computer > Hardware, Memory and View open the memory page" "the Memory choice or View was not reached"
    hardware=stopped
  elif ! until_true 30 page_is "$memoryProperties"; then
    stop 5 "Computer > Hardware, Memory and View open the memory page" "Return on View showed no memory page"
    hardware=stopped
  else
    step_note 5 "Computer > Hardware, Memory and View open the memory page" done
  fi
  if [ $hardware = stopped ]; then
    step_note 6 "the memory page's Tests tab by keys" "not tried: the memory page was not opened from the Hardware page"
  elif walk_keys 6 "Tab~Tests link" Return && until_true 30 page_is "Memory Test"; then
    step_note 6 "Tab to the memory page's Tests tab and Return open its tests" done
  else
    stop 6 "Tab to the memory page's Tests tab and Return open its tests" "the Memory Test page did not show (page: $("$python" "$state" page))"
  fi

  # 7: the batch window, the walk's batch loaded, two passes, run.
  walk_batch_file "$batchFile"
  batchFrom=$(log_lines)
  local what="F5 opens the batch window; Tab to Load, Space, the file typed and Return load the walk's batch; Alt+P and 2 set two passes; Tab to Run and Space run it"
  if ! { walk_keys 7 F5 && until_true 60 window '^Batch testing$'; }; then
    stop 7 "$what" "F5 opened no batch window"
  elif ! { walk_keys 7 "Tab~Load push button" space && until_true 30 window '^Load batch test file$'; }; then
    stop 7 "$what" "Load was not reached, or Space on it opened no file dialog"
  elif ! { walk_keys 7 "type:$batchFile" Return && until_true 30 window_gone '^Load batch test file$'; }; then
    stop 7 "$what" "the file dialog did not take the typed file"
  elif ! batch_window_back; then
    stop 7 "$what" "once the file dialog closed, the batch window held no focus, for 180 s and 60 s more after the window manager activated it again"
  elif ! walk_keys 7 alt+p ctrl+a type:2 "Tab~Run push button" space; then
    stop 7 "$what" "Run was not reached"
  elif ! until_true 30 window '^Test$'; then
    stop 7 "$what" "Space on Run opened no test window"
  elif ! { batchRan=yes; until_true 300 batch_ended walk.log; }; then
    stop 7 "$what" "the batch did not end within 300 s"
  else
    step_note 7 "$what" "${batchNote:+stopped: $batchNote; after that: }done"
    walk_keys 7 Escape && until_true 30 window_gone '^Test$' &&
      heard_focus 7 "Escape closed the test window: the focused control"
  fi
  [ -n "$(window '^Test$')" ] && xdotool windowclose "$(window '^Test$')"   # not a user's step

  walk_voice_steps
  fi
  walk_run_steps
  walk_help_steps
  walk_batch_steps

  orca_stop
  echo "== walk: the keys, with Orca attached (each pressed once Orca was idle; 'KEY~TEXT' in the script: pressed until Orca said TEXT)"
  local n
  for n in $(seq 1 30); do
    [ -f "$run/step.$n" ] || continue
    echo "-- step $n"
    "$python" "$keys" report "$run/speech" "$run/step.$n"
  done
  runs_report
  walk_batch_report
  echo "== walk: the steps"
  local line
  for line in "${steps[@]}"; do
    IFS=$'\t' read -r n what result <<<"$line"
    echo "  $n. $what: $result"
  done
  echo "== walk: what Orca was to say (from the key's press until the step's event)"
  for line in "${heardNotes[@]}"; do
    IFS=$'\t' read -r n what result <<<"$line"
    echo "  $n. $what: $result"
  done
  [ -z "$walkSilent" ] || echo "walk: FAULT: Orca did not say what a step was to make heard (above)" >&2
  local names=() i
  [ -n "$pageRan" ] && check_ran "Run Tests on the processor's page" "$logFrom" "$batchFrom" 1 "${ticked[@]}"
  for ((i = 1; i < ${#walkBatch[@]}; i += 2)); do names+=("${walkBatch[i]}"); done
  [ -n "$batchRan" ] && check_ran "the batch (two passes)" "$batchFrom" "${voiceFrom:-$(log_lines)}" 2 "${names[@]}"
  [ -z "$walkFault" ] || echo "walk: FAULT: the session log names other tests than those asked for (above)" >&2
}

# heard_focus STEP WHAT: once a window has closed, Orca must have said the name of the control that
# holds the focus now (its role where it has no name).
heard_focus() {
  local focus name
  focus=$(focus_now)
  name=$(sed -n "s/^[^']*'\([^']*\)'.*/\1/p" <<<"$focus")
  [ -n "$name" ] || name=${focus%% \'*}
  heard "$1" "$2 (the focus: $focus)" "$(sed 's/[][\.*^$+?(){}|]/\\&/g' <<<"$name")"
}

# open_menu STEP CHORD ITEM: CHORD (Alt and a menu's letter), once Orca is idle, until the menu is
# open on its first item ITEM (the focus there; at most 3 presses): the open menu is the event, not
# Orca's words, which must have named ITEM (noted either way).
open_menu() {
  local n
  for n in 1 2 3; do
    walk_keys "$1" "$2"
    if until_true 5 focus_is "menu item '$3'"; then
      heard "$1" "$2: the menu open on its first item" "$3"
      return 0
    fi
  done
  return 1
}

# reach STEP FOCUS KEY~TEXT: KEY until Orca says TEXT, unless the focus is on FOCUS ("ROLE 'NAME'",
# as walk_state.py focus begins) already.
reach() {
  [[ $(focus_now) == "$2"* ]] || walk_keys "$1" "$3"
}

boxes() { "$python" "$state" boxes; }
box_ticked() { grep -qxF "ticked $1" <<<"$(boxes)"; }
# all_tests_ticked: every test box of the page that is enabled is ticked (the cores aside).
all_tests_ticked() { local b; b=$(boxes); [ -n "$b" ] && ! grep -v ' Core ' <<<"$b" | grep -q '^unticked '; }
button_is() { "$python" "$state" button Test "$1"; }
tab_is() { [ "$("$python" "$state" tab)" = "$1" ]; }

# The steps that check what a reader hears: the quick batch's ticks and a load, Select All, a run
# paused and resumed, each window's close, and the Options dialog's pages by keys.
walk_voice_steps() {
  local what quick=ok closed

  # 8: the batch window of the run above closed by Escape, then the quick batch (F5).
  what="Escape closes the batch window; F5 opens the quick batch, what it holds heard"
  if [ -n "$(window '^Batch testing$')" ]; then
    if walk_keys 8 Escape && until_true 30 window_gone '^Batch testing$'; then
      heard_focus 8 "Escape closed the batch window: the focused control"
    else
      stop 8 "Escape closes the batch window" "Escape left the batch window open"
      xdotool windowclose "$(window '^Batch testing$')"   # not a user's step: the walk goes on
      until_true 30 window_gone '^Batch testing$'
    fi
  fi
  if walk_keys 8 F5 && until_true 60 window '^Batch testing$'; then
    heard 8 "F5: the quick batch's file and ticks as its window opens" "Batch file quick\.bt, [0-9]+ of [0-9]+ tests ticked"
    step_note 8 "$what" done
  else
    stop 8 "$what" "F5 opened no batch window"
    quick=stopped
  fi

  # 9: a ticked test and an unticked one in the tree, each heard with its tick, and Space on each.
  what="Tab to the tests tree; Down to '$quickTicked' (ticked) and '$quickUnticked' (not), Space on each"
  local tree="tree 'Tests selections'"
  if [ $quick = stopped ]; then
    step_note 9 "$what" "not tried: no batch window"
  elif ! reach 9 "$tree" "Tab~Tests selections"; then
    stop 9 "$what" "Tab never reached the tests tree"
  elif ! walk_keys 9 "Down~$quickTicked"; then
    stop 9 "$what" "Down never reached '$quickTicked'"
  else
    heard 9 "'$quickTicked' reached: its tick" "checked" "not checked"
    if ! { walk_keys 9 space && until_true 10 focus_is "$tree at '$quickTicked'"; }; then
      stop 9 "$what" "Space left '$quickTicked' ticked"
    else
      heard 9 "Space on '$quickTicked': its tick gone" "not checked"
      if ! walk_keys 9 "Down~$quickUnticked"; then
        stop 9 "$what" "Down never reached '$quickUnticked'"
      else
        heard 9 "'$quickUnticked' reached: no tick" "not checked"
        if walk_keys 9 space && until_true 10 focus_is "$tree at '$quickUnticked' [checked]"; then
          heard 9 "Space on '$quickUnticked': its tick" "checked" "not checked"
          step_note 9 "$what" done
        else
          stop 9 "$what" "Space left '$quickUnticked' unticked"
        fi
      fi
    fi
  fi

  # 10: a batch file loaded and what it holds heard; the batch window closed by Escape.
  local loadFile=$work/load.bt
  walk_batch_file "$loadFile"
  what="Tab to Load, Space, the file typed and Return load a batch, what it holds heard; Escape closes the batch window"
  if [ $quick = stopped ]; then
    step_note 10 "$what" "not tried: no batch window"
  elif ! { walk_keys 10 "Tab~Load push button" space && until_true 30 window '^Load batch test file$'; }; then
    stop 10 "$what" "Load was not reached, or Space on it opened no file dialog"
  elif ! { walk_keys 10 "type:$loadFile" Return && until_true 30 window_gone '^Load batch test file$'; }; then
    stop 10 "$what" "the file dialog did not take the typed file"
  elif ! batch_window_back; then
    stop 10 "$what" "once the file dialog closed, the batch window held no focus"
  else
    heard 10 "the loaded batch's file and ticks once the file dialog closed" \
      "Batch file load\.bt, $(( ${#walkBatch[@]} / 2 )) of [0-9]+ tests ticked"
    if walk_keys 10 Escape && until_true 30 window_gone '^Batch testing$'; then
      heard_focus 10 "Escape closed the batch window: the focused control"
      step_note 10 "$what" "${batchNote:+stopped: $batchNote; after that: }done"
    else
      stop 10 "$what" "Escape left the batch window open"
    fi
  fi
  [ -n "$(window '^Batch testing$')" ] && xdotool windowclose "$(window '^Batch testing$')"   # not a user's step

  # 11: the processor's test page again, every core ticked (the run takes long enough to pause),
  # Select All.
  local testPage=ok core cores=()
  what="Tests > Processor > Select Tests; Tab and Space tick every core; Tab to Select All and Return tick every test, what it did heard"
  if ! { open_menu 11 alt+t Processor && walk_keys 11 p s && until_true 30 page_is "Processor Test"; }; then
    stop 11 "$what" "the page did not show (page: $("$python" "$state" page))"
    testPage=stopped
  else
    mapfile -t cores < <(boxes | sed -n 's/^[a-z]* \(Core [0-9]*\)$/\1/p')
    for core in "${cores[@]}"; do
      [ $testPage = ok ] || break
      if ! walk_keys 11 "Tab~$core check box"; then
        stop 11 "$what" "Tab never reached $core"
        testPage=stopped
      elif ! box_ticked "$core" && ! { walk_keys 11 space && until_true 10 box_ticked "$core"; }; then
        stop 11 "$what" "Space did not tick $core"
        testPage=stopped
      fi
    done
    if [ $testPage = stopped ]; then
      :
    elif [ ${#cores[@]} = 0 ]; then
      stop 11 "$what" "the page shows no cores"
      testPage=stopped
    elif ! walk_keys 11 "Tab~Select All"; then
      stop 11 "$what" "Tab never reached Select All"
      testPage=stopped
    elif ! { walk_keys 11 Return && until_true 10 all_tests_ticked; }; then
      stop 11 "$what" "Return on Select All left tests unticked: $(boxes | grep '^unticked' | tr '\n' ' ')"
      testPage=stopped
    else
      heard 11 "Select All: what it ticked" "selected"
      step_note 11 "$what ($(boxes | grep -c '^ticked') boxes ticked)" done
    fi
  fi

  # 12: those tests run; Pause and Resume by keys, the start, the turns and the end heard; Escape.
  # While the tests run, a key waits at most a few seconds for Orca to be idle, and its words are
  # taken for a few seconds, so that the run is still on when Pause comes (the window tells the
  # current test about once a second, so Orca is seldom idle while it runs).
  local tabs
  voiceFrom=$(log_lines)   # the session log's lines before this run: the batch's end
  what="Run Tests by keys; Tab to Pause and Space, Space again (Resume); the run's end; Escape closes the test window"
  if [ $testPage = stopped ]; then
    step_note 12 "$what" "not tried: the page or its ticks were not reached"
  elif ! walk_keys 12 "shift+Tab~Run Tests"; then
    stop 12 "$what" "Shift+Tab never reached Run Tests"
  elif ! { keysWatched=$orca,$launcher keysSettle=2 keysBound=3; walk_keys 12 Return && until_true 30 window '^Test$'; }; then
    stop 12 "$what" "no test window within 30 s of Return on Run Tests"
  else
    heard 12 "the run's start" "Tests started"
    for ((tabs = 0; tabs < 6; tabs++)); do   # Tab, one press at a time, until Pause or the run's end
      focus_is "push button 'Pause'" || "$python" "$state" run-over && break
      walk_keys 12 Tab
    done
    if "$python" "$state" run-over; then
      stop 12 "$what" "the run was over before Pause was reached: the tests were too short"
    elif ! focus_is "push button 'Pause'"; then
      stop 12 "$what" "Tab did not reach Pause in $tabs presses"
    elif ! { walk_keys 12 space && until_true 10 button_is Resume; }; then
      stop 12 "$what" "Space on Pause did not pause the run (its button reads no Resume)"
    else
      heard 12 "Space on Pause: the run paused" "paused"
      if ! { walk_keys 12 space && until_true 10 button_is Pause; }; then
        stop 12 "$what" "Space on Resume did not resume the run"
      elif ! until_true 900 "$python" "$state" run-over; then
        heard 12 "Space on Resume: the run going on" "resumed"
        stop 12 "$what" "the run was not over within 900 s"
      else
        heard 12 "Space on Resume: the run going on, then its end" "resumed"
        heard 12 "the run's end" "Tests ended"
        keysWatched="" keysSettle="" keysBound=""
        if walk_keys 12 Escape && until_true 30 window_gone '^Test$'; then
          heard_focus 12 "Escape closed the test window: the focused control"
          step_note 12 "$what" done
        else
          stop 12 "$what" "Escape left the test window open"
        fi
      fi
    fi
    keysWatched="" keysSettle="" keysBound=""
  fi
  keysWatched="" keysSettle="" keysBound=""
  if [ -n "$(window '^Test$')" ]; then   # not a user's step: the walk goes on, the window closed by Escape
    until_true 300 "$python" "$state" run-over
    xdotool windowactivate --sync "$(window '^Test$')" key Escape
    until_true 30 window_gone '^Test$'
  fi

  # 13: the Options dialog's pages by Ctrl+Tab, each heard; Escape.
  local i page
  what="Ctrl+O opens Options; Ctrl+Tab through its ${#optionsTabs[@]} pages, each heard; Escape closes it"
  if ! { walk_keys 13 ctrl+o && until_true 30 window '^Options$'; }; then
    stop 13 "$what" "Ctrl+O opened no Options dialog"
    return 0
  fi
  heard 13 "Ctrl+O: the dialog and its shown page" "Options"
  closed=""
  for ((i = 1; i <= ${#optionsTabs[@]}; i++)); do
    page=$((i % ${#optionsTabs[@]}))
    if ! { walk_keys 13 ctrl+Tab && until_true 10 tab_is "${optionsTabs[page]}"; }; then
      stop 13 "$what" "Ctrl+Tab did not show the ${optionsTabs[page]} page (tab shown: $("$python" "$state" tab))"
      closed=stopped
      break
    fi
    heard 13 "Ctrl+Tab: the ${optionsTabs[page]} page" "${optionsTabs[page]}|${optionsFrames[page]}"
  done
  if walk_keys 13 Escape && until_true 30 window_gone '^Options$'; then
    heard_focus 13 "Escape closed Options: the focused control"
    [ -n "$closed" ] || step_note 13 "$what" done
  else
    stop 13 "$what" "Escape left the Options dialog open"
    xdotool windowclose "$(window '^Options$')"
  fi
}

# scroll_keys PAGE KEY...: on the page shown, each key pressed and where the page lies before and
# after, with the focus after it; a key that scrolls where a browser does not, or the other way,
# is a fault.
scroll_keys() {
  local page=$1 key before after top bottom verdict; shift
  for key in "$@"; do
    if [ "$key" = space ] && ! "$python" "$state" focus-in-page; then   # it would press the control
      printf '  %-10s not pressed: the focus is not in the page but on %s\n' "$key" "$(focus_now)"
      scrollFault=yes
      continue
    fi
    before=$("$python" "$state" scroll)
    xdotool key "$key"
    after=$("$python" "$state" scroll-after "${before%% *}")
    read -r top bottom <<<"$after"
    case $key in
      Down | Page_Down | space) [ "$top" -gt "${before%% *}" ] && verdict="scrolled down" || verdict="FAULT: did not scroll" ;;
      End) [ "$bottom" -le 0 ] && verdict="at the page's end" || verdict="FAULT: not at the end" ;;
      Up) [ "$top" -lt "${before%% *}" ] && verdict="scrolled up" || verdict="FAULT: did not scroll" ;;
      Home) [ "$top" -le 0 ] && verdict="at the page's top" || verdict="FAULT: not at the top" ;;
    esac
    [[ $verdict == FAULT* ]] && scrollFault=yes
    printf '  %-10s top %5s -> %5s  (end %5s below the view)  %s; focus: %s\n' \
      "$key" "${before%% *}" "$top" "$bottom" "$verdict" "$(focus_now)"
  done
}

scroll_part() {
  session_start on
  desk_start "$bin"
  scrollFault=""
  # Each page opened by keys, then its keys; each key from a place where a browser would move.
  echo "== scroll: no screen reader, the accessibility bus and Qt's bridge on; TOP: how far the page's top lies above its view"
  xdotool windowactivate --sync "$main" key F3
  until_true 30 page_is "Computer Information" || fail "F3 showed no Computer Information page"
  "$python" "$here/read_page.py" --wait 30 >/dev/null   # the page's tree whole
  echo "-- Computer Information (F3); focus: $(focus_now)"
  scroll_keys "Computer Information" Down Down Page_Down Home space Home End Up Home
  xdotool key alt+t
  until_true 10 focus_is "menu item 'Processor'" || fail "Alt+T opened no Tests menu"
  xdotool key p
  until_true 10 focus_is "menu item 'Run All Tests'" || fail "P opened no Processor menu"
  xdotool key s
  until_true 30 page_is "Processor Test" || fail "Tests > Processor > Select Tests showed no test page"
  "$python" "$here/read_page.py" --wait 30 >/dev/null
  echo "-- Processor Test (Alt+T, P, S); focus: $(focus_now)"
  scroll_keys "Processor Test" Down Page_Down Home End Up Home
  [ -z "$scrollFault" ] || echo "scroll: FAULT: a key did not move the page as a browser does (above)" >&2
}
