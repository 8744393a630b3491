#pragma once
// The offer at start for the journal of a live recording that did not end: when it started and
// how many samples it holds, and Recover (the default), Keep it for later, or Delete.

#include "live/LiveJournal.h"

#include <wx/dialog.h>

class JournalRecoveryDialog : public wxDialog {
public:
    // What ShowModal returns; Escape and the window's close keep the journal.
    enum Choice { Recover = wxID_OK, Keep = wxID_CANCEL, Delete = wxID_DELETE };

    JournalRecoveryDialog(wxWindow* parent, const std::string& path,
                          const JournalContents& contents);

    // "A live recording that did not end was found: started …, 120 samples. Recover it?"
    wxString Question() const;

private:
    wxString m_question;
};

// Asks whether the journal's samples may really go; true for Yes.
bool ConfirmJournalDelete(wxWindow* parent, const JournalContents& contents);
