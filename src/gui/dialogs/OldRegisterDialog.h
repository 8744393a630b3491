#pragma once
// The question about a hydrant register of an earlier version, asked once at the start of the
// window (register/OldRegister.h does the finding and the copying).

#include "register/OldRegister.h"

class wxWindow;

// A message box with three answers: copy it, keep using it there, ask later.
class OldRegisterDialogQuestions : public OldRegisterQuestions {
public:
    explicit OldRegisterDialogQuestions(wxWindow* parent) : m_parent(parent) {}
    Answer AskAboutOldRegister(const OldRegister& found) override;

private:
    wxWindow* m_parent;
};

// When the settings name no database and an earlier version's register is found where this
// version's default file is still missing: asks, does what the answer says and tells how it went.
void OfferOldRegisterAtStart(wxWindow* parent);
