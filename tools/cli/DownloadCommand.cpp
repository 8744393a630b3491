// download: the program's download, its save and, when asked, its erase.
#include "Commands.h"
#include "i18n/Translate.h"
#include "Progress.h"
#include "i18n/Messages.h"
#include "device/ArdoUSB.h"
#include "recordings/LoggerDownload.h"
#include "recordings/WorkspaceSession.h"

#include <ostream>

namespace {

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
    if (o.flowUnit != kNoFlowUnit)
        settings.flowUnit = static_cast<uint8_t>(o.flowUnit);
    ArdoUSB usb;
    LoggerDownloadResult r;
    {
        TerminalProgress bar(c.err, c.env.stderrIsTerminal);
        bar.Bar(0, Utf8(_("reading the logger's settings")));
        r = DownloadLoggerMemory(usb, settings, [&](DownloadPhase phase, uint32_t count) {
            ShowPhase(bar, phase, count);
        });
    }
    if (!r.ok())
        return c.Fail(LoggerFailureMessage(r.errorCode));

    if (r.decoded.status != DownloadStatus::Ok) {
        c.Warn(_(kMsgLoggerTableInconsistent) + wxString::FromUTF8(r.decoded.description));
    }
    if (o.flowUnit != kNoFlowUnit && settings.flowUnit != o.flowUnit) {
        c.Warn(wxString::Format(_("The logger fixes its flow unit: the recordings are in %s"),
                                FlowUnitReportName(settings.flowUnit)));
    }

    // A logger without recordings still gives a file, with none in it.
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
          << Utf8(FlowUnitReportName(settings.flowUnit)) << "\n";

    if (!o.erase)
        return kCliOk;
    // An empty logger has nothing to lose.
    if (!session.EraseAllowed() && !(r.MayErase() && recordings.empty()))
        return c.Fail(_(kMsgLoggerNotErased));
    uint8_t errorCode = 0;
    if (!EraseLoggerMemory(usb, errorCode))
        return c.Fail(LoggerFailureMessage(errorCode));
    c.out << "The logger's memory was erased.\n";
    return kCliOk;
}
