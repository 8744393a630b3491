#!/bin/sh
# Regenerates the program's pictures, resources/*.png, from the SVG drawings in tools/art/svg.
#
# Needs rsvg-convert (Debian librsvg2-bin) and ImageMagick. The build does not run this: the
# PNG files are committed and only compiled in (cmake/EmbedPictures.cmake). After changing a
# drawing, run this script and tools/art/sheet.sh, look at docs/art-sheet.png and commit the
# PNG files with the drawing.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
svg=$here/svg
out=$root/resources
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Another convert may come first in PATH.
CONVERT=/usr/bin/convert
# The panel colour the pictures sit on.
PANEL='#ECE9D8'

# render NAME SVG CANVAS_W CANVAS_H PICTURE_W PICTURE_H X Y
#   Draws SVG at PICTURE_W x PICTURE_H and places it at (X, Y) on a transparent canvas.
render() {
    rsvg-convert -w "$5" -h "$6" "$svg/$2.svg" -o "$tmp/$1-art.png"
    "$CONVERT" -size "$3x$4" xc:none "$tmp/$1-art.png" -geometry "+$7+$8" -composite \
        "$tmp/$1.png"
}

# write_masked NAME [COLOURS]
#   For pictures on the panel: the soft edges are blended onto the panel colour, and what is
#   less than 40% covered becomes transparent ("None") so the picture also sits on the darker
#   face of a pressed button.
write_masked() {
    "$CONVERT" "$tmp/$1.png" -background "$PANEL" -alpha remove -alpha off "$tmp/$1-flat.png"
    "$CONVERT" "$tmp/$1.png" -alpha extract -threshold 40% "$tmp/$1-mask.png"
    "$CONVERT" "$tmp/$1-flat.png" "$tmp/$1-mask.png" -alpha off -compose CopyOpacity \
        -composite +dither -colors "${2:-64}" "PNG32:$tmp/$1.png"
    finish "$1"
}

# write_opaque NAME [COLOURS] [BACKGROUND]
#   For pictures drawn without a mask (tips, splash, status pictures).
write_opaque() {
    "$CONVERT" "$tmp/$1.png" -background "${3:-$PANEL}" -alpha remove -alpha off \
        +dither -colors "${2:-64}" "PNG24:$tmp/$1.png"
    finish "$1"
}

finish() {
    cp "$tmp/$1.png" "$out/$1.png"
    echo "  $1.png"
}

mkdir -p "$out"

# Button pictures. The owner-drawn buttons draw their label over the bottom of the picture,
# so the drawing keeps to the upper part: 38 px in the 55 x 60 pictures, 34 px in the
# 70 x 50 tool pictures. The device row buttons have no label.
# Every graph mode's picture is svg/<name>graph.svg.
graph_modes=$(cd "$svg" && ls *graph.svg | sed 's/\.svg$//')
for n in open save print capture $graph_modes; do
    render "btn_$n" "$n" 55 60 38 38 8 4
    write_masked "btn_$n"
done
for n in zoomin zoomout measureflow measurepressure span grid samples filter filteron; do
    render "btn_$n" "$n" 70 50 34 34 18 1
    write_masked "btn_$n"
done
for n in livestart livestop erase download; do
    render "btn_$n" "$n" 50 50 42 42 4 4
    write_masked "btn_$n"
done
render btn_devicesettings devicesettings 70 50 42 42 14 4
write_masked btn_devicesettings

# The maker's logo (98 x 60; the logo button's label goes under it).
render logo logo 98 60 98 60 0 0
write_masked logo 96

# Tip pictures, drawn without a mask on the tips dialog's panel colour.
render tip_live livestart 70 70 62 62 4 4
render tip_settings devicesettings 70 70 62 62 4 4
render tip_download download 70 70 62 62 4 4
render tip_erase erase 70 70 62 62 4 4
render tip_open open 50 50 46 46 2 2
render tip_pointer pointer 70 70 62 62 4 4
render tip_capture capture 50 50 46 46 2 2
for n in tip_live tip_settings tip_download tip_erase tip_open tip_pointer tip_capture; do
    write_opaque "$n"
done

# Menu pictures, 16 x 15, drawn for that size.
for n in open save print; do
    render "menu_$n" "menu_$n" 16 15 16 15 0 0
    write_masked "menu_$n" 32
done

# Device settings dialog status pictures, 280 x 70.
for n in connected notconnected success; do
    render "status_$n" "status_$n" 280 70 280 70 0 0
    write_opaque "status_$n" 64
done

# Splash, 640 x 540.
render splash splash 640 540 640 540 0 0
write_opaque splash 64

# Application icon.
render icon32 icon 32 32 32 32 0 0
write_masked icon32 64
render icon48 icon 48 48 48 48 0 0
write_masked icon48 64
