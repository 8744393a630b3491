#pragma once
// Clips a device context to a rectangle of layer coordinates for one scope.
//
// Unlike wxDCClipper it does not put back a clipping box read from the context: a context made
// on a native cairo surface (the PDF capture) has no size, and restoring its "box" clipped away
// everything drawn after the first clipped layer. wxSVGFileDC writes its clip path in device
// coordinates while it draws in logical ones, so it gets the rectangle moved by the origin.

#include <wx/dc.h>
#include <wx/dcsvg.h>

class mpClipper {
public:
    mpClipper(wxDC& dc, const wxRect& logical) : m_dc(dc) {
        wxRect clip = logical;
        if (dynamic_cast<wxSVGFileDC*>(&dc))
            clip.SetPosition(wxPoint(dc.LogicalToDeviceX(logical.x), dc.LogicalToDeviceY(logical.y)));
        dc.SetClippingRegion(clip);
    }
    ~mpClipper() { m_dc.DestroyClippingRegion(); }
    mpClipper(const mpClipper&) = delete;
    mpClipper& operator=(const mpClipper&) = delete;

private:
    wxDC& m_dc;
};
