/*
 * Confirms, takes the logger, then erases; a step that fails returns before the next one starts,
 * and only a failed erase carries a message.
 */
#include "operations/EraseOperation.h"

#include "device/LoggerAccess.h"
#include "recordings/LoggerDownload.h"

EraseOperationResult EraseLogger(ArdoUSB& usb, EraseQuestions& questions) {
    EraseOperationResult result;
    if (!questions.ConfirmErase())
        return result;
    // Stays in scope until the function returns, past the erase.
    LoggerHold hold;
    if (!questions.TakeLogger(hold)) {
        result.outcome = EraseOutcome::LoggerBusy;
        return result;
    }
    uint8_t errorCode = 0;
    if (!EraseLoggerMemory(usb, errorCode)) {
        result.outcome = EraseOutcome::Failed;
        result.message = LoggerFailureMessage(errorCode);
        return result;
    }
    result.outcome = EraseOutcome::Erased;
    return result;
}
