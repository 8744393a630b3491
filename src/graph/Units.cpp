/*
 * Turns unit codes into texts and scale factors, and formats readings to suit the flow unit.
 * ComputeUnitTexts looks the codes up in the two tables and gathers the texts for one metric
 * setting and graph mode; MainFrame::ApplyUnits then copies those that are set to the axes, curves
 * and labels. Nothing here keeps state between calls.
 */
#include "graph/Units.h"

namespace {
wxString U8(const char* text) {
    return wxString::FromUTF8(text);
}
} // namespace

std::optional<FlowUnitInfo> LookUpFlowUnit(int code) {
    switch (code) {
    case FlowUnitLitresPerMinute:
        return FlowUnitInfo{1.0, "Prutok (litr/min)", "Litry", "l/min", "Litry"};
    case FlowUnitLitresPerSecond:
        return FlowUnitInfo{1.0 / 60.0, "Prutok (litr/sec)", "Litry", "l/s ", "Litry"};
    case FlowUnitCubicMetresPerHour:
        return FlowUnitInfo{0.06, U8("Prutok (M³/h)"), U8("Metru³"), U8("M³/h "), U8("Metru³")};
    case FlowUnitGallonsPerMinute:
        return FlowUnitInfo{0.264172, "Prutok (galon/min)", "Galony", "GPM ", "Galony"};
    default:
        return std::nullopt;
    }
}

// The factor runs the other way from the flow table's: it is the PSI in one unit, so 2 Bar is
// 29.008 PSI.
std::optional<PressureUnitInfo> LookUpPressureUnit(int code) {
    switch (code) {
    case PressureUnitPsi:
        return PressureUnitInfo{1.0, "Tlak (PSI)", "PSI"};
    case PressureUnitBar:
        return PressureUnitInfo{14.504, "Tlak (Bar)", "Bar"};
    case PressureUnitMetresOfWater:
        return PressureUnitInfo{1.42197, "Tlak (MtrH)", "MtrH"};
    case PressureUnitKilopascal:
        return PressureUnitInfo{0.145038, "Tlak (KPa)", "KPa"};
    default:
        return std::nullopt;
    }
}

// A field left unset makes ApplyUnits keep the text already there, so an unknown pressure code
// changes no pressure text.
UnitTexts ComputeUnitTexts(int metric, int pressureCode, int flowUnit, bool showFlow,
                           bool showVolume) {
    UnitTexts t;
    const std::optional<FlowUnitInfo> flow = LookUpFlowUnit(flowUnit);
    if (metric == 1) {
        if (flow) {
            t.flowAxisTitle = flow->flowAxisTitle;
            t.volumeAxisTitle = flow->volumeAxisTitle;
            if (showFlow)
                t.flowUnitLabel = flow->flowUnitText;
        }
        // This comes after the flow case, so with both flags set the volume's word replaces the
        // flow unit in flowUnitLabel.
        if (showVolume) {
            // The volume graph names the volume beside the flow display.
            if (flowUnit == FlowUnitCubicMetresPerHour) {
                t.flowUnitLabel = t.volumeCurveUnit = U8("Metru³");
                t.volumeCurveAssociatedUnit = U8("M³/h ");
            } else if (flowUnit == FlowUnitGallonsPerMinute) {
                t.flowUnitLabel = t.volumeCurveUnit = wxString("Galony");
                t.volumeCurveAssociatedUnit = wxString("GPM ");
            } else {
                t.flowUnitLabel = t.volumeCurveUnit = wxString("Litry");
                t.volumeCurveAssociatedUnit =
                    flowUnit == FlowUnitLitresPerSecond ? wxString("l/s ") : wxString("l/min");
            }
        }
        if (flow) {
            t.flowCurveUnit = flow->flowUnitText;
            t.flowCurveAssociatedUnit = flow->volumeUnitText;
        }
    } else {
        // A US logger measures in gallons whatever the flow unit setting says.
        t.flowAxisTitle = wxString("Prutok (galon/min)");
        t.volumeAxisTitle = wxString("Galony");
        if (showFlow)
            t.flowUnitLabel = wxString("GPM");
        if (showVolume)
            t.flowUnitLabel = wxString("Galony");
        t.flowCurveUnit = wxString("GPM");
        t.volumeCurveUnit = wxString("Galony");
    }
    if (const std::optional<PressureUnitInfo> pressure = LookUpPressureUnit(pressureCode)) {
        t.pressureAxisTitle = pressure->axisTitle;
        t.pressureUnit = pressure->unitText;
    }
    return t;
}

// Rounds but converts nothing: 7.26 reads "7.26" in l/s or M³/h, "7.3" in GPM and "7" in l/min or
// for an unknown code.
wxString FormatFlowReading(double value, int flowUnit) {
    switch (flowUnit) {
    case FlowUnitLitresPerSecond:
    case FlowUnitCubicMetresPerHour:
        return wxString::Format("%.2f", value);
    case FlowUnitGallonsPerMinute:
        return wxString::Format("%.1f", value);
    default:
        return wxString::Format("%.0f", value);
    }
}
