// export and convert: the program's open followed by one of its exports or its save.
#include "Commands.h"
#include "formats/Formats.h"
#include "i18n/Translate.h"
#include "i18n/Messages.h"
#include "recordings/CsvExport.h"
#include "recordings/XlsxExport.h"
#include "recordings/OpenWorkspace.h"
#include "files/SameFile.h"

#include <functional>
#include <optional>
#include <ostream>
#include <utility>

wxString DamageText(const std::string& path, const WorkspaceReadResult& result) {
    return wxString::Format(_("%s: the file is damaged at line %d (%s)"), PathText(path),
                            result.line, wxString::FromUTF8(result.description));
}

std::optional<wxString> NotOpenedText(const std::string& path, const WorkspaceReadResult& r,
                                      size_t recordingsRead) {
    // A failed open or read always counts as not opened. Any other failure does so only when no
    // recording was complete: a file damaged after its third recording has recordingsRead 3, so
    // nothing is returned here and the caller must report the damage itself.
    const bool notOpened = r.status == WorkspaceStatus::OpenFailed ||
                           r.status == WorkspaceStatus::ReadFailed ||
                           (!r.Ok() && recordingsRead == 0);
    if (!notOpened)
        return std::nullopt;
    // A file that could not be opened has no line to name, so its message carries only the cause.
    if (r.status == WorkspaceStatus::OpenFailed)
        return wxString::Format("%s: %s (%s)", _(kMsgCannotOpenForReading), PathText(path),
                                wxString::FromUTF8(r.description));
    return wxString::Format(_("%s: %s: line %d: %s"), _(kMsgCannotOpenForReading), PathText(path),
                            r.line, wxString::FromUTF8(r.description));
}

// The result and recordings are moved into loaded before the outcome is judged, so after a failure
// it may still hold what was read before the damage. Callers must go by the returned message, not
// by whether loaded is empty. Its flowUnit is set only on success.
std::optional<wxString> OpenWorkspace(const std::string& path, bool acceptDamaged,
                                      FlowUnit settingsFlowUnit, LoadedWorkspace& loaded) {
    WorkspaceOpening opening = OpenWorkspaceFile(path);
    loaded.result = opening.read;
    loaded.recordings = std::move(opening.recordings);
    const WorkspaceReadResult& r = loaded.result;
    // With a count of 0, every status that is not Ok yields a message here.
    if (opening.outcome == OpenOutcome::NotOpened)
        return NotOpenedText(path, r, 0);
    if (opening.outcome == OpenOutcome::Damaged && !acceptDamaged) {
        // Converting or exporting the part before the damage would pass for the whole file.
        return DamageText(path, r) + "; nothing was written";
    }
    // A scratch copy of the settings works out the unit: it starts from the user's flow unit, the
    // opened file's settings are applied over it, and Units() gives the outcome. The caller's own
    // settings stay untouched.
    AppSettings opened;
    opened.flowUnit = static_cast<uint8_t>(settingsFlowUnit);
    ApplyOpenedSettings(r, opened);
    loaded.flowUnit = opened.Units().flow;
    return std::nullopt;
}

void WarnOfCutTexts(CliContext& c, const std::string& path, const WorkspaceReadResult& result) {
    if (result.textFieldsCut > 0)
        c.Warn(wxString::Format(wxPLURAL("%s: %d text field longer than 64 KiB was cut to that "
                                         "length",
                                         "%s: %d text fields longer than 64 KiB were cut to that "
                                         "length",
                                         result.textFieldsCut),
                                PathText(path), result.textFieldsCut));
}

bool LoadWorkspace(CliContext& c, const std::string& path, bool acceptDamaged,
                   LoadedWorkspace& loaded) {
    if (const std::optional<wxString> failure =
            OpenWorkspace(path, acceptDamaged, c.settings.Units().flow, loaded)) {
        c.Fail(*failure);
        return false;
    }
    // The warning comes only after a successful open, so a failing command prints its one failure
    // line and no more.
    WarnOfCutTexts(c, path, loaded.result);
    return true;
}

