#pragma once
// The session's questions as the window asks them: a message box, and the window's Save.

#include "app/Question.h"
#include "frame/MainFrame.h"
#include "i18n/Translate.h"
#include "recordings/WorkspaceSession.h"

#include <wx/msgdlg.h>

class WindowQuestions : public SessionQuestions {
public:
    WindowQuestions(MainFrame& frame, const wxString& message, const wxString& caption)
        : m_frame(frame), m_message(message), m_caption(caption) {}
    UnsavedAnswer AskToSaveUnsaved() override {
        wxMessageDialog ask(nullptr, m_message, m_caption,
                            wxYES_NO | wxCANCEL | wxICON_INFORMATION);
        LabelButtonsInProgramLanguage(ask);
        switch (ask.ShowModal()) {
        case wxID_YES:
            return UnsavedAnswer::Save;
        case wxID_NO:
            return UnsavedAnswer::Discard;
        default:
            return UnsavedAnswer::Cancel;
        }
    }
    bool SaveForUser() override { return m_frame.SaveWorkspace(); }

private:
    MainFrame& m_frame;
    wxString m_message;
    wxString m_caption;
};

// Before an open or a download replaces the Workspace.
inline WindowQuestions QuestionsBeforeReplacing(MainFrame& frame) {
    return WindowQuestions(frame, _("Pracovní plocha obsahuje neuložené záznamy. Uložit je?"),
                           _("Neuložené záznamy"));
}
