#pragma once
// What the analysis needs to know of units: exact factors between flow and pressure units and
// the unit texts of a recording. The rest of src/analysis asks here only, so that the units
// module answers these questions through this one file.

#include "units/ExactUnits.h"

#include <wx/string.h>

#include <cstdint>
#include <optional>

// The factor that turns a recording's flow values into US gallons per minute; nothing where no
// unit describes its values (see FlowScaleOfRecording).
std::optional<double> FlowToGallonsPerMinute(int metric, int flowUnit);

// How a recording's values are named in files and on the command line ("L/min", "M³",
// "Bar"...), by its metric flag, the flow unit its values are in and its pressure code.
struct RecordingUnitLabels {
    wxString flow;
    wxString volume;
    wxString pressure;
};
RecordingUnitLabels UnitLabelsOf(int metric, int flowUnit, int pressureCode);

// The same as the graph names them beside its curves ("l/min", "Litry", "Bar"), without the
// trailing blanks some of them carry there. The volume is named by what its values are in: a
// metric logger in GPM counts litres, although the graph's volume axis says "Galony".
RecordingUnitLabels GraphUnitTextsOf(int metric, int flowUnit, int pressureCode);

// A flow value as the flow read-out shows it (whole L/min, hundredths of L/s and m³/h, tenths
// of US gal/min); a gallon logger's values are US gal/min.
wxString FormatFlowValue(double value, int metric, int flowUnit);
