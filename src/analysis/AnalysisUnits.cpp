#include "analysis/AnalysisUnits.h"

#include "graph/Units.h"
#include "recordings/CsvExport.h"

namespace {

constexpr double kPsiPerBar = 14.503774;
constexpr double kBarPerMetreOfWater = 0.0980665;
constexpr double kLitresPerGallon = 3.785411784;

double BarPer(PressureScale unit) {
    switch (unit) {
    case PressureScale::Psi:
        return 1.0 / kPsiPerBar;
    case PressureScale::KiloPascal:
        return 0.01;
    case PressureScale::MegaPascal:
        return 10.0;
    case PressureScale::MetreOfWater:
        return kBarPerMetreOfWater;
    case PressureScale::Bar:
        break;
    }
    return 1.0;
}

} // namespace

PressureScale PressureScaleOfCode(int pressureCode) {
    switch (pressureCode) {
    case PressureUnitBar:
        return PressureScale::Bar;
    case PressureUnitKilopascal:
        return PressureScale::KiloPascal;
    case PressureUnitMetresOfWater:
        return PressureScale::MetreOfWater;
    default:
        return PressureScale::Psi;
    }
}

double ConvertPressure(double value, PressureScale from, PressureScale to) {
    if (from == to)
        return value;
    return value * BarPer(from) / BarPer(to);
}

std::optional<double> FlowToGallonsPerMinute(int metric, int flowUnit) {
    if (metric != 1)
        return 1.0;
    switch (flowUnit) {
    case FlowUnitLitresPerMinute:
        return 1.0 / kLitresPerGallon;
    case FlowUnitLitresPerSecond:
        return 60.0 / kLitresPerGallon;
    case FlowUnitCubicMetresPerHour:
        return 1000.0 / 60.0 / kLitresPerGallon;
    case FlowUnitGallonsPerMinute:
        return 1.0;
    default:
        return std::nullopt;
    }
}

RecordingUnitLabels UnitLabelsOf(int metric, int flowUnit, int pressureCode) {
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
    labels.flow.Trim();
    labels.volume.Trim();
    labels.pressure.Trim();
    return labels;
}

wxString FormatFlowValue(double value, int metric, int flowUnit) {
    return FormatFlowReading(value, metric == 1 ? flowUnit : FlowUnitGallonsPerMinute);
}
