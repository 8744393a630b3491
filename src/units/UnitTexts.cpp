/*
 * Turns the numeric codes for flow unit, pressure unit and unit system into the texts and factors
 * shown on axes, curves and readings. Two lookup tables hold one row per known code and return
 * nullopt for others. ComputeUnitTexts combines their rows into one set of labels, while the two
 * flow display functions at the end treat an unlisted code as litres per minute. No state is kept
 * between calls.
 */
#include "units/UnitTexts.h"

namespace {
// The superscript three is not ASCII, so those literals are decoded explicitly as UTF-8 instead of
// by the current locale.
wxString U8(const char* text) {
    return wxString::FromUTF8(text);
}

// The row of a flow unit code, litres per minute for a code the table does not list.
FlowUnitInfo FlowUnitOrLitres(int code) {
    // The fallback row is looked up on every call, even when the code is known; dereferencing it
    // relies on the litres per minute case staying in the table.
    return LookUpFlowUnit(code).value_or(*LookUpFlowUnit(FlowUnitLitresPerMinute));
}
} // namespace

std::optional<FlowUnitInfo> LookUpFlowUnit(int code) {
    // The factor is what 1 l/min amounts to in the given unit.
    const double factor = FlowFromLitresPerMinute(1.0, code);
    switch (code) {
    case FlowUnitLitresPerMinute:
        return FlowUnitInfo{factor, "Prutok (litr/min)", "Litry", "l/min", "Litry"};
    case FlowUnitLitresPerSecond:
        return FlowUnitInfo{factor, "Prutok (litr/sec)", "Litry", "l/s ", "Litry"};
    case FlowUnitCubicMetresPerHour:
        return FlowUnitInfo{factor, U8("Prutok (M³/h)"), U8("Metru³"), U8("M³/h "), U8("Metru³")};
    case FlowUnitGallonsPerMinute:
        return FlowUnitInfo{factor, "Prutok (galon/min)", "Galony", "GPM ", "Galony"};
    default:
        return std::nullopt;
    }
}

std::optional<PressureUnitInfo> LookUpPressureUnit(int code) {
    const double divisor = PsiDivisor(code);
    switch (code) {
    case PressureUnitPsi:
        return PressureUnitInfo{divisor, "Tlak (PSI)", "PSI"};
    case PressureUnitBar:
        return PressureUnitInfo{divisor, "Tlak (Bar)", "Bar"};
    case PressureUnitMetresOfWater:
        return PressureUnitInfo{divisor, "Tlak (MtrH)", "MtrH"};
    case PressureUnitKilopascal:
        return PressureUnitInfo{divisor, "Tlak (KPa)", "KPa"};
    default:
        return std::nullopt;
    }
}

UnitTexts ComputeUnitTexts(int metric, int pressureCode, int flowUnit, bool showFlow,
                           bool showVolume) {
    UnitTexts t;
    const std::optional<FlowUnitInfo> flow = LookUpFlowUnit(flowUnit);
    // Only the value 1 selects the metric texts; every other value takes the US branch.
    if (metric == 1) {
        if (flow) {
            t.flowAxisTitle = flow->flowAxisTitle;
            t.volumeAxisTitle = flow->volumeAxisTitle;
            if (showFlow)
                t.flowUnitLabel = flow->flowUnitText;
        }
        if (showVolume) {
            // The volume graph names the volume beside the flow display, and the flow beside
            // a marked volume.
            const FlowUnitInfo row = FlowUnitOrLitres(flowUnit);
            // Replaces the flow label set above when both flags are on: for litres per second,
            // "l/s " becomes "Litry". An unlisted code gives "Litry" and "l/min" here, though its
            // axis titles stay unset.
            t.flowUnitLabel = t.volumeCurveUnit = row.volumeUnitText;
            t.volumeCurveAssociatedUnit = row.flowUnitText;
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
    // Applies to both unit systems; an unlisted code leaves the two pressure texts as they were
    // initialised.
    if (const std::optional<PressureUnitInfo> pressure = LookUpPressureUnit(pressureCode)) {
        t.pressureAxisTitle = pressure->axisTitle;
        t.pressureUnit = pressure->unitText;
    }
    return t;
}

wxString FlowDisplayUnitText(int flowUnit) {
    return FlowUnitOrLitres(flowUnit).flowUnitText;
}

// The value is not converted, so it must already be in the given unit. With 12.34, litres per
// second gives "12.34", gallons "12.3", and litres per minute or an unlisted code "12".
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
