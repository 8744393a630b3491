/*
 * Keeps the open recordings in step with their file name, undo stack, selection and erase
 * permission. New, opened and downloaded workspaces pass through Replace, which resets all of that
 * state before the caller sets what differs. Edits run through Apply, Undo and Redo, while the
 * saves meet in Write, which moves the clean point and may release the erase. Whether the work is
 * saved rests on both the stack's clean point and a flag for changes made beside it.
 */
#include "recordings/WorkspaceSession.h"
#include "files/FileNameBytes.h"

#include "recordings/Commands.h"
#include "recordings/LoggerDownload.h"
#include "recordings/WorkspaceFile.h"

#include <utility>

bool WorkspaceSession::MayDiscard(SessionQuestions& questions) {
    if (Saved() || m_recordings.empty())
        return true;
    switch (questions.AskToSaveUnsaved()) {
    case UnsavedAnswer::Save:
        // A save that fails or is called off returns false here, so the command stops and the
        // recordings stay.
        return questions.SaveForUser();
    case UnsavedAnswer::Discard:
        return true;
    case UnsavedAnswer::Cancel:
        break;
    }
    return false;
}

void WorkspaceSession::Replace(Workspace&& recordings) {
    m_recordings = std::move(recordings);
    m_selected = -1;
    m_fileName.clear();
    m_nativeFileName.clear();
    // The edits of the workspace that went are no edits of this one.
    m_edits.Clear();
    // Counts as unsaved until MarkSaved; Open calls that only for a file that was read undamaged.
    m_changedBesideEdits = true;
    m_erasePending = false;
    m_eraseAllowed = false;
    Changed();
}

void WorkspaceSession::StartNew() {
    Replace(Workspace{});
}

WorkspaceOpening WorkspaceSession::Open(const wxString& path) {
    return Open(path, OpenWorkspaceFile(FileNameBytes(path)));
}

WorkspaceOpening WorkspaceSession::Open(const wxString& path, WorkspaceOpening&& read) {
    WorkspaceOpening opening = std::move(read);
    if (opening.outcome == OpenOutcome::NotOpened)
        return opening;
    Replace(std::move(opening.recordings));
    // A moved-from container has no guaranteed content, so it is emptied before the caller gets
    // the result back.
    opening.recordings.clear();
    if (opening.outcome == OpenOutcome::Opened) {
        m_fileName = path;
        m_nativeFileName = FileNameBytes(path);
        // Comes after the names are set, so the listener's last call already sees the new file
        // name.
        MarkSaved();
    }
    return opening;
}

bool WorkspaceSession::TakeDownload(LoggerDownloadResult& download) {
    if (!download.ok() || download.decoded.recordings.empty())
        return false;
    // Must run before the erase flag is set below, because Replace clears it.
    Replace(std::move(download.decoded.recordings));
    download.decoded.recordings.clear();
    // An uncalibrated logger's erase waits for the user's word besides (MayErase).
    m_erasePending = download.MayEraseOnceConfirmed();
    return true;
}

void WorkspaceSession::AddLiveRecording(Storage&& recording) {
    PutBack(0, std::move(recording));
    MarkChanged();
}

bool WorkspaceSession::Delete(long index) {
    return Has(index) && Apply(edits::Delete(index));
}

bool WorkspaceSession::Rename(long index, const wxString& title) {
    return Has(index) && Apply(edits::Rename(index, title));
}

// The index must be valid, as nothing is checked here. With recording 3 shown, taking out 1 moves
// the selection to 2, the same recording in its new place.
Storage WorkspaceSession::TakeOut(long index) {
    Storage taken = std::move(m_recordings[static_cast<size_t>(index)]);
    m_recordings.erase(m_recordings.begin() + index);
    if (m_selected == index)
        m_selected = -1;
    else if (m_selected > index)
        --m_selected;
    return taken;
}

void WorkspaceSession::PutBack(long index, Storage&& recording) {
    m_recordings.insert(m_recordings.begin() + index, std::move(recording));
    // A selection of -1 is below any valid index, so no selection stays none.
    if (m_selected >= index)
        ++m_selected;
}

void WorkspaceSession::MarkChanged() {
    m_changedBesideEdits = true;
    Changed();
}

void WorkspaceSession::MarkSaved() {
    m_edits.SetClean();
    m_changedBesideEdits = false;
    Changed();
}

bool WorkspaceSession::Apply(std::unique_ptr<Command> edit) {
    if (!m_edits.Push(std::move(edit), *this))
        return false;
    Changed();
    return true;
}

const Command* WorkspaceSession::Undo() {
    const Command* undone = m_edits.Undo(*this);
    // A null result while the stack still has something to undo means the command could not run,
    // not that the stack was empty.
    if (!undone && m_edits.CanUndo())
        ForgetEdits();
    Changed();
    return undone;
}

const Command* WorkspaceSession::Redo() {
    const Command* redone = m_edits.Redo(*this);
    if (!redone && m_edits.CanRedo())
        ForgetEdits();
    Changed();
    return redone;
}

// The stack no longer fits the recordings (they were changed beside it): nothing on it can be
// undone or redone safely any more. What was saved stays saved, what was not stays unsaved.
void WorkspaceSession::ForgetEdits() {
    // Read before the stack is cleared, because Saved() depends on its clean point.
    const bool saved = Saved();
    m_edits.Clear();
    m_changedBesideEdits = !saved;
}

void WorkspaceSession::Changed() {
    // Calling an empty std::function would throw, and a session may have no listener.
    if (m_listener.call)
        m_listener.call();
}

bool WorkspaceSession::Write(const std::string& nativePath, std::string* error) {
    if (!WriteWorkspaceFile(nativePath, m_recordings, error)) {
        // After a failed write the session counts as unsaved, even if it was saved before.
        MarkChanged();
        return false;
    }
    if (m_erasePending)
        m_eraseAllowed = true;
    MarkSaved();
    return true;
}

bool WorkspaceSession::Save(std::string* error) {
    if (m_fileName.empty()) {
        if (error)
            *error = "no file name";
        return false;
    }
    return Write(m_nativeFileName, error);
}

bool WorkspaceSession::SaveAs(const wxString& path, std::string* error) {
    const std::string native = FileNameBytes(path);
    if (!Write(native, error))
        return false;
    m_fileName = path;
    m_nativeFileName = native;
    return true;
}

bool WorkspaceSession::SaveAs(const std::string& nativePath, std::string* error) {
    if (!Write(nativePath, error))
        return false;
    m_fileName = FileNameText(nativePath);
    m_nativeFileName = nativePath;
    return true;
}

int NewestRecording(const Workspace& recordings) {
    int newest = recordings.empty() ? -1 : 0;
    for (size_t i = 0; i < recordings.size(); ++i) {
        const wxDateTime& start = recordings[i].start;
        if (!start.IsValid())
            continue;
        const wxDateTime& best = recordings[static_cast<size_t>(newest)].start;
        // Strictly later, so ties keep the lower index: with starts of none, 10:00, 12:00 and
        // 12:00, newest goes 0, 1, 2 and stays 2.
        if (!best.IsValid() || start.IsLaterThan(best))
            newest = static_cast<int>(i);
    }
    return newest;
}
