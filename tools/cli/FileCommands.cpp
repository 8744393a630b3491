// export and convert: the program's open followed by its CSV export or its save.
#include "Commands.h"
#include "recordings/XlsxExport.h"
#include "i18n/Translate.h"
#include "i18n/Messages.h"
#include "recordings/CsvExport.h"
#include "recordings/OpenWorkspace.h"

#include <ostream>
#include <utility>

wxString DamageText(const std::string& path, const WorkspaceReadResult& result) {
    return wxString::Format(_("%s: the file is damaged at line %d (%s)"), PathText(path),
                            result.line, wxString::FromUTF8(result.description));
}

std::optional<wxString> NotOpenedText(const std::string& path, const WorkspaceReadResult& r,
                                      size_t recordingsRead) {
    const bool notOpened = r.status == WorkspaceStatus::OpenFailed ||
                           r.status == WorkspaceStatus::ReadFailed ||
                           (!r.Ok() && recordingsRead == 0);
    if (!notOpened)
        return std::nullopt;
    if (r.status == WorkspaceStatus::OpenFailed)
        return wxString::Format("%s: %s (%s)", _(kMsgCannotOpenForReading), PathText(path),
                                wxString::FromUTF8(r.description));
    return wxString::Format(_("%s: %s: line %d: %s"), _(kMsgCannotOpenForReading), PathText(path),
                            r.line, wxString::FromUTF8(r.description));
}

std::optional<wxString> OpenWorkspace(const std::string& path, bool acceptDamaged,
                                      int settingsFlowUnit, LoadedWorkspace& loaded) {
    WorkspaceOpening opening = OpenWorkspaceFile(path);
    loaded.result = opening.read;
    loaded.recordings = std::move(opening.recordings);
    const WorkspaceReadResult& r = loaded.result;
    if (opening.outcome == OpenOutcome::NotOpened)
        return NotOpenedText(path, r, 0);
    if (opening.outcome == OpenOutcome::Damaged && !acceptDamaged) {
        // Converting or exporting the part before the damage would pass for the whole file.
        return DamageText(path, r) + "; nothing was written";
    }
    AppSettings opened;
    opened.flowUnit = settingsFlowUnit;
    ApplyOpenedSettings(r, opened);
    loaded.flowUnit = opened.flowUnit;
    return std::nullopt;
}

bool LoadWorkspace(CliContext& c, const std::string& path, bool acceptDamaged,
                   LoadedWorkspace& loaded) {
    if (const std::optional<wxString> failure =
            OpenWorkspace(path, acceptDamaged, c.settings.flowUnit, loaded)) {
        c.Fail(*failure);
        return false;
    }
    return true;
}

const Storage* PickRecording(CliContext& c, const std::string& file, const LoadedWorkspace& loaded,
                             int number) {
    const size_t count = loaded.recordings.size();
    if (number < 1 || static_cast<size_t>(number) > count) {
        c.Fail(
            wxString::Format(wxPLURAL("%s holds %zu recording: there is no recording %d",
                                      "%s holds %zu recordings: there is no recording %d", count),
                             PathText(file), count, number));
        return nullptr;
    }
    return &loaded.recordings[static_cast<size_t>(number - 1)];
}

int RunExport(CliContext& c, const ExportOptions& o) {
    LoadedWorkspace loaded;
    if (!LoadWorkspace(c, o.file, false, loaded))
        return kCliFailure;
    if (o.xlsx) {
        std::string error;
        if (!WriteXlsxFile(o.output, loaded.recordings, &error))
            return c.Fail(wxString::Format(_(kMsgCannotWriteFile), PathText(o.output),
                                           wxString::FromUTF8(error)));
        size_t samples = 0;
        for (const Storage& s : loaded.recordings)
            samples += static_cast<size_t>(s.GetSampleCount());
        c.out << "Wrote " << o.output << ": " << loaded.recordings.size() << " recordings, "
              << samples << " samples, one sheet each\n";
        return kCliOk;
    }
    const Storage* picked = PickRecording(c, o.file, loaded, o.recording);
    if (!picked)
        return kCliFailure;
    const Storage& recording = *picked;
    // The labels follow the unit the recording's flow values were saved in.
    const int flowUnit = o.flowUnit != kNoFlowUnit ? o.flowUnit : recording.flowUnit;
    const std::string target = AbsolutePath(o.output);
    std::string error;
    if (!WriteCsvFile(o.output, PathText(target), recording, flowUnit, &error)) {
        // The cause (a full disk, a missing folder) first: the program's own text guesses.
        return c.Fail(wxString::Format("%s: %s (%s)", PathText(o.output), wxString::FromUTF8(error),
                                       _(kMsgCannotWriteCsv)));
    }
    c.out << "Wrote " << o.output << ": recording " << o.recording << " \""
          << Utf8(recording.GetTitle()) << "\", " << recording.GetSampleCount() << " samples, "
          << Utf8(FlowUnitReportName(flowUnit)) << "\n";
    return kCliOk;
}

int RunConvert(CliContext& c, const ConvertOptions& o) {
    LoadedWorkspace loaded;
    if (!LoadWorkspace(c, o.input, false, loaded))
        return kCliFailure;
    std::string error;
    if (!WriteWorkspaceFile(o.output, loaded.recordings, &error)) {
        return c.Fail(wxString::Format(_(kMsgCannotWriteFile), PathText(o.output),
                                       wxString::FromUTF8(error)));
    }
    const int32_t from = loaded.result.format;
    c.out << "Wrote " << o.output << ": " << loaded.recordings.size() << " recording"
          << (loaded.recordings.size() == 1 ? "" : "s") << ", format " << from << " -> "
          << kWorkspaceFormat << "\n";
    return kCliOk;
}
