/*
 * Formats a summary's peak flow and pressure range, each as one string with its unit. The overload
 * without a unit passes on the summary's own flow unit.
 */
#include "analysis/RecordingSummaryText.h"

#include "units/UnitTexts.h"

wxString FormatPeakFlowColumn(const RecordingSummary& s, FlowUnit unit) {
    if (!s.HasSamples())
        return wxString();
    RecordingUnits units = s.Units();
    // The name must follow the caller's unit too, or the figure and its label could differ.
    units.flow = unit;
    return FormatFlowValue(s.peakFlow, s.metric, unit) + " " + GraphUnitTextsOf(units).flow;
}

wxString FormatPeakFlowColumn(const RecordingSummary& s, const ShownUnits& shown) {
    if (!s.HasSamples())
        return wxString();
    // The peak is converted first, so it is formatted with the shown metric and flow unit, not the
    // summary's.
    return FormatFlowValue(shown.Flow(s.peakFlow), shown.units.metric, shown.units.flow) + " " +
           GraphUnitTextsOf(shown).flow;
}

wxString FormatPeakFlowColumn(const RecordingSummary& s) {
    return FormatPeakFlowColumn(s, s.Units().flow);
}

wxString FormatPressureRangeColumn(const RecordingSummary& s) {
    if (!s.HasSamples())
        return wxString();
    RecordingUnits units = s.Units();
    units.flow = FlowUnitLitresPerMinute; // only the pressure is named
    const RecordingUnitTexts names = GraphUnitTextsOf(units);
    return wxString::Format("%.2f", s.minPressure) + wxString::FromUTF8("–") +
           wxString::Format("%.2f", s.maxPressure) + " " + names.pressure;
}
