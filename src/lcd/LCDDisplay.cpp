/*
 * Keeps the text and digit count of a read-out and requests a repaint after each change. The clock
 * turns seconds into text and hands it to SetValue.
 */
#include "lcd/LCDDisplay.h"

// Placeholder until the seven-segment drawing lands.
kwxLCDDisplay::kwxLCDDisplay(wxWindow* parent, const wxPoint& pos, const wxSize& size)
    : wxWindow(parent, wxID_ANY, pos, size) {}
void kwxLCDDisplay::SetNumberDigits(int digits) { m_digits = digits; Refresh(); }
void kwxLCDDisplay::SetValue(const wxString& value) { m_value = value; Refresh(); }
kwxLCDClock::kwxLCDClock(wxWindow* parent, const wxPoint& pos, const wxSize& size)
    : kwxLCDDisplay(parent, pos, size) {}
void kwxLCDClock::SetSeconds(long seconds) {
    long s = seconds % 86400;
    // The remainder keeps the sign of its operand, so -1 becomes 86399 and shows as 23:59:59.
    if (s < 0) s += 86400;
    SetValue(wxString::Format("%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60));
}
