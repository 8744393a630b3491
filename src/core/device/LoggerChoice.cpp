/*
 * Reads the settings block of attached loggers, turns it into an identity, and uses that identity
 * to choose one logger or to find the same one again. SurveyLoggers does the reading for both
 * jobs: ChooseLogger surveys what the link lists and passes a single match to UseChosenLogger,
 * while KeepToLogger returns a callback that surveys places it has no reading for. Access is
 * arranged through LoggerLock: a survey takes a brief lock per logger, and the callback may move a
 * lasting one into the caller's hold. What the callback learns survives between searches in the
 * shared notes.
 */
#include "device/LoggerChoice.h"

#include "device/LoggerAccess.h"
#include "device/LoggerLockPlatform.h"
#include "i18n/Translate.h"

#include <algorithm>
#include <utility>

// An unread identity matches nothing, not even another unread one. With serial numbers on both
// sides only these count, so a changed calibration does not matter; without them all four
// remaining values must agree, and two loggers with equal values pass as one.
bool LoggerIdentity::SameLogger(const LoggerIdentity& o) const {
    if (!known || !o.known || hasSerial != o.hasSerial)
        return false;
    if (hasSerial)
        return serial == o.serial;
    return firmware == o.firmware && pressureZero == o.pressureZero &&
           pressureScale == o.pressureScale && pressureHundredths == o.pressureHundredths;
}

LoggerIdentity IdentityOf(const SettingsBlockRead& read) {
    LoggerIdentity id;
    if (!read.ok)
        return id;
    id.known = true;
    id.firmware = read.firmware;
    // The block's length decides whether there is a serial number, not its value: a 41-byte block
    // with serial 0 still has one.
    id.hasSerial = read.block.length == 41;
    id.serial = id.hasSerial ? read.block.serial : 0;
    id.pressureZero = read.block.pressureZero;
    id.pressureScale = read.block.pressureScale;
    id.pressureHundredths = read.block.pressureHundredths;
    return id;
}

wxString IdentityText(const LoggerIdentity& id) {
    if (!id.known)
        return _("not read");
    if (!id.hasSerial)
        return _("without a serial number");
    return wxString::Format(_("serial number %u"), static_cast<unsigned>(id.serial));
}

wxString AttachedText(const AttachedLogger& logger) {
    const wxString place = wxString::FromUTF8(logger.place.Text());
    // A busy logger was not read, so its holder is named in place of an identity.
    if (logger.busy)
        return wxString::Format(_("%s, at %s"), LoggerBusyMessage(logger.holder), place);
    return wxString::Format(_("%s, at %s"), IdentityText(logger.identity), place);
}

wxString AttachedListText(const std::vector<AttachedLogger>& loggers) {
    wxString text;
    for (const AttachedLogger& logger : loggers) {
        if (!text.empty())
            text += "; ";
        text += AttachedText(logger);
    }
    return text;
}

namespace {

// A link to one place that never searches for another logger.
struct Probe {
    ArdoUSB usb;
    explicit Probe(const UsbPlace& place) {
        // The chooser answers every search with no place, so a probe whose logger has gone cannot
        // end up reading a different one under this place's name.
        usb.SetChooser([](const std::vector<UsbPlace>&) { return std::optional<UsbPlace>(); });
        usb.UsePlace(place);
    }
};

LoggerLock::Reach ReachOf(bool thisProcessOnly) {
    return thisProcessOnly ? LoggerLock::Reach::ThisProcess : LoggerLock::Reach::Machine;
}

} // namespace

std::vector<AttachedLogger> SurveyLoggers(const std::vector<UsbPlace>& places,
                                          const std::string& program) {
    std::vector<AttachedLogger> out;
    for (const UsbPlace& place : places) {
        Probe probe(place);
        AttachedLogger logger;
        logger.place = place;
        logger.key = probe.usb.DeviceKey();
        logger.thisProcessOnly = probe.usb.DeviceOfThisProcessOnly();
        LoggerLock lock;
        // The lock lives for one pass of the loop and is dropped before the next place is tried. A
        // lock that fails outright, as opposed to busy, does not stop the reading.
        const LoggerLock::Result taken =
            lock.Take(logger.key, program, true, ReachOf(logger.thisProcessOnly));
        // A logger this process holds (the command's own) is read as it is.
        if (taken == LoggerLock::Result::Busy && lock.Holder().pid != lockfile::CurrentPid()) {
            logger.busy = true;
            logger.holder = lock.Holder();
        } else {
            probe.usb.Greet();
            logger.identity = IdentityOf(ReadSettingsBlock(probe.usb));
        }
        out.push_back(std::move(logger));
    }
    return out;
}

void UseChosenLogger(ArdoUSB& usb, LoggerChoice& choice, int index) {
    // An index outside the survey, such as the -1 of "nothing chosen", leaves both the choice and
    // the link as they were.
    if (index < 0 || index >= static_cast<int>(choice.loggers.size()))
        return;
    choice.chosen = index;
    choice.status = LoggerChoiceStatus::Chosen;
    usb.UsePlace(choice.loggers[static_cast<size_t>(index)].place);
}

