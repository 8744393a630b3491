#pragma once
// Erasing the logger's memory on the user's command: asked before the logger is held, so that
// a refusal sends nothing at all.

#include "operations/Questions.h"

#include <wx/string.h>

class ArdoUSB;

enum class EraseOutcome {
    Declined,   // the user did not confirm: nothing was sent
    LoggerBusy, // another program holds the logger: nothing was sent
    Failed,     // the logger refused or is not there (message)
    Erased,
};

struct EraseOperationResult {
    EraseOutcome outcome = EraseOutcome::Declined;
    wxString message;
};

EraseOperationResult EraseLogger(ArdoUSB& usb, EraseQuestions& questions);
