/*
 * Maps the command line's pressure names to scales and back through one table, which also supplies
 * the list of names.
 */
#include "units/PressureUnitNames.h"

#include "units/UnitKey.h"

namespace {
// Names must stand as UnitKey yields them, in lower case and without a slash, or no input matches.
// Their order here is the order of the printed list.
const struct {
    const char* name;
    PressureScale scale;
} kNames[] = {
    {"psi", PressureScale::Psi},
    {"bar", PressureScale::Bar},
    {"kpa", PressureScale::Kilopascal},
    {"mpa", PressureScale::Megapascal},
    {"mh2o", PressureScale::MetreOfWater},
};
} // namespace

std::optional<PressureScale> PressureScaleFromOptionName(const std::string& name) {
    const std::string key = UnitKey(name);
    for (const auto& n : kNames)
        if (key == n.name)
            return n.scale;
    return std::nullopt;
}

const char* PressureScaleOptionName(PressureScale scale) {
    for (const auto& n : kNames)
        if (n.scale == scale)
            return n.name;
    return "?";
}

std::string PressureScaleOptionNames() {
    std::string text;
    for (const auto& n : kNames)
        text += std::string(text.empty() ? "" : ", ") + n.name;
    return text;
}
