#pragma once
// Writes a file through a temporary file in the same folder that is renamed over the target
// only when everything was written and flushed: a failed save leaves the previous file whole.
// Only a regular file (or a new name) is written: a FIFO, a device node or a folder is never
// replaced, and a symbolic link to a regular file is written through to the file it names.

#include <cstdio>
#include <functional>
#include <string>

class SafeFile {
public:
    // Text files (workspaces, settings, CSV) end their lines the platform's way: each "\n"
    // written becomes CR LF on Windows, as a text-mode stream would write it.
    enum class Lines { AsWritten, Platform };
    explicit SafeFile(std::string path, Lines lines = Lines::AsWritten);
    ~SafeFile(); // removes the temporary file when Commit was not reached
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    // Creates the temporary file (".pulvane-XXXXXX" beside the target, so that a name of up
    // to 255 bytes is still a valid target). While it exists, SIGINT, SIGTERM and SIGHUP of a
    // program that left them at their default remove it before the program ends. The file is
    // locked while it is written; temporary files of the folder that no one holds (left by a
    // killed save) are removed first.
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
    // The same, with a look at what the synced temporary file holds before it replaces the
    // target: check gets its path and, when it refuses the file, says why.
    using Check = std::function<bool(const std::string& temporaryPath, std::string& why)>;
    bool Commit(const Check& check);
    // What went wrong first, for the user's message: the errno text, or "not a regular file",
    // or "the folder ... does not exist".
    const std::string& Error() const { return error; }
    // The same as a code: the errno of the first failure, or kNotRegularFile.
    int ErrorCode() const { return errorCode; }
    static constexpr int kNotRegularFile = -1;
    static constexpr int kReadBackFailed = -2; // the check of Commit refused the file
    // The temporary file while it exists, else empty.
    const std::string& TemporaryPath() const { return tempPath; }
    // For a library that writes a file of its own: lets go of SafeFile's handle on the
    // temporary file (on Windows no one else may open it while it is held), so that the
    // library writes TemporaryPath() itself; nothing is Written through SafeFile after this.
    // Commit opens the file again to sync it.
    void HandOver();

    // Test seams. Every SafeFile written after SimulateFullDiskAfter fails with ENOSPC once it
    // has taken that many bytes (at Commit for a file a library wrote); -1 turns it off.
    static void SimulateFullDiskAfter(long bytes);
    // The n-th Write of each file (counted from 1) fails with EIO, the sync of Commit fails
    // with EIO, the rename with EACCES; a default Faults turns them off (not the full disk).
    struct Faults {
        long failingWrite = 0;
        bool failingSync = false;
        bool failingRename = false;
    };
    static void SimulateFaults(const Faults& faults);
    // For a library that writes the temporary file itself and counts its own writes: whether
    // the seam fails its n-th one.
    static bool SimulatedWriteFails(long nth);

private:
    void Fail();
    void Fail(const std::string& why, int code);
    void Committed(); // lets go of what held the temporary file once it is the target

    std::string path;
    std::string target; // path, or the regular file a symbolic link at path names
    std::string tempPath;
    int tempSlot = -1; // where the signal handler finds tempPath
    int lockFd = -1;   // holds the temporary file's lock until it is renamed or removed
    FILE* file = nullptr;
    bool failed = false;
    bool committed = false;
    bool handedOver = false;
    std::string error;
    int errorCode = 0;
    long written = 0;
    long writes = 0;
    Lines lines = Lines::AsWritten;
};

// Pushes a written file and the folder entry that names it to the disk (fsync of both), so
// that it survives a power cut; what depends on the file (erasing the logger it came from)
// waits for this. False, with the errno text in *error, when either cannot be synced.
bool SyncFileAndFolder(const std::string& path, std::string* error = nullptr);

// The whole open / write / commit sequence for bytes already in memory, with check (when
// given) passing what the file holds before it replaces the target. False (with the reason
// in *error and its code in *errorCode) leaves the target as it was.
bool WriteFileSafely(const std::string& path, const std::string& bytes,
                     std::string* error = nullptr, int* errorCode = nullptr,
                     SafeFile::Lines lines = SafeFile::Lines::AsWritten,
                     const SafeFile::Check& check = nullptr);
