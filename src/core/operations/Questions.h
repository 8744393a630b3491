#pragma once
// What the operations ask whoever drives them. The window answers with its dialogs, pulvane-cli
// with its command-line options, the tests with a script; the operation itself shows nothing
// and decides the order in which the questions come.

#include "recordings/LoggerDownload.h"
#include "recordings/WorkspaceSession.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct LoggerHold;

// Every operation that talks to the logger holds it for its whole length.
class LoggerQuestions {
public:
    virtual ~LoggerQuestions() = default;
    // Takes the logger (HoldLogger, device/LoggerAccess.h) into `hold`. False when another
    // program holds it; the front end has told the user who.
    virtual bool TakeLogger(LoggerHold& hold) = 0;
};

class EraseQuestions : public LoggerQuestions {
public:
    // The last word before the logger's memory is erased: "Zvolte OK pro vymazání VŠECH dat".
    virtual bool ConfirmErase() = 0;
};

// Where a download is saved: the name as the user chose it, for the session and for messages,
// and, for a path given as the file system's bytes (a command line's argument), those bytes.
struct SaveTarget {
    wxString name;
    std::string nativePath; // empty: the name's own bytes
};

// The download's questions in the order it asks them; the session's question about unsaved
// recordings comes first of all.
class DownloadQuestions : public SessionQuestions, public EraseQuestions {
public:
    // The reads begin (the logger is held) and end; progress shown may go at the end.
    virtual void ReadingStarts() {}
    virtual void Progress(DownloadPhase, uint32_t /*count*/) {}
    virtual void ReadingOver(const LoggerDownloadResult& /*read*/) {}
    // Something the user must know about what was read; the download goes on.
    virtual void Warn(const wxString& warning) = 0;
    // The logger holds no recordings. True to go on and save the workspace as it stands (a
    // new file without recordings), false to stop with the workspace and its file as they
    // were.
    virtual bool SaveWithoutRecordings() = 0;
    // The download replaced the session's recordings (a new, untitled workspace).
    virtual void Replaced() {}
    // "Uložit nová data?": false leaves the download unsaved, and the logger as it is.
    virtual bool SaveNewData() = 0;
    // The file to save the download to; nothing when the user chose none.
    virtual std::optional<SaveTarget> ChooseSaveTarget() = 0;
    virtual void Saved(const SaveTarget& /*target*/, size_t /*recordings*/, int64_t /*samples*/) {}
    // Whether the erase is wanted at all after the save (the window offers it always).
    virtual bool OffersErase() = 0;
    // The logger is not calibrated for pressure: erase it all the same?
    virtual bool ConfirmUncalibratedErase() = 0;
    // The logger's table holds what cannot be true (see DownloadDoubts; the user was warned of
    // it): erase it all the same? Only an explicit yes erases.
    virtual bool ConfirmDoubtfulErase() { return false; }
    // The rule allows the erase: the last moment before the file is made durable and the
    // logger erased. False stops, with nothing erased.
    virtual bool ReadyToErase() { return true; }
};

enum class RateChangeAnswer { DownloadFirst, WriteAnyway, Cancel };

// The device settings' write.
class SettingsWriteQuestions {
public:
    virtual ~SettingsWriteQuestions() = default;
    // A new rate would re-time the recordings the logger holds.
    virtual RateChangeAnswer AskRateChange(int recordings, uint16_t heldRateWord,
                                           uint16_t newRateWord) = 0;
    // Threshold field `field` (in the order of PlanThresholds' texts) holds no number the
    // logger keeps: the user types it again.
    virtual void Retype(int field) = 0;
    // A warning or a refusal about the thresholds, for the user to acknowledge.
    virtual void Tell(const wxString& message) = 0;
    // A request the logger refused; the write goes on with the next one.
    virtual void Failed(const wxString& message) = 0;
};