namespace {
// Returns the exit code of Fail, which RunExport hands straight back; PickRecording drops it and
// returns null instead.
int NoSuchRecording(CliContext& c, const std::string& file, size_t count, int number) {
    return c.Fail(
        wxString::Format(wxPLURAL("%s holds %zu recording: there is no recording %d",
                                  "%s holds %zu recordings: there is no recording %d", count),
                         PathText(file), count, number));
}

// Reads the file through `each` (its index from 0 and the recording), holding none of them,
// as the program's open would read it: false, after the failure message, when the file could
// not be opened or is damaged. count is the number of recordings read.
// With a stream, the recordings come without samples and the chosen one's samples go to it.
bool ScanWorkspace(CliContext& c, const std::string& path,
                   const std::function<void(size_t, Storage&&)>& each, WorkspaceReadResult& result,
                   size_t& count, WorkspaceSampleSink* samples = nullptr) {
    count = 0;
    const WorkspaceRecordSink sink = [&](Storage&& s) { each(count++, std::move(s)); };
    result = samples ? ReadWorkspaceFile(path, sink, *samples) : ReadWorkspaceFile(path, sink);
    if (const std::optional<wxString> failure = NotOpenedText(path, result, count)) {
        c.Fail(*failure);
        return false;
    }
    if (!result.Ok()) {
        c.Fail(DamageText(path, result) + "; nothing was written");
        return false;
    }
    WarnOfCutTexts(c, path, result);
    return true;
}

// The chosen record's header opens the file and its samples go into it; the other records'
// samples are only read.
class CsvOfOneRecord : public WorkspaceSampleSink {
public:
    CsvOfOneRecord(CsvFileWriter& w, size_t index) : writer(w), wanted(index) {}
    void Header(const Storage& h, int32_t) override {
        if (records++ != wanted)
            return;
        header = h;
        opened = writer.Open(h);
    }
    void Start() override {}
    void Add(float t, float f, float p, float v) override {
        if (opened && records == wanted + 1)
            writer.Add(t, f, p, v);
    }

    CsvFileWriter& writer;
    const size_t wanted;
    size_t records = 0;
    std::optional<Storage> header;
    bool opened = false;
};

// The CSV of one recording, streamed from the workspace file into the file written: no more
// than a block of either is held, whatever the number of samples.
int ExportCsvStreamed(CliContext& c, const ExportOptions& o) {
    CsvFileWriter writer(o.output, PathText(AbsolutePath(o.output)), o.flowUnit);
    CsvOfOneRecord stream(writer, static_cast<size_t>(o.recording - 1));
    WorkspaceReadResult read;
    size_t count = 0;
    if (!ScanWorkspace(
            c, o.file, [](size_t, Storage&&) {}, read, count, &stream))
        return kCliFailure;
    const std::optional<Storage>& header = stream.header;
    if (!header || count <= stream.wanted)
        return NoSuchRecording(c, o.file, count, o.recording);
    if (!stream.opened || !writer.Commit()) {
        return c.Fail(wxString::Format(_(kMsgCannotWriteFile), PathText(o.output),
                                       wxString::FromUTF8(writer.Error())));
    }
    const ShownUnits written =
        o.flowUnit ? WriteFlowIn(header->Units(), *o.flowUnit) : AsStored(header->Units());
    c.out << "Wrote " << o.output << ": recording " << o.recording << " \""
          << Utf8(ShownTitle(header->GetTitle())) << "\", " << writer.SamplesWritten()
          << " samples, " << Utf8(FlowUnitReportName(ReportedFlowUnit(written))) << "\n";
    return kCliOk;
}
// A sink that counts each record's samples, or hands them on to the workbook.
class SamplesToWorkbook : public WorkspaceSampleSink {
public:
    explicit SamplesToWorkbook(XlsxFileWriter* w) : writer(w) {}
    void Start() override {
        counts.push_back(0);
        if (writer)
            writer->Begin();
    }
    void Add(float t, float f, float p, float v) override {
        ++counts.back();
        if (writer)
            writer->Add(t, f, p, v);
    }

