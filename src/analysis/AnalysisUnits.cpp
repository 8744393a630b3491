/*
 * Turns a recording's unit system, flow unit and pressure code into a flow factor, label sets and
 * formatted flow text, adapting what the unit and CSV helpers return.
 */
#include "analysis/AnalysisUnits.h"

#include "units/UnitTexts.h"
#include "units/UnitLabels.h"
#include "recordings/CsvExport.h"

// Converts a flow of 1.0, so the result serves as a factor; a combination without a known scale
// gives nullopt.
std::optional<double> FlowToGallonsPerMinute(int metric, int flowUnit) {
    const std::optional<FlowScale> scale = FlowScaleOfRecording(metric, flowUnit);
    if (!scale)
        return std::nullopt;
    return ConvertFlow(1.0, *scale, FlowScale::UsGallonsPerMinute);
}

RecordingUnitLabels UnitLabelsOf(int metric, int flowUnit, int pressureCode) {
    // Only the low byte of the pressure code counts: 258 is looked up as 2.
    const CsvUnitLabels labels =
        CsvLabels(metric, flowUnit, static_cast<uint8_t>(pressureCode & 0xFF));
    return {labels.flow, labels.volume, labels.pressure};
}

RecordingUnitLabels GraphUnitTextsOf(int metric, int flowUnit, int pressureCode) {
    const UnitTexts texts = ComputeUnitTexts(metric, pressureCode, flowUnit, true, false);
    RecordingUnitLabels labels;
    labels.flow = texts.flowCurveUnit.value_or("l/min");
    // What the volume values are in: a metric logger in GPM still counts litres, whatever the
    // graph's volume axis calls them.
    switch (VolumeUnitFor(metric, flowUnit)) {
    case VolumeUnit::CubicMetre:
        labels.volume = wxString::FromUTF8("Metru³");
        break;
    case VolumeUnit::Gallon:
        labels.volume = "Galony";
        break;
    case VolumeUnit::Litre:
        labels.volume = "Litry";
        break;
    }
    // Values of an unknown pressure code stay in PSI.
    labels.pressure = texts.pressureUnit.value_or("PSI");
    // Trim() without arguments cuts white space at the right end only.
    labels.flow.Trim();
    labels.volume.Trim();
    labels.pressure.Trim();
    return labels;
}

wxString FormatFlowValue(double value, int metric, int flowUnit) {
    // Unless metric is 1, flowUnit is ignored and the value is formatted as gallons per minute.
    return FormatFlowReading(value, metric == 1 ? flowUnit : FlowUnitGallonsPerMinute);
}
