#!/bin/bash
# Whether HalvexDesk tells a running screen reader, and what the page's keys do then: the real
# HalvexDesk and Orca (Debian's orca) in a private desktop session under a virtual display, as
# orca_speech.sh sets it up, the accessibility bus on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1) in every
# part. At each step the script prints what the desktop's buses say (the accessibility bus's
# org.a11y.Status ScreenReaderEnabled, the registry's keystroke listeners and the programs with event
# listeners), HalvexDesk's own word (its log category hvx.reader), and, for each key pressed in the
# page, where the page stands after it (page_place.py: the screen row of its first heading, which
# moves up as the page scrolls, and the element that holds the focus) and what Orca spoke.
#   bench/desk/reader_watch.sh [program folder]
# Parts, each in a session of its own (PARTS picks them, all by default), a few minutes in all:
#  none     no screen reader: Down, Down, Page Down, Space, End, Up, Home, H
#  hand     Orca started by hand after HalvexDesk (H, Down), then stopped while it runs (Down, H),
#           then started by hand before a second HalvexDesk (H)
#  setting  the desktop's setting (org.gnome.desktop.a11y.applications screen-reader-enabled) on,
#           Orca started as a desktop session that honours /etc/xdg/autostart/orca-autostart.desktop
#           does (its AutostartCondition); HalvexDesk after it (H); the setting off (Orca ends by
#           itself: Down); on again, Orca started again (H)
#  keyboard an on-screen keyboard (onboard, where installed) following the focus: Down, H
# Needs orca, python3-pyatspi, xvfb, xauth, openbox, dbus-x11, at-spi2-core, xdotool; onboard for
# the last part. Each Orca run takes the lock /tmp/orca.lock (orca_session.sh). KEEP=1 keeps the
# work folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3
source "$here/desk_session.sh"
source "$here/orca_session.sh"
setting=(org.gnome.desktop.a11y.applications screen-reader-enabled)

a11y_address() {
  dbus-send --session --dest=org.a11y.Bus --print-reply=literal /org/a11y/bus org.a11y.Bus.GetAddress | tr -d ' '
}

# buses WHEN: what the desktop's buses say now.
buses() {
  local flag keyboard events address
  address=$(a11y_address)
  flag=$(dbus-send --session --dest=org.a11y.Bus --print-reply=literal /org/a11y/bus \
    org.freedesktop.DBus.Properties.Get string:org.a11y.Status string:ScreenReaderEnabled | awk '{print $NF}')
  keyboard=$(dbus-send --bus="$address" --dest=org.a11y.atspi.Registry --print-reply \
    /org/a11y/atspi/registry/deviceeventcontroller org.a11y.atspi.DeviceEventController.GetKeystrokeListeners |
    grep -c 'object path' || true)
  events=$(dbus-send --bus="$address" --dest=org.a11y.atspi.Registry --print-reply /org/a11y/atspi/registry \
    org.a11y.atspi.Registry.GetRegisteredEvents | grep -A1 'struct {' | grep string | sort | uniq -c |
    awk '{printf "%s%s x%s", sep, $3, $1; sep=", "}' || true)
  echo "  [$1] ScreenReaderEnabled $flag; keystroke listeners $keyboard; event listeners: ${events:-none}; setting $(gsettings get "${setting[@]}")"
}

said() {   # HalvexDesk's word on the reader, the last it logged
  local line
  line=$(grep 'screen reader' "$run/desk.out" | tail -1 || true)
  echo "  HalvexDesk: ${line:-(nothing logged)}"
}

place() { PYTHONPATH=$here "$python" "$here/page_place.py" 2>/dev/null || echo "- -"; }

# into_page: a click in the page's margin, as a mouse user moves the focus there.
into_page() {
  local px py
  until_true 60 "$python" "$here/read_test_log.py" page-point || fail "no page on the accessible tree"
  read -r px py < <("$python" "$here/read_test_log.py" page-point)
  xdotool mousemove --window "$main" "$px" "$py" click 1
  sleep 1
}

