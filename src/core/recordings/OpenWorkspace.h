#pragma once
// Opening a workspace file, as the window and pulvane-cli both do it: the file is read whole
// before anything is replaced, a file of which no recording could be read is not opened (the
// current recordings stay), and a damaged file opens with the complete recordings before the
// damage. Shows nothing: the caller reports what happened.

#include "settings/AppSettings.h"
#include "recordings/WorkspaceFile.h"

#include <future>
#include <string>

enum class OpenOutcome {
    Opened,
    Damaged,   // opened with the recordings before the damage; read says where and why
    NotOpened, // nothing replaces the current recordings; read says why
};

struct WorkspaceOpening {
    OpenOutcome outcome = OpenOutcome::NotOpened;
    WorkspaceReadResult read; // status, line, description, format, settings the file carries
    Workspace recordings;     // what replaces the current recordings unless NotOpened
};

WorkspaceOpening OpenWorkspaceFile(const std::string& path);
// The same read on a thread of its own, started at once: the program reads the file of its
// command line while its window is being built, and takes the result when the window is up.
std::future<WorkspaceOpening> StartOpeningWorkspaceFile(const std::string& path);

// The program settings an opened file carries (its last complete record's flow unit, metric
// flag and pressure unit); settings stay as they were when it carries none. A flow unit
// outside 0 to 3 gives the default (L/min).
void ApplyOpenedSettings(const WorkspaceReadResult& read, AppSettings& settings);