    XlsxFileWriter* writer;
    std::vector<size_t> counts;
};

// The workbook of every recording, streamed from the workspace file into the file written:
// a first reading checks the whole file and gathers the recordings' headers and sample counts
// (the sheets are named and sized ahead of their rows), the second writes the samples. No
// sample is held, whatever their number.
int ExportXlsxStreamed(CliContext& c, const ExportOptions& o, const RecordingFormat& format) {
    std::vector<Storage> headers;
    SamplesToWorkbook counted(nullptr);
    WorkspaceReadResult read;
    size_t count = 0;
    if (!ScanWorkspace(
            c, o.file, [&](size_t, Storage&& s) { headers.push_back(std::move(s)); }, read, count,
            &counted))
        return kCliFailure;
    XlsxFileWriter writer(o.output, o.flowUnit);
    if (!writer.Open(headers, counted.counts)) {
        return c.Fail(wxString::Format(_(kMsgCannotWriteFile), PathText(o.output),
                                       wxString::FromUTF8(writer.Error())));
    }
    SamplesToWorkbook written(&writer);
    size_t again = 0;
    const WorkspaceReadResult second = ReadWorkspaceFile(
        o.file, [&](Storage&&) { ++again; }, written);
    if (!second.Ok() || again != count || written.counts != counted.counts) {
        return c.Fail(wxString::Format(_("%s changed while it was read: nothing was written"),
                                       PathText(o.file)));
    }
    if (!writer.Commit()) {
        return c.Fail(wxString::Format(_(kMsgCannotWriteFile), PathText(o.output),
                                       wxString::FromUTF8(writer.Error())));
    }
    c.out << "Wrote " << o.output << ": " << count << " recordings, " << writer.SamplesWritten()
          << " samples" << format.cliLayout << "\n";
    return kCliOk;
}
} // namespace

const Storage* PickRecording(CliContext& c, const std::string& file, const LoadedWorkspace& loaded,
                             int number) {
    const size_t count = loaded.recordings.size();
    // The test for less than 1 is needed on its own: 0 would pass the comparison with the count
    // and then index the element before the first.
    if (number < 1 || static_cast<size_t>(number) > count) {
        NoSuchRecording(c, file, count, number);
        return nullptr;
    }
    // The pointer leads into the caller's loaded recordings and is valid only as long as that
    // vector is neither changed nor destroyed.
    return &loaded.recordings[static_cast<size_t>(number - 1)];
}

bool OutputIsInput(CliContext& c, const std::string& input, const std::string& output) {
    if (!IsSameFile(input, output))
        return false;
    c.Fail(wxString::Format(_(kMsgOutputIsInput), PathText(output)));
    return true;
}

int RunExport(CliContext& c, const ExportOptions& o) {
    if (OutputIsInput(c, o.file, o.output))
        return kCliFailure;
    const RecordingFormat* format = o.xlsx             ? FindRecordingFormat("xlsx")
                                    : o.format.empty() ? RecordingFormats().front()
                                                       : FindRecordingFormat(o.format);
    if (!format) // the option's check lets none other through
        return kCliUsage;
    RecordingExport what;
    what.path = o.output;
    if (std::string(format->name) == "xlsx")
        return ExportXlsxStreamed(c, o, *format);
    if (format->holds == RecordingFormat::Holds::EveryRecording) {
        LoadedWorkspace loaded;
        if (!LoadWorkspace(c, o.file, false, loaded))
            return kCliFailure;
        what.recordings = &loaded.recordings;
        what.flowUnit = o.flowUnit;
        // The samples the file holds: a writer that counts them as it reads its file back says.
        size_t samples = 0;
        for (const Storage& s : loaded.recordings)
            samples += static_cast<size_t>(s.GetSampleCount());
        what.samplesWritten = &samples;
        std::string error;
        if (!format->write(what, &error))
            return c.Fail(wxString::Format(_(kMsgCannotWriteFile), PathText(o.output),
                                           wxString::FromUTF8(error)));
        c.out << "Wrote " << o.output << ": " << loaded.recordings.size() << " recordings, "
              << samples << " samples" << format->cliLayout << "\n";
        return kCliOk;
    }
    if (std::string(format->name) == "csv")
        return ExportCsvStreamed(c, o);
    // Only the recording exported is kept: a file of a million recordings costs one.
    std::optional<Storage> picked;
    WorkspaceReadResult read;
    size_t count = 0;
    const size_t wanted = static_cast<size_t>(o.recording - 1);
    if (!ScanWorkspace(
            c, o.file,
            [&](size_t index, Storage&& s) {
                if (index == wanted)
                    picked = std::move(s);
            },
            read, count))
        return kCliFailure;
    if (!picked)
        return NoSuchRecording(c, o.file, count, o.recording);
    const Storage& recording = *picked;
    // Without --flow-unit the values are written as saved; with it, converted into that unit.
    const ShownUnits written =
        o.flowUnit ? WriteFlowIn(recording.Units(), *o.flowUnit) : AsStored(recording.Units());
    what.shownPath = PathText(AbsolutePath(o.output));
    what.recording = &recording;
    what.flowUnit = o.flowUnit;
    std::string error;
    if (!format->write(what, &error)) {
        // The cause itself (a full disk, a missing folder): the window's text guesses at a
        // spreadsheet holding the file, which is seldom why.
        return c.Fail(wxString::Format(_(kMsgCannotWriteFile), PathText(o.output),
                                       wxString::FromUTF8(error)));
    }
    c.out << "Wrote " << o.output << ": recording " << o.recording << " \""
          << Utf8(ShownTitle(recording.GetTitle())) << "\", " << recording.GetSampleCount()
          << " samples, " << Utf8(FlowUnitReportName(ReportedFlowUnit(written))) << "\n";
    return kCliOk;
}

