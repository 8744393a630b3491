#!/usr/bin/env bash
# Builds and starts the program. With a Pulvane logger (USB 04D8:FFFD) attached it talks to
# it; otherwise it starts attached to the virtual logger.
#
# It builds the whole program, not the executable alone: the catalogues (the window in the
# user's language), the icons and the virtual logger's library, all found from the build tree.
# `run.sh --check` builds the same and checks that the program speaks Czech under a Czech
# locale and English under LANG=C, without starting the window.
set -euo pipefail
cd "$(dirname "$0")/.."
check=no
if [ "${1:-}" = --check ]; then check=yes; fi
if [ "$check" = no ]; then bash scripts/deps.sh; fi
build=${PULVANE_RUN_BUILD:-build/app}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPULVANE_TESTS=OFF \
  -DPULVANE_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(( $(nproc) < 6 ? $(nproc) : 6 ))"

if [ "$check" = yes ]; then
  # --help is answered from the same catalogues as the window, with no display.
  cs=$(LC_ALL= LANGUAGE= LANG=cs_CZ.UTF-8 "$build/pulvane" --bogus-option 2>&1 || true)
  en=$(LC_ALL= LANGUAGE= LANG=C "$build/pulvane" --bogus-option 2>&1 || true)
  case "$cs" in *"neznámá volba"*"Zkuste 'pulvane --help'."*) ;; *) echo "not Czech under cs_CZ: $cs" >&2; exit 1 ;; esac
  case "$en" in *"Try 'pulvane --help'."*) ;; *) echo "not English under C: $en" >&2; exit 1 ;; esac
  for lang in $(grep -v '^#' po/LINGUAS); do
    [ -f "$build/locale/$lang/LC_MESSAGES/pulvane.mo" ] || { echo "no $lang catalogue" >&2; exit 1; }
  done
  echo "The program speaks the user's language."
  exit 0
fi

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
  exec "$build/pulvane"
else
  echo "No Pulvane logger on USB: starting with the virtual logger (a simulated logger with three recorded incidents)."
  exec "$build/pulvane" --virtual-logger
fi
