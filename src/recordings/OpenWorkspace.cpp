/*
 * Reads a workspace file, sorts the result into opened, damaged or not opened, and copies its unit
 * settings on request.
 */
#include "recordings/OpenWorkspace.h"

WorkspaceOpening OpenWorkspaceFile(const std::string& path) {
    WorkspaceOpening opening;
    opening.read = ReadWorkspaceFile(path, opening.recordings);
    const WorkspaceReadResult& r = opening.read;
    // A read that failed part way but yielded recordings counts as Damaged and keeps them; an
    // intact file without recordings still counts as Opened.
    if (r.status == WorkspaceStatus::OpenFailed || (!r.Ok() && opening.recordings.empty())) {
        opening.recordings.clear();
        opening.outcome = OpenOutcome::NotOpened;
    } else {
        opening.outcome = r.Ok() ? OpenOutcome::Opened : OpenOutcome::Damaged;
    }
    return opening;
}

void ApplyOpenedSettings(const WorkspaceReadResult& read, AppSettings& settings) {
    // Without this flag the current settings stay as they are.
    if (!read.applySettings)
        return;
    settings.flowUnit = static_cast<uint8_t>(read.flowUnit);
    settings.metric = static_cast<uint8_t>(read.metric);
    settings.pressureUnit = static_cast<uint8_t>(read.pressureUnit);
}
