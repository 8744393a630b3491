/*
 * Writes the statistics between two cursors as lines of text. The FormatSpanBox overloads form a
 * chain: a recording supplies its units, AsStored wraps them as shown units, and the ShownUnits
 * overload builds the lines, so changes to the box belong there. Flow and volume are converted on
 * the way; pressures are printed as they stand.
 */
#include "analysis/SpanStatisticsText.h"

#include "units/UnitTexts.h"

#include "i18n/Translate.h"

#include <wx/intl.h>

#include <cmath>
#include <cstdint>

wxString FormatSpanDuration(double seconds) {
    // llround has no usable result for NaN or infinity.
    if (!std::isfinite(seconds))
        return "-";
    // Rounding to tenths before splitting lets a carry reach the minutes: 59.96 s becomes 600
    // tenths and reads 0:01:00, not 0:00:60.
    const int64_t tenths = std::llround(std::fabs(seconds) * 10.0);
    const int64_t whole = tenths / 10;
    // The sign depends on the rounded value: -0.04 reads 0:00:00, but -2.5 reads -0:00:02.5.
    wxString text =
        wxString::Format("%s%lld:%02d:%02d", seconds < 0 && tenths > 0 ? "-" : "",
                         static_cast<long long>(whole / 3600), static_cast<int>(whole / 60 % 60),
                         static_cast<int>(whole % 60));
    if (tenths % 10 != 0)
        text += wxString::Format(".%d", static_cast<int>(tenths % 10));
    return text;
}

std::vector<wxString> FormatSpanBox(const SpanStatistics& s, const RecordingUnits& recordingUnits) {
    return FormatSpanBox(s, AsStored(recordingUnits));
}

std::vector<wxString> FormatSpanBox(const SpanStatistics& s, const ShownUnits& shown) {
    const RecordingUnitTexts units = GraphUnitTextsOf(shown);
    auto flow = [&](double v) {
        return FormatFlowValue(shown.Flow(v), shown.units.metric, shown.units.flow);
    };
    auto pressure = [&](double v) { return wxString::Format("%.2f", v); };
    std::vector<wxString> lines;
    lines.push_back(wxString::FromUTF8("Δt: ") + FormatSpanDuration(s.duration));
    lines.push_back(_("Vzorky: ") + wxString::Format("%d", s.samples));
    lines.push_back(_("Prutok min / prum / max: ") + flow(s.flowMin) + " / " + flow(s.flowMean) +
                    " / " + flow(s.flowMax) + " " + units.flow);
    lines.push_back(_("Objem: ") + wxString::Format("%.2f", shown.Volume(s.volume)) + " " +
                    units.volume);
    lines.push_back(_("Tlak min / prum / max: ") + pressure(s.pressureMin) + " / " +
                    pressure(s.pressureMean) + " / " + pressure(s.pressureMax) + " " +
                    units.pressure);
    lines.push_back(_("Pokles tlaku: ") + pressure(s.pressureDrop) + " " + units.pressure);
    return lines;
}

std::vector<wxString> FormatSpanBox(const SpanStatistics& s, const Storage& recording) {
    return FormatSpanBox(s, recording.Units());
}
