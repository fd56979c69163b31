#!/usr/bin/env bash
# The run command: installs what is missing, builds the program, makes the project's demo day of
# receiver data, replays it into a pseudo-terminal registered as the serial port COM9: and opens
# montaro, which finds the receiver with "Scan" in its receiver form.
#   scripts/run.sh [--device pocketpc|pocketpc-toolbar|smartphone] [--seed N] [--no-replay] [build-folder]
# --no-replay leaves the receiver to you: a real one on a serial, USB or Bluetooth port is found
# the same way. Without a display the program runs headless and says so.
set -euo pipefail
cd "$(dirname "$0")/.."

device=pocketpc
seed=1
replay=1
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    --device|--seed) [ $# -ge 2 ] || { echo "run.sh: $1 needs a value" >&2; exit 2; }
      if [ "$1" = --device ]; then device=$2; else seed=$2; fi; shift 2 ;;
    --no-replay) replay=0; shift ;;
    -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "run.sh: unknown option $1" >&2; exit 2 ;;
    *) build=$1; shift ;;
  esac
done
case "$device" in
  pocketpc|pocketpc-toolbar|smartphone) ;;
  *) echo "run.sh: the device is pocketpc, pocketpc-toolbar or smartphone" >&2; exit 2 ;;
esac

bash scripts/install-deps.sh
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel "$(nproc)" --target montaro program_folder nmea-replay nmea-daygen

replay_pid=
stop_replay() {
  if [ -n "$replay_pid" ]; then kill "$replay_pid" 2>/dev/null || true; wait "$replay_pid" 2>/dev/null || true; fi
}
trap stop_replay EXIT

if [ "$replay" = 1 ]; then
  day="$build/demo/demo-day-$seed.nmea"
  mkdir -p "$build/demo"
  "$build/tools/nmea-daygen/nmea-daygen" --seed "$seed" > "$day"
  "$build/tools/nmea-replay/nmea-replay" --port COM9: --loop "$day" &
  replay_pid=$!
  echo "run.sh: the demo day plays on COM9:; press Scan in the receiver form, then OK"
fi

MONTARO_DEVICE="$device" "$build/program/montaro"
