#pragma once
// Chooses the half width h of the moving-average filter: 2h + 1 samples are averaged.

#include <wx/dialog.h>

class wxSlider;
class wxStaticText;
class wxScrollEvent;

class FilterDialog : public wxDialog {
public:
    static constexpr int ID_OK = wxID_OK; // 5100
    static constexpr int ID_CLOSE = wxID_CANCEL; // 5101

    FilterDialog(wxWindow* parent, int halfWidth);
    int GetHalfWidth() const { return m_halfWidth; }
    // What a slider move does: takes its value and relabels the text.
    void OnSlider(wxScrollEvent& event);
    wxSlider* GetSlider() const { return m_slider; }
    wxStaticText* GetTextLabel() const { return m_label; }

private:
    void Relabel();
    void OnButton(wxCommandEvent& event);

    int m_halfWidth;
    wxStaticText* m_label = nullptr;
    wxSlider* m_slider = nullptr;
};
