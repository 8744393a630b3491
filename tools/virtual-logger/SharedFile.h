#pragma once
// The platform calls behind the shared logger state: a file read and written whole under an
// exclusive lock, and the two descriptors of the pause handshake.
#include <cstdint>
#include <string>
#include <vector>

namespace vlog::detail {

// An open state file; -1 when there is none.
using StateFile = std::intptr_t;

// Opens (creating it if need be) the file for reading and writing; on failure -1 and `why`.
StateFile OpenStateFile(const std::string& path, std::string& why);
void CloseStateFile(StateFile file);
// Waits for the exclusive lock / gives it back.
void LockStateFile(StateFile file);
void UnlockStateFile(StateFile file);
std::vector<uint8_t> ReadStateFile(StateFile file);
// Replaces the whole content by `bytes`.
void WriteStateFile(StateFile file, const std::vector<uint8_t>& bytes);

// Writes one byte to `readyFd`, then waits for one byte from `goFd`; a reader that went
// away ends the wait at once.
void SignalAndWait(int readyFd, int goFd);

// What tells the open file from every other on this machine (its device and file number),
// whatever path it was opened by; empty when the system does not say.
std::string FileIdentity(StateFile file);
// This process's id.
long ProcessId();

} // namespace vlog::detail
