#!/bin/bash
# What a real screen reader says of HalvexDesk: Orca (Debian's orca) on the accessibility bus of a
# private desktop session under a virtual display, as burn_in_accessibility.sh sets it up. Orca
# speaks through speech_log_server.py, a speech server of ours that writes each utterance with its
# time instead of sounding it (speech-dispatcher waits for a sound device a virtual machine lacks).
# Keys are pressed with xdotool, each once Orca is idle (speech_per_key.py: nothing spoken and
# Orca, the program and the bus using under 10% of a core for 2 s), and for each the script prints
# the delay from the press to Orca's first utterance and all it spoke, or "silent" (Orca idle again
# without a word, or nothing within BOUND s, 60 by default).
#   bench/desk/orca_speech.sh [program folder] [passes]
# Six parts, each in a session of its own, about 25-30 minutes in all:
#  run    HalvexDesk opens the batch (burn_in_accessibility.sh's: PASSES passes of TESTS, 1000
#         passes of the three drive seek tests by default; where the system refuses the drive,
#         each result is 4 lines, 12,004 lines in all, 7 where it reads it, 21,004; the batch
#         window takes 1000 passes at most) with Orca attached, and Run is clicked. During the run End is pressed every END_EVERY s (4): for
#         each press, the list's lines just before it and what Orca spoke before the next press,
#         with the line it named. 3 s after the run's end Up is pressed, Orca busy or not (waiting
#         up to 120 s). Then, once Orca is idle (restarted if it is not within 120 s), the test
#         window's list: Up, Down, Page Up, Page Down, Home, End, Up, Ctrl+Home, Ctrl+End and a
#         click on a line.
#  off    the same batch with the bridge off (burn_in_accessibility.sh's own run, End pressed as
#         above): the pace, wall time from the click on Run to the run's end, with Orca attached
#         against the bridge off.
#  stock  the same keys on Qt's stock list box holding the same lines (bench/stock_list_box, built
#         beside the program folder: ninja -C build stock_list_box).
#  page   the main window's Computer Information page, as HalvexDesk opens on it: a click in the
#         page's margin moves the focus there, then H (next heading) 4 times and Down 6 times,
#         then Orca's flat review of what is on screen (desktop layout, NumLock off): KP Up reads
#         the line under review, KP Page Up the next, 7 times. (Orca 43 gives a Qt program's page
#         no browse mode of its own: H and Down are the page's own reading keys, which move the
#         focus that Orca speaks; flat review reads the window line by line from the focus, the
#         page's text beside the navigation tree's and the toolbars'.)
#  walk   a keyboard-only walk with Orca attached: the processor's test page by the Tests menu,
#         two tests ticked and run, the memory page from Computer > Components and > Hardware,
#         its Tests tab, a batch loaded and run over two passes; the quick batch (F5), its ticks
#         heard and changed by Space, a batch file loaded; Select All on the processor's test
#         page and its tests run, paused and resumed by keys; the Options dialog's pages by
#         Ctrl+Tab; then whether Orca said what each step was to make heard, and the tests the
#         session log names (keyboard_walk.sh says how).
#  scroll no screen reader, the bridge on: the page's scrolling keys, where the page lies before
#         and after each (keyboard_walk.sh).
# PARTS picks the parts, "run stock page walk scroll" by default ("run" includes "off"; "stock"
# needs "run", whose lines it holds): PARTS=page gives the page alone, in about a minute.
# Each key's line: the key, the delay to the first utterance (or "silent" and why), then every
# utterance until the next key's press with its delay and, in the lists, the lines whose text it
# holds ("[line N]"; the list's lines are asked of the program after the keys). The End presses
# during the run: the list's lines just before each, and what was spoken before the next press.
# Then the pace line: the run's wall time with Orca attached, with the bridge off, and the ratio.
# A click is silent in both lists with Orca 43: it takes the clicked line as its focus unspoken.
# Needs orca, python3-pyatspi, xvfb, xauth, openbox, dbus-x11, at-spi2-core and xdotool.
# ORCA_DEBUG=1 keeps Orca's debug log; KEEP=1 keeps the work folder (made with mktemp) and says
# where it is; otherwise it is removed at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
reader=$here/read_test_log.py
keys=$here/speech_per_key.py
python=/usr/bin/python3   # Debian's, which Orca and python3-pyatspi run on
source "$here/desk_session.sh"
source "$here/orca_session.sh"
source "$here/keyboard_walk.sh"
bound=${BOUND:-60}
listKeys=(Up Down Page_Up Page_Down Home End Up ctrl+Home ctrl+End)

# idle: waits until Orca is idle (at most $1 s); says so when it was not.
idle() {
  "$python" "$keys" idle "$run/speech" "$watched" --settle "$1" >/dev/null ||
    { echo "  (Orca not idle within $1 s)"; return 1; }
}

