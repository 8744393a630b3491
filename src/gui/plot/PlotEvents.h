#pragma once
#include <wx/event.h>

// Sent synchronously to the canvas's parent from inside a paint.
// Measurement: id -1; string "%f %f" (abscissa, ordinate) from a primary-axis curve or
// "%f " (ordinate) from the secondary-axis curve; int 1 primary, 2 secondary.
wxDECLARE_EVENT(mpEVT_MEASUREMENT, wxCommandEvent);
// Note moved: id -1; the event object is the text box layer (mpInfoTextBox*) via
// GetClientData().
wxDECLARE_EVENT(mpEVT_NOTE_MOVED, wxCommandEvent);
