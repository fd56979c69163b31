#!/usr/bin/env bash
# Remakes the README's screenshots in doc/screens/ from the program's headless snapshots: the app
# tests draw each page and dialog on both device kinds and compare it with its golden image under
# tests/app/golden/, so a golden is what the program draws in that state (a real trip, real labels).
# Run it after goldens were replaced, look at the pictures, and commit them with the goldens.
#   scripts/screens.sh
set -euo pipefail
cd "$(dirname "$0")/.."

golden=tests/app/golden
out=doc/screens
mkdir -p "$out"
# screenshot name, golden state: the pages, then the dialogs
screens=(
  speedometer:trips-one-recording
  values:values
  map:map-whole-day
  altitude-profile:altitude-profile
  speed-profile:speed-profile
  receiver:scanner-found
  new-trip:file-location
  send-sms:send-sms
  labels:labels-list
  new-pushpin:labels-new
  settings:settings-general
)
for entry in "${screens[@]}"; do
  name=${entry%%:*}
  state=${entry#*:}
  for device in pocketpc smartphone; do
    source="$golden/$state-$device.png"
    if [ ! -f "$source" ]; then
      echo "screens.sh: $source is missing (run the app tests first)" >&2
      exit 1
    fi
    cp "$source" "$out/$name-$device.png"
  done
done
echo "screens.sh: ${#screens[@]} screens for pocketpc and smartphone in $out/"
