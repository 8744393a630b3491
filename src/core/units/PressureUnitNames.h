#pragma once
// The command line's names of the pressure scales: psi, bar, kpa, mpa, mh2o.

#include "units/ExactUnits.h"

#include <optional>
#include <string>

// The scale a name gives, in any letter case; nothing for another name.
std::optional<PressureScale> PressureScaleFromOptionName(const std::string& name);
// The command line's name of a pressure scale ("psi", "bar", "kpa", "mpa", "mh2o").
const char* PressureScaleOptionName(PressureScale scale);
// "psi, bar, kpa, mpa, mh2o"
std::string PressureScaleOptionNames();
