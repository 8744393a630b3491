#pragma once
// Shaded vertical bands over the plot area, one per span of abscissas, each with a label at its
// top. A left-button drag that starts on a band's edge (the nearest one within grabDistance)
// moves that edge and no other to its end, also where it passes another band's edge; the owner
// hears of it through onEdgeMoved (called from inside the paint, so it should only schedule its
// work).

#include "plot/mpLayers.h"

#include <wx/colour.h>

#include <functional>
#include <vector>

class mpBands : public mpLayer {
public:
    struct Band {
        double start = 0;
        double end = 0;
        wxColour colour;
        wxString label;
        bool shown = true;
    };

    mpBands();
    void Plot(wxDC& dc, mpWindow& canvas) override;

    // The pixel x (centre coordinates) of abscissa x on the canvas.
    static int PixelX(const mpWindow& canvas, double x);

    std::vector<Band> bands;
    // A press this many pixels (at 96 DPI) or closer to an edge grabs it.
    int grabDistance = 5;
    // Band index, after a drag step moved one of its edges.
    std::function<void(size_t)> onEdgeMoved;

    wxDECLARE_CLASS(mpBands);

private:
    // Moves the edge under the pointer's previous position to its current one; the index of
    // the band whose edge moved, or -1.
    int FollowDrag(const mpWindow& canvas, const wxRect& area);

    // The edge the drag of press m_press holds (band index, its end or its start); none (-1)
    // for a drag that started away from every edge.
    unsigned m_press = 0;
    int m_heldBand = -1;
    bool m_heldEnd = false;
};

// The key under which `layer` is on the canvas, or -1.
int FindLayerKey(const mpWindow& canvas, const mpLayer* layer);
