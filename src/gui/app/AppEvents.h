#pragma once
// The events of app/ (defined in AppEvents.cpp, beside the dialogs that send them).
#include <wx/event.h>

// Sent by the tips dialog to its owner when the show-at-startup box changes; the event's id
// is the box's new state (1 ticked, 0 not).
wxDECLARE_EVENT(wxEVT_TIPS_FLAG, wxCommandEvent);
