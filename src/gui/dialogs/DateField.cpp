/*
 * Builds a date picker from a combo control whose text is day/month/year and whose popup is a
 * calendar. A date picked in the calendar and a date typed as text both end in Choose, which
 * checks the range, stores the date and announces a change. SetValue stores and shows a date
 * without an event or a range check. m_date is the one true value: the text is rewritten from it,
 * and the popup reads it whenever it opens.
 */
#include "dialogs/DateField.h"

#include <wx/calctrl.h>
#include <wx/combo.h>
#include <wx/dateevt.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <cstdlib>

// The calendar that drops down below the text.
class DateFieldPopup : public wxCalendarCtrl, public wxComboPopup {
public:
    explicit DateFieldPopup(DateField* owner) : owner(owner) {}

    bool Create(wxWindow* parent) override {
        if (!wxCalendarCtrl::Create(parent, wxID_ANY, wxDefaultDateTime, wxPoint(0, 0),
                                    wxDefaultSize,
                                    wxCAL_SEQUENTIAL_MONTH_SELECTION | wxCAL_SHOW_HOLIDAYS))
            return false;
        // The popup closes first, so that whatever handles the date event raised by Choose does
        // not run with the calendar still open.
        Bind(wxEVT_CALENDAR_SEL_CHANGED, [this](wxCalendarEvent&) {
            Dismiss();
            this->owner->Choose(GetDate());
        });
        return true;
    }
    wxWindow* GetControl() override { return this; }
    // Answers with the field's stored date, not the calendar's selection, so a day that Choose
    // refuses never becomes the text.
    wxString GetStringValue() const override { return DateField::Text(owner->GetValue()); }
    // Ignored because OnPopup sets the calendar from the stored date.
    void SetStringValue(const wxString&) override {}
    void OnPopup() override {
        if (owner->GetValue().IsValid())
            SetDate(owner->GetValue());
    }
    wxSize GetAdjustedSize(int minWidth, int, int) override {
        const wxSize best = GetBestSize();
        return wxSize(std::max(best.x, minWidth), best.y);
    }

private:
    DateField* owner;
};

DateField::DateField(wxWindow* parent, wxWindowID id, const wxDateTime& date, const wxPoint& pos,
                     const wxSize& size) {
    Create(parent, id, pos, size, wxBORDER_NONE | wxTAB_TRAVERSAL);
    m_combo = new wxComboCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                              wxTE_PROCESS_ENTER);
    m_popup = new DateFieldPopup(this);
    m_combo->SetPopupControl(m_popup);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_combo, 1, wxEXPAND);
    SetSizer(sizer);
    // A typed date counts when the user leaves the field or presses Enter.
    m_combo->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { OnTextDone(); });
    m_combo->GetTextCtrl()->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        // The text control needs the focus event for its own work, so it must be passed on.
        event.Skip();
        OnTextDone();
    });
    // Only possible now, since SetValue writes into m_combo. The initial size comes last because
    // the best size is measured from the finished combo.
    SetValue(date);
    SetInitialSize(size);
}

wxString DateField::Text(const wxDateTime& date) {
    return date.IsValid() ? date.Format("%d/%m/%Y") : wxString();
}

wxDateTime DateField::Parse(const wxString& text) {
    // "5.6.2024" becomes "5/6/2024" and splits into 5, 6 and 2024; wxDateTime counts months from
    // 0, so June is passed as 5. The month is tested before GetNumberOfDays uses it, which then
    // refuses 31/02/2024. A two-digit year fails the length test.
    wxString t = text.Strip(wxString::both);
    t.Replace(".", "/");
    t.Replace("-", "/");
    long day = 0, month = 0, year = 0;
    const wxArrayString parts = wxSplit(t, '/', '\0');
    if (parts.size() != 3 || !parts[0].ToLong(&day) || !parts[1].ToLong(&month) ||
        !parts[2].ToLong(&year) || parts[2].length() != 4 || month < 1 || month > 12 || year < 1 ||
        day < 1 ||
        day > wxDateTime::GetNumberOfDays(static_cast<wxDateTime::Month>(month - 1),
                                          static_cast<int>(year)))
        return wxDefaultDateTime;
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day),
                      static_cast<wxDateTime::Month>(month - 1), static_cast<int>(year));
}

void DateField::SetValue(const wxDateTime& date) {
    // Drops the time of day, so that the stored value is a plain date. ChangeValue, unlike the
    // combo's SetValue, sends no text event.
    m_date = date.IsValid() ? wxDateTime(date.GetDateOnly()) : wxDefaultDateTime;
    m_combo->ChangeValue(Text(m_date));
}

wxDateTime DateField::GetValue() const {
    return m_date;
}

void DateField::SetRange(const wxDateTime& first, const wxDateTime& last) {
    m_first = first;
    m_last = last;
}

bool DateField::GetRange(wxDateTime* first, wxDateTime* last) const {
    if (first)
        *first = m_first;
    if (last)
        *last = m_last;
    // Both limits are handed out even when unset; the result tells whether at least one of them is
    // set.
    return m_first.IsValid() || m_last.IsValid();
}

bool DateField::SetFont(const wxFont& font) {
    const bool changed = wxDatePickerCtrlBase::SetFont(font);
    if (m_combo)
        m_combo->SetFont(font);
    InvalidateBestSize();
    return changed;
}

wxSize DateField::DoGetBestSize() const {
    // Room for the widest date in the field's font, and the drop-down button.
    const wxSize text = m_combo->GetTextCtrl()->GetSizeFromTextSize(
        m_combo->GetTextCtrl()->GetTextExtent("28/08/2088"));
    return wxSize(text.x + m_combo->GetButtonSize().x, std::max(text.y, m_combo->GetBestSize().y));
}

void DateField::Choose(const wxDateTime& date) {
    // An unset limit leaves its side open, and the limits themselves count as in range. An invalid
    // date, as Parse gives for unreadable text, is refused here too.
    const bool inRange = date.IsValid() && (!m_first.IsValid() || !date.IsEarlierThan(m_first)) &&
                         (!m_last.IsValid() || !date.IsLaterThan(m_last));
    if (!inRange) {
        // Not a date the logger can hold: the field shows the date it had.
        m_combo->ChangeValue(Text(m_date));
        return;
    }
    // Has to be worked out before SetValue overwrites m_date. The same day typed in another form
    // is still stored, which puts the text back into the standard form, but is not announced.
    const bool changed = !m_date.IsValid() || !date.IsSameDate(m_date);
    SetValue(date);
    if (!changed)
        return;
    wxDateEvent event(this, m_date, wxEVT_DATE_CHANGED);
    GetEventHandler()->ProcessEvent(event);
}

void DateField::OnTextDone() {
    // Enter followed by leaving the field calls this twice. The first call leaves the text equal
    // to Text(m_date), whether the date was taken or refused, so the second does nothing.
    if (m_combo->GetValue() != Text(m_date))
        Choose(Parse(m_combo->GetValue()));
}