# keys KEY...: each key pressed in the page, then where the page stands once it has moved (or 5 s
# without a move) and what Orca spoke meanwhile.
keys() {
  local key before after lines
  for key in "$@"; do
    before=$(place)
    lines=$(wc -l <"$run/speech" 2>/dev/null || echo 0)
    xdotool key --window "$main" "$key"
    moved() { [ "$(place)" != "$before" ]; }
    until_true 5 moved || true
    sleep 0.5
    after=$(place)
    echo "  $key: $before -> $after; Orca: $(tail -n +$((lines + 1)) "$run/speech" 2>/dev/null | cut -f2 | paste -sd '|' || true)"
  done
}

desk_again() {   # HalvexDesk ended and started anew, its log kept
  kill "$desk"; until_true 30 ended "$desk" || kill -KILL "$desk"; { wait "$desk"; } 2>/dev/null || true
  started=("${started[@]:1}")
  mv "$run/desk.out" "$run/desk.out.1"
  desk_start "$bin"
}

# The autostart file's condition, as a desktop session that honours it reads it.
autostart_wanted() {
  local condition
  condition=$(grep '^AutostartCondition=GSettings ' /etc/xdg/autostart/orca-autostart.desktop | cut -d' ' -f2-)
  [ "$(gsettings get $condition)" = true ]
}

if [ "${1:-}" = --part ]; then
  mode=$2 bin=$3 work=$4
  run=$work/$mode
  mkdir -p "$run"
  : >"$run/speech"
  session_start on
  export QT_LOGGING_RULES="hvx.reader.info=true"
  export ASAN_OPTIONS=${ASAN_OPTIONS:-new_delete_type_mismatch=0:detect_leaks=0}
  echo "== $mode"
  case $mode in
  none)
    desk_start "$bin"
    buses "HalvexDesk, no reader"; said
    into_page
    keys Down Down Page_Down space End Up Home h
    ;;
  hand)
    desk_start "$bin"
    buses "HalvexDesk, no reader"; said
    into_page
    orca_start
    sleep 2
    buses "Orca started by hand after HalvexDesk"; said
    into_page
    keys h h Down
    orca_stop
    sleep 2
    buses "Orca stopped"; said
    keys Down h
    orca_start
    sleep 2
    desk_again
    buses "Orca started by hand, then HalvexDesk"; said
    into_page
    keys h Down
    ;;
  setting)
    gsettings set "${setting[@]}" true
    autostart_wanted && orca_start
    sleep 2
    buses "setting on, Orca started for it"
    desk_start "$bin"
    said
    into_page
    keys h Down
    gsettings set "${setting[@]}" false
    until_true 30 ended "$orca" || fail "Orca did not end when the setting went off"
    { wait "$orca"; } 2>/dev/null || true
    sleep 2
    buses "setting off, Orca ended by itself"; said
    keys Down h
    gsettings set "${setting[@]}" true
    autostart_wanted && orca_start
    sleep 2
    buses "setting on again, Orca started for it"; said
    into_page
    keys h
    ;;
  keyboard)
    command -v onboard >/dev/null || { echo "  (no onboard: skipped)"; exit 0; }
    gsettings set org.onboard.auto-show enabled true 2>/dev/null || true
    onboard >"$run/onboard.out" 2>&1 &
    started+=($!)
    sleep 5
    desk_start "$bin"
    buses "on-screen keyboard following the focus, HalvexDesk"; said
    into_page
    keys Down h
    ;;
  esac
  exit 0
fi

bin=$(cd "${1:-build/bin}" && pwd)
work=$(mktemp -d)
if [ -n "${KEEP:-}" ]; then echo "work folder: $work"; else trap 'rm -rf "$work"' EXIT; fi
echo "HalvexDesk from $bin; Orca $(dpkg-query -W -f '${Version}' orca)"
for p in ${PARTS:-none hand setting keyboard}; do
  xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" bash "$0" --part "$p" "$bin" "$work" || echo "($p failed)"
done
