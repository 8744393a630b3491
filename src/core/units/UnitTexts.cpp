/*
 * Turns unit codes into the words and number formats the graph and read-outs use. Two lookup
 * tables, one for flow codes and one for pressure codes, give a row or nothing, and
 * ComputeUnitTexts picks from those rows by metric flag and graph mode, leaving fields empty where
 * a target should keep its text. GraphUnitTextsOf reuses that result for the names of a
 * recording's units, filling the gaps with defaults and trimming blanks. No state is kept, so the
 * rows are built anew, with translated words, on each call.
 */
#include "units/UnitTexts.h"
#include "i18n/Translate.h"

namespace {
wxString U8(const char* text) {
    return wxString::FromUTF8(text);
}

// The row of a flow unit code, litres per minute for a code the table does not list.
FlowUnitInfo FlowUnitOrLitres(FlowUnit unit) {
    // Dereferencing the inner lookup is sound because the litres per minute case always returns a
    // row; value_or evaluates it even when the first lookup succeeds.
    return LookUpFlowUnit(unit).value_or(*LookUpFlowUnit(FlowUnitLitresPerMinute));
}

// The translated word of a volume unit.
wxString VolumeWord(VolumeUnit unit) {
    // VolumeUnitWord only marks its literals for the message catalogue; the translation happens
    // here, at run time.
    return _(VolumeUnitWord(unit));
}

// A US logger's flow: gallons per minute whatever the flow unit setting says.
const char* const kGallonFlowText = "GPM";
} // namespace

const char* VolumeUnitWord(VolumeUnit unit) {
    switch (unit) {
    case VolumeUnit::CubicMetre:
        return wxTRANSLATE("Metru³");
    case VolumeUnit::Gallon:
        return wxTRANSLATE("Galony");
    case VolumeUnit::Litre:
        break;
    }
    // Litres leave the switch by break, so a value outside the enumerators also ends here and the
    // function always returns a word.
    return wxTRANSLATE("Litry");
}

std::optional<FlowUnitInfo> LookUpFlowUnit(FlowUnit unit) {
    // For an unlisted code the factor is 0, but the default case below discards it.
    const double factor = FlowFromLitresPerMinute(1.0, unit);
    const wxString litres = VolumeWord(VolumeUnit::Litre);
    const wxString cubicMetres = VolumeWord(VolumeUnit::CubicMetre);
    const wxString gallons = VolumeWord(VolumeUnit::Gallon);
    switch (unit) {
    case FlowUnitLitresPerMinute:
        return FlowUnitInfo{factor, _("Prutok (litr/min)"), litres, "l/min", litres};
    case FlowUnitLitresPerSecond:
        return FlowUnitInfo{factor, _("Prutok (litr/sec)"), litres, "l/s ", litres};
    case FlowUnitCubicMetresPerHour:
        return FlowUnitInfo{factor, _("Prutok (M³/h)"), cubicMetres, U8("M³/h "), cubicMetres};
    case FlowUnitGallonsPerMinute:
        return FlowUnitInfo{factor, _("Prutok (galon/min)"), gallons, U8(kGallonFlowText) + " ",
                            gallons};
    default:
        return std::nullopt;
    }
}

