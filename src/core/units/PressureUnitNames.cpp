#include "units/PressureUnitNames.h"

#include <cctype>

std::optional<PressureScale> PressureScaleFromOptionName(const std::string& name) {
    static const struct {
        const char* name;
        PressureScale scale;
    } kNames[] = {
        {"psi", PressureScale::Psi},
        {"bar", PressureScale::Bar},
        {"kpa", PressureScale::Kilopascal},
        {"mpa", PressureScale::Megapascal},
        {"mh2o", PressureScale::MetreOfWater},
    };
    std::string key;
    for (char ch : name)
        key += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (const auto& n : kNames)
        if (key == n.name)
            return n.scale;
    return std::nullopt;
}
