#pragma once
// Seven-segment read-outs: a number display and a clock display.

#include <wx/window.h>

class kwxLCDDisplay : public wxWindow {
public:
    kwxLCDDisplay(wxWindow* parent, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize);
    void SetNumberDigits(int digits);
    int GetNumberDigits() const { return m_digits; }
    // The text shown: digits, '.', '-', ' ' and a few letters.
    void SetValue(const wxString& value);
    const wxString& GetValue() const { return m_value; }

protected:
    int m_digits = 6;
    wxString m_value;
};

class kwxLCDClock : public kwxLCDDisplay {
public:
    kwxLCDClock(wxWindow* parent, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);
    // Shows a number of seconds as "%H:%M:%S" (hours modulo 24).
    void SetSeconds(long seconds);
};
