# Writes OUTPUT, a C++ file that holds each PNG file of PICTURES (a ;-list) as a byte array
# named after the file (resources/btn_open.png: png_btn_open, with png_btn_open_size), so that
# the pictures are compiled into the program. Run as a script: cmake -DOUTPUT=… -DPICTURES=…
# -P EmbedPictures.cmake (the list may be separated by | instead).
set(text "// Made by cmake/EmbedPictures.cmake from resources/*.png: do not edit.\n#include <cstddef>\n\n")
string(REPLACE "|" ";" PICTURES "${PICTURES}")
foreach(picture ${PICTURES})
  get_filename_component(name ${picture} NAME_WE)
  file(READ ${picture} bytes HEX)
  string(LENGTH "${bytes}" length)
  math(EXPR size "${length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
  string(APPEND text "extern const unsigned char png_${name}[] = {\n${bytes}};\n")
  string(APPEND text "extern const std::size_t png_${name}_size = ${size};\n\n")
endforeach()
file(WRITE ${OUTPUT}.new "${text}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
