/*
 * Builds a recording's CSV text and saves it through SafeFile. CsvLabels picks the unit names from
 * the settings, and FormatCsv puts them into five descriptive lines and a column header, followed
 * by one line per sample. WriteCsvFile formats after the file has been opened and reports success
 * once the commit has gone through.
 */
#include "recordings/CsvExport.h"

#include "recordings/SafeFile.h"
#include "recordings/TextCodec.h"

#include <charconv>

namespace {

wxString U8(const char* s) {
    return wxString::FromUTF8(s);
}

// "%.2f" of a float, promoted to double as printf receives it.
void AppendFixed2(std::string& out, float v) {
    // The largest float has 39 digits before the point; with sign, point and two decimals that is
    // 43 characters, so 64 are enough. Unlike printf, to_chars ignores the locale, so the decimal
    // mark stays a point and cannot be mistaken for the separating comma.
    char text[64];
    auto r = std::to_chars(text, text + sizeof text, static_cast<double>(v),
                           std::chars_format::fixed, 2);
    out.append(text, r.ptr);
}

} // namespace

CsvUnitLabels CsvLabels(int32_t metric, int32_t flowUnitSetting, uint8_t pressureUnit) {
    CsvUnitLabels labels;
    // Any metric value other than 1 gives gallons per minute, whatever flowUnitSetting says.
    if (metric != 1) {
        labels.flow = "G/min";
    } else {
        switch (flowUnitSetting) {
        case 1:
            labels.flow = "L/s";
            break;
        case 2:
            labels.flow = U8("M³/h");
            break;
        // A metric logger in GPM: the flow is converted to US gallons per minute, the volume
        // stays in litres.
        case 3:
            labels.flow = "G/min";
            break;
        default:
            labels.flow = "L/min";
            break;
        }
    }
    // The volume unit is chosen separately from the flow label, since the two can differ.
    switch (VolumeUnitFor(metric, flowUnitSetting)) {
    case VolumeUnit::CubicMetre:
        labels.volume = U8("M³");
        break;
    case VolumeUnit::Gallon:
        labels.volume = "G";
        break;
    case VolumeUnit::Litre:
        labels.volume = "L";
        break;
    }
    // Every code the recording's values can be in gets its own label; other codes leave the
    // values in PSI.
    switch (pressureUnit) {
    case 98:
        labels.pressure = "Bar";
        break;
    case 8:
        labels.pressure = "MtrH";
        break;
    case 16:
        labels.pressure = "KPa";
        break;
    default:
        labels.pressure = "PSI";
        break;
    }
    return labels;
}

wxString ProposedCsvName(const wxString& startText) {
    wxString name = startText;
    for (wxString::iterator it = name.begin(); it != name.end(); ++it) {
        const wxUniChar c = *it;
        // Replaces characters that are awkward in file names or would look like an extension:
        // "1.2.2020 10:30" becomes "1_2_2020 10_30". Spaces stay.
        if (c == ':' || c == '/' || c == '.' || c == ',' || c == '\'')
            *it = '_';
    }
    return name;
}

std::string FormatCsv(const wxString& shownPath, const Storage& s, int32_t flowUnitSetting) {
    const CsvUnitLabels labels = CsvLabels(s.metric, flowUnitSetting, s.pressureUnit);
    const std::string flowLabel = EncodeTextField(labels.flow);
    const std::string volumeLabel = EncodeTextField(labels.volume);
    const std::string pressureLabel = EncodeTextField(labels.pressure);

    std::string out;
    // Reserves a rough 40 bytes per sample to spare repeated reallocation; longer lines still fit,
    // as the string grows.
    out.reserve(256 + static_cast<size_t>(s.GetSampleCount()) * 40);
    out += "File Name," + EncodeTextField(shownPath) + "\n";
    out += "Title," + EncodeTextField(s.title) + " " + EncodeTextField(s.startText) + "\n";
    out += "Information," + EncodeTextField(s.note) + "\n";
    out += "Flow Measurement," + EncodeTextField(s.flowMeasurement) + "," + flowLabel + "\n";
    out += "Pressure Measurement," + EncodeTextField(s.pressureMeasurement) + "," + pressureLabel +
           "\n";
    out += "Cas (s),Prutok (" + flowLabel + "),Objem (" + volumeLabel + "),Tlak (" + pressureLabel +
           ")\n";
    for (int32_t i = 0; i < s.GetSampleCount(); ++i) {
        float t, f, p, v;
        // GetSample delivers pressure before volume, but the columns are time, flow, volume,
        // pressure, so v is written before p. Changing this order means changing the header line
        // too.
        s.GetSample(i, t, f, p, v);
        AppendFixed2(out, t);
        out += ',';
        AppendFixed2(out, f);
        out += ',';
        AppendFixed2(out, v);
        out += ',';
        AppendFixed2(out, p);
        out += '\n';
    }
    return out;
}

bool WriteCsvFile(const std::string& nativePath, const wxString& shownPath,
                  const Storage& recording, int32_t flowUnitSetting, std::string* error) {
    SafeFile file(nativePath);
    bool ok = file.Open();
    if (ok) {
        file.Write(FormatCsv(shownPath, recording, flowUnitSetting));
        ok = file.Commit();
    }
    // error may be null when the caller needs just the result; on success it is left untouched.
    if (!ok && error)
        *error = file.Error();
    return ok;
}
