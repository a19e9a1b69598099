# Steps 17-18 of the keyboard walk (keyboard_walk.sh, which sources this file), with Orca attached:
#  17  Tab to the page's Print, then F1 opens Help: Orca names the window and its first heading; Down reads the next line, H
#      the next heading, Shift+H the one before, H on to the key table's section (Shortcut keys)
#      and Down into the table's rows; Escape closes Help, and Orca names the focus it gives back (Print), once.
#  18  from the last quick-launch picture (Exit), the first Tab into the page: Orca says "Print
#      push button", not the page's document.
# WALK_STEPS="17 18" runs only these (walk_step_wanted, walk_batch.sh): a few minutes.

helpWindow='^Halvex Help$'

# spoken_once STEP WHAT: what Orca said last, from the step's last key press until now, it said
# once (a focus told again and again is heard again and again).
spoken_once() {
  local said last count
  said=$("$python" "$keys" said "$run/speech" "$run/step.$1" 2>/dev/null || true)
  last=${said##* | }
  count=$(awk -v RS=' [|] ' -v last="$last" '{ sub(/\n$/, "") } $0 == last { n++ } END { print n + 0 }' <<<"$said")
  if [ -n "$last" ] && [ "$count" = 1 ]; then
    heardNotes+=("$1	$2	'$last' once: '$said'")
  else
    heardNotes+=("$1	$2	NOT ONCE: '$last' $count times: Orca said '${said:-nothing}'")
    walkSilent=yes
  fi
}

walk_help_steps() {
  local what focus
  if walk_step_wanted 17; then
    what="F1 opens Help on its first heading; Down, H, Shift+H and H read it, Down into the key table; Escape closes it"
    # The keyboard on a control of the page first: it is where Escape must give it back.
    if ! { walk_keys 17 "Tab~Print push button" && walk_keys 17 F1 && until_true 30 window "$helpWindow"; }; then
      stop 17 "$what" "F1 opened no Help window"
    else
      heard 17 "F1: the window and its first heading, not the whole help" "Halvex Help.*Halvex Pro With Quorvane" "Halvex describes"
      if ! walk_keys 17 Down; then
        stop 17 "$what" "Down was not taken"
      else
        heard 17 "Down: the next line" "Halvex describes the hardware"
        walk_keys 17 h && heard 17 "H: the next heading" "Contents.*heading"
        walk_keys 17 shift+h && heard 17 "Shift+H: the heading before" "Halvex Pro With Quorvane"
        walk_keys 17 "h~Shortcut keys" "Down~Command Keys What it does" && heard 17 "Down into the key table: its header row" "Command Keys What it does"
        walk_keys 17 Down && heard 17 "Down: the table's first command" "Save as F2"
        focus=$(focus_now)
        if walk_keys 17 Escape && until_true 30 window_gone "$helpWindow"; then
          heard_focus 17 "Escape closed Help: the focused control"
          spoken_once 17 "Escape closed Help: the focus told once"
          step_note 17 "$what" "done (focus in Help before Escape: $focus)"
        else
          stop 17 "$what" "Escape left Help open"
          xdotool windowclose "$(window "$helpWindow")"   # not a user's step
        fi
      fi
    fi
  fi
  if walk_step_wanted 18; then
    what="from the last quick-launch picture (Exit), the first Tab into the page says Print push button"
    if ! walk_keys 18 "Tab~Exit"; then
      stop 18 "$what" "Tab never reached the Exit picture"
    elif ! walk_keys 18 Tab; then
      stop 18 "$what" "Tab was not taken"
    else
      heard 18 "the first Tab into the page: the control it reaches" "Print push button"
      step_note 18 "$what (focus: $(focus_now))" done
    fi
  fi
}
