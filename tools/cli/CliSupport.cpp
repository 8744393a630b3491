// What the subcommands share: messages, the environment's clocks, paths and number texts.
#include "Commands.h"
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

int CliContext::Fail(const wxString& message) {
    err << "pulvane-cli: " << Utf8(message) << "\n";
    return kCliFailure;
}

void CliContext::Warn(const wxString& message) {
    err << "pulvane-cli: " << Utf8(message) << "\n";
}

int64_t CliContext::MonotonicMs() const {
    if (env.monotonicMs)
        return env.monotonicMs();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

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

bool HoldForCommand(CliContext& c, ArdoUSB& usb, LoggerHold& hold) {
    hold = HoldLogger(usb, kCliProgramName);
    if (hold.Refused()) {
        c.Fail(LoggerBusyMessage(hold.holder));
        return false;
    }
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
    return p.lexically_normal().u8string();
}

std::string FloatText(float v) {
    char text[64];
    auto r = std::to_chars(text, text + sizeof text, v);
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
