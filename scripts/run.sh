#!/usr/bin/env bash
# Builds and starts the program. With a Pulvane logger (USB 04D8:FFFD) attached it talks to
# it; otherwise it starts attached to the virtual logger.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/app -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/app --target pulvane pulvane-vlog

real_logger=no
for d in /sys/bus/usb/devices/*; do
  if [ -f "$d/idVendor" ] && [ "$(cat "$d/idVendor")" = "04d8" ] &&
     [ "$(cat "$d/idProduct")" = "fffd" ]; then
    real_logger=yes
  fi
done

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: run this from a desktop session (or under xvfb-run)." >&2
  exit 1
fi

if [ "$real_logger" = yes ]; then
  echo "Pulvane logger found on USB."
  exec build/app/pulvane
else
  echo "No Pulvane logger on USB: starting with the virtual logger (a simulated logger with three recorded incidents)."
  exec build/app/pulvane --virtual-logger
fi
