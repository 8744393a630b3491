/*
 * Builds the modal offer for a leftover live-recording journal, and the separate Yes/No question
 * asked before one is deleted. The constructor turns the journal's contents and path into texts
 * and three buttons, and each button ends the modal loop with its own window id. Those ids are the
 * values of Choice, so ShowModal's result can be compared with them directly. The dialog itself
 * neither reads nor changes the file: acting on the answer, and calling ConfirmJournalDelete after
 * Delete, is up to the caller.
 */
#include "dialogs/JournalRecoveryDialog.h"

#include "files/FileNameBytes.h"
#include "i18n/Translate.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

JournalRecoveryDialog::JournalRecoveryDialog(wxWindow* parent, const std::string& path,
                                             const JournalContents& contents)
    : wxDialog(parent, wxID_ANY, _("Live recording not ended"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "journal_recovery") {
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticBitmap(this, wxID_ANY,
                                wxArtProvider::GetBitmap(wxART_QUESTION, wxART_MESSAGE_BOX)),
             0, wxALL, 12);
    auto* texts = new wxBoxSizer(wxVERTICAL);
    // Kept apart from the label because Wrap puts line breaks into the label's own text;
    // Question() returns the sentence without them. The cast makes the count match %lld whatever
    // integer type the contents use.
    m_question =
        wxString::Format(_("A live recording that did not end was found: started %s, "
                           "%lld samples. Recover it?"),
                         contents.header.startText, static_cast<long long>(contents.samples));
    auto* question = new wxStaticText(this, wxID_ANY, m_question);
    question->Wrap(420);
    texts->Add(question, 0, wxBOTTOM, 8);
    // The damage told by the file's name: the whole path is shown below, shortened to fit.
    const size_t slash = path.find_last_of("/\\");
    // Either kind of slash ends the folder part: for "/rec/a.jnl" the last one is at 4 and the
    // name is "a.jnl". A path without a slash is the name already.
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const wxString problem = JournalProblemText(name, contents);
    // An empty text means there is no damage to tell, and the row is left out.
    if (!problem.empty()) {
        auto* damage = new wxStaticText(this, wxID_ANY, problem);
        damage->Wrap(420);
        texts->Add(damage, 0, wxBOTTOM, 8);
    }
    auto* where = new wxStaticText(
        this, wxID_ANY,
        _("Recovered, it becomes a new recording of the workspace, not saved yet. Kept, it is "
          "offered again at the next start."));
    where->Wrap(420);
    where->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    texts->Add(where, 0);
    auto* file = new wxStaticText(this, wxID_ANY, FileNameText(path), wxDefaultPosition,
                                  wxDefaultSize, wxST_ELLIPSIZE_MIDDLE);
    file->SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    // Without a fixed width the label would ask for the whole path's length and stretch the dialog
    // instead of shortening the path.
    file->SetInitialSize(wxSize(420, -1));
    texts->Add(file, 0, wxTOP, 4);
    top->Add(texts, 1, wxTOP | wxRIGHT | wxBOTTOM, 12);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* remove = new wxButton(this, wxID_DELETE, _("Delete…"));
    auto* keep = new wxButton(this, wxID_CANCEL, _("Keep for later"));
    auto* recover = new wxButton(this, wxID_OK, _("Recover"));
    buttons->Add(remove, 0);
    buttons->AddStretchSpacer();
    buttons->Add(keep, 0, wxRIGHT, 8);
    buttons->Add(recover, 0);
    recover->SetDefault();
    // wxDialog closes by itself only for its affirmative and escape ids, so Delete needs its own
    // handler to end the modal loop.
    remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_DELETE); });

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(top, 1, wxEXPAND);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
    SetEscapeId(wxID_CANCEL);
    SetAffirmativeId(wxID_OK);
    SetSizerAndFit(sizer);
    // Centring needs the final size, so it comes after the fit.
    CentreOnParent();
    recover->SetFocus();
}

wxString JournalRecoveryDialog::Question() const {
    return m_question;
}

bool ConfirmJournalDelete(wxWindow* parent, const JournalContents& contents) {
    wxMessageDialog ask(parent,
                        wxString::Format(_("Delete the journal of this live recording? Its %lld "
                                           "samples cannot be recovered afterwards."),
                                         static_cast<long long>(contents.samples)),
                        _("Delete the journal"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    // Whatever is not an explicit Yes counts as a refusal.
    return ask.ShowModal() == wxID_YES;
}
