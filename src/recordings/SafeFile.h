#pragma once
// Writes a file through a temporary file in the same folder that is renamed over the target
// only when everything was written and flushed: a failed save leaves the previous file whole.

#include <cstdio>
#include <string>

class SafeFile {
public:
    explicit SafeFile(std::string path);
    ~SafeFile(); // removes the temporary file when Commit was not reached
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    bool Open();
    // Buffered writes; any failure is remembered and makes Commit fail.
    void Write(const char* data, size_t size);
    void Write(const std::string& text) { Write(text.data(), text.size()); }
    bool Ok() const { return file != nullptr && !failed; }
    // Pushes what was written to the disk without committing: a full disk shows here, not
    // only at the end. False after any failure.
    bool Flush();
    // Flushes, syncs and renames over the target. False leaves the target as it was.
    bool Commit();
    // errno text of the first failure, for the user's message.
    const std::string& Error() const { return error; }

    // Test seam: every SafeFile written after this call fails with ENOSPC once it has taken
    // that many bytes; -1 turns it off.
    static void SimulateFullDiskAfter(long bytes);

private:
    void Fail();

    std::string path;
    std::string tempPath;
    FILE* file = nullptr;
    bool failed = false;
    bool committed = false;
    std::string error;
    long written = 0;
};
