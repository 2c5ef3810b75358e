#!/usr/bin/env bash
# The engine and its convolver under ThreadSanitizer: the audio thread, the builder
# and the tail workers share data only through atomics and semaphores. The
# million-tap cases are left to the plain build: they prove arithmetic, not threads.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM_TSAN=ON \
  -DQM_COMPONENTS="dsp;engine" -DQM_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan --parallel "$(nproc)"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan --output-on-failure -j "$(nproc)" -R 'ReverbEngine|ThreadedConvolver|SpscRing' -E 'Taps1000000'
