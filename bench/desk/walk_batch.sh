# Steps 19 and 20 of the keyboard walk (keyboard_walk.sh, which sources this file and calls
# walk_batch_steps from walk_part, with Orca attached):
#  19  what the batch window costs the program before Orca speaks: three times, F5 (the quick
#      batch) and then Ctrl+O (Options), each pressed once Orca is idle, with the delay to Orca's
#      first word and HalvexDesk's CPU time (its renderer's too) from the press to that word
#      (key_cost.py); each window closed by Escape. The ratio F5 against Ctrl+O of each round, a
#      fault above 2.
#  20  the quick batch's tree and log options by keys: Down to the Processor group and Space (its
#      new count heard), Left and Right (its closing and opening heard), Tab into the log options
#      (heard as the chosen one, "selected"), Right chooses Append, Shift+Tab and Tab back (Append
#      heard as the chosen one), Escape; the run-mode dialog (Remote > Configure > Run Mode): Tab
#      twice from its first field goes past the client mode (not chosen), Shift+Tab back to the
#      chosen server mode.
# WALK_STEPS="19 20" runs only these (walk_step_wanted; the steps 1 to 13 come as one, each needs
# the one before): a few minutes instead of fifteen.

walk_step_wanted() { [ -z "${WALK_STEPS:-}" ] || [[ " $WALK_STEPS " == *" $1 "* ]]; }

# key_cost STEP KEY: the key's line of key_cost.py ("DELAY CPU FIRST-WORDS"), kept in the step's record.
key_cost() {
  "$python" "$here/key_cost.py" "$run/speech" "$watched" "$desk" "$2" --bound "$bound" | tee -a "$run/cost.$1"
}

# close_by_escape TITLE: Escape once Orca is idle, until the window TITLE is gone (the walk goes on
# without it otherwise).
close_by_escape() {
  idle 60 || true
  xdotool key Escape
  until_true 30 window_gone "^$1\$" && return 0
  xdotool windowclose "$(window "^$1\$")"
  until_true 30 window_gone "^$1\$"
}

walk_batch_steps() {
  local what round f5 options fault=""
  if walk_step_wanted 19; then
    what="F5 (the quick batch) against Ctrl+O (Options): HalvexDesk's CPU from the key to Orca's first word, three rounds"
    for round in 1 2 3; do
      f5=$(key_cost 19 F5) || true
      until_true 60 window '^Batch testing$' || { stop 19 "$what" "F5 opened no batch window"; fault=stopped; break; }
      close_by_escape "Batch testing"
      options=$(key_cost 19 ctrl+o) || true
      until_true 60 window '^Options$' || { stop 19 "$what" "Ctrl+O opened no Options dialog"; fault=stopped; break; }
      close_by_escape Options
      read -r f5Delay f5Cpu f5Words <<<"$f5"
      read -r oDelay oCpu oWords <<<"$options"
      costNotes+=("$(awk -v r="$round" -v fd="$f5Delay" -v fc="$f5Cpu" -v od="$oDelay" -v oc="$oCpu" \
        -v fw="$f5Words" -v ow="$oWords" 'BEGIN {
        ratio = "n/a"; verdict = ""
        if (oc > 0) { ratio = sprintf("%.1f", fc / oc); if (fc / oc > 2) verdict = "  FAULT: above 2" }
        printf "round %d: F5 %s s to the first word, CPU %.2f s (\"%s\"); Ctrl+O %s s, CPU %.2f s (\"%s\"); CPU F5/Ctrl+O %s%s",
          r, fd, fc, fw, od, oc, ow, ratio, verdict }')")
      if [[ ${costNotes[-1]} == *FAULT* ]]; then fault=yes; fi
    done
    if [ -z "$fault" ]; then
      step_note 19 "$what" done
    elif [ "$fault" = yes ]; then
      step_note 19 "$what" "done; FAULT: F5 cost more than twice Ctrl+O's in a round"
      walkSilent=yes
    fi
  fi

  walk_step_wanted 20 || return 0
  local tree="tree 'Tests selections'"
  what="F5; Down to Processor, Space, Left, Right; Tab into the log options; Right (Append), Shift+Tab and Tab; Escape"
  if ! { walk_keys 20 F5 && until_true 60 window '^Batch testing$'; }; then
    stop 20 "$what" "F5 opened no batch window"
    return 0
  fi
  if ! reach 20 "$tree" "Tab~Tests selections" || ! walk_keys 20 "Down~Processor"; then
    stop 20 "$what" "Down never reached the Processor group"
  elif ! { walk_keys 20 space && until_true 10 focus_is "$tree at 'Processor' [checked]"; }; then
    stop 20 "$what" "Space left the Processor group unticked"
  else
    heard 20 "Space on the Processor group: its new count" "Processor checked, ([0-9]+) of \\1 tests ticked"
    walk_keys 20 Left
    heard 20 "Left: the group closed" "Processor collapsed"
    walk_keys 20 Right
    heard 20 "Right: the group opened" "Processor expanded"
    if ! walk_keys 20 "Tab~radio button"; then
      stop 20 "$what" "Tab never reached the log options"
    else
      heard 20 "Tab into the log options: the chosen one (Re-write)" "Re-write existing log file.*selected radio button" "not selected"
      walk_keys 20 Right "shift+Tab" "Tab~radio button"
      heard 20 "Right chose Append; Shift+Tab and Tab back: the chosen one (Append)" "Append to existing log file.*selected radio button" "not selected"
      step_note 20 "$what" done
    fi
  fi
  close_by_escape "Batch testing"

  # The run-mode dialog's two modes are a group of radio buttons too (siblings, no button group):
  # Tab from the listening port goes past the client mode, which is not chosen; Shift+Tab comes
  # back to the server mode, the chosen one.
  what="Remote > Configure > Run Mode; Tab, Tab past the unchosen mode; Shift+Tab back to the chosen one; Escape"
  if ! { open_menu 20 alt+r Start && walk_keys 20 c Return && until_true 30 window '^Configure Run Mode$'; }; then
    stop 20 "$what" "no run-mode dialog"
    return 0
  fi
  walk_keys 20 Tab Tab
  heard 20 "Run mode: the second Tab goes past the unchosen client mode" "push button|text" "radio button"
  if walk_keys 20 "shift+Tab~radio button"; then
    heard 20 "Run mode: Shift+Tab back into the modes: the chosen one (server)" "Run as server.*selected radio button" "not selected"
    step_note 20 "$what" done
  else
    stop 20 "$what" "Shift+Tab never reached a mode"
  fi
  close_by_escape "Configure Run Mode"
}

# walk_batch_report: step 19's rounds.
walk_batch_report() {
  local line
  [ ${#costNotes[@]} -gt 0 ] || return 0
  echo "== walk: step 19, the batch window's cost before Orca speaks against Options'"
  for line in "${costNotes[@]}"; do echo "  $line"; done
}
costNotes=()