int RunConvert(CliContext& c, const ConvertOptions& o) {
    if (OutputIsInput(c, o.input, o.output))
        return kCliFailure;
    // Streamed, holding one recording at a time: the first reading checks the whole file and
    // counts its recordings, which the output names first; the second writes them.
    WorkspaceReadResult read;
    size_t count = 0;
    if (!ScanWorkspace(
            c, o.input, [](size_t, Storage&&) {}, read, count))
        return kCliFailure;
    WorkspaceFileWriter writer(o.output);
    if (!writer.Open(count)) {
        return c.Fail(wxString::Format(_(kMsgCannotWriteFile), PathText(o.output),
                                       wxString::FromUTF8(writer.Error())));
    }
    size_t written = 0;
    const WorkspaceReadResult again = ReadWorkspaceFile(o.input, [&](Storage&& s) {
        if (written++ < count)
            writer.Add(s);
    });
    if (!again.Ok() || written != count) {
        return c.Fail(wxString::Format(_("%s changed while it was read: nothing was written"),
                                       PathText(o.input)));
    }
    if (!writer.Commit()) {
        return c.Fail(wxString::Format(_(kMsgCannotWriteFile), PathText(o.output),
                                       wxString::FromUTF8(writer.Error())));
    }
    c.out << "Wrote " << o.output << ": " << count << " recording" << (count == 1 ? "" : "s")
          << ", format " << read.format << " -> " << kWorkspaceFormat << "\n";
    return kCliOk;
}

// ---- Options: export and convert on the command line

#include "FormatOptions.h"
#include "Subcommand.h"

CliCommand AddExportCommand(CLI::App& app) {
    auto exportOpts = std::make_shared<ExportOptions>();
    CLI::App* cmd =
        app.add_subcommand("export", Utf8(_("Export one recording of a workspace file as CSV")));
    cmd->add_option("FILE", exportOpts->file, Utf8(_("Workspace file (.zorq)")))
        ->option_text(" ")
        ->required();
    cmd->add_option("-o,--output", exportOpts->output, Utf8(_("The CSV file to write")))
        ->option_text("OUT.csv")
        ->required();
    cmd->add_option("-r,--recording", exportOpts->recording,
                    Utf8(_("Recording number, from 1 in the file's order (default 1)")))
        ->option_text("N")
        ->check(kRecordingNumber);
    CLI::Option* xlsxFlag = cmd->add_flag(
        "--xlsx", exportOpts->xlsx, Utf8(_("Write an Excel workbook of every recording instead")));
    AddExportFormatOption(cmd, *exportOpts, xlsxFlag);
    AddFlowUnit(cmd, exportOpts->flowUnit, wxTRANSLATE("Flow unit (default: the recording's own)"));
    cmd->footer(
        FlowUnitsFooter() + "\n\n" +
        Utf8(_(
            "Writes the bytes the program's \"Export do Excelu\" writes after opening the file.\n"
            "The flow unit converts the flows and volumes into it, with their labels; without it\n"
            "the values are written as they were saved.")));
    return {cmd, {}, [exportOpts](CliContext& c) { return RunExport(c, *exportOpts); }};
}

CliCommand AddConvertCommand(CLI::App& app) {
    auto convert = std::make_shared<ConvertOptions>();
    CLI::App* cmd =
        app.add_subcommand("convert", Utf8(_("Rewrite a workspace file in the current format")));
    cmd->add_option("IN", convert->input, Utf8(_("Workspace file (.zorq) of any format")))
        ->option_text(" ")
        ->required();
    cmd->add_option("-o,--output", convert->output, Utf8(_("Workspace file to write")))
        ->option_text("OUT.zorq")
        ->required();
    cmd->footer(Utf8(_("As the program's open followed by its save, in format 480000.\n"
                       "A damaged file is not converted.")));
    return {cmd, {}, [convert](CliContext& c) { return RunConvert(c, *convert); }};
}