std::optional<PressureUnitInfo> LookUpPressureUnit(PressureUnit unit) {
    const double divisor = PsiDivisor(unit);
    switch (unit) {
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

UnitTexts ComputeUnitTexts(const RecordingUnits& units, bool showFlow, bool showVolume) {
    UnitTexts t;
    const std::optional<FlowUnitInfo> flow = LookUpFlowUnit(units.flow);
    // Only the value 1 means metric; any other flag takes the gallon branch.
    if (units.metric == 1) {
        if (flow) {
            t.flowAxisTitle = flow->flowAxisTitle;
            t.volumeAxisTitle = flow->volumeAxisTitle;
            if (showFlow)
                t.flowUnitLabel = flow->flowUnitText;
        }
        if (showVolume) {
            // The volume graph names the volume beside the flow display, and the flow beside
            // a marked volume.
            const FlowUnitInfo row = FlowUnitOrLitres(units.flow);
            // This runs after the flow label is set, so volume wins if both flags are true. With
            // an unlisted code such as 7 the axis titles stay empty, yet this label reads as
            // litres.
            t.flowUnitLabel = t.volumeCurveUnit = row.volumeUnitText;
            t.volumeCurveAssociatedUnit = row.flowUnitText;
        }
        if (flow) {
            t.flowCurveUnit = flow->flowUnitText;
            t.flowCurveAssociatedUnit = flow->volumeUnitText;
        }
    } else {
        // A US logger measures in gallons whatever the flow unit setting says.
        const FlowUnitInfo gallons = *LookUpFlowUnit(FlowUnitGallonsPerMinute);
        t.flowAxisTitle = gallons.flowAxisTitle;
        t.volumeAxisTitle = gallons.volumeAxisTitle;
        if (showFlow)
            t.flowUnitLabel = U8(kGallonFlowText);
        if (showVolume)
            t.flowUnitLabel = gallons.volumeUnitText;
        // Unlike the metric branch, both curve units are set here in every graph mode, and the
        // associated units stay empty.
        t.flowCurveUnit = U8(kGallonFlowText);
        t.volumeCurveUnit = gallons.volumeUnitText;
    }
    if (const std::optional<PressureUnitInfo> pressure = LookUpPressureUnit(units.pressure)) {
        t.pressureAxisTitle = pressure->axisTitle;
        t.pressureUnit = pressure->unitText;
    }
    return t;
}

wxString FlowDisplayUnitText(FlowUnit unit) {
    return FlowUnitOrLitres(unit).flowUnitText;
}

wxString FormatFlowReading(double value, FlowUnit unit) {
    switch (unit) {
    case FlowUnitLitresPerSecond:
    case FlowUnitCubicMetresPerHour:
        return wxString::Format("%.2f", value);
    case FlowUnitGallonsPerMinute:
        return wxString::Format("%.1f", value);
    default:
        return wxString::Format("%.0f", value);
    }
}

std::optional<double> FlowToGallonsPerMinute(int32_t metric, FlowUnit unit) {
    const std::optional<FlowScale> scale = FlowScaleOfRecording(metric, unit);
    if (!scale)
        return std::nullopt;
    // Converting a flow of 1 yields the factor itself.
    return ConvertFlow(1.0, *scale, FlowScale::UsGallonsPerMinute);
}

RecordingUnitTexts GraphUnitTextsOf(const RecordingUnits& units) {
    // Flow mode suffices: the curve and pressure units read below do not depend on it, and the
    // volume is named separately.
    const UnitTexts texts = ComputeUnitTexts(units, true, false);
    RecordingUnitTexts names;
    names.flow = texts.flowCurveUnit.value_or(FlowDisplayUnitText(FlowUnitLitresPerMinute));
    // The word itself, as the figures have always named it.
    names.volume = U8(VolumeUnitWord(VolumeUnitFor(units.metric, units.flow)));
    // Values of an unknown pressure code stay in PSI.
    names.pressure = texts.pressureUnit.value_or("PSI");
    // Trim cuts blanks at the right end, so "l/s " becomes "l/s".
    names.flow.Trim();
    names.volume.Trim();
    names.pressure.Trim();
    return names;
}

RecordingUnitTexts GraphUnitTextsOf(const ShownUnits& shown) {
    RecordingUnitTexts names = GraphUnitTextsOf(shown.units);
    // Only the volume name is replaced; flow and pressure already follow shown.units.
    if (shown.converted)
        names.volume = U8(VolumeUnitWord(shown.volume));
    return names;
}

wxString FormatFlowValue(double value, int32_t metric, FlowUnit unit) {
    // With metric 0 and flow unit 0, 12.34 reads "12.3", not "12".
    return FormatFlowReading(value, metric == 1 ? unit : FlowUnitGallonsPerMinute);
}
