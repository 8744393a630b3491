#pragma once
// The download as the user runs it, from the question about unsaved recordings to the erase:
// read the logger, warn of what is doubtful, take the recordings into the session, save them,
// then erase the logger only when the rule allows it and the file is safe on the disk. The
// window and pulvane-cli both run this one sequence and differ only in their answers.

#include "operations/Questions.h"
#include "units/Units.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class ArdoUSB;
struct AppSettings;
class WorkspaceSession;

enum class DownloadOutcome {
    Declined,     // the unsaved recordings were kept: nothing was read
    LoggerBusy,   // another program holds the logger: nothing was sent
    ReadFailed,   // the read failed or was not confirmed (message): nothing changed
    NoRecordings, // the logger holds none: the workspace and its file stay as they were
    NotSaved,     // the download is the workspace, unsaved (the user saved nothing)
    SaveFailed,   // the file could not be written (message); the download is the workspace
    Saved,        // saved; no erase was wanted
    // Saved, and the logger left as it is: its table does not add up (message), or the erase
    // of a logger not calibrated for pressure, or of one whose table holds what cannot be
    // true, was not confirmed.
    NotErased,
    UncalibratedNotErased,
    DoubtfulNotErased,
    NothingToErase, // saved (a file without recordings); the logger holds nothing
    EraseDeclined,  // saved; the front end did not go on to the erase
    NotDurable,     // saved, but not made safe on the disk (message): not erased
    EraseFailed,    // the logger refused the erase (message)
    Erased,
};

struct DownloadOperationResult {
    DownloadOutcome outcome = DownloadOutcome::Declined;
    // For the user: why it failed or why the logger was not erased (empty for the outcomes the
    // front end words itself).
    wxString message;
    std::vector<wxString> warnings; // as given to Warn, in order
    // What the saved file holds.
    size_t recordings = 0;
    int64_t samples = 0;
    bool eraseSent = false;
};

// `settings` take the logger's settings block as DownloadLoggerMemory applies it. A flow unit
// given is set into them before the read; a logger that fixes another one is warned of.
DownloadOperationResult DownloadToWorkspace(ArdoUSB& usb, AppSettings& settings,
                                            WorkspaceSession& session, DownloadQuestions& questions,
                                            std::optional<FlowUnit> flowUnit = std::nullopt);
