#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one for a few seconds.
#   scripts/fuzz.sh [build-folder] [seconds-per-target]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-fuzz}
seconds=${2:-20}

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DMONTARO_WERROR=ON -DMONTARO_SANITIZE=ON -DMONTARO_FUZZ=ON -DMONTARO_TESTS=OFF -DMONTARO_BENCH=OFF
cmake --build "$build" --parallel "$(nproc)"

targets=$(find "$build/fuzz" -type f -name 'fuzz_*' -perm -u+x | sort)
if [ -z "$targets" ]; then
  echo "fuzz: no targets"
  exit 0
fi
for t in $targets; do
  name=$(basename "$t")
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/$name"
  args=("$corpus")
  [ -d "$seeds" ] && args+=("$seeds")
  echo "fuzz: $name for ${seconds}s"
  "$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 "${args[@]}" 2>"$build/$name.log" \
    || { tail -n 60 "$build/$name.log"; echo "fuzz: $name failed"; exit 1; }
done
echo "fuzz: all targets ran clean"
