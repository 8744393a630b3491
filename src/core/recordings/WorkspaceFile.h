#pragma once
// The workspace file (".zorq"): every recording with its texts, settings and samples in one
// text file. The writer writes format 480000; the reader reads it and the older formats
// 460000, 430000, 410000 and the one without a mark.

#include "recordings/Storage.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

constexpr int32_t kWorkspaceFormat = 480000;

enum class WorkspaceStatus {
    Ok,
    OpenFailed, // the file could not be opened
    ReadFailed, // it opened but could not be read
    EndOfFile,  // the file ends before a field its records need
    BadField,   // a field does not read as what it must be
};

// How far a workspace file was read (status, the line where reading stopped and why), and
// what the main window must apply.
struct WorkspaceReadResult {
    WorkspaceStatus status = WorkspaceStatus::Ok;
    int line = 0;            // line of the field where reading stopped; 0 when it did not
    std::string description; // what stopped it, for the user's message
    int32_t format = 0;      // 480000, 460000, 430000, 410000, or 0 for the format without a mark

    // Set when at least one recording was read: the program settings take these values of
    // the last complete record (its flow-unit number, metric number and pressure unit). Each
    // recording keeps its own record's flow unit as the unit of its values.
    bool applySettings = false;
    int32_t flowUnit = 0;
    int32_t metric = 1;
    int32_t pressureUnit = 0;

    // Text fields (title, start text, note: 64 KiB; text box: 65536 units) longer than the
    // reader keeps, cut to that length.
    int textFieldsCut = 0;

    bool Ok() const { return status == WorkspaceStatus::Ok; }
};

// Replaces the contents of workspace with the recordings of the file (a leading UTF-8 byte-order
// mark is passed over). A sample or target flow that is "nan", "inf" or beyond the range of a
// float is a damaged field. A damaged or truncated file keeps the complete recordings before
// the fault and reports where it stopped.
WorkspaceReadResult ReadWorkspaceFile(const std::string& path, Workspace& workspace);
// Hands each complete recording to sink as soon as it is read, keeping none: what a file holds
// can be looked at in the memory of one recording.
using WorkspaceRecordSink = std::function<void(Storage&&)>;
WorkspaceReadResult ReadWorkspaceFile(const std::string& path, const WorkspaceRecordSink& sink);
// For figures over the samples in the memory of one sample, whatever a recording's length:
// each record's sample lines go to `samples` as they are read, as the file holds them (Start
// before a record's first line, then one Add per line), and the recordings handed to sink carry
// no samples. Records reach sink in the order of their Starts, each after its own samples; one
// that is damaged or cut never reaches it.
class WorkspaceSampleSink {
public:
    virtual ~WorkspaceSampleSink() = default;
    virtual void Start() = 0;
    // Just before Start: the record's texts and units, without samples, and the number of
    // sample lines it announces (a writer that needs them ahead of the samples takes them here).
    virtual void Header(const Storage& /*header*/, int32_t /*samples*/) {}
    virtual void Add(float time, float flow, float pressure, float volume) = 0;
};
WorkspaceReadResult ReadWorkspaceFile(const std::string& path, const WorkspaceRecordSink& sink,
                                      WorkspaceSampleSink& samples);
// The same on bytes in memory.
WorkspaceReadResult ParseWorkspace(const char* data, size_t size, Workspace& workspace);

// Writes format 480000 through a temporary file that replaces path only when everything was
// written and the file reads back as written (formats/Verify.h). Each record's flow-unit
// field is the unit its recording's values are in.
// Returns false (and the reason in *error) when the file was not replaced.
bool WriteWorkspaceFile(const std::string& path, const Workspace& workspace,
                        std::string* error = nullptr);
// The same written one recording at a time, for files too large to hold: Open with the
// number of recordings, Add each, then Commit (nothing replaces path unless Commit succeeds).
class WorkspaceFileWriter {
public:
    explicit WorkspaceFileWriter(const std::string& path);
    ~WorkspaceFileWriter();
    WorkspaceFileWriter(const WorkspaceFileWriter&) = delete;
    WorkspaceFileWriter& operator=(const WorkspaceFileWriter&) = delete;
    bool Open(size_t count);
    void Add(const Storage& recording);
    bool Commit();
    const std::string& Error() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
// The bytes WriteWorkspaceFile writes.
std::string FormatWorkspace(const Workspace& workspace);

// What a writer wrote: the count and CRC-32 of its bytes (before the platform's line ends)
// and its recordings. A file read back and written again gives the same.
struct WorkspaceFingerprint {
    uint64_t bytes = 0;
    uint32_t crc = 0;
    size_t recordings = 0;
    bool operator==(const WorkspaceFingerprint& o) const {
        return bytes == o.bytes && crc == o.crc && recordings == o.recordings;
    }
};
// The fingerprint of a file of `count` recordings, given one at a time, as the writer would
// write it; nothing is written.
class WorkspaceFingerprinter {
public:
    explicit WorkspaceFingerprinter(size_t count);
    ~WorkspaceFingerprinter();
    WorkspaceFingerprinter(const WorkspaceFingerprinter&) = delete;
    WorkspaceFingerprinter& operator=(const WorkspaceFingerprinter&) = delete;
    void Add(const Storage& recording);
    WorkspaceFingerprint Result();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// The save dialogs' rule: append ext (".zorq", ".csv") unless the path already contains it
// anywhere; case matters, so "data.CSV" becomes "data.CSV.csv".
wxString AppendExtensionIfMissing(const wxString& path, const wxString& ext);
