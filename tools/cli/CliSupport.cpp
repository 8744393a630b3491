// What the subcommands share: messages, the environment's clocks, paths and number texts.
#include "Commands.h"
#include "device/LoggerChoice.h"
#include "files/FileNameBytes.h"
#include "recordings/TextCodec.h"
#include "i18n/Translate.h"

#include <wx/strconv.h>

#include <charconv>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <thread>

// Gives every subcommand the same way to report, wait, take a logger and turn paths and numbers
// into text. A command on a logger first lets TakeSerial settle the serial number, then calls
// HoldForCommand, which picks the logger before it reserves it and writes the failure message
// itself when it returns false. The clock and wait members use the environment's function when one
// is set and the real clock otherwise, so that tests can drive them.
int CliContext::Fail(const wxString& message) {
    err << "pulvane-cli: " << Utf8(message) << "\n";
    return kCliFailure;
}

void CliContext::Warn(const wxString& message) {
    err << "pulvane-cli: " << Utf8(message) << "\n";
}

// Only the difference between two readings means anything: the steady clock counts from an
// arbitrary start.
int64_t CliContext::MonotonicMs() const {
    if (env.monotonicMs)
        return env.monotonicMs();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// A zero or negative wait, such as one for a moment already past, returns before the environment's
// function is called.
void CliContext::WaitMs(int64_t ms) const {
    if (ms <= 0)
        return;
    if (env.waitMs) {
        env.waitMs(ms);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool CliContext::Interrupted() const {
    return env.interrupted && env.interrupted();
}

wxDateTime CliContext::Now() const {
    return env.now ? env.now() : wxDateTime::Now();
}

// An empty value leaves the serial number given before the command in force.
void TakeSerial(CliContext& c, const std::optional<uint16_t>& serial) {
    if (serial)
        c.serial = serial;
}

namespace {

// The logger of --serial, or, where several are attached, the choice the command may make.
bool ChooseForCommand(CliContext& c, ArdoUSB& usb, LoggerHold& hold, bool readOnly) {
    LoggerChoice choice = ChooseLogger(usb, c.serial, kCliProgramName);
    switch (choice.status) {
    case LoggerChoiceStatus::Single:
        return true;
    case LoggerChoiceStatus::NoneWithSerial:
    case LoggerChoiceStatus::SameSerialTwice:
        c.Fail(choice.message);
        return false;
    case LoggerChoiceStatus::Several: {
        const wxString attached =
            wxString::Format(_("%zu loggers are attached (%s)"), choice.loggers.size(),
                             AttachedListText(choice.loggers));
        // Index of the first logger whose identity is known, or -1. With an unknown logger at 0
        // and known ones at 1 and 2 it ends as 1.
        int first = -1;
        for (size_t i = 0; i < choice.loggers.size() && first < 0; ++i)
            if (choice.loggers[i].identity.known)
                first = static_cast<int>(i);
        // A command that changes the logger must not guess among several, and without a known
        // identity there is nothing to keep to.
        if (!readOnly || first < 0) {
            c.Fail(attached + _(": choose one with --serial N"));
            return false;
        }
        UseChosenLogger(usb, choice, first);
        c.Warn(attached +
               wxString::Format(_(": this shows the one %s; choose another with "
                                  "--serial N"),
                                AttachedText(choice.loggers[static_cast<size_t>(first)])));
        break;
    }
    case LoggerChoiceStatus::Chosen:
        break;
    }
    // The command keeps to its logger: one that goes away is not replaced by another.
    usb.SetChooser(KeepToLogger(choice.loggers[static_cast<size_t>(choice.chosen)].identity,
                                kCliProgramName, &hold, nullptr));
    return true;
}

} // namespace

bool HoldForCommand(CliContext& c, ArdoUSB& usb, LoggerHold& hold, bool readOnly) {
    if (!ChooseForCommand(c, usb, hold, readOnly))
        return false;
    // The chooser set above already has the address of this hold, so the caller's object is filled
    // in place and must outlive the chooser's use.
    hold = HoldLogger(usb, kCliProgramName);
    if (hold.Refused()) {
        c.Fail(LoggerBusyMessage(hold.holder));
        return false;
    }
    // A logger that cannot be reserved is only warned about, and the command goes on; a refused
    // hold ends it.
    if (hold.status == LoggerHold::Status::Unlocked)
        c.Warn(wxString::Format(_("the logger could not be reserved for this command (%s)"),
                                wxString::FromUTF8(hold.error)));
    return true;
}

wxString StandardOutputFailure(const CliContext& c) {
    const int cause = c.env.outputErrno ? c.env.outputErrno() : 0;
    return wxString::Format(_("cannot write the standard output: %s"),
                            cause != 0 ? wxString::FromUTF8(std::strerror(cause))
                                       : _("write error"));
}

wxString PathText(const std::string& nativePath) {
    // FromUTF8 gives an empty string for invalid bytes, so such names take the other way.
    if (IsValidUtf8(nativePath.data(), nativePath.size()))
        return wxString::FromUTF8(nativePath.data(), nativePath.size());
    return FileNameText(nativePath);
}

std::string AbsolutePath(const std::string& nativePath) {
    std::error_code ec;
    // u8path: on Windows the narrow names are UTF-8, not the ANSI code page.
    std::filesystem::path p = std::filesystem::absolute(std::filesystem::u8path(nativePath), ec);
    if (ec)
        return nativePath;
    // Tidied as text only, without resolving links: "a/../b.zorq" in /home/u becomes
    // "/home/u/b.zorq".
    return p.lexically_normal().u8string();
}

std::string FloatText(float v) {
    char text[64];
    auto r = std::to_chars(text, text + sizeof text, v);
    // to_chars writes no terminating zero, so the end comes from r.ptr.
    return std::string(text, r.ptr);
}

double FloatForJson(float v) {
    return std::strtod(FloatText(v).c_str(), nullptr);
}

std::string OneLine(const std::string& text) {
    std::string s;
    for (char ch : text) {
        if (ch == '\n')
            s += "\\n";
        else if (ch == '\r')
            s += "\\r";
        else if (ch == '\t')
            s += "\\t";
        else
            s += ch;
    }
    return s;
}
