#pragma once
// The form in which a unit's name as people write it is compared: "L/min", "l/min" and "lmin"
// alike, "m³/h" as "m3h", "US gal/min" as "us galmin". Lowered in ASCII only: under a Turkish
// locale the C library's tolower() makes "I" a dotless ı, and "PSI" no unit.
#include <string>

inline std::string UnitKey(const std::string& name) {
    std::string key;
    for (size_t i = 0; i < name.size(); ++i) {
        const char ch = name[i];
        if (ch == '/')
            continue;
        // '³' and '₂' in UTF-8: "\xC2\xB3" and "\xE2\x82\x82".
        if (name.compare(i, 2, "\xC2\xB3") == 0) {
            key += '3';
            ++i;
        } else if (name.compare(i, 3, "\xE2\x82\x82") == 0) {
            key += '2';
            i += 2;
        } else {
            key += ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
        }
    }
    return key;
}
