#include "operations/DownloadOperation.h"

#include "device/LoggerAccess.h"
#include "files/FileNameBytes.h"
#include "files/SafeFile.h"
#include "i18n/Messages.h"
#include "i18n/Translate.h"
#include "recordings/LoggerDownload.h"
#include "recordings/WorkspaceSession.h"
#include "settings/AppSettings.h"
#include "units/UnitLabels.h"

#include <string>

namespace {

DownloadOperationResult& Outcome(DownloadOperationResult& result, DownloadOutcome outcome,
                                 const wxString& message = wxString()) {
    result.outcome = outcome;
    result.message = message;
    return result;
}

} // namespace

DownloadOperationResult DownloadToWorkspace(ArdoUSB& usb, AppSettings& settings,
                                            WorkspaceSession& session, DownloadQuestions& questions,
                                            std::optional<FlowUnit> flowUnit) {
    DownloadOperationResult result;
    if (!session.MayDiscard(questions))
        return Outcome(result, DownloadOutcome::Declined);
    // Held through the save and the erase: the memory erased is the memory read.
    LoggerHold hold;
    if (!questions.TakeLogger(hold))
        return Outcome(result, DownloadOutcome::LoggerBusy);

    if (flowUnit)
        settings.flowUnit = static_cast<uint8_t>(*flowUnit);
    questions.ReadingStarts();
    LoggerDownloadResult read =
        DownloadLoggerMemory(usb, settings, [&](DownloadPhase phase, uint32_t count) {
            questions.Progress(phase, count);
        });
    questions.ReadingOver(read);
    // A failed or unconfirmed download changes nothing and asks nothing: no save, no erase.
    if (!read.ok())
        return Outcome(result, DownloadOutcome::ReadFailed, read.FailureMessage());

    auto warn = [&](const wxString& text) {
        result.warnings.push_back(text);
        questions.Warn(text);
    };
    // The logger's table did not add up: what was consistent is kept, and the user hears why
    // some recordings are short or empty.
    if (!read.consistent())
        warn(_(kMsgLoggerTableInconsistent) + wxString::FromUTF8(read.decoded.description));
    if (read.pressureUncalibrated)
        warn(_(kMsgLoggerUncalibrated));
    const DownloadDoubts& doubts = read.decoded.doubts;
    if (doubts.erasedTailIncidents > 0)
        warn(wxString::Format(
            wxPLURAL("The logger's table ends %u incident (Pamet %u) past its samples, over erased "
                     "memory: its %u records of erased memory are no samples and were left out",
                     "The logger's table ends %u incidents (the first: Pamet %u) past their "
                     "samples, over erased memory: their %u records of erased memory are no "
                     "samples and were left out",
                     doubts.erasedTailIncidents),
            doubts.erasedTailIncidents, doubts.firstErasedTail, doubts.erasedTailRecords));
    if (doubts.unknownDates > 0)
        warn(wxString::Format(
            wxPLURAL("%u incident (Pamet %u) starts at no date the logger could have written: "
                     "its samples are kept, its date is unknown",
                     "%u incidents (the first: Pamet %u) start at no date the logger could have "
                     "written: their samples are kept, their dates are unknown",
                     doubts.unknownDates),
            doubts.unknownDates, doubts.firstUnknownDate));
    if (flowUnit && settings.Units().flow != *flowUnit)
        warn(wxString::Format(_("The logger fixes its flow unit: the recordings are in %s"),
                              FlowUnitReportName(settings.Units().flow)));

    // The downloaded recordings are a new, untitled workspace: a plain Save must not write
    // them over the file the previous one came from.
    const bool hadRecordings = !read.decoded.recordings.empty();
    if (!hadRecordings) {
        if (!questions.SaveWithoutRecordings())
            return Outcome(result, DownloadOutcome::NoRecordings);
    } else {
        session.TakeDownload(read);
        questions.Replaced();
    }

    if (!questions.SaveNewData())
        return Outcome(result, DownloadOutcome::NotSaved);
    const std::optional<SaveTarget> target = questions.ChooseSaveTarget();
    if (!target)
        return Outcome(result, DownloadOutcome::NotSaved);
    std::string error;
    const bool written = target->nativePath.empty() ? session.SaveAs(target->name, &error)
                                                    : session.SaveAs(target->nativePath, &error);
    if (!written)
        return Outcome(
            result, DownloadOutcome::SaveFailed,
            wxString::Format(_(kMsgCannotWriteFile), target->name, wxString::FromUTF8(error)));
    result.recordings = session.Count();
    for (const Storage& s : session.Recordings())
        result.samples += s.GetSampleCount();
    questions.Saved(*target, result.recordings, result.samples);

    // The erase rule, once for every front end: the table added up, an uncalibrated logger's
    // erase confirmed after its warning, something read that the erase would destroy, and
    // the session's word that all of it was saved.
    if (!questions.OffersErase())
        return Outcome(result, DownloadOutcome::Saved);
    // What the table did not account for may still be in the logger's memory.
    if (!read.consistent())
        return Outcome(result, DownloadOutcome::NotErased, _(kMsgLoggerNotErased));
    if (read.pressureUncalibrated) {
        read.uncalibratedEraseConfirmed = questions.ConfirmUncalibratedErase();
        if (!read.uncalibratedEraseConfirmed)
            return Outcome(result, DownloadOutcome::UncalibratedNotErased);
    }
    // What cannot be true may hide what the memory holds: only the user's yes erases it.
    if (read.doubtful()) {
        read.doubtfulEraseConfirmed = questions.ConfirmDoubtfulErase();
        if (!read.doubtfulEraseConfirmed)
            return Outcome(result, DownloadOutcome::DoubtfulNotErased);
    }
    if (!hadRecordings)
        return Outcome(result, DownloadOutcome::NothingToErase);
    if (!read.MayErase() || !session.EraseAllowed())
        return Outcome(result, DownloadOutcome::NotErased, _(kMsgLoggerNotErased));
    if (!questions.ReadyToErase())
        return Outcome(result, DownloadOutcome::EraseDeclined);
    // The erase destroys the only other copy: the saved file must be on the disk first.
    const std::string path =
        target->nativePath.empty() ? FileNameBytes(target->name) : target->nativePath;
    if (!SyncFileAndFolder(path, &error))
        return Outcome(
            result, DownloadOutcome::NotDurable,
            wxString::Format(_(kMsgNotErasedNotDurable), target->name, wxString::FromUTF8(error)));
    if (!questions.ConfirmErase())
        return Outcome(result, DownloadOutcome::EraseDeclined);
    result.eraseSent = true;
    uint8_t errorCode = 0;
    if (!EraseLoggerMemory(usb, errorCode))
        return Outcome(result, DownloadOutcome::EraseFailed, LoggerFailureMessage(errorCode));
    return Outcome(result, DownloadOutcome::Erased);
}
