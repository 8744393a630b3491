#pragma once
// A picture compiled into the program: the bytes of its PNG file (resources/NAME.png becomes
// png_NAME and png_NAME_size, see cmake/EmbedPictures.cmake).

#include <cstddef>

struct PngPicture {
    const unsigned char* bytes;
    std::size_t size;
};

#define PULVANE_DECLARE_PICTURE(name)                                                              \
    extern const unsigned char png_##name[];                                                       \
    extern const std::size_t png_##name##_size
#define PULVANE_PICTURE(name) (PngPicture{png_##name, png_##name##_size})
