/*
 * Shows usage tips one at a time, each a translated text beside its picture. The constructor pairs
 * texts and pictures by index and picks the first tip from the clock; after that m_current alone
 * decides what is painted. The next button moves m_current on and asks for a repaint, and OnPaint
 * draws through DrawTip, which breaks the text into lines every time. A change of the check box is
 * only passed to the owner as an event; nothing is stored here.
 */
#include "app/TipsDialog.h"

#include "app/AppEvents.h"
#include "app/Images.h"
#include "i18n/Translate.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <cstdlib>

namespace {
const size_t kLineLength = 40;

// Translated when the dialog is built.
const char* const kTipTexts[] = {
    wxTRANSLATE("Cte a zaznamenává živá merení ze Pulvane pri souCasném pripojení pres USB"),
    wxTRANSLATE("Zmenit nastavení Pulvane pro kontrolu zaznamenávání dat"),
    wxTRANSLATE("Stáhnout všechny zaznamenané události prutoku a tlaku ze Pulvane pres USB"),
    wxTRANSLATE(
        "Smazat všechny nahrávky na Pulvane. Tento úkon vymaže pamet, vyžaduje pripojení USB"),
    wxTRANSLATE("Otevrít dríve uloženou práci pro zobrazení dat a provedení dalších úprav"),
    wxTRANSLATE("Presunte kurzor na ikonu a automaticky se zobrazí poznámka s nápovedou"),
    wxTRANSLATE(
        "Uložit obrázek aktuálního grafu. Uložený obrázek lze importovat MS Word nebo Excel"),
};
} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(TipsDialog, wxDialog)
    EVT_PAINT(TipsDialog::OnPaint)
    EVT_BUTTON(ID_TIP_NEXT, TipsDialog::OnNextTip)
    EVT_CHECKBOX(ID_TIP_SHOW_CHECK, TipsDialog::OnShowCheck)
wxEND_EVENT_TABLE()
    // clang-format on

    std::vector<wxString> BreakTipText(const wxString& text) {
    // Looks for the last blank among the first 40 characters, so a broken line has at most 39.
    // "Zmenit nastavení Pulvane pro kontrolu zaznamenávání dat" has that blank at 37: the first
    // line ends after "kontrolu" and "zaznamenávání dat" follows as the second. An empty text
    // gives no lines.
    std::vector<wxString> lines;
    wxString rest = text;
    while (!rest.empty()) {
        if (rest.length() <= kLineLength) {
            lines.push_back(rest);
            break;
        }
        const size_t blank = rest.Left(kLineLength).find_last_of(' ');
        if (blank == wxString::npos || blank < 2) {
            // No blank to break at: a word is never cut.
            lines.push_back(rest);
            break;
        }
        lines.push_back(rest.Left(blank));
        rest = rest.Mid(blank + 1);
    }
    return lines;
}

int FirstTipIndex(std::time_t seconds, int tipCount) {
    // This reseeds the generator that the whole program shares through rand(). tipCount must be
    // above 0, as it is the divisor.
    std::srand(static_cast<unsigned>(seconds));
    return std::rand() % tipCount;
}

TipsDialog::TipsDialog(wxWindow* owner, bool showAtStart)
    : wxDialog(owner, wxID_ANY, _("Tipy pro nápovedu"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX, "dialog"),
      m_owner(owner) {
    SetBackgroundColour(wxColour(236, 233, 216));

    for (int i = 0; i < static_cast<int>(WXSIZEOF(kTipTexts)); ++i)
        m_tips.emplace_back(_(kTipTexts[i]), TipImage(i));
    m_current = FirstTipIndex(std::time(nullptr), static_cast<int>(m_tips.size()));

    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* box = new wxStaticBoxSizer(wxHORIZONTAL, this, wxEmptyString);
    m_showCheck = new wxCheckBox(this, ID_TIP_SHOW_CHECK, _("Zobrazit tipy pri spuštení"),
                                 wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "check");
    m_showCheck->SetValue(showAtStart);
    auto* next = new wxButton(this, ID_TIP_NEXT, _("Další tip"), wxDefaultPosition, wxSize(100, 30),
                              0, wxDefaultValidator, "button");
    auto* ok = new wxButton(this, wxID_OK, _("OK"), wxDefaultPosition, wxSize(100, 30), 0,
                            wxDefaultValidator, "button");
    box->Add(m_showCheck, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 10);
    box->Add(next, 0, wxLEFT, 40);
    box->Add(ok, 0, wxLEFT, 10);
    // The area above the box holds the painted picture and text.
    top->Add(box, 0, wxTOP, 100);
    SetSizer(top);
    top->SetSizeHints(this);
    top->Fit(this);
}

void TipsDialog::OnPaint(wxPaintEvent&) {
    // A paint handler must create its wxPaintDC even if it draws nothing, or the system may keep
    // sending paint events.
    wxPaintDC dc(this);
    DrawTip(dc);
}

void TipsDialog::DrawTip(wxDC& dc) const {
    // The index is not checked here: the constructor and OnNextTip keep m_current within m_tips,
    // which must therefore not be empty.
    const Tip& tip = m_tips[m_current];
    if (tip.picture.IsOk())
        dc.DrawBitmap(tip.picture, 10, 10, false);
    int y = 15;
    for (const wxString& line : BreakTipText(tip.text)) {
        dc.DrawText(line, 100, y);
        y += 20;
    }
}

void TipsDialog::OnNextTip(wxCommandEvent&) {
    ++m_current;
    if (m_current >= static_cast<int32_t>(m_tips.size()))
        m_current = 0;
    // Erases the background as well, so that no lines of a longer tip remain under a shorter one.
    Refresh(true);
}

void TipsDialog::OnShowCheck(wxCommandEvent&) {
    if (!m_owner)
        return;
    // The state of the box travels as the event's id, 1 for ticked and 0 for not, so the owner
    // reads it with GetId().
    wxCommandEvent flag(wxEVT_TIPS_FLAG, m_showCheck->GetValue() ? 1 : 0);
    flag.SetEventObject(this);
    m_owner->GetEventHandler()->ProcessEvent(flag);
}
