#pragma once
// The live journal: every sample of a live run on the disk as it arrives, so that a run that
// never reaches its end (killed, crashed, out of power) can be recovered at the next start.
//
// The file is a magic line with the format's version, then blocks, each its length, its kind,
// its bytes and a CRC-32 of those: the run's header first (start, interval, units, the
// logger's calibration and serial number), then samples and gaps in the order the recording
// took them. A writer appends blocks in one write each and pushes them to the disk at least
// every kJournalSyncMs and at every gap; room ahead is reserved with zero bytes, so that a
// disk that fills is found while what the run still holds fits. A reader keeps every block
// up to the first that is cut off or damaged, as a write-ahead log is replayed.
//
// A running writer holds its file locked (files/LockedFile.h): a journal no one holds
// belongs to a run that did not end. The run's journal lies beside the file a command-line
// run writes, else in JournalFolder() of the data folder.

#include "device/Codec.h"
#include "files/LockedFile.h"
#include "live/LiveSession.h"
#include "recordings/Storage.h"

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

constexpr int kJournalVersion = 1;
// The longest a written sample waits to be pushed to the disk, ticks permitting.
constexpr int64_t kJournalSyncMs = 2000;
// Journals no longer than this are read whole (a month of samples at ten a second).
constexpr size_t kJournalReadLimit = size_t{1} << 30;

// What rebuilds the recording besides its samples.
struct JournalHeader {
    int64_t startUtcMs = 0; // when live logging went on, ms since 1970 in UTC
    wxString startText;     // the recording's start text
    wxString title;
    int32_t interval = 1000;
    int32_t metric = 1;
    int32_t flowUnit = 0;
    uint8_t pressureOffset = 0;
    uint8_t pressureGain = 0;
    uint8_t pressureGainHundredths = 0;
    uint8_t pressureUnit = 0;
    int32_t serial = 0;
    // The workspace file the run writes at its end (the command line's); empty for the window.
    std::string target;
};

// The header of a run whose recording starts as `recording` (no samples yet).
JournalHeader JournalHeaderOf(const Storage& recording, const wxDateTime& start,
                              const std::string& target);

enum class JournalState {
    Whole,        // every block whole, to the end of the file
    TornEnd,      // the last block was cut off as it was written: everything before it is whole
    Damaged,      // a block before the end is damaged: what comes before it is kept
    Empty,        // a journal without samples (a run that ended before its first one)
    NotAJournal,  // no journal's magic line
    NewerVersion, // a journal of a later version of the program
    Unreadable,   // the file could not be opened or read
    Busy,         // a running program holds it
    Missing,      // there is no such file
};

struct JournalContents {
    JournalState state = JournalState::Missing;
    int version = 0;
    JournalHeader header;
    int64_t samples = 0;    // whole samples
    int64_t gapSamples = 0; // samples the run knew it lost, as gaps
    // Where the first block that could not be read starts (TornEnd, Damaged).
    int64_t wholeBytes = 0;
    // Empty: there is at least the magic line, which only the holder of the lock writes.
    bool ours = false;
    std::string error;                // Unreadable: the system's reason
    std::optional<Storage> recording; // when asked for, and there are samples

    bool Recoverable() const {
        return samples > 0 && (state == JournalState::Whole || state == JournalState::TornEnd ||
                               state == JournalState::Damaged);
    }
};

// The journal in `bytes`; with `withRecording` also its recording, rebuilt as the run built it.
// Never throws, whatever the bytes.
JournalContents ReadJournal(const std::string& bytes, bool withRecording);

// The messages the window and pulvane-cli show about a journal, translated.
// "started 28/02/2019 13:05:09, 120 samples"
wxString JournalSummaryText(const JournalContents& contents);
// Why a journal is not recovered (refused, busy, unreadable) or what of it is lost (damaged);
// empty for a whole or torn journal.
wxString JournalProblemText(const std::string& path, const JournalContents& contents);

// ---- writing

class HeldJournal;

// The journal of one live run. It takes each sample and gap from the run (LiveRun::SetSink)
// and writes them at the end of each tick, its memory no more than one tick's samples.
class LiveJournal final : public LiveSampleSink {
public:
    // `clock`: the run's monotonic milliseconds (the window's, the command line's or a test's).
    explicit LiveJournal(LiveClock clock);
    ~LiveJournal() override; // the file stays, closed: a journal is only removed on purpose
    LiveJournal(const LiveJournal&) = delete;
    LiveJournal& operator=(const LiveJournal&) = delete;

