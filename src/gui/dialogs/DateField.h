#pragma once
// A drop-down date picker that shows and reads its date as day/month/year (15/12/2026), the
// order of the recordings list. The toolkit's own picker on GTK writes the date in the C
// library's order, which is month/day/year whenever the user's locale is not generated.
//
// It is a wxDatePickerCtrlBase: SetValue, GetValue and the range behave as the toolkit's
// picker, and a date the user picks or types is announced with wxEVT_DATE_CHANGED.

#include <wx/datectrl.h>

class wxComboCtrl;
class DateFieldPopup;

class DateField : public wxDatePickerCtrlBase {
public:
    DateField(wxWindow* parent, wxWindowID id, const wxDateTime& date,
              const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    void SetValue(const wxDateTime& date) override;
    wxDateTime GetValue() const override;
    void SetRange(const wxDateTime& first, const wxDateTime& last) override;
    bool GetRange(wxDateTime* first, wxDateTime* last) const override;
    bool SetFont(const wxFont& font) override;

    // The text of a date ("05/06/2024"), and the date of a text: day, month and four-digit
    // year separated by '/', '.' or '-'; invalid when it is not a date.
    static wxString Text(const wxDateTime& date);
    static wxDateTime Parse(const wxString& text);

    // The date the user chose: kept when in range, announced when it differs.
    void Choose(const wxDateTime& date);

protected:
    wxSize DoGetBestSize() const override;

#ifdef __WXMSW__
    // On Windows the toolkit's picker base is the native control; this field is not one, so
    // its hooks into that control do nothing.
#if wxUSE_INTL
    wxLocaleInfo MSWGetFormat() const override { return wxLOCALE_SHORT_DATE_FMT; }
#endif
    bool MSWAllowsNone() const override { return false; }
    bool MSWOnDateTimeChange(const tagNMDATETIMECHANGE&) override { return false; }
#endif

private:
    void OnTextDone();

    wxComboCtrl* m_combo = nullptr;
    DateFieldPopup* m_popup = nullptr;
    wxDateTime m_date;
    wxDateTime m_first, m_last;
};
