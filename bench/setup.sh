#!/usr/bin/env bash
# Installs the benchmarks' own tools (bench/packages.txt) that are missing, with the same wait
# for another install as ./run.sh and ./test.sh.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec "$here/../scripts/setup.sh" "$here/packages.txt"
