/*
 * Sends the edited device settings in a fixed order: rate and pressure unit, clock, then
 * thresholds and automatic logging. WriteLoggerSettings first asks about a rate that would re-time
 * held recordings, and two of the three answers return before anything is sent. From then on a
 * refused request is reported through Failed and the next one still goes out, so the result's
 * fields, not Written, tell what the logger took. The logger is not taken here: the caller must
 * already hold it.
 */
#include "operations/WriteSettingsOperation.h"

#include "device/ArdoUSB.h"
#include "device/RateChange.h"
#include "i18n/Translate.h"
#include "operations/SetClockOperation.h"

namespace {

// The checks in the order the user meets them; a refusal stops before anything is sent.
void WriteThresholds(ArdoUSB& usb, const LoggerSettingsEdits& edits,
                     SettingsWriteQuestions& questions, SettingsWriteResult& result) {
    const ThresholdPlan plan =
        PlanThresholds(edits.thresholdTexts, edits.periodTenths, edits.heldDelays);
    result.plan = plan;
    if (plan.verdict == ThresholdVerdict::NotANumber) {
        result.thresholds = ThresholdsWrite::NotANumber;
        questions.Retype(plan.badField);
        return;
    }
    // Set ahead of the checks so that both early returns below leave it standing; the warnings
    // alone do not stop the write.
    result.thresholds = ThresholdsWrite::Refused;
    if (plan.onLevelHigh)
        questions.Tell(_("Varování velmi velké prahové hodnoty"));
    if (plan.offLevelHigh)
        questions.Tell(_("Varování velmi velké prahové hodnoty"));
    if (plan.verdict == ThresholdVerdict::OffAboveOn) {
        questions.Tell(_("Auto ON úroven musí být vyšší než úroven OFF!"));
        return;
    }
    if (plan.verdict == ThresholdVerdict::NeedsSlowerRate) {
        questions.Tell(_("Pro dosažení tohoto zpoždení je treba snížit vzorkovací frekvenci"));
        return;
    }
    if (plan.onDelayLong)
        questions.Tell(_("Varování velmi velké zpoždení prahové hodnoty"));
    if (plan.offDelayLong)
        questions.Tell(_("Varování velmi velké zpoždení prahové hodnoty"));

    result.thresholds = ThresholdsWrite::Sent;
    // Each answer is kept in its own variable so that a refused ON threshold does not keep the OFF
    // one from being sent; thresholdsKept needs both.
    const bool onWritten = usb.SetFlowOnThreshold(plan.onLevel, plan.onDelay);
    if (!onWritten)
        questions.Failed(_("Zmena prahového prutoku se nezdarila"));
    const bool offWritten = usb.SetFlowOffThreshold(plan.offLevel, plan.offDelay);
    if (!offWritten)
        questions.Failed(_("Zmena prahového prutoku se nezdarila"));
    result.thresholdsKept = onWritten && offWritten;
    result.autoLoggingWritten = static_cast<bool>(usb.SetAutoLogging(edits.autoLogging));
    if (!result.autoLoggingWritten)
        questions.Failed(_("Funkce automatického prihlášení se nezdarila"));
}

} // namespace

SettingsWriteResult WriteLoggerSettings(ArdoUSB& usb, const LoggerSettingsEdits& edits,
                                        SettingsWriteQuestions& questions) {
    SettingsWriteResult result;
    if (RateChangeRetimesRecordings(edits.heldRecordings, edits.heldRateWord, edits.rateWord)) {
        switch (questions.AskRateChange(edits.heldRecordings, edits.heldRateWord, edits.rateWord)) {
        case RateChangeAnswer::DownloadFirst:
            result.outcome = SettingsWriteOutcome::DownloadFirst;
            return result;
        case RateChangeAnswer::Cancel:
            result.outcome = SettingsWriteOutcome::Cancelled;
            return result;
        case RateChangeAnswer::WriteAnyway:
            break;
        }
    }
    result.outcome = SettingsWriteOutcome::Written;
    result.settingsWritten =
        static_cast<bool>(usb.WriteSettings(edits.rateWord, edits.pressureUnit));
    if (!result.settingsWritten)
        questions.Failed(_("Download nastavení selhal: Odpojte USB a znovu vložte"));

    // Time and date share one message, so the user is told twice when both are refused.
    const SetClockResult clock =
        WriteClockEdits(usb, edits.clock, edits.timeChanged, edits.dateChanged);
    result.clock = clock.written;
    if (clock.written.timeFailed)
        questions.Failed(clock.message);
    if (clock.written.dateFailed)
        questions.Failed(clock.message);
    // Automatic logging is sent inside WriteThresholds, so it too goes out only when
    // thresholdsChanged is set.
    if (edits.thresholdsChanged)
        WriteThresholds(usb, edits, questions, result);
    return result;
}
