// The workspace file of every recording (recordings/WorkspaceFile.h), as Save writes it.
#include "formats/Formats.h"

#include "i18n/Translate.h"
#include "recordings/WorkspaceFile.h"

namespace {

bool Write(const RecordingExport& what, std::string* error) {
    return WriteWorkspaceFile(what.path, what.recordings ? *what.recordings : Workspace(), error);
}

} // namespace

extern const RecordingFormat kZorqFormat;
const RecordingFormat kZorqFormat = {
    "zorq",
    ".zorq",
    wxTRANSLATE("Zorq files (*.zorq)|*.zorq"),
    RecordingFormat::Holds::EveryRecording,
    Write,
    false, // offered by Export
    false, // the window guesses why it failed
    "",    // how pulvane-cli names the layout
};
