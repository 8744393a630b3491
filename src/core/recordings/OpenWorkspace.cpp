/*
 * Reads a workspace file into a fresh result and sorts that into opened, damaged or refused, so
 * the caller can decide before replacing anything. Applying the file's settings is a separate step
 * that works from the read result alone.
 */
#include "recordings/OpenWorkspace.h"

WorkspaceOpening OpenWorkspaceFile(const std::string& path) {
    WorkspaceOpening opening;
    opening.read = ReadWorkspaceFile(path, opening.recordings);
    const WorkspaceReadResult& r = opening.read;
    // A read that is Ok but holds no recordings still counts as Opened; a failed one is refused
    // only when nothing was recovered.
    if (r.status == WorkspaceStatus::OpenFailed || (!r.Ok() && opening.recordings.empty())) {
        opening.recordings.clear();
        opening.outcome = OpenOutcome::NotOpened;
    } else {
        opening.outcome = r.Ok() ? OpenOutcome::Opened : OpenOutcome::Damaged;
    }
    return opening;
}

std::future<WorkspaceOpening> StartOpeningWorkspaceFile(const std::string& path) {
    // The path is copied into the task, which may outlive the caller's string. Destroying the
    // returned future waits for the read to end.
    return std::async(std::launch::async, [path] { return OpenWorkspaceFile(path); });
}

void ApplyOpenedSettings(const WorkspaceReadResult& read, AppSettings& settings) {
    if (!read.applySettings)
        return;
    // A code that names no flow unit would turn every later download's flows into 0.
    settings.flowUnit = read.flowUnit >= 0 && read.flowUnit < kFlowUnitCount
                            ? static_cast<uint8_t>(read.flowUnit)
                            : uint8_t{FlowUnitLitresPerMinute};
    settings.metric = static_cast<uint8_t>(read.metric);
    settings.pressureUnit = static_cast<uint8_t>(read.pressureUnit);
}
