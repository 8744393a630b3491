#pragma once
// The span tool's layers: the two cursors (vertical lines across the plot area at two
// abscissas) and the box with the figures between them. They draw inside the plot area, as
// the curves do, so a cursor outside the view or a box dragged over an axis is cut there.

#include "plot/mpLayers.h"

#include <functional>
#include <optional>
#include <vector>

class mpSpanCursors : public mpLayer {
public:
    mpSpanCursors();
    void Plot(wxDC& dc, mpWindow& canvas) override;

    // Window pixel column (centre coordinates) where the canvas shows abscissa x; nothing
    // when it lies too far outside the canvas to be drawn.
    static std::optional<int> PixelOf(const mpWindow& canvas, double x);

    // The abscissas of cursor A and cursor B, when set.
    std::optional<double> a;
    std::optional<double> b;
    // Called at the start of every paint of the layer (also when it draws no cursor), before
    // the layers painted after it: lets the owner bring the figures up to date with the view
    // and the data.
    std::function<void(mpWindow&)> beforePlot;

    wxDECLARE_ABSTRACT_CLASS(mpSpanCursors);
};

// A box of text lines in the look of the measurement legend. It opens beside its anchor
// (placed by the owner) and, like the legend, never opens cut off at the right edge; after
// that it stays where the user drags it.
class mpSpanBox : public mpInfoLayer {
public:
    mpSpanBox();
    void Plot(wxDC& dc, mpWindow& canvas) override;

    std::vector<wxString> lines; // nothing drawn without lines
    wxPoint anchor{0, 0};        // where the box opens, centre coordinates

    wxDECLARE_ABSTRACT_CLASS(mpSpanBox);
};