LoggerChoice ChooseLogger(ArdoUSB& usb, std::optional<uint16_t> serial,
                          const std::string& program) {
    LoggerChoice choice;
    const std::vector<UsbPlace> places = usb.Loggers();
    // Without a serial number, none or one attached logger returns here as Single, with nothing
    // read or locked. With one, even a lone logger is surveyed to check it.
    if (!serial && places.size() <= 1)
        return choice;
    choice.loggers = SurveyLoggers(places, program);
    if (!serial) {
        choice.status = LoggerChoiceStatus::Several;
        return choice;
    }
    std::vector<int> matches;
    for (size_t i = 0; i < choice.loggers.size(); ++i) {
        const LoggerIdentity& id = choice.loggers[i].identity;
        // Busy and unreadable loggers have no known identity and cannot match. Asked for 4410 with
        // 2317, a busy one and 4410 attached, matches holds just index 2.
        if (id.known && id.hasSerial && id.serial == *serial)
            matches.push_back(static_cast<int>(i));
    }
    if (matches.size() > 1) {
        choice.status = LoggerChoiceStatus::SameSerialTwice;
        choice.message = wxString::Format(
            _("%zu loggers attached have the serial number %u (%s): the program cannot tell "
              "them apart; unplug all but one"),
            matches.size(), static_cast<unsigned>(*serial), AttachedListText(choice.loggers));
        return choice;
    }
    if (matches.empty()) {
        choice.status = LoggerChoiceStatus::NoneWithSerial;
        choice.message =
            places.empty()
                ? wxString::Format(_("No logger with the serial number %u is attached: no logger "
                                     "at all"),
                                   static_cast<unsigned>(*serial))
                : wxString::Format(_("No logger with the serial number %u is attached (%s)"),
                                   static_cast<unsigned>(*serial),
                                   AttachedListText(choice.loggers));
        return choice;
    }
    UseChosenLogger(usb, choice, matches.front());
    return choice;
}

ArdoUSB::Chooser KeepToLogger(const LoggerIdentity& own, const std::string& program,
                              LoggerHold* hold, std::shared_ptr<KeepToLoggerNotes> notes) {
    // The callback shares ownership of the notes, so they last from one search to the next even
    // when the caller passed none. `hold` is a plain pointer and must outlive the callback.
    if (!notes)
        notes = std::make_shared<KeepToLoggerNotes>();
    return [own, program, hold, notes](const std::vector<UsbPlace>& places) {
        std::optional<UsbPlace> none;
        // A logger that left is forgotten: at its place may come another one.
        std::vector<AttachedLogger> found;
        for (const UsbPlace& place : places) {
            auto known = std::find_if(notes->read.begin(), notes->read.end(),
                                      [&](const AttachedLogger& l) { return l.place == place; });
            if (known != notes->read.end()) {
                found.push_back(*known);
                continue;
            }
            // A survey returns one entry per place, so front() exists for this single place.
            found.push_back(SurveyLoggers({place}, program).front());
        }
        // Rebuilding from this search drops places no longer listed. Busy or unreadable loggers
        // are left out too, so the next search tries them again.
        notes->read.clear();
        for (const AttachedLogger& logger : found)
            if (logger.identity.known)
                notes->read.push_back(logger);
        // Points into `found`, which must not grow or be reordered from here on.
        const AttachedLogger* mine = nullptr;
        int count = 0;
        for (const AttachedLogger& logger : found) {
            if (logger.identity.SameLogger(own)) {
                mine = &logger;
                ++count;
            } else if (logger.identity.known) {
                notes->other = logger.identity;
            }
        }
        notes->twice = count > 1;
        // Zero matches means the logger is not back or could not be read; two means the identity
        // cannot tell them apart. Neither gives a place.
        if (count != 1)
            return none;
        // Back at another place: the lock of that place is the command's now.
        if (hold && mine->key != hold->key) {
            // Taken into a local lock first, so a busy new place leaves the hold with its old lock
            // and key.
            LoggerLock lock;
            const LoggerLock::Result taken =
                lock.Take(mine->key, program, false, ReachOf(mine->thisProcessOnly));
            if (taken == LoggerLock::Result::Busy) {
                notes->busy = true;
                return none;
            }
            if (taken == LoggerLock::Result::Taken) {
                // The move releases the old place's lock before the hold takes over the new one.
                hold->lock = std::move(lock);
                hold->status = LoggerHold::Status::Held;
            }
            hold->key = mine->key;
        }
        notes->busy = false;
        return std::optional<UsbPlace>(mine->place);
    };
}

wxString OtherLoggerMessage(const LoggerIdentity& own, const LoggerIdentity& other) {
    // The text names the foreign logger first, so the arguments run opposite to the parameters.
    return wxString::Format(_("A different logger (%s) is attached: the live run takes back only "
                              "its own logger (%s) and reads or changes nothing of the other"),
                            IdentityText(other), IdentityText(own));
}