    // Creates the journal at `path`, a new file, locked, with room reserved. Done before
    // anything is sent to the logger: a folder or disk that cannot take it shows here.
    // False with Error(); NameTaken() when a file of that name exists.
    bool Create(const std::string& path);
    bool NameTaken() const { return nameTaken_; }
    // The header once the run started, pushed to the disk with the folder entry.
    bool Begin(const JournalHeader& header);

    void Sample(const RawSample& sample) override;
    void Gap(int64_t samples) override;

    // The end of a live tick: what came in it is written, and pushed to the disk when
    // kJournalSyncMs passed since the last push, or a gap came.
    void Tick();
    // Everything written and pushed to the disk now (the stop).
    bool Sync();

    // The journal cannot go on (a full disk, a failed write or push): the run must stop.
    // Everything up to Samples() is in the file.
    bool StopNeeded() const { return stop_; }
    bool DiskFull() const;
    // Samples written to the file.
    int64_t Samples() const { return written_; }
    // Pushes to the disk so far (the header's included).
    int Syncs() const { return syncs_; }
    const std::string& Path() const { return path_; }
    const std::string& Error() const { return error_; }

    // The run's recording is kept elsewhere: the journal goes.
    bool Remove(std::string* error = nullptr);
    // Pushed to the disk and held on to as it is until the HeldJournal goes: a run whose
    // recording lives only in the window until the window is closed.
    std::unique_ptr<HeldJournal> Keep();

    // Test seam: from now on a journal's file fails with a full disk once it would be longer
    // than `bytes`; -1 turns it off.
    static void SimulateFullDiskAfter(int64_t bytes);

private:
    bool WriteAt(int64_t offset, const void* data, size_t size);
    void EndSamples();
    void AddBlock(char kind, const std::string& payload);
    void WriteOut();
    void Fail(bool keepWriting);

    LiveClock clock_;
    LockedFile file_;
    std::string path_;
    bool nameTaken_ = false;
    std::string pending_; // whole blocks not yet written
    std::string samples_; // the sample block being filled
    int64_t pendingSamples_ = 0;
    int64_t end_ = 0;      // where the next block goes
    int64_t reserved_ = 0; // bytes of the file, zero after end_
    int64_t lastSyncMs_ = 0;
    bool unsynced_ = false;
    bool gapUnsynced_ = false;
    bool stop_ = false;
    bool failed_ = false; // nothing more is written
    int64_t written_ = 0;
    int syncs_ = 0;
    std::string error_;
    int errorCode_ = 0;
};

// ---- finding and recovering

// "<data folder>/journals".
std::string JournalFolder(const std::string& dataFolder);
// The journal of a command-line run that writes `output`: "<output>.journal" (a name too long
// for that cut to fit).
std::string JournalPathBeside(const std::string& output);

// A journal held while it is recovered, and afterwards until it can go.
class HeldJournal {
public:
    HeldJournal(LockedFile&& file, std::string path, bool damaged);
    ~HeldJournal(); // closes; the file stays
    const std::string& Path() const { return path_; }
    // The recording it held is kept elsewhere: it goes. A damaged one is set aside as
    // "<path>.damaged" instead, keeping the bytes that could not be read.
    bool Remove(std::string* error = nullptr);

private:
    LockedFile file_;
    std::string path_;
    bool damaged_;
};

// What the journal at `path` holds without its recording; Busy while a running program holds
// it. An empty one of ours is removed when `removeEmpty`.
JournalContents LookAtJournal(const std::string& path, bool removeEmpty);

struct WaitingJournal {
    std::string path;
    JournalContents contents; // without the recording
};
// The journals in `folder` that no running program holds, the oldest start first: those with
// samples and those refused. Empty ones of ours are removed on the way.
std::vector<WaitingJournal> FindWaitingJournals(const std::string& folder);

// Takes the journal at `path` for its recovery and reads it with its recording. Unless it is
// Busy, Missing or Unreadable, `held` holds it from then on (a refused one too, so that it
// is left as it is).
JournalContents TakeJournal(const std::string& path, std::unique_ptr<HeldJournal>& held);
