#pragma once
#include <wx/colour.h>

class wxGauge;

// Gives a gauge its background and bar colour. GTK's progress bar ignores the bar colour and
// paints the background over the whole widget, which would hide the bar; here both become
// visible as a solid bar on a solid trough of the gauge's height.
void SetGaugeColours(wxGauge* gauge, const wxColour& background, const wxColour& bar);
