// show: a workspace file as the program holds it after reading, as text or JSON.
#include "Commands.h"
#include "recordings/CsvExport.h"

#include <nlohmann/json.hpp>

#include <ostream>

namespace {

using Json = nlohmann::ordered_json;

std::string Dump(const Json& j, int indent = -1) {
    return j.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// Every line after the first moved right by `by` spaces.
std::string Indent(const std::string& text, size_t by) {
    std::string s;
    for (char ch : text) {
        s += ch;
        if (ch == '\n')
            s.append(by, ' ');
    }
    return s;
}

// One recording as a JSON object, its samples one per line so that a long recording stays
// readable and a diff of two files shows the samples that differ.
std::string RecordingJson(const Storage& s) {
    Json r;
    r["title"] = Utf8(s.title);
    r["startText"] = Utf8(s.startText);
    r["note"] = Utf8(s.note);
    r["serial"] = s.serial;
    r["textBox"] = Utf8(s.textBox);
    r["textBoxX"] = s.textBoxX;
    r["textBoxY"] = s.textBoxY;
    r["targetFlow"] = FloatForJson(s.targetFlow);
    r["interval"] = s.interval;
    r["pressureUnit"] = s.pressureUnit;
    r["metric"] = s.metric;
    r["spareFlag"] = s.spareFlag;
    r["sampleCount"] = s.GetSampleCount();
    r["totalVolume"] = FloatForJson(s.GetTotalVolume());
    std::string text = Dump(r, 2);
    text.erase(text.size() - 2); // "\n}"
    text += ",\n  \"samples\": [";
    for (int32_t i = 0; i < s.GetSampleCount(); ++i) {
        float t, f, p, v;
        s.GetSample(i, t, f, p, v);
        text += i == 0 ? "\n    " : ",\n    ";
        text +=
            Dump(Json::array({FloatForJson(t), FloatForJson(f), FloatForJson(p), FloatForJson(v)}));
    }
    text += s.GetSampleCount() > 0 ? "\n  ]\n}" : "]\n}";
    return text;
}

void PrintJson(std::ostream& out, const std::string& path, const LoadedWorkspace& loaded) {
    out << "{\n";
    out << "  \"file\": " << Dump(Utf8(PathText(path))) << ",\n";
    out << "  \"format\": " << loaded.result.format << ",\n";
    out << "  \"flowUnit\": "
        << (loaded.result.applySettings ? std::to_string(loaded.result.flowUnit) : "null") << ",\n";
    out << "  \"recordings\": [";
    bool first = true;
    for (const Storage& s : loaded.recordings) {
        out << (first ? "\n    " : ",\n    ") << Indent(RecordingJson(s), 4);
        first = false;
    }
    out << (first ? "]\n" : "\n  ]\n") << "}\n";
}

void PrintText(std::ostream& out, const std::string& path, const LoadedWorkspace& loaded) {
    const WorkspaceReadResult& r = loaded.result;
    out << "File:            " << Utf8(PathText(path)) << "\n";
    out << "Format:          " << r.format << (r.format == 0 ? " (no mark)" : "") << "\n";
    out << "Flow unit:       ";
    if (r.applySettings)
        out << r.flowUnit << " (" << Utf8(FlowUnitReportName(r.flowUnit)) << ")\n";
    else
        out << "none (the file holds no recording)\n";
    out << "Recordings:      " << loaded.recordings.size() << "\n";
    int number = 0;
    for (const Storage& s : loaded.recordings) {
        const CsvUnitLabels labels = CsvLabels(s.metric, s.flowUnit, s.pressureUnit);
        out << "\nRecording " << ++number << "\n";
        out << "  Title:           " << OneLine(Utf8(s.title)) << "\n";
        out << "  Start:           " << OneLine(Utf8(s.startText)) << "\n";
        out << "  Note:            " << OneLine(Utf8(s.note)) << "\n";
        out << "  Serial:          " << s.serial << "\n";
        out << "  Text box:        " << OneLine(Utf8(s.textBox)) << "\n";
        out << "  Text box at:     " << s.textBoxX << ", " << s.textBoxY << "\n";
        out << "  Target flow:     " << FloatText(s.targetFlow) << " " << Utf8(labels.flow) << "\n";
        out << "  Interval:        " << s.interval << " ms\n";
        out << "  Pressure unit:   " << static_cast<int>(s.pressureUnit) << " ("
            << Utf8(labels.pressure) << ")\n";
        out << "  Metric:          " << s.metric << (s.metric == 1 ? " (litres)" : " (US gallons)")
            << "\n";
        out << "  Spare flag:      " << (s.spareFlag ? 1 : 0) << "\n";
        out << "  Samples:         " << s.GetSampleCount() << "\n";
        out << "  Total volume:    " << FloatText(s.GetTotalVolume()) << " " << Utf8(labels.volume)
            << "\n";
    }
}

} // namespace

int RunShow(CliContext& c, const ShowOptions& o) {
    LoadedWorkspace loaded;
    if (!LoadWorkspace(c, o.file, true, loaded))
        return kCliFailure;
    if (o.json)
        PrintJson(c.out, o.file, loaded);
    else
        PrintText(c.out, o.file, loaded);
    if (!loaded.result.Ok()) {
        return c.Fail(DamageText(o.file, loaded.result) +
                      wxString::Format(": the %zu complete recordings before it are shown",
                                       loaded.recordings.size()));
    }
    return kCliOk;
}
