#pragma once
// The document: the recordings, the file they came from or were saved to, whether they are
// saved, and the recording shown. The rules that decide what may replace them and when the
// logger may be erased live here once, for the window and pulvane-cli alike. Shows nothing:
// questions go through SessionQuestions, failures come back to the caller.

#include "recordings/OpenWorkspace.h"
#include "recordings/Storage.h"
#include "recordings/UndoStack.h"

#include <wx/string.h>

#include <functional>
#include <memory>
#include <string>

struct LoggerDownloadResult;

enum class UnsavedAnswer { Save, Discard, Cancel };

// What the session asks whoever drives it (the window asks the user).
class SessionQuestions {
public:
    virtual ~SessionQuestions() = default;
    // Unsaved recordings are about to be replaced or closed: save them first, discard them,
    // or keep them and cancel the command.
    virtual UnsavedAnswer AskToSaveUnsaved() = 0;
    // Saves as the user chooses (through a save-as when there is no file name yet); true when
    // the recordings were written.
    virtual bool SaveForUser() = 0;
};

class WorkspaceSession {
public:
    const Workspace& Recordings() const { return m_recordings; }
    // For changes of a recording in place beside the edit commands (samples of a live run);
    // call MarkChanged when the file must be written again.
    Workspace& Recordings() { return m_recordings; }
    size_t Count() const { return m_recordings.size(); }
    bool Empty() const { return m_recordings.empty(); }
    bool Has(long index) const { return index >= 0 && static_cast<size_t>(index) < Count(); }

    // The file a plain Save writes; empty while the recordings have no file of their own.
    const wxString& FileName() const { return m_fileName; }
    // Saved while the edits stand at the clean point and nothing changed beside them.
    bool Saved() const { return m_edits.IsClean() && !m_changedBesideEdits; }
    // A change made beside the edit commands (a live run's samples): unsaved until a save.
    void MarkChanged();
    // The recordings as they stand are the ones written: the clean point moves here.
    void MarkSaved();

    // ---- edits: every edit of the recordings is a command on the undo stack ----------------
    // Carries the edit out and keeps it for Undo; false, with nothing kept, when it had
    // nothing to do (no such recording, or nothing that would change).
    bool Apply(std::unique_ptr<Command> edit);
    // The command taken back or carried out again, or nullptr. A command that can no longer
    // run (its recording went beside the edits) makes the session forget every edit.
    const Command* Undo();
    const Command* Redo();
    const UndoStack& Edits() const { return m_edits; }
    // Called after each change of the saved state or of the edits (the window's title and
    // its Edit menu follow). It stays with this session when another one is assigned to it.
    void SetChangeListener(std::function<void()> listener) {
        m_listener.call = std::move(listener);
    }

    // For the edit commands (recordings/Commands.h): a recording taken out or put back at
    // `index`, the recording shown following its recording (none when it is the one taken).
    Storage TakeOut(long index);
    void PutBack(long index, Storage&& recording);
    // The recordings no longer hold all the logger held: no erase after the next save.
    void WithholdErase() { m_erasePending = false; }

    // The recording shown; -1 for none. An index outside the recordings selects none.
    int Selected() const { return m_selected; }
    void Select(int index) { m_selected = Has(index) ? index : -1; }
    Storage* SelectedRecording() { return Has(m_selected) ? &m_recordings[m_selected] : nullptr; }
    const Storage* SelectedRecording() const {
        return Has(m_selected) ? &m_recordings[m_selected] : nullptr;
    }

    // Before unsaved recordings are replaced or closed: true when the command may go on
    // (nothing unsaved, saved on request, or discarded on request).
    bool MayDiscard(SessionQuestions& questions);

    // Reads the file whole, then replaces the recordings unless nothing could be read. A
    // damaged file opens with the complete recordings before the damage, without a file name,
    // so that a plain Save cannot overwrite it with less than it holds.
    WorkspaceOpening Open(const wxString& path);
    // The same with the file already read (OpenWorkspaceFile of path), taken over.
    WorkspaceOpening Open(const wxString& path, WorkspaceOpening&& read);
    // The recordings of a download become a new, untitled workspace. False, with everything
    // left as it was, when the download brought no recordings.
    bool TakeDownload(LoggerDownloadResult& download);
    // A live run's new recording goes on top; the recording shown stays the same one.
    void AddLiveRecording(Storage&& recording);
    // Through the edits (Apply): false when there is no such recording. The recording shown
    // stays the same one, or none when it was this one.
    bool Delete(long index);
    // An empty title becomes "-". False when there is no such recording or it has that title.
    bool Rename(long index, const wxString& title);

    // Writes the file a plain Save writes; false (with the reason) when there is none or it
    // could not be written.
    bool Save(std::string* error = nullptr);
    // Writes `path` and makes it the file name; on failure the file name stays.
    bool SaveAs(const wxString& path, std::string* error = nullptr);
    // The same for a path in the file system's own bytes (a command line's argument).
    bool SaveAs(const std::string& nativePath, std::string* error = nullptr);

    // The logger may be erased now: the recordings came from a download that read all it
    // holds, and they were written to a file with none of them deleted before. A logger not
    // calibrated for pressure needs the user's confirmation besides (MayErase).
    bool EraseAllowed() const { return m_eraseAllowed; }
    // File > New: no recordings, no file name, no edits to undo.
    void StartNew();

private:
    void Replace(Workspace&& recordings);
    bool Write(const std::string& nativePath, std::string* error);
    void ForgetEdits();
    void Changed();

    Workspace m_recordings;
    wxString m_fileName;
    std::string m_nativeFileName; // the same path, as written
    UndoStack m_edits;
    // A new session is unsaved until it is opened from a file or written.
    bool m_changedBesideEdits = true;
    // Whoever watches this session, not part of what it holds: neither moved nor copied.
    struct Listener {
        Listener() = default;
        Listener(Listener&&) noexcept {}
        Listener& operator=(Listener&&) noexcept { return *this; }
        std::function<void()> call;
    } m_listener;
    int m_selected = -1;
    // A download that may be erased, waiting for its save.
    bool m_erasePending = false;
    bool m_eraseAllowed = false;
};

// The recording a user looks at first in an opened workspace: the one that started last (the
// first of those that started at once, as a download lists them newest first); the first
// when no start time reads. -1 for an empty workspace.
int NewestRecording(const Workspace& recordings);
