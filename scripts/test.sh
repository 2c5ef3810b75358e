#!/usr/bin/env bash
# Runs every test: the unit and bundle tests (editor tests on a virtual X display),
# the engine under ThreadSanitizer, and the fuzz targets for a short while.
set -euo pipefail
cd "$(dirname "$0")/.."
# Always: the build is incremental, and the tests must run against what is checked out.
scripts/build.sh

scratch=$(mktemp -d)
cleanup() { [[ -n ${xvfb_pid:-} ]] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$scratch"; }
trap cleanup EXIT
export XDG_DATA_HOME="$scratch/data" TALLOWMOOR_DATA_DIR="$scratch/tallowmoor"
export TALLOWMOOR_UPDATES_URL="http://127.0.0.1:9/updates.json"

if [[ -z ${DISPLAY:-} ]] && command -v Xvfb >/dev/null; then
  Xvfb :97 -screen 0 2560x1600x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
  xvfb_pid=$!
  export DISPLAY=:97
  for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X97 ]] && break; sleep 0.1; done
fi

status=0
ctest --test-dir build --output-on-failure -j "$(nproc)" || status=1
[[ -x scripts/test-sanitizers.sh ]] && { scripts/test-sanitizers.sh || status=1; }
[[ -x scripts/fuzz.sh ]] && { scripts/fuzz.sh || status=1; }
exit $status
