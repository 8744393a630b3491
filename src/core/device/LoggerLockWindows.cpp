// The logger lock on Windows: LockFileEx on one byte of a file in the user's local
// application data. The lock belongs to the handle, so two commands of one program exclude
// each other too, and Windows drops it when the holder's process ends. The locked byte lies
// far past the end of the note, which other programs can still read.
#define WIN32_LEAN_AND_MEAN
#include "device/LoggerLockPlatform.h"
#include "i18n/WideText.h"

#include <windows.h>

#include <cstdlib>

namespace lockfile {

namespace {

constexpr DWORD kLockOffsetHigh = 0x40000000; // the locked byte: never part of the note

std::string ReadNote(HANDLE h) {
    char text[257] = {};
    DWORD n = 0;
    OVERLAPPED at = {};
    if (!ReadFile(h, text, sizeof text - 1, &n, &at))
        return std::string();
    return std::string(text, n);
}

} // namespace

std::string DefaultFolder() {
    // The user's own, not roaming: a lock belongs to this computer.
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (local && *local)
        return Utf8FromWide(local) + "/Pulvane";
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    // No folder at all: MakeFolder refuses the empty name rather than lock in the current one.
    return n > 0 ? Utf8FromWide(std::wstring(temp, n)) + "pulvane" : std::string();
}

bool MakeFolder(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "no folder for the logger's lock files";
        return false;
    }
    if (CreateDirectoryW(WideFromUtf8(path).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) {
        const DWORD a = GetFileAttributesW(WideFromUtf8(path).c_str());
        if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY))
            return true;
        error = path + ": not a folder";
        return false;
    }
    error = path + ": " + SystemErrorText(GetLastError());
    return false;
}

long CurrentPid() {
    return static_cast<long>(GetCurrentProcessId());
}

Outcome OpenAndLock(const std::string& path, intptr_t& handle, std::string& note,
                    std::string& error) {
    HANDLE h = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = path + ": " + SystemErrorText(GetLastError());
        return Outcome::Failed;
    }
    OVERLAPPED region = {};
    region.OffsetHigh = kLockOffsetHigh;
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &region)) {
        const DWORD cause = GetLastError();
        const bool busy = cause == ERROR_LOCK_VIOLATION || cause == ERROR_IO_PENDING;
        if (busy)
            note = ReadNote(h);
        else
            error = path + ": " + SystemErrorText(cause);
        CloseHandle(h);
        return busy ? Outcome::Busy : Outcome::Failed;
    }
    handle = reinterpret_cast<intptr_t>(h);
    return Outcome::Locked;
}

void WriteNote(intptr_t handle, const std::string& text) {
    const HANDLE h = reinterpret_cast<HANDLE>(handle);
    OVERLAPPED at = {};
    DWORD n = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, &at);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(n);
    if (SetFilePointerEx(h, end, nullptr, FILE_BEGIN))
        SetEndOfFile(h);
}

void Close(intptr_t handle) {
    CloseHandle(reinterpret_cast<HANDLE>(handle));
}

void RemoveLocked(const std::string&) {}

} // namespace lockfile
