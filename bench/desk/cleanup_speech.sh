#!/bin/bash
# cleanup_speech.sh PROGRAM-FOLDER: what Orca says in Cleanup Tools' lists, by keys alone, under a
# virtual display. Two menu entries whose programs are gone ("gone", "lost") are put in the
# session's own home. Tools > Cleanup Tools (Alt+S, C); Ctrl+Tab to the Start Menu tab; Tab to
# "List invalid" and Space (the list's filling to be heard); Shift+Tab back into the list, Down,
# Down, Up (each line to be heard); Ctrl+Tab to Files, Tab to Search and Space in a folder holding
# two .tmp files (the count found to be heard); Ctrl+Shift+Tab and Ctrl+Tab back into the found
# files, Down, Down; Escape. Then Tools > Environment Variables (Alt+S, E) and Tools > File
# Extensions (Alt+S, X): Down, Down in each list, Escape. Prints each key with the delay to Orca's first word and all it said.
# Needs orca, python3-pyatspi, xvfb, xauth, openbox, dbus-x11, at-spi2-core and xdotool.
# KEEP=1 keeps the work folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
keys=$here/speech_per_key.py
python=/usr/bin/python3
bin=$(cd "${1:-build/bin}" && pwd)
if [ "${2:-}" != --inside ]; then
  work=$(mktemp -d /tmp/hvx-cleanup-speech.XXXXXX)
  xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$bin" --inside "$work"
  status=$?
  if [ -n "${KEEP:-}" ]; then echo "kept: $work"; else rm -rf "$work"; fi
  exit $status
fi
run=$3
mode=cleanup
source "$here/desk_session.sh"
source "$here/orca_session.sh"
session_start on
apps=$HOME/.local/share/applications
mkdir -p "$apps" "$run/found"
for name in gone lost; do
  printf '[Desktop Entry]\nType=Application\nName=%s\nExec=/nonexistent/%s\n' "$name" "$name" >"$apps/$name.desktop"
done
printf 'x' >"$run/found/one.tmp"
printf 'x' >"$run/found/two.tmp"
cd "$run/found"   # the Files tab starts in the program's working folder
desk_start "$bin"
orca_start
watched=$orca,$desk,$launcher
record=$run/record
press() { "$python" "$keys" keys "$run/speech" "$watched" "$record" --bound 20 "$@"; }
xdotool windowactivate --sync "$main"
press alt+s c
until_true 30 window '^Cleanup Tools$' || fail "Cleanup Tools did not open"
press ctrl+Tab "Tab~List invalid" space "shift+Tab~list" Down Down Up || true
press ctrl+Tab "Tab~Search push button" space || true
until_true 60 test -n "$(xdotool search --name '^Cleanup Tools$')" || true
press ctrl+shift+Tab ctrl+Tab Down Down Escape || true
# The other tools' lists, filled as their windows open: Environment Variables and File Extensions.
press alt+s e Down Down Escape alt+s x Down Down Escape || true
"$python" "$keys" report "$run/speech" "$record"
