#pragma once
// Chooses the line width of a graph curve, 1 to 7 pixels.

#include <wx/dialog.h>

class wxChoice;

class PenDialog : public wxDialog {
public:
    static constexpr int ID_OK = wxID_OK;        // 5100
    static constexpr int ID_CLOSE = wxID_CANCEL; // 5101

    PenDialog(wxWindow* parent, int width);
    // The width the choice shows: its selection + 1 (0 when it has none). Read after "Ok".
    int GetWidth() const;
    wxChoice* GetChoice() const { return m_choice; }

private:
    void OnButton(wxCommandEvent& event);

    wxChoice* m_choice = nullptr;
};

// Shows the dialog with `width`; true and the new width when the user confirms with "Ok".
bool ChooseWidth(wxWindow* parent, int& width);
