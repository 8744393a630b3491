#pragma once
// The startup tips: one short usage tip with its picture at a time, a button to the next tip
// and the choice whether the dialog opens at every start. Modeless; closing only hides it.

#include <wx/bitmap.h>
#include <wx/dialog.h>

#include <cstdint>
#include <ctime>
#include <vector>

class wxCheckBox;
class wxDC;

class Tip {
public:
    Tip(const wxString& text, const wxBitmap& picture) : text(text), picture(picture) {}
    virtual ~Tip() = default;

    wxString text;
    wxBitmap picture;
};

// Control ids of the dialog.
enum { ID_TIP_NEXT = 0, ID_TIP_SHOW_CHECK = 1 };

class TipsDialog : public wxDialog {
public:
    // owner receives the tips flag event whenever the box changes.
    TipsDialog(wxWindow* owner, bool showAtStart);

    int GetCurrent() const { return m_current; }
    const std::vector<Tip>& GetTips() const { return m_tips; }
    wxCheckBox* GetShowCheck() const { return m_showCheck; }

    // The picture at 10, 10 and the text's lines from 100, 15, 20 pixels apart.
    void DrawTip(wxDC& dc) const;

    void OnPaint(wxPaintEvent& event);
    void OnNextTip(wxCommandEvent& event);
    void OnShowCheck(wxCommandEvent& event);

private:
    wxWindow* m_owner;
    std::vector<Tip> m_tips;
    int32_t m_current = 0;
    wxCheckBox* m_showCheck = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// The lines a tip's text is drawn in: at most 40 characters each where a blank allows it,
// broken only at blanks (the blank is dropped); a blank before position 2 is not used.
std::vector<wxString> BreakTipText(const wxString& text);

// The first tip of a start at the given time: the C library generator seeded with the time in
// seconds, its next number modulo the number of tips.
int FirstTipIndex(std::time_t seconds, int tipCount);
