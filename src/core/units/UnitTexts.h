#pragma once
// The texts the graph and the read-outs show for the units: axis titles, unit texts, the
// flow read-out's format. Pure functions; the graph view applies their results to its layers.

#include "units/ExactUnits.h"
#include "units/ShownUnits.h"
#include "units/Units.h"

#include <wx/string.h>

#include <optional>

// One row of the flow unit table (a metric logger).
struct FlowUnitInfo {
    double factorFromLitresPerMinute; // flow = litres per minute × factor
    wxString flowAxisTitle;
    wxString volumeAxisTitle;
    wxString flowUnitText; // some carry a trailing blank: it belongs to the text
    wxString volumeUnitText;
};

// One row of the pressure unit table.
struct PressureUnitInfo {
    double divisorFromPsi; // pressure = PSI / divisor
    wxString axisTitle;
    wxString unitText;
};

// The row of a flow unit code; nothing for a code the table does not list.
std::optional<FlowUnitInfo> LookUpFlowUnit(FlowUnit unit);
// The row of a pressure unit code; nothing for a code the table does not list.
std::optional<PressureUnitInfo> LookUpPressureUnit(PressureUnit unit);

// Every text the unit setting decides on the graph and beside the read-outs. A field left
// empty (nullopt) keeps whatever its target shows.
struct UnitTexts {
    std::optional<wxString> flowAxisTitle;
    std::optional<wxString> volumeAxisTitle;
    std::optional<wxString> flowUnitLabel; // beside the flow display
    std::optional<wxString> flowCurveUnit;
    std::optional<wxString> flowCurveAssociatedUnit; // the volume beside a marked flow
    std::optional<wxString> volumeCurveUnit;
    std::optional<wxString> volumeCurveAssociatedUnit; // the flow beside a marked volume
    std::optional<wxString> pressureAxisTitle;         // both pressure axes
    std::optional<wxString> pressureUnit;              // label and both pressure curves
};

// The texts for a logger's unit system (metric 1, otherwise US gallons), its pressure unit
// and the flow unit setting, in the graph mode given.
UnitTexts ComputeUnitTexts(const RecordingUnits& units, bool showFlow, bool showVolume);

// The unit beside the flow display for a flow unit setting; an unknown code reads as litres
// per minute.
wxString FlowDisplayUnitText(FlowUnit unit);

// The text a flow read-out shows (flow display and the stored flow measurement): whole litres
// per minute, hundredths of litres per second and of cubic metres per hour, tenths of US
// gallons per minute. An unknown code reads like litres per minute, as its label does.
wxString FormatFlowReading(double value, FlowUnit unit);

// The word a volume unit is named with, untranslated (the message id): "Litry", "Metru³",
// "Galony".
const char* VolumeUnitWord(VolumeUnit unit);

// The factor that turns a recording's flow values into US gallons per minute, by its metric
// flag and the flow unit its values are in. Nothing where no unit describes the values.
std::optional<double> FlowToGallonsPerMinute(int32_t metric, FlowUnit unit);

// A recording's units as the graph names them beside its curves ("l/min", "Litry", "Bar"),
// without the trailing blanks some of them carry there, for the figures the analysis shows.
// The volume is named by what its values are in: a metric logger in GPM counts litres,
// although the graph's volume axis says "Galony".
struct RecordingUnitTexts {
    wxString flow;
    wxString volume;
    wxString pressure;
};
RecordingUnitTexts GraphUnitTextsOf(const RecordingUnits& units);
// The same names for values shown in other units (units/ShownUnits.h): the volume is named by
// the volume they were converted into.
RecordingUnitTexts GraphUnitTextsOf(const ShownUnits& shown);

// A flow value as the flow read-out shows it (whole L/min, hundredths of L/s and m³/h, tenths
// of US gal/min); a gallon logger's values are US gal/min.
wxString FormatFlowValue(double value, int32_t metric, FlowUnit unit);
