// download: the program's download, its save and, when asked, its erase.
#include "Commands.h"
#include "i18n/Translate.h"
#include "Progress.h"
#include "i18n/Messages.h"
#include "device/ArdoUSB.h"
#include "operations/DownloadOperation.h"
#include "recordings/LoggerDownload.h"
#include "recordings/WorkspaceSession.h"

#include <filesystem>
#include <memory>
#include <ostream>
#include <system_error>

namespace {

// A file an empty download must not replace; what is no regular file is refused later on.
bool ExistingFile(const std::string& path) {
    // The error_code overload reports a failure through ec instead of throwing; a path that is
    // missing or cannot be examined gives false and so counts as no existing file.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Each phase names the step just finished, while the text names the one that follows: HeaderRead
// puts the bar at 5 % and says the table is being read. The fractions are fixed per phase, so the
// bar moves in jumps and not with the bytes read.
void ShowPhase(TerminalProgress& bar, DownloadPhase phase, uint32_t count) {
    // The counted noun is put into its plural form once and then set whole into the messages: a
    // count of 1 gives "1 incident", 2 gives "2 incidents".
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

// The download's questions, answered by the command line: save to the output, erase with
// --erase, an uncalibrated logger with --erase-uncalibrated.
class CliDownload : public DownloadQuestions {
public:
    // The four arguments are kept as references, so they must outlive this object. RunDownload
    // declares the settings and the device ahead of it, and they are destroyed after it.
    CliDownload(CliContext& c, const DownloadOptions& o, ArdoUSB& usb, const AppSettings& settings)
        : m_c(c), m_o(o), m_usb(usb), m_settings(settings) {}

    // A new session: there is nothing unsaved to ask about.
    UnsavedAnswer AskToSaveUnsaved() override { return UnsavedAnswer::Discard; }
    bool SaveForUser() override { return false; }
    bool TakeLogger(LoggerHold& hold) override { return HoldForCommand(m_c, m_usb, hold); }
    void ReadingStarts() override {
        // The bar is made here and not in the constructor, so a download that ends before the
        // reading starts draws none.
        m_bar = std::make_unique<TerminalProgress>(m_c.err, m_c.env.stderrIsTerminal);
        m_bar->Bar(0, Utf8(_("reading the logger's settings")));
    }
    // The bar is dereferenced without a check: Progress may be called only between ReadingStarts,
    // which makes it, and ReadingOver, which drops it.
    void Progress(DownloadPhase phase, uint32_t count) override { ShowPhase(*m_bar, phase, count); }
    // The result is not looked at: the bar goes away after a failed reading as after a good one.
    void ReadingOver(const LoggerDownloadResult&) override { m_bar.reset(); }
    void Warn(const wxString& warning) override { m_c.Warn(warning); }
    // A logger without recordings gives a new file with none in it; an existing file keeps
    // what it held.
    bool SaveWithoutRecordings() override { return !ExistingFile(m_o.output); }
    bool SaveNewData() override { return true; }
    std::optional<SaveTarget> ChooseSaveTarget() override {
        // There is nobody to ask, so the optional always holds the path given with --output.
        return SaveTarget{PathText(m_o.output), m_o.output};
    }
    void Saved(const SaveTarget&, size_t recordings, int64_t samples) override {
        // m_settings refers to the very settings RunDownload hands to the download, so the unit
        // named is the one in force when the save is reported. The line may still sit in the
        // stream's buffer; ReadyToErase pushes it out.
        m_c.out << "Wrote " << m_o.output << ": " << recordings << " recording"
                << (recordings == 1 ? "" : "s") << ", " << samples << " samples, "
                << Utf8(FlowUnitReportName(m_settings.Units().flow)) << "\n";
    }
    // Any one of the three flags asks for an erase: --erase-uncalibrated alone is enough, without
    // --erase.
    bool OffersErase() override { return m_o.erase || m_o.eraseUncalibrated || m_o.eraseDoubtful; }
    // The flags are the user's confirmation after the warnings.
    bool ConfirmUncalibratedErase() override { return m_o.eraseUncalibrated; }
    // The two confirmations are separate: a logger that is both uncalibrated and doubtful needs
    // both flags, since neither answers for the other.
    bool ConfirmDoubtfulErase() override { return m_o.eraseDoubtful; }
    bool ReadyToErase() override {
        // The erase only once the user's script has been told what was saved.
        m_c.out.flush();
        // A full disk or a closed pipe may show only at the flush, so the stream's state is tested
        // after it. False here ends as EraseDeclined in RunDownload, and the recordings stay in
        // the logger.
        return m_c.out.good();
    }
    bool ConfirmErase() override { return true; }

private:
    CliContext& m_c;
    const DownloadOptions& m_o;
    ArdoUSB& m_usb;
    const AppSettings& m_settings;
    std::unique_ptr<TerminalProgress> m_bar;
};

} // namespace

int RunDownload(CliContext& c, const DownloadOptions& o) {
    TakeSerial(c, o.serial);
    // A copy: whatever the download changes in its settings does not reach those of the context.
    AppSettings settings = c.settings;
    ArdoUSB usb;
    WorkspaceSession session;
    CliDownload answers(c, o, usb, settings);
    const DownloadOperationResult r =
        DownloadToWorkspace(usb, settings, session, answers, o.flowUnit);
    // The outcomes fall into those with a text of their own, those that only give the failure
    // status, and those that leave the switch and print the operation's message. There is no
    // default, so a compiler can warn of an outcome added later and not handled.
    switch (r.outcome) {
    case DownloadOutcome::Saved:
        return kCliOk;
    case DownloadOutcome::NothingToErase:
        // Having nothing to erase counts as success, so a script that runs the command again does
        // not stop here.
        c.out << "The logger holds no recordings: nothing to erase.\n";
        return kCliOk;
    case DownloadOutcome::Erased:
        c.out << "The logger's memory was erased.\n";
        return kCliOk;
    case DownloadOutcome::NoRecordings:
        // Nothing was downloaded: the file keeps what it held.
        return c.Fail(wxString::Format(_(kMsgDownloadEmptyKept), PathText(o.output)));
    case DownloadOutcome::UncalibratedNotErased:
        return c.Fail(_(kMsgUncalibratedNotErased));
    case DownloadOutcome::DoubtfulNotErased:
        return c.Fail(_(kMsgDoubtfulNotErased));
    case DownloadOutcome::EraseDeclined: // only the standard output says no
        return c.Fail(StandardOutputFailure(c) + _(": the logger's memory was not erased"));
    // These set the exit status and print nothing here; r.message is left unused.
    case DownloadOutcome::Declined:
    case DownloadOutcome::LoggerBusy:
    case DownloadOutcome::NotSaved:
        return kCliFailure;
    case DownloadOutcome::ReadFailed:
    case DownloadOutcome::SaveFailed:
    case DownloadOutcome::NotErased:
    case DownloadOutcome::NotDurable:
    case DownloadOutcome::EraseFailed:
        break;
    }
    return c.Fail(r.message);
}

// ---- Options: download on the command line

#include "Subcommand.h"

CliCommand AddDownloadCommand(CLI::App& app) {
    // CLI11 fills these fields during the parse, after this function has returned. The shared
    // pointer captured by the command's function keeps them alive until the run.
    auto download = std::make_shared<DownloadOptions>();
    CLI::App* cmd = app.add_subcommand(
        "download", Utf8(_("Download the logger's memory into a workspace file")));
    cmd->add_option("-o,--output", download->output, Utf8(_("The workspace file to write")))
        ->option_text("FILE.zorq")
        ->required();
    // wxTRANSLATE only marks the text for the catalogue and leaves it untranslated, unlike the _()
    // around the other descriptions.
    AddFlowUnit(cmd, download->flowUnit, wxTRANSLATE("Flow unit (default: the settings file's)"));
    cmd->add_flag("--erase", download->erase, Utf8(_("Then erase the logger's memory")));
    cmd->add_flag("--erase-uncalibrated", download->eraseUncalibrated,
                  Utf8(_("Then erase, also a logger not calibrated for pressure")));
    cmd->add_flag("--erase-doubtful", download->eraseDoubtful,
                  Utf8(_("Then erase, also after a table that cannot be true")));
    AddSerial(cmd, download->serial);
    // The adjoining literals inside each _() form one catalogue key, so a change to any line of
    // them, even to a line break, loses the translation until the catalogue follows.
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
            "A logger that holds no recordings leaves an existing file as it was.")) +
        "\n" +
        Utf8(_("A table that adds up but cannot be true (incidents that end over erased memory,\n"
               "start stamps that are no date) is warned of; the recordings keep what can be\n"
               "kept, and the logger is erased then only with --erase-doubtful.")));
    return {cmd, {}, [download](CliContext& c) { return RunDownload(c, *download); }};
}
