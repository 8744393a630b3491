// The logger lock on Windows: LockFileEx on one byte of a file in the user's local
// application data. The lock belongs to the handle, so two commands of one program exclude
// each other too, and Windows drops it when the holder's process ends. The locked byte lies
// far past the end of the note, which other programs can still read.
#define WIN32_LEAN_AND_MEAN
#include "device/LoggerLockPlatform.h"

#include <windows.h>

#include <cstdlib>

namespace lockfile {

namespace {

constexpr DWORD kLockOffsetHigh = 0x40000000; // the locked byte: never part of the note

std::wstring Wide(const std::string& utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &out[0], n);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

std::string Utf8(const std::wstring& wide) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &out[0], n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

std::string SystemText(DWORD code) {
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = text ? Utf8(text) : "error " + std::to_string(code);
    if (text)
        LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.'))
        out.pop_back();
    return out;
}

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
        return Utf8(local) + "/Pulvane";
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    return (n > 0 ? Utf8(std::wstring(temp, n)) : std::string(".")) + "pulvane";
}

bool MakeFolder(const std::string& path, std::string& error) {
    if (CreateDirectoryW(Wide(path).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) {
        const DWORD a = GetFileAttributesW(Wide(path).c_str());
        if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY))
            return true;
        error = path + ": not a folder";
        return false;
    }
    error = path + ": " + SystemText(GetLastError());
    return false;
}

long CurrentPid() {
    return static_cast<long>(GetCurrentProcessId());
}

Outcome OpenAndLock(const std::string& path, intptr_t& handle, std::string& note,
                    std::string& error) {
    HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = path + ": " + SystemText(GetLastError());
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
            error = path + ": " + SystemText(cause);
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

} // namespace lockfile
