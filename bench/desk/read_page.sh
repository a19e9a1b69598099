#!/bin/bash
# What a screen reader is given of the Computer Information page, the page HalvexDesk opens on:
# the program runs under a virtual display on a private session bus with the accessibility bus
# (at-spi-bus-launcher) and the toolkit's bridge on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1), as a
# screen reader's user has it, and bench/desk/read_page.py prints the page's document: its
# children, headings and tables.
#   bench/desk/read_page.sh [program folder]
# The environment reaches the program as given: QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY set here
# is the user's own value. Needs xvfb, xauth, dbus, at-spi2-core and python3-pyatspi. Data,
# settings and home live in one folder made with mktemp, removed at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = --inside ]; then   # on the private bus, under the virtual display
  bin=$2 work=$3
  started=()
  finish() {   # only what this run started, by its id, the program first
    tree() { echo "$1"; for c in $(cat /proc/"$1"/task/*/children 2>/dev/null); do tree "$c"; done; }
    local all=""
    for pid in "${started[@]}"; do all="$all $(tree "$pid")"; done
    for pid in $all; do kill "$pid" 2>/dev/null || true; done
    for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
  }
  trap finish EXIT
  /usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.out" 2>&1 &
  started+=($!)
  for _ in $(seq 150); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true' && break
    sleep 0.2
  done
  QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$bin/HalvexDesk" >"$work/desk.out" 2>&1 &
  started=($! "${started[@]}")
  /usr/bin/python3 "$here/read_page.py" --wait "${WAIT:-40}" || echo "read_page.py: exit $?"
  exit 0
fi

bin=$(cd "${1:-build/bin}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/.config/Halvex" "$work/data" "$work/runtime"
chmod 700 "$work/runtime"
# A user who turned the start-up wizard and tips off; nothing of the real home is touched.
printf '[Settings]\nStartupWizard=0\nStartupTips=false\n' >"$work/home/.config/Halvex/HalvexDesk.ini"
export HOME=$work/home HVX_DATA_DIR=$work/data XDG_RUNTIME_DIR=$work/runtime
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME AT_SPI_BUS_ADDRESS QT_ACCESSIBILITY
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
echo "HalvexDesk from $bin, QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY ${QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY-unset} in its environment"
xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" dbus-run-session -- bash "$0" --inside "$bin" "$work"
