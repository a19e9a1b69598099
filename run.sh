#!/usr/bin/env bash
# Installs what is missing, builds the program folder build/bin (and nothing else: no tests,
# benchmarks or fuzz targets) and starts HalvexDesk.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
mkdir -p build
echo "Configuring the build in build/..."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > build/configure.log 2>&1 || {
  rc=$?
  cat build/configure.log >&2
  exit "$rc"
}
./scripts/build_quietly.sh build --target program -j "$(nproc)"
if [[ ! -x build/bin/HalvexDesk ]]; then
  echo "The libraries are built in build/bin; the desktop program HalvexDesk is not built yet."
  exit 0
fi
if [[ $(id -u) -eq 0 ]]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display found: starting HalvexDesk under a virtual X display."
  exec xvfb-run -a -s "-screen 0 1280x800x24" build/bin/HalvexDesk "$@"
fi
exec build/bin/HalvexDesk "$@"
