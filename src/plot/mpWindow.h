#pragma once
// Placeholder canvas until the plot library lands.
#include <wx/scrolwin.h>

class mpWindow : public wxScrolledWindow {
public:
    mpWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = 0)
        : wxScrolledWindow(parent, id, pos, size, style, "mathplot") {}
};
