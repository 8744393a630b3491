// The settings file reader on arbitrary bytes.
#include "settings/AppSettings.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AppSettings settings;
    ParseSettings(reinterpret_cast<const char*>(data), size, settings);
    return 0;
}
