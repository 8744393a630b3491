#!/bin/sh
# Builds the contact sheet docs/art-sheet.png from the committed pictures (through the same
# Images.cpp the program uses) and the seven-segment displays. Needs a display: runs under
# xvfb-run when DISPLAY is not set.
#   tools/art/sheet.sh [output.png] [lcd]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out=${1:-$root/docs/art-sheet.png}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046
g++ -std=c++17 -O1 -Wall -Wextra -I"$root/src/core" -I"$root/src/gui" -I"$root/resources" $(wx-config --cxxflags) \
    "$here/sheet.cpp" "$root/src/gui/app/Images.cpp" "$root/src/gui/lcd/LCDDisplay.cpp" \
    -o "$work/sheet" $(wx-config --libs core,base)
if [ -n "${DISPLAY:-}" ]; then
    "$work/sheet" "$out" ${2:-}
else
    GTK_OVERLAY_SCROLLING=0 xvfb-run -a -s "-screen 0 1280x800x24" "$work/sheet" "$out" ${2:-}
fi
echo "wrote $out"
