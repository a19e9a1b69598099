#!/usr/bin/env bash
# Installs what is missing, builds the processor library and its tests in the optimised builds
# and runs them, then builds everything with AddressSanitizer and UndefinedBehaviorSanitizer
# and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
jobs="$(nproc)"

# The processor library's fault guard must hold where the optimiser is free: as ./run.sh
# builds it (RelWithDebInfo) and with link-time optimisation, as packagers build. Only that
# library and its tests are built here.
cpu_targets=(HalvexCPU cputest_kernels cputest_affinity cputest_exported_names cputest_sweep_o0 cputest_sweep_o2)
for ipo in OFF ON; do
  build=build-test-optimised-ipo-${ipo,,}
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=$ipo
  cmake --build "$build" -j "$jobs" --target "${cpu_targets[@]}"
  ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600 -L '^cputest_' --no-tests=error
done

build=build-test
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHVX_SANITIZE=ON
cmake --build "$build" -j "$jobs"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 600
