#pragma once
// The hydrant register where an earlier version of the program kept it. Without a folder of
// the user's, the Windows program of earlier versions put hydrants.sqlite in the current
// folder (the program's own folder when started from the Start menu, a workspace's folder
// after a double-click on it). Such a register is offered for copying to the user's data
// folder; the old file is never deleted or changed.

#include "register/RegisterSettings.h"

#include <optional>
#include <string>
#include <vector>

// The files of earlier versions' default register on this platform: on Windows
// hydrants.sqlite in the program's folder and in the current folder; none elsewhere (the
// Linux default has not moved).
std::vector<std::string> EarlierRegisterFiles();

// The first of `candidates` that is an SQLite register with hydrants or tests in it and is not
// `newPath` itself. A register in use or one that cannot be read is offered too: only an empty
// one is passed over (earlier versions made one wherever a workspace was opened). The
// candidates are read as they lie: nothing is written beside them.
std::optional<std::string> FindOldRegister(const std::vector<std::string>& candidates,
                                           const std::string& newPath);

// Copies the register at oldPath to newPath (making its folder): SQLite's online copy into a
// new file beside newPath, checked, then renamed to newPath. Never over a register at newPath
// that holds hydrants or tests or that is open (only over an empty one, which the first
// command of this version may have made). The old file stays as it is. False, with the
// reason, when nothing was copied.
bool CopyOldRegister(const std::string& oldPath, const std::string& newPath, std::string& error);

struct OldRegister {
    std::string oldPath; // where an earlier version kept it
    std::string newPath; // where this version keeps it (the default register file)
};

// The register to offer: only when the settings name no database of their own, the default
// file has a folder, no register is there yet (or an empty one) and an earlier place holds
// one.
std::optional<OldRegister> OldRegisterToOffer(const RegisterSettings& settings,
                                              const std::vector<std::string>& candidates,
                                              const std::string& newPath);

// The one question about it, answered by the window (a dialog) or a test.
class OldRegisterQuestions {
public:
    enum class Answer {
        Copy,         // copy it to the new place
        UseWhereItIs, // keep working on the old file: its path goes into the register settings
        AskLater,     // nothing now; asked again at the next start
    };
    virtual ~OldRegisterQuestions() = default;
    virtual Answer AskAboutOldRegister(const OldRegister& found) = 0;
};

struct OldRegisterOutcome {
    OldRegisterQuestions::Answer answer = OldRegisterQuestions::Answer::AskLater;
    bool failed = false;
    std::string message; // for the user; empty after AskLater
};

// Asks about `found` and does what the answer says. registerSettingsPath is the
// pulvane-register.ini that UseWhereItIs writes (its other line kept).
OldRegisterOutcome OfferOldRegister(const OldRegister& found,
                                    const std::string& registerSettingsPath,
                                    OldRegisterQuestions& questions);

// "Copied … The old file stays at …", for the window and pulvane-cli.
std::string OldRegisterCopiedMessage(const OldRegister& found);
