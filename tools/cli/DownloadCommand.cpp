// download: the program's download, its save and, when asked, its erase.
#include "Commands.h"
#include "i18n/Translate.h"
#include "Progress.h"
#include "i18n/Messages.h"
#include "device/ArdoUSB.h"
#include "recordings/LoggerDownload.h"
#include "files/SafeFile.h"
#include "recordings/WorkspaceSession.h"

#include <filesystem>
#include <ostream>
#include <system_error>

namespace {

// A file an empty download must not replace; what is no regular file is refused later on.
bool ExistingFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

void ShowPhase(TerminalProgress& bar, DownloadPhase phase, uint32_t count) {
    const wxString incidents =
        wxString::Format(wxPLURAL("%u incident", "%u incidents", count), count);
    switch (phase) {
    case DownloadPhase::HeaderRead:
        bar.Bar(0.05, Utf8(wxString::Format(_("reading the table of %s"), incidents)));
        break;
    case DownloadPhase::TableRead:
        bar.Bar(0.15, Utf8(wxString::Format(_("reading the samples of %s"), incidents)));
        break;
    case DownloadPhase::SamplesRead:
        bar.Bar(0.95, Utf8(wxString::Format(_("decoding %s"), incidents)));
        break;
    case DownloadPhase::Decoded:
        bar.Bar(1.0, Utf8(_("done")));
        break;
    }
}

} // namespace

int RunDownload(CliContext& c, const DownloadOptions& o) {
    AppSettings settings = c.settings;
    if (o.flowUnit)
        settings.flowUnit = static_cast<uint8_t>(*o.flowUnit);
    ArdoUSB usb;
    LoggerHold hold;
    if (!HoldForCommand(c, usb, hold))
        return kCliFailure;
    LoggerDownloadResult r;
    {
        TerminalProgress bar(c.err, c.env.stderrIsTerminal);
        bar.Bar(0, Utf8(_("reading the logger's settings")));
        r = DownloadLoggerMemory(usb, settings, [&](DownloadPhase phase, uint32_t count) {
            ShowPhase(bar, phase, count);
        });
    }
    if (!r.ok())
        return c.Fail(r.FailureMessage());

    if (!r.consistent()) {
        c.Warn(_(kMsgLoggerTableInconsistent) + wxString::FromUTF8(r.decoded.description));
    }
    if (r.pressureUncalibrated)
        c.Warn(_(kMsgLoggerUncalibrated));
    if (o.flowUnit && settings.Units().flow != *o.flowUnit) {
        c.Warn(wxString::Format(_("The logger fixes its flow unit: the recordings are in %s"),
                                FlowUnitReportName(settings.Units().flow)));
    }
    if (r.decoded.recordings.empty() && ExistingFile(o.output)) {
        // Nothing was downloaded: the file keeps what it held.
        return c.Fail(wxString::Format(_(kMsgDownloadEmptyKept), PathText(o.output)));
    }

    // The flag is the user's confirmation after the warning above.
    r.uncalibratedEraseConfirmed = o.eraseUncalibrated;
    const bool hadRecordings = !r.decoded.recordings.empty();
    // A logger without recordings gives a new file with none in it.
    WorkspaceSession session;
    session.TakeDownload(r);
    std::string error;
    if (!session.SaveAs(o.output, &error)) {
        return c.Fail(wxString::Format(_(kMsgCannotWriteFile), PathText(o.output),
                                       wxString::FromUTF8(error)));
    }
    const Workspace& recordings = session.Recordings();
    int64_t samples = 0;
    for (const Storage& s : recordings)
        samples += s.GetSampleCount();
    c.out << "Wrote " << o.output << ": " << recordings.size() << " recording"
          << (recordings.size() == 1 ? "" : "s") << ", " << samples << " samples, "
          << Utf8(FlowUnitReportName(settings.Units().flow)) << "\n";

    if (!o.erase && !o.eraseUncalibrated)
        return kCliOk;
    if (!r.consistent())
        return c.Fail(_(kMsgLoggerNotErased));
    if (r.pressureUncalibrated && !r.uncalibratedEraseConfirmed)
        return c.Fail(_(kMsgUncalibratedNotErased));
    if (!hadRecordings) {
        c.out << "The logger holds no recordings: nothing to erase.\n";
        return kCliOk;
    }
    if (!session.EraseAllowed())
        return c.Fail(_(kMsgLoggerNotErased));
    // The erase only once the user's script has been told what was saved.
    c.out.flush();
    if (!c.out.good())
        return c.Fail(StandardOutputFailure(c) + _(": the logger's memory was not erased"));
    // The erase destroys the only other copy: the file must be on the disk first.
    if (!SyncFileAndFolder(o.output, &error))
        return c.Fail(wxString::Format(_(kMsgNotErasedNotDurable), PathText(o.output),
                                       wxString::FromUTF8(error)));
    uint8_t errorCode = 0;
    if (!EraseLoggerMemory(usb, errorCode))
        return c.Fail(LoggerFailureMessage(errorCode));
    c.out << "The logger's memory was erased.\n";
    return kCliOk;
}

// ---- Options: download on the command line

#include "Subcommand.h"

CliCommand AddDownloadCommand(CLI::App& app) {
    auto download = std::make_shared<DownloadOptions>();
    CLI::App* cmd = app.add_subcommand(
        "download", Utf8(_("Download the logger's memory into a workspace file")));
    cmd->add_option("-o,--output", download->output, Utf8(_("The workspace file to write")))
        ->option_text("FILE.zorq")
        ->required();
    AddFlowUnit(cmd, download->flowUnit, wxTRANSLATE("Flow unit (default: the settings file's)"));
    cmd->add_flag("--erase", download->erase, Utf8(_("Then erase the logger's memory")));
    cmd->add_flag("--erase-uncalibrated", download->eraseUncalibrated,
                  Utf8(_("Then erase, also a logger not calibrated for pressure")));
    cmd->footer(
        FlowUnitsFooter() + "\n\n" +
        Utf8(_(
            "As the program's download: the logger's settings are applied (a logger that fixes\n"
            "its flow unit overrides --flow-unit), one recording per incident, newest first, and\n"
            "the file is saved as the program saves it; an existing file is replaced only once\n"
            "the new one is complete. Every byte is read twice and must agree. --erase erases\n"
            "only after the file was written and synced to the disk, and not at all when the\n"
            "reads disagreed, when the logger's table of recordings does not add up, or when\n"
            "the logger is not calibrated for pressure (--erase-uncalibrated erases then).\n"
            "A logger that holds no recordings leaves an existing file as it was.")));
    return {cmd, {}, [download](CliContext& c) { return RunDownload(c, *download); }};
}
