#include "recordings/WorkspaceSession.h"
#include "files/FileNameBytes.h"

#include "recordings/LoggerDownload.h"
#include "recordings/WorkspaceFile.h"

#include <utility>

bool WorkspaceSession::MayDiscard(SessionQuestions& questions) {
    if (m_saved || m_recordings.empty())
        return true;
    switch (questions.AskToSaveUnsaved()) {
    case UnsavedAnswer::Save:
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
    m_saved = false;
    m_erasePending = false;
    m_eraseAllowed = false;
}

WorkspaceOpening WorkspaceSession::Open(const wxString& path) {
    WorkspaceOpening opening = OpenWorkspaceFile(FileNameBytes(path));
    if (opening.outcome == OpenOutcome::NotOpened)
        return opening;
    Replace(std::move(opening.recordings));
    opening.recordings.clear();
    if (opening.outcome == OpenOutcome::Opened) {
        m_fileName = path;
        m_nativeFileName = FileNameBytes(path);
        m_saved = true;
    }
    return opening;
}

bool WorkspaceSession::TakeDownload(LoggerDownloadResult& download) {
    if (!download.ok() || download.decoded.recordings.empty())
        return false;
    Replace(std::move(download.decoded.recordings));
    download.decoded.recordings.clear();
    // An uncalibrated logger's erase waits for the user's word besides (MayErase).
    m_erasePending = download.MayEraseOnceConfirmed();
    return true;
}

void WorkspaceSession::AddLiveRecording(Storage&& recording) {
    m_recordings.insert(m_recordings.begin(), std::move(recording));
    if (m_selected >= 0)
        ++m_selected;
    m_saved = false;
}

bool WorkspaceSession::Delete(long index) {
    if (!Has(index))
        return false;
    m_recordings.erase(m_recordings.begin() + index);
    if (m_selected == index)
        m_selected = -1;
    else if (m_selected > index)
        --m_selected;
    m_saved = false;
    // What is saved now would lack a recording the logger still holds.
    m_erasePending = false;
    return true;
}

bool WorkspaceSession::Rename(long index, const wxString& title) {
    if (!Has(index))
        return false;
    m_recordings[static_cast<size_t>(index)].SetTitle(title.empty() ? wxString("-") : title);
    m_saved = false;
    return true;
}

bool WorkspaceSession::Write(const std::string& nativePath, std::string* error) {
    if (!WriteWorkspaceFile(nativePath, m_recordings, error)) {
        m_saved = false;
        return false;
    }
    m_saved = true;
    if (m_erasePending)
        m_eraseAllowed = true;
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
