/*
 * Asks what to do with a hydrant register left by an earlier version and reports how it went.
 * OfferOldRegisterAtStart collects the settings, the earlier files and the default path, and stops
 * silently when there is nothing to offer. Otherwise it hands OfferOldRegister a question object,
 * whose message box turns the button pressed into an Answer.
 */
#include "dialogs/OldRegisterDialog.h"

#include "files/FileNameBytes.h"
#include "i18n/Translate.h"
#include "register/RegisterSettings.h"
#include "settings/AppSettings.h"

#include <wx/msgdlg.h>

OldRegisterQuestions::Answer
OldRegisterDialogQuestions::AskAboutOldRegister(const OldRegister& found) {
    wxMessageDialog dialog(
        m_parent,
        wxString::Format(_("A hydrant register of an earlier version of the program is at\n%s\n\n"
                           "This version keeps the register at\n%s\n\nCopy it there? The old "
                           "file stays where it is."),
                         FileNameText(found.oldPath), FileNameText(found.newPath)),
        _("Hydrants"), wxYES_NO | wxCANCEL | wxICON_QUESTION);
    dialog.SetYesNoCancelLabels(_("Copy it"), _("Keep using it there"), _("Ask me later"));
    switch (dialog.ShowModal()) {
    case wxID_YES:
        return Answer::Copy;
    case wxID_NO:
        return Answer::UseWhereItIs;
    // "Ask me later" is the relabelled Cancel button, so leaving the box with Escape also decides
    // nothing.
    default:
        return Answer::AskLater;
    }
}

void OfferOldRegisterAtStart(wxWindow* parent) {
    const std::string settingsPath = RegisterSettingsPathBeside(SettingsFilePath());
    std::string error;
    const std::optional<OldRegister> found = OldRegisterToOffer(
        LoadRegisterSettings(settingsPath), EarlierRegisterFiles(), DefaultRegisterPath(error));
    if (!found)
        return;
    OldRegisterDialogQuestions questions(parent);
    const OldRegisterOutcome outcome = OfferOldRegister(*found, settingsPath, questions);
    // An empty message means there is nothing to tell; failure only changes the icon.
    if (!outcome.message.empty())
        wxMessageBox(wxString::FromUTF8(outcome.message), _("Hydrants"),
                     wxOK | (outcome.failed ? wxICON_ERROR : wxICON_INFORMATION), parent);
}
