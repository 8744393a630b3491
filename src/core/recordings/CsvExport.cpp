#include "recordings/CsvExport.h"

#include "files/CsvText.h"
#include "files/SafeFile.h"
#include "formats/Verify.h"
#include "recordings/TextCodec.h"
#include "units/UnitLabels.h"
#include "units/UnitTexts.h"

#include <charconv>

namespace {

// "%.2f" of a float, promoted to double as printf receives it.
void AppendFixed2(std::string& out, float v) {
    char text[64];
    auto r = std::to_chars(text, text + sizeof text, static_cast<double>(v),
                           std::chars_format::fixed, 2);
    out.append(text, r.ptr);
}

// A text cell: guarded against a spreadsheet's formulas and quoted as RFC 4180 does, as the
// register's CSV writes its cells.
std::string CsvCell(const std::string& text) {
    return CsvTextCell(text);
}

// The flow measurement kept as the read-out showed it, in the unit the flows are written in: a
// text that is no number stays as it is.
wxString MeasurementIn(const wxString& text, const ShownUnits& shown) {
    double value = 0;
    if (!shown.converted || !text.ToCDouble(&value))
        return text;
    return FormatFlowReading(shown.Flow(value), shown.units.flow);
}

} // namespace

wxString ProposedCsvName(const wxString& startText) {
    wxString name = startText;
    for (wxString::iterator it = name.begin(); it != name.end(); ++it) {
        const wxUniChar c = *it;
        if (c == ':' || c == '/' || c == '.' || c == ',' || c == '\'')
            *it = '_';
    }
    return name;
}

std::string FormatCsv(const wxString& shownPath, const Storage& s,
                      std::optional<FlowUnit> flowUnit) {
    const ShownUnits shown = flowUnit ? WriteFlowIn(s.Units(), *flowUnit) : AsStored(s.Units());
    const CsvUnitLabels labels = CsvLabels(shown);
    const std::string flowLabel = EncodeTextField(labels.flow);
    const std::string volumeLabel = EncodeTextField(labels.volume);
    const std::string pressureLabel = EncodeTextField(labels.pressure);

    std::string out;
    out.reserve(256 + static_cast<size_t>(s.GetSampleCount()) * 40);
    out += "File Name," + CsvCell(EncodeTextField(shownPath)) + "\n";
    out += "Title," + CsvCell(EncodeTextField(s.title) + " " + EncodeTextField(s.startText)) + "\n";
    out += "Information," + CsvCell(EncodeTextField(s.note)) + "\n";
    out += "Flow Measurement," + CsvCell(EncodeTextField(MeasurementIn(s.flowMeasurement, shown))) +
           "," + flowLabel + "\n";
    out += "Pressure Measurement," + CsvCell(EncodeTextField(s.pressureMeasurement)) + "," +
           pressureLabel + "\n";
    out += "Cas (s),Prutok (" + flowLabel + "),Objem (" + volumeLabel + "),Tlak (" + pressureLabel +
           ")\n";
    for (int32_t i = 0; i < s.GetSampleCount(); ++i) {
        float t, f, p, v;
        s.GetSample(i, t, f, p, v);
        AppendFixed2(out, t);
        out += ',';
        AppendFixed2(out, static_cast<float>(shown.Flow(f)));
        out += ',';
        AppendFixed2(out, static_cast<float>(shown.Volume(v)));
        out += ',';
        AppendFixed2(out, p);
        out += '\n';
    }
    return out;
}

bool WriteCsvFile(const std::string& nativePath, const wxString& shownPath,
                  const Storage& recording, std::optional<FlowUnit> flowUnit, std::string* error) {
    const std::string text = FormatCsv(shownPath, recording, flowUnit);
    // Six header lines and a line per sample, as written.
    const size_t lines = 6 + static_cast<size_t>(recording.GetSampleCount());
    return WriteFileSafely(nativePath, text, error, nullptr, SafeFile::Lines::Platform,
                           [&](const std::string& temporary, std::string& why) {
                               return VerifyCsvFile(temporary, text, lines, why);
                           });
}
