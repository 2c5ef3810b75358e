#!/usr/bin/env bash
# Builds every libFuzzer target in fuzz/ with clang and runs each for a short while.
# A target names the sources it needs in a line "// fuzz-sources: a.cpp b.cpp"
# (paths from the repository root).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${QM_FUZZ_SECONDS:-20}
shopt -s nullglob
targets=(fuzz/*.cpp)
((${#targets[@]})) || exit 0
out=build/fuzz
mkdir -p "$out"
status=0
for target in "${targets[@]}"; do
  name=$(basename "$target" .cpp)
  sources=$(sed -n 's#^// fuzz-sources:##p' "$target")
  # shellcheck disable=SC2086
  if ! clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -I. \
      "$target" $sources -o "$out/$name" $(sed -n 's#^// fuzz-libs:##p' "$target"); then
    echo "fuzz: $name failed to build"; status=1; continue
  fi
  mkdir -p "$out/$name-corpus"
  if "$out/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      "$out/$name-corpus" >"$out/$name.log" 2>&1; then
    echo "fuzz: $name ran ${seconds}s, no crash"
  else
    echo "fuzz: $name found a crash:"; tail -n 40 "$out/$name.log"; status=1
  fi
done
exit $status
