#pragma once
// Clips a device context to a rectangle of layer coordinates for one scope.
//
// Unlike wxDCClipper it leaves a wxGCDC's clipping region alone: a wxGCDC made on a native cairo
// surface (the PDF capture) has no size, and ending a clipping region there clipped away
// everything drawn after the first clipped layer. wxSVGFileDC writes its clip path in device
// coordinates while it draws in logical ones, so it gets the rectangle moved by the origin.

#include <wx/dc.h>
#include <wx/dcgraph.h>
#include <wx/dcsvg.h>
#include <wx/graphics.h>

class mpClipper {
public:
    mpClipper(wxDC& dc, const wxRect& logical) : m_dc(dc) {
        // A wxGCDC on a native context re-clips to its own size (none) when its clipping region
        // is destroyed: its graphics context saves and restores the clip instead.
        if (auto* gcdc = dynamic_cast<wxGCDC*>(&dc))
            m_gc = gcdc->GetGraphicsContext();
        if (m_gc) {
            m_gc->PushState();
            m_gc->Clip(logical.x, logical.y, logical.width, logical.height);
            return;
        }
        wxRect clip = logical;
        if (dynamic_cast<wxSVGFileDC*>(&dc))
            clip.SetPosition(wxPoint(dc.LogicalToDeviceX(logical.x), dc.LogicalToDeviceY(logical.y)));
        dc.SetClippingRegion(clip);
    }
    ~mpClipper() {
        if (m_gc)
            m_gc->PopState();
        else
            m_dc.DestroyClippingRegion();
    }
    mpClipper(const mpClipper&) = delete;
    mpClipper& operator=(const mpClipper&) = delete;

private:
    wxDC& m_dc;
    wxGraphicsContext* m_gc = nullptr;
};
