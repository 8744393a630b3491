#pragma once
// Several loggers on one computer: what tells one from another, which ones are attached, the
// choice of one for a command, and a link that keeps to the logger it started with.
//
// A logger is known by the serial number of its 41-byte settings block. One with the 21-byte
// block has none; it is known by its firmware and its pressure calibration, which differ from
// one logger to the next as a rule but not for certain.

#include "device/ArdoUSB.h"
#include "device/LoggerLock.h"
#include "device/SettingsBlockRead.h"

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct LoggerHold;

struct LoggerIdentity {
    bool known = false; // the settings block was read
    int firmware = 0;
    bool hasSerial = false; // a 41-byte block
    uint16_t serial = 0;
    uint8_t pressureZero = 0, pressureScale = 0, pressureHundredths = 0;
    // Both are the same logger as far as the settings blocks can tell.
    bool SameLogger(const LoggerIdentity& other) const;
};
LoggerIdentity IdentityOf(const SettingsBlockRead& read);
// "serial number 2317", or "without a serial number".
wxString IdentityText(const LoggerIdentity& identity);

// One logger on the busses as a survey found it.
struct AttachedLogger {
    UsbPlace place;
    std::string key;              // its lock key (ArdoUSB::DeviceKey)
    bool thisProcessOnly = false; // a virtual logger of this process alone
    LoggerIdentity identity;      // unknown when busy or when its block could not be read
    bool busy = false;            // another program holds it: it was not read
    LoggerHolder holder;
};
// "serial number 2317 at 001-002", "in use by pulvane-cli, process 12, at 001-003".
wxString AttachedText(const AttachedLogger& logger);
// The loggers one after another, as AttachedText gives each.
wxString AttachedListText(const std::vector<AttachedLogger>& loggers);

// Each logger at `places` with its settings block read through a link of its own under its
// lock, taken for a moment as the status poll takes it. A logger another program holds is
// listed busy and unread; one that this process holds already is read.
std::vector<AttachedLogger> SurveyLoggers(const std::vector<UsbPlace>& places,
                                          const std::string& program);

enum class LoggerChoiceStatus {
    Single,          // no serial number asked and at most one logger attached: nothing chosen
    Chosen,          // `chosen` is the one: the link was given its place
    Several,         // several attached and no serial number asked: nothing chosen
    NoneWithSerial,  // none attached has the serial number asked (message)
    SameSerialTwice, // two or more have it: refused rather than guessed (message)
};

struct LoggerChoice {
    LoggerChoiceStatus status = LoggerChoiceStatus::Single;
    std::vector<AttachedLogger> loggers; // the survey (empty for Single)
    int chosen = -1;                     // index into loggers when Chosen
    wxString message;                    // for the user when refused
};

// The logger with this serial number, or, without one, the only logger attached. Reads the
// loggers only when a serial number is asked or several are attached; gives a chosen logger's
// place to `usb` (which greets it once held).
LoggerChoice ChooseLogger(ArdoUSB& usb, std::optional<uint16_t> serial, const std::string& program);
// Gives `usb` the place of logger `index` of a survey (Several: the front end's choice).
void UseChosenLogger(ArdoUSB& usb, LoggerChoice& choice, int index);

// What a link that keeps to one logger found while it looked for it.
struct KeepToLoggerNotes {
    std::optional<LoggerIdentity> other; // the last logger of another identity seen
    bool twice = false;                  // two loggers of its identity at once: neither taken
    bool busy = false;                   // its place is held by another program
    // The loggers read so far, by place ("001-003"), as long as they stay attached: each is
    // read once, not at every search.
    std::vector<AttachedLogger> read;
};

// A chooser (ArdoUSB::SetChooser) that takes back only the logger of identity `own`: each
// logger on the busses is read once under its lock (for as long as it stays attached), and
// the one of this identity is taken, with its lock moved into `hold` (when given) should it
// come back at another place. Others are noted, never taken.
ArdoUSB::Chooser KeepToLogger(const LoggerIdentity& own, const std::string& program,
                              LoggerHold* hold, std::shared_ptr<KeepToLoggerNotes> notes);

// "A different logger (serial number 4410) is attached: …", for a live run that waits for its own.
wxString OtherLoggerMessage(const LoggerIdentity& own, const LoggerIdentity& other);
