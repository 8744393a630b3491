// show: a workspace file as the program holds it after reading, as text or JSON.
#include "Commands.h"
#include "i18n/Translate.h"
#include "recordings/CsvExport.h"
#include "recordings/OpenWorkspace.h"

#include <nlohmann/json.hpp>

#include <ostream>

namespace {

using Json = nlohmann::ordered_json;

// Turns a value into text with non-ASCII characters left as UTF-8. A byte sequence that is not
// valid UTF-8 becomes the replacement character; with the library's default handler it would throw
// and cut the output short. The default indent of -1 puts the whole value on one line.
std::string Dump(const Json& j, int indent = -1) {
    return j.dump(indent, ' ', false, Json::error_handler_t::replace);
}

// Every line after the first moved right by `by` spaces.
std::string Indent(const std::string& text, size_t by) {
    // Line breaks inside titles or notes reach this function already escaped by Dump, so the only
    // '\n' characters here are layout and moving them cannot alter a string value.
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
    // Reopens the finished object by cutting its closing brace, so that the samples can be
    // appended by hand. This relies on Dump having been called with an indent: compact output
    // would end in "}" alone and lose a character of the last value.
    text.erase(text.size() - 2); // "\n}"
    text += ",\n  \"samples\": [";
    for (int32_t i = 0; i < s.GetSampleCount(); ++i) {
        float t, f, p, v;
        s.GetSample(i, t, f, p, v);
        // The separator goes before each sample, so the last one has no trailing comma. The four
        // spaces put samples one level below the "samples" key, which sits at two.
        text += i == 0 ? "\n    " : ",\n    ";
        text +=
            Dump(Json::array({FloatForJson(t), FloatForJson(f), FloatForJson(p), FloatForJson(v)}));
    }
    // With no samples the bracket closes where it opened, giving "samples": [] on one line.
    text += s.GetSampleCount() > 0 ? "\n  ]\n}" : "]\n}";
    return text;
}

// What the file holds apart from its recordings, as the program holds it after the open.
struct ShowHeader {
    std::string path;
    WorkspaceReadResult result;
    // Counted by the first reading. It is printed in the text heading and also limits and checks
    // the second reading.
    size_t recordings = 0;
};

// Leaves the object and its "recordings" array open; PrintJsonRecording adds the elements and
// PrintJsonEnd closes both, so the three must run in that order.
void PrintJsonStart(std::ostream& out, const ShowHeader& h) {
    out << "{\n";
    out << "  \"file\": " << Dump(Utf8(PathText(h.path))) << ",\n";
    out << "  \"format\": " << h.result.format << ",\n";
    // A file that carries no settings to apply gives null, which keeps it apart from a file whose
    // unit code is 0.
    out << "  \"flowUnit\": "
        << (h.result.applySettings ? std::to_string(h.result.flowUnit) : "null") << ",\n";
    out << "  \"recordings\": [";
}

void PrintJsonRecording(std::ostream& out, const Storage& s, int number) {
    // Recording 1 opens a new line after "[" and later ones first close off their predecessor with
    // a comma. No line break follows the element, because only the next call or PrintJsonEnd knows
    // what comes next.
    out << (number == 1 ? "\n    " : ",\n    ") << Indent(RecordingJson(s), 4);
}

void PrintJsonEnd(std::ostream& out, const ShowHeader& h) {
    // Zero recordings leave "recordings": [] on one line; otherwise the line break that the last
    // element left out is written first.
    out << (h.recordings == 0 ? "]\n" : "\n  ]\n") << "}\n";
}

void PrintTextStart(std::ostream& out, const ShowHeader& h) {
    const WorkspaceReadResult& r = h.result;
    out << "File:            " << Utf8(PathText(h.path)) << "\n";
    out << "Format:          " << r.format << (r.format == 0 ? " (no mark)" : "") << "\n";
    out << "Flow unit:       ";
    if (r.applySettings)
        out << r.flowUnit << " (" << Utf8(FlowUnitReportName(FlowUnitOfCode(r.flowUnit))) << ")\n";
    else
        out << "none (the file holds no recording)\n";
    out << "Recordings:      " << h.recordings << "\n";
}

void PrintTextRecording(std::ostream& out, const Storage& s, int number) {
    // Labels are taken from each recording's own units, so two recordings of one file may show
    // different ones.
    const CsvUnitLabels labels = CsvLabels(s.Units());
    out << "\nRecording " << number << "\n";
    out << "  Title:           " << OneLine(Utf8(ShownTitle(s.title))) << "\n";
    out << "  Start:           " << OneLine(Utf8(s.startText)) << "\n";
    out << "  Note:            " << OneLine(Utf8(s.note)) << "\n";
    out << "  Serial:          " << s.serial << "\n";
    out << "  Text box:        " << OneLine(Utf8(s.textBox)) << "\n";
    out << "  Text box at:     " << s.textBoxX << ", " << s.textBoxY << "\n";
    out << "  Target flow:     " << FloatText(s.targetFlow) << " " << Utf8(labels.flow) << "\n";
    out << "  Interval:        " << s.interval << " ms\n";
    // The cast makes the stream print the code as a number even if the field has a character-sized
    // type.
    out << "  Pressure unit:   " << static_cast<int>(s.pressureUnit) << " ("
        << Utf8(labels.pressure) << ")\n";
    // Only the value 1 is named litres; every other value is printed as it is and named US
    // gallons.
    out << "  Metric:          " << s.metric << (s.metric == 1 ? " (litres)" : " (US gallons)")
        << "\n";
    out << "  Spare flag:      " << (s.spareFlag ? 1 : 0) << "\n";
    out << "  Samples:         " << s.GetSampleCount() << "\n";
    out << "  Total volume:    " << FloatText(s.GetTotalVolume()) << " " << Utf8(labels.volume)
        << "\n";
}

// Compares how the two readings ended and the settings they found. The number of recordings is not
// part of the result and is compared separately by RunShow.
bool SameReading(const WorkspaceReadResult& a, const WorkspaceReadResult& b) {
    return a.status == b.status && a.line == b.line && a.format == b.format &&
           a.applySettings == b.applySettings && a.flowUnit == b.flowUnit && a.metric == b.metric &&
           a.pressureUnit == b.pressureUnit;
}

} // namespace

