#include "analysis/RecordingSummaryText.h"

#include "analysis/AnalysisUnits.h"

wxString FormatPeakFlowColumn(const RecordingSummary& s, int flowUnit) {
    if (!s.HasSamples())
        return wxString();
    const RecordingUnitTexts units = GraphUnitTextsOf(s.metric, flowUnit, s.pressureUnit);
    return FormatFlowValue(s.peakFlow, s.metric, flowUnit) + " " + units.flow;
}

wxString FormatPeakFlowColumn(const RecordingSummary& s) {
    return FormatPeakFlowColumn(s, s.flowUnit);
}

wxString FormatPressureRangeColumn(const RecordingSummary& s) {
    if (!s.HasSamples())
        return wxString();
    const RecordingUnitTexts units = GraphUnitTextsOf(s.metric, 0, s.pressureUnit);
    return wxString::Format("%.2f", s.minPressure) + wxString::FromUTF8("–") +
           wxString::Format("%.2f", s.maxPressure) + " " + units.pressure;
}