if [ "${1:-}" = --part ]; then
  mode=$2 bin=$3 work=$4
  run=$work/$mode
  case $mode in
  run)
    session_start on
    desk_start "$bin"
    batch_open "$work/burn_in.bt"
    until_true 30 "$python" "$reader" app || fail "HalvexDesk is not on the accessible tree: the bridge is off"
    # Where Run lies in its window, for this run and burn_in_accessibility.sh's run without the bridge.
    "$python" "$reader" centre 'Batch testing' Run >"$work/run_button"
    read -r x y <"$work/run_button"
    orca_start
    watched=$orca,$desk,$launcher
    idle 60 || true

    t0=$(date +%s.%N)
    xdotool mousemove --window "$batch" "$x" "$y" click 1
    until_true 60 test -f "$run/data/WrittenBatchLogs.record" || fail "Run did not start the batch"
    until_true 60 test_window_active || fail "the test window did not become the active one"
    # The list's lines are counted just before each press: the newest line at the press is that one.
    press_end_every "${END_EVERY:-4}" yes >"$run/presses" 2>/dev/null &
    presser=$!
    started+=("$presser")
    run_ended_within "${TIMEOUT:-1200}"
    t1=$(date +%s.%N)
    kill "$presser"
    wait "$presser" 2>/dev/null || true
    echo "$t0 $t1" >"$work/wall.orca"

    # Up a few seconds after the run's end, Orca as the run left it.
    sleep 3
    "$python" "$keys" keys "$run/speech" "$watched" "$run/after" --busy --bound 120 Up
    if ! idle 120; then   # not idle within 120 s more: a fresh Orca for the keys below
      printf '%s\t%s\t(Orca restarted)\t\n' "$(date +%s.%N)" "$(date +%s.%N)" >>"$run/after"
      orca_stop
      orca_start
      watched=$orca,$desk,$launcher
      idle 90 || true
    fi
    read -r lx ly < <("$python" "$reader" line-point)
    "$python" "$keys" keys "$run/speech" "$watched" "$run/keys" --bound "$bound" \
      "${listKeys[@]}" "click:$(window '^Test$'):$lx:$ly"
    # The list's lines, each as the list names it to a reader, for the stock list box and to say
    # which line each utterance names: asked last, as asking them changes what the list keeps.
    orca_stop
    "$python" "$reader" names >"$work/lines"

    echo "== run: End every ${END_EVERY:-4} s during the run, Orca attached (lines: the list's lines just before the press)"
    "$python" "$keys" presses "$run/speech" "$run/presses" --lines "$work/lines" --until "$(cut -f1 "$run/after" | head -1)"
    echo "== run: Up 3 s after the run's end, Orca as the run left it; then, Orca idle before each key, the test window's list ($(wc -l <"$work/lines") lines)"
    "$python" "$keys" report "$run/speech" "$run/after" "$run/keys" --lines "$work/lines"
    ;;
  stock)
    session_start on
    "$bin/../bench/stock_list_box" "$work/lines" >"$run/stock.out" 2>&1 &
    stock=$!
    started=("$stock" "${started[@]}")
    until_true 120 window '^Stock list box$' || fail "the stock list box did not open"
    list=$(window '^Stock list box$')
    orca_start
    watched=$orca,$stock,$launcher
    idle 90 || true
    "$python" "$keys" keys "$run/speech" "$watched" "$run/keys" --bound "$bound" \
      "${listKeys[@]}" "click:$list:450:150"
    echo "== stock: Qt's stock list box with the same $(wc -l <"$work/lines") lines, Orca idle before each key"
    "$python" "$keys" report "$run/speech" "$run/keys" --lines "$work/lines"
    ;;
  page)
    session_start on
    unset QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY   # the program's own choice is measured
    desk_start "$bin"
    orca_start
    watched=$orca,$desk,$launcher
    idle 90 || true
    # Into the page as a user with a mouse moves there: a click on its margin.
    read -r px py < <("$python" "$reader" page-point)
    "$python" "$keys" keys "$run/speech" "$watched" "$run/keys" --bound "$bound" \
      "click:$main:$px:$py" h h h h Down Down Down Down Down Down \
      KP_Up KP_Page_Up KP_Page_Up KP_Page_Up KP_Page_Up KP_Page_Up KP_Page_Up KP_Page_Up
    echo "== page: the main window's Computer Information page: a click in its margin, H (next heading) and Down (next line), then Orca's flat review: KP Up (this line), KP Page Up (the next)"
    "$python" "$keys" report "$run/speech" "$run/keys"
    ;;
  walk) walk_part ;;
  runs) runs_part ;;
  scroll) scroll_part ;;
  esac
  exit 0
fi

bin=$(cd "${1:-build/bin}" && pwd)
passes=${2:-${PASSES:-1000}}
tests=${TESTS:-T4_4 T4_8 T4_16}
work=$(mktemp -d)
if [ -n "${KEEP:-}" ]; then echo "work folder: $work"; else trap 'rm -rf "$work"' EXIT; fi
parts=" ${PARTS:-run stock page walk scroll} "
want() { [[ $parts == *" $1 "* ]]; }
for p in $parts; do
  case $p in run | stock | page | walk | scroll | runs) ;; *) echo "PARTS: run, stock, page, walk, runs or scroll, not $p" >&2; exit 1 ;; esac
done
if want stock && ! want run; then echo "PARTS: stock needs run (its lines are the run's)" >&2; exit 1; fi
if want stock; then
  [ -x "$bin/../bench/stock_list_box" ] || { echo "no $bin/../bench/stock_list_box: build it (ninja stock_list_box)" >&2; exit 1; }
fi
batch_file "$work/burn_in.bt" "$passes" $tests
echo "HalvexDesk from $bin: $passes passes of $tests; Orca $(dpkg-query -W -f '${Version}' orca)"

part() {
  xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" bash "$0" --part "$1" "$bin" "$work"
}
if want run; then
  part run
  # The same batch with the bridge off, End pressed as above, by the burn-in's own run.
  xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" \
    bash "$here/burn_in_accessibility.sh" --one-run off "$bin" "$work" "$passes" no "${END_EVERY:-4}" no
  read -r t0 t1 <"$work/wall.orca"
  read -r _ offWall _ < <(grep '^off ' "$work/results")
  awk -v t0="$t0" -v t1="$t1" -v off="$offWall" 'BEGIN {
    printf "== pace: wall %.2f s with Orca attached, %.2f s with the bridge off: %.2fx\n", t1 - t0, off, (t1 - t0) / off}'
fi
want stock && part stock
want page && part page
want walk && part walk
want runs && part runs
want scroll && part scroll
exit 0
