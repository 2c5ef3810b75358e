#!/usr/bin/env bash
# The main job: set up, build, install the bundle into ~/.vst3 and render a demo
# through the installed bundle with the command-line host, and a picture of its editor.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Quillmere.vst3"
cp -r build/Quillmere.vst3 "$HOME/.vst3/"
echo "installed $HOME/.vst3/Quillmere.vst3"

# Keep the plug-in's data (presets, update cache) away from the user's folders
# and its update check away from the network.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export XDG_DATA_HOME="$scratch/data" TALLOWMOOR_DATA_DIR="$scratch/tallowmoor"
export TALLOWMOOR_UPDATES_URL="http://127.0.0.1:9/updates.json"
mkdir -p out
build/host/qmhost demo-input out/demo-in.wav
build/host/qmhost info "$HOME/.vst3/Quillmere.vst3" > out/plugin-info.txt
build/host/qmhost render "$HOME/.vst3/Quillmere.vst3" out/demo-in.wav out/demo-reverb.wav \
  --set Model=Hall --set Mix=35
echo "rendered out/demo-reverb.wav"
# A picture of the editor as a host shows it; drawn headless when there is no display.
build/host/qmhost screenshot "$HOME/.vst3/Quillmere.vst3" out/editor.png
