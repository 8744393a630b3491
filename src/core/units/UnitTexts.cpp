#include "units/UnitTexts.h"
#include "i18n/Translate.h"

namespace {
wxString U8(const char* text) {
    return wxString::FromUTF8(text);
}

// The row of a flow unit code, litres per minute for a code the table does not list.
FlowUnitInfo FlowUnitOrLitres(int code) {
    return LookUpFlowUnit(code).value_or(*LookUpFlowUnit(FlowUnitLitresPerMinute));
}
} // namespace

std::optional<FlowUnitInfo> LookUpFlowUnit(int code) {
    const double factor = FlowFromLitresPerMinute(1.0, code);
    switch (code) {
    case FlowUnitLitresPerMinute:
        return FlowUnitInfo{factor, _("Prutok (litr/min)"), _("Litry"), "l/min", _("Litry")};
    case FlowUnitLitresPerSecond:
        return FlowUnitInfo{factor, _("Prutok (litr/sec)"), _("Litry"), "l/s ", _("Litry")};
    case FlowUnitCubicMetresPerHour:
        return FlowUnitInfo{factor, _("Prutok (M³/h)"), _("Metru³"), U8("M³/h "), _("Metru³")};
    case FlowUnitGallonsPerMinute:
        return FlowUnitInfo{factor, _("Prutok (galon/min)"), _("Galony"), "GPM ", _("Galony")};
    default:
        return std::nullopt;
    }
}

std::optional<PressureUnitInfo> LookUpPressureUnit(int code) {
    const double divisor = PsiDivisor(code);
    switch (code) {
    case PressureUnitPsi:
        return PressureUnitInfo{divisor, _("Tlak (PSI)"), _("PSI")};
    case PressureUnitBar:
        return PressureUnitInfo{divisor, _("Tlak (Bar)"), _("Bar")};
    case PressureUnitMetresOfWater:
        return PressureUnitInfo{divisor, _("Tlak (MtrH)"), _("MtrH")};
    case PressureUnitKilopascal:
        return PressureUnitInfo{divisor, _("Tlak (KPa)"), _("KPa")};
    default:
        return std::nullopt;
    }
}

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
        if (showVolume) {
            // The volume graph names the volume beside the flow display, and the flow beside
            // a marked volume.
            const FlowUnitInfo row = FlowUnitOrLitres(flowUnit);
            t.flowUnitLabel = t.volumeCurveUnit = row.volumeUnitText;
            t.volumeCurveAssociatedUnit = row.flowUnitText;
        }
        if (flow) {
            t.flowCurveUnit = flow->flowUnitText;
            t.flowCurveAssociatedUnit = flow->volumeUnitText;
        }
    } else {
        // A US logger measures in gallons whatever the flow unit setting says.
        t.flowAxisTitle = wxString(_("Prutok (galon/min)"));
        t.volumeAxisTitle = wxString(_("Galony"));
        if (showFlow)
            t.flowUnitLabel = wxString("GPM");
        if (showVolume)
            t.flowUnitLabel = wxString(_("Galony"));
        t.flowCurveUnit = wxString("GPM");
        t.volumeCurveUnit = wxString(_("Galony"));
    }
    if (const std::optional<PressureUnitInfo> pressure = LookUpPressureUnit(pressureCode)) {
        t.pressureAxisTitle = pressure->axisTitle;
        t.pressureUnit = pressure->unitText;
    }
    return t;
}

wxString FlowDisplayUnitText(int flowUnit) {
    return FlowUnitOrLitres(flowUnit).flowUnitText;
}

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