// The file is read twice, keeping one recording at a time: first for what comes before the
// recordings (their number), then to print them. A
// file of a million recordings is shown in the memory of one.
int RunShow(CliContext& c, const ShowOptions& o) {
    ShowHeader h;
    h.path = o.file;
    h.result = ReadWorkspaceFile(o.file, [&h](Storage&&) { ++h.recordings; });
    // Returns before anything is written to c.out, so a file that did not open leaves no
    // half-printed JSON. A result that is not Ok can still pass this point; its recordings are
    // shown first and the damage is told at the end.
    if (const std::optional<wxString> failure = NotOpenedText(o.file, h.result, h.recordings))
        return c.Fail(*failure);

    if (o.json)
        PrintJsonStart(c.out, h);
    else
        PrintTextStart(c.out, h);
    int number = 0;
    const WorkspaceReadResult again = ReadWorkspaceFile(o.file, [&](Storage&& s) {
        // A file that grew since the first reading shows no more than was announced.
        if (static_cast<size_t>(number) >= h.recordings)
            return;
        // Raised before printing, so the first recording is number 1, the value for which
        // PrintJsonRecording leaves out the comma.
        ++number;
        if (o.json)
            PrintJsonRecording(c.out, s, number);
        else
            PrintTextRecording(c.out, s, number);
    });
    // Closed before the checks below, so the JSON is complete even when the command then fails.
    if (o.json)
        PrintJsonEnd(c.out, h);
    // Catches a file that shrank or was rewritten between the readings: with 3 recordings
    // announced and 2 delivered, number is 2 and the command fails. It comes before the damage
    // check so that the damage text is used only when both readings agree.
    if (static_cast<size_t>(number) != h.recordings || !SameReading(again, h.result))
        return c.Fail(
            wxString::Format(_("%s: the file changed while it was read"), PathText(o.file)));
    if (!h.result.Ok()) {
        // The plural form is chosen by the count and the same count is printed, so one recording
        // gives "the 1 complete recording before it is shown".
        return c.Fail(DamageText(o.file, h.result) +
                      wxString::Format(wxPLURAL(": the %zu complete recording before it is shown",
                                                ": the %zu complete recordings before it are shown",
                                                h.recordings),
                                       h.recordings));
    }
    return kCliOk;
}

// ---- Options: show on the command line

#include "Subcommand.h"

CliCommand AddShowCommand(CLI::App& app) {
    // Shared ownership keeps the options alive after this function returns: the parser writes into
    // them later through the references given below, and the run function, which holds a copy of
    // the pointer, reads them after that.
    auto show = std::make_shared<ShowOptions>();
    CLI::App* cmd = app.add_subcommand("show", Utf8(_("Print what a workspace file holds")));
    cmd->add_option("FILE", show->file, Utf8(_("Workspace file (.zorq) of any format")))
        ->option_text(" ")
        ->required();
    cmd->add_flag("--json", show->json, Utf8(_("Print JSON, with every sample")));
    cmd->footer(
        Utf8(_("Prints the format mark (0 for the format without one), the flow-unit setting the\n"
               "file carries and, per recording, its texts, settings, sample count and total\n"
               "volume, as the program holds them after opening the file. --json adds every\n"
               "sample as [time, flow, pressure, volume]. A damaged file shows the complete\n"
               "recordings before the damage and exits with status 1.")));
    // The check is left empty because a required FILE and a lone flag need nothing beyond what
    // CLI11 verifies.
    return {cmd, {}, [show](CliContext& c) { return RunShow(c, *show); }};
}
