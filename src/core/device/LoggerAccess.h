#pragma once
// Every command that talks to the logger holds it for its whole length, so that a download
// and an erase (or two downloads) of two programs never interleave their transfers. The
// second program is refused at once and told who has the logger.

#include "device/LoggerLock.h"

#include <wx/string.h>

#include <string>

class ArdoUSB;

struct LoggerHold {
    enum class Status {
        Held,     // the logger is ours until this object goes
        Busy,     // another holds it: see holder; send nothing
        NoLogger, // none on the busses: go on, the command's first request says so
        Unlocked, // the lock file could not be made (see error): go on as before locks
    };
    Status status = Status::NoLogger;
    LoggerLock lock;
    LoggerHolder holder;
    std::string error;
    std::string key; // the logger's lock key (ArdoUSB::DeviceKey) when it was found
    bool Refused() const { return status == Status::Busy; }
};

// Finds the logger without sending it anything (a link that remembers one keeps it) and takes
// its lock for `program`; a link given its logger by UsePlace greets it once it is held. A brief
// hold (the status poll) is waited for a moment before the logger counts as busy.
LoggerHold HoldLogger(ArdoUSB& usb, const std::string& program, bool brief = false);

// "the logger is in use by pulvane-cli, process 1234", translated.
wxString LoggerBusyMessage(const LoggerHolder& holder);

// The names the two programs write into the lock.
constexpr char kWindowProgramName[] = "pulvane";
constexpr char kCliProgramName[] = "pulvane-cli";
