#include "device/LoggerAccess.h"
#include "device/ArdoUSB.h"
#include "i18n/Translate.h"

#include <chrono>
#include <thread>

namespace {
// A status poll reads two gauges; it is over long before this.
constexpr int kBriefWaitMs = 1500;
constexpr int kBriefStepMs = 20;
} // namespace

LoggerHold HoldLogger(ArdoUSB& usb, const std::string& program, bool brief) {
    LoggerHold hold;
    // A link that remembers its logger keeps it (its requests find out whether it is still
    // there); a new one looks for one without a word to it.
    const bool found = usb.HasDevice();
    if (!found && !usb.Locate()) {
        hold.status = LoggerHold::Status::NoLogger;
        return hold;
    }
    const bool fresh = !found || usb.NeedsGreeting();
    const std::string key = usb.DeviceKey();
    hold.key = key;
    const LoggerLock::Reach reach =
        usb.DeviceOfThisProcessOnly() ? LoggerLock::Reach::ThisProcess : LoggerLock::Reach::Machine;
    for (int waited = 0;; waited += kBriefStepMs) {
        switch (hold.lock.Take(key, program, brief, reach)) {
        case LoggerLock::Result::Taken:
            hold.status = LoggerHold::Status::Held;
            // Ours now: the greeting a new link gives the logger it finds.
            if (fresh)
                usb.Greet();
            return hold;
        case LoggerLock::Result::Failed:
            hold.status = LoggerHold::Status::Unlocked;
            hold.error = hold.lock.Error();
            if (fresh)
                usb.Greet();
            return hold;
        case LoggerLock::Result::Busy:
            break;
        }
        hold.holder = hold.lock.Holder();
        // A command does not fail for the window's passing status poll; a poll never waits.
        if (brief || !hold.holder.brief || waited >= kBriefWaitMs) {
            hold.status = LoggerHold::Status::Busy;
            return hold;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kBriefStepMs));
    }
}

wxString LoggerBusyMessage(const LoggerHolder& holder) {
    if (holder.program.empty())
        return _("the logger is in use by another program");
    return wxString::Format(_("the logger is in use by %s, process %ld"),
                            wxString::FromUTF8(holder.program), holder.pid);
}
