#!/usr/bin/env bash
# The test command: installs what the build needs, configures, builds and runs every test.
#   scripts/test.sh [build-folder] [extra cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
shift || true

bash scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMONTARO_WERROR=ON "$@"
cmake --build "$build" --parallel "$(nproc)"
# NOTE: a failing test is run once more before it counts, so that a test that depends on timing
# between processes cannot fail a run alone; its first failure stays in the output to be looked at.
# A second failure fails.
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 600 --repeat until-pass:2
