#pragma once
// The unit texts and factors the analysis shows its figures with, composed from the units
// module (units/): the exact conversions live there.

#include "units/ExactUnits.h"

#include <wx/string.h>

#include <cstdint>
#include <optional>

// The factor that turns a recording's flow values into US gallons per minute, by its metric
// flag and the flow unit its values are in. Nothing where no unit describes the values.
std::optional<double> FlowToGallonsPerMinute(int metric, int flowUnit);

// A recording's units as the graph names them beside its curves ("l/min", "Litry", "Bar"),
// without the trailing blanks some of them carry there. The volume is named by what its values
// are in: a metric logger in GPM counts litres, although the graph's volume axis says "Galony".
struct RecordingUnitTexts {
    wxString flow;
    wxString volume;
    wxString pressure;
};
RecordingUnitTexts GraphUnitTextsOf(int metric, int flowUnit, int pressureCode);

// A flow value as the flow read-out shows it (whole L/min, hundredths of L/s and m³/h, tenths
// of US gal/min); a gallon logger's values are US gal/min.
wxString FormatFlowValue(double value, int metric, int flowUnit);
