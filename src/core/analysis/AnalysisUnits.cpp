/*
 * Answers the analysis's questions about units by passing them to the units module and filling
 * gaps with defaults. A recording is described by its metric flag, flow unit and pressure code.
 */
#include "analysis/AnalysisUnits.h"

#include "units/UnitTexts.h"

std::optional<double> FlowToGallonsPerMinute(int metric, int flowUnit) {
    const std::optional<FlowScale> scale = FlowScaleOfRecording(metric, flowUnit);
    if (!scale)
        return std::nullopt;
    // Converting 1.0 yields the factor itself, as flow units differ only by a multiplier: about
    // 0.264 for L/min.
    return ConvertFlow(1.0, *scale, FlowScale::UsGallonsPerMinute);
}

RecordingUnitTexts GraphUnitTextsOf(int metric, int flowUnit, int pressureCode) {
    const UnitTexts texts = ComputeUnitTexts(metric, pressureCode, flowUnit, true, false);
    RecordingUnitTexts units;
    units.flow = texts.flowCurveUnit.value_or("l/min");
    // Named from the unit the volume is counted in, not from the axis text in texts.
    switch (VolumeUnitFor(metric, flowUnit)) {
    case VolumeUnit::CubicMetre:
        units.volume = wxString::FromUTF8("Metru³");
        break;
    case VolumeUnit::Gallon:
        units.volume = "Galony";
        break;
    case VolumeUnit::Litre:
        units.volume = "Litry";
        break;
    }
    // Values of an unknown pressure code stay in PSI.
    units.pressure = texts.pressureUnit.value_or("PSI");
    units.flow.Trim();
    units.volume.Trim();
    units.pressure.Trim();
    return units;
}

wxString FormatFlowValue(double value, int metric, int flowUnit) {
    // Any flag other than 1 counts as a gallon logger, and its flowUnit is then ignored.
    return FormatFlowReading(value, metric == 1 ? flowUnit : FlowUnitGallonsPerMinute);
}
