// The shared logger state on Windows: the file through its handle, LockFileEx for the lock
// (released when the handle closes, as flock is when the process ends).
#define WIN32_LEAN_AND_MEAN
#include "SharedFile.h"

#include <algorithm>
#include <cstdio>
#include <io.h>
#include <windows.h>

namespace vlog::detail {

namespace {
// Passes the state file around as its Windows handle in integer form and turns it back for each
// call. Reads and writes give their position in an OVERLAPPED, so the loops track progress
// themselves. As on POSIX, callers lock before reading and unlock after writing.
HANDLE H(StateFile file) {
    return reinterpret_cast<HANDLE>(file);
}

// The first call only measures. The length passed excludes a terminator, and an empty or
// unconvertible path gives an empty string.
std::wstring Wide(const std::string& utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                      nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                            n);
    return wide;
}

// Splits the offset into halves: 0x100000010 becomes Offset 0x10 and OffsetHigh 1.
OVERLAPPED At(uint64_t offset) {
    OVERLAPPED o{};
    o.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    o.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return o;
}
} // namespace

StateFile OpenStateFile(const std::string& path, std::string& why) {
    // The sharing flags let other processes open the same file at the same time; OPEN_ALWAYS
    // creates it when absent.
    const HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        why = "Windows error " + std::to_string(GetLastError());
        return -1;
    }
    return reinterpret_cast<StateFile>(h);
}

void CloseStateFile(StateFile file) {
    CloseHandle(H(file));
}

void LockStateFile(StateFile file) {
    OVERLAPPED o = At(0);
    // Without LOCKFILE_FAIL_IMMEDIATELY the call waits. UnlockStateFile() must name the same
    // range.
    LockFileEx(H(file), LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &o);
}

void UnlockStateFile(StateFile file) {
    OVERLAPPED o = At(0);
    UnlockFileEx(H(file), 0, MAXDWORD, MAXDWORD, &o);
}

std::vector<uint8_t> ReadStateFile(StateFile file) {
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    for (;;) {
        OVERLAPPED o = At(bytes.size());
        DWORD n = 0;
        // Reading at the end of the file with an OVERLAPPED position fails instead of returning
        // zero bytes, so both outcomes end the loop.
        if (!ReadFile(H(file), chunk, sizeof chunk, &n, &o) || n == 0)
            break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

void WriteStateFile(StateFile file, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        OVERLAPPED o = At(done);
        DWORD n = 0;
        // At most 1 MiB per call, so the size always fits a DWORD.
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        if (!WriteFile(H(file), bytes.data() + done, want, &n, &o) || n == 0)
            return;
        done += n;
    }
    LARGE_INTEGER end;
    // The file ends where the new state ends, otherwise the rest of a longer one would remain.
    end.QuadPart = static_cast<LONGLONG>(bytes.size());
    if (SetFilePointerEx(H(file), end, nullptr, FILE_BEGIN))
        SetEndOfFile(H(file));
}

void SignalAndWait(int readyFd, int goFd) {
    const char byte = 'r';
    if (::_write(readyFd, &byte, 1) == 1) {
        char go = 0;
        (void)::_read(goFd, &go, 1);
    }
}

std::string FileIdentity(StateFile file) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(H(file), &info))
        return std::string();
    char text[64];
    std::snprintf(text, sizeof text, "%lx-%lx%08lx",
                  static_cast<unsigned long>(info.dwVolumeSerialNumber),
                  static_cast<unsigned long>(info.nFileIndexHigh),
                  static_cast<unsigned long>(info.nFileIndexLow));
    return text;
}

long ProcessId() {
    return static_cast<long>(GetCurrentProcessId());
}

} // namespace vlog::detail
