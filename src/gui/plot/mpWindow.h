#pragma once
// The plot canvas: a scrolled window that holds an ordered table of layers (axes, curves,
// information boxes), keeps the visible part of the data plane and its scales, paints all
// layers through an off-screen bitmap and turns the mouse into zoom, pan, a context menu and
// the probe point of the measurement cursors. It knows nothing of recordings.
//
// Coordinates: layers draw with the device origin at the centre of the canvas. A data point
// (x, y) lands at px = (x - centerX) * scaleX and py = (centerY - y) * scaleY (secondary
// vertical axis: centerY2, scaleY2), truncated toward zero.
//
// Sizes: the layers' fixed sizes are pixels of a 96-DPI screen, drawn times the draw scale
// (plot/mpScaling.h): Px() for lengths, ScaledFont() and ScaledPen() for fonts and pens.

#include <wx/bitmap.h>
#include <wx/datetime.h>
#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/menu.h>
#include <wx/pen.h>
#include <wx/scrolwin.h>

#include <map>

class mpLayer;

// Context menu commands.
enum {
    mpID_FIT = 2000,
    mpID_ZOOM_IN = 2001,
    mpID_ZOOM_OUT = 2002,
    mpID_CENTER = 2003,
};

class mpWindow : public wxScrolledWindow {
public:
    mpWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = 0);
    ~mpWindow() override;

    // Layers. The canvas refers to them; their owner keeps them alive.
    // A null layer is refused (false, nothing repainted).
    bool AppendLayer(mpLayer* layer);
    void RemoveLayer(int key);
    // The layer under `key`, or null.
    mpLayer* LayerAt(int index) const;
    int LayerCount() const { return static_cast<int>(m_layers.size()); }
    // True when a curve on the secondary vertical axis is on the canvas.
    bool HasSecondaryCurve() const;
    // The layers in key order (the order they are painted in).
    const std::map<int, mpLayer*>& GetLayers() const { return m_layers; }

    // View.
    // Takes the data ranges from the layers that have bounds; false when none has.
    bool UpdateBounds();
    // Updates the scroll geometry to the view and asks for a repaint.
    void RefreshView();
    // Shows all data: the left and right margins free at the sides, the bottom margin above and
    // below.
    void FitToData();
    void ZoomIn();
    // Never farther out than FitToData: no time before or after the data and no values below
    // or above their range come into view.
    void ZoomOut();
    // Moves the view so that the window point `at` comes to the centre (secondary axis stays).
    void CenterAt(const wxPoint& at);

    // Draw scale: 1 at 96 DPI. It follows the window's screen (mpWindowDrawScale) unless one is
    // set; 0 follows the screen again. Call RefreshView (or FitToData) afterwards.
    double GetDrawScale() const;
    void SetDrawScale(double scale) { m_drawScale = scale > 0 ? scale : 0; }
    // The scale set, 0 while the canvas follows its screen.
    double GetChosenDrawScale() const { return m_drawScale; }
    // `pixels` at 96 DPI, at the draw scale.
    int Px(int pixels) const;
    // The font as large as the draw scale wants it on `dc` (which may draw it larger by itself).
    wxFont ScaledFont(const wxDC& dc, const wxFont& font) const;
    // The pen with its width at the draw scale.
    wxPen ScaledPen(const wxPen& pen) const;
    // Takes the margins the layers need on `dc` at the current view (mpLayer::WidenMargins).
    void UpdateMargins(wxDC& dc);

    // Measurement cursors: cross-hair pointer while on. No repaint.
    void SetCursorPrimary(bool on);
    void SetCursorSecondary(bool on);
    bool GetCursorPrimary() const { return m_cursorPrimary; }
    bool GetCursorSecondary() const { return m_cursorSecondary; }

    int GetScreenWidth() const { return m_screenWidth; }
    int GetScreenHeight() const { return m_screenHeight; }
    double GetScaleX() const { return m_scaleX; }
    double GetScaleY() const { return m_scaleY; }
    double GetScaleY2() const { return m_scaleY2; }
    double GetCenterX() const { return m_centerX; }
    double GetCenterY() const { return m_centerY; }
    double GetCenterY2() const { return m_centerY2; }
    double GetBoundsMinX() const { return m_boundsMinX; }
    double GetBoundsMaxX() const { return m_boundsMaxX; }
    double GetBoundsMinY() const { return m_boundsMinY; }
    double GetBoundsMaxY() const { return m_boundsMaxY; }
    double GetBoundsMinY2() const { return m_boundsMinY2; }
    double GetBoundsMaxY2() const { return m_boundsMaxY2; }
    // Pixels under the time axis line (and free above the data when fitted): the margin set,
    // times the draw scale.
    int GetBottomMargin() const { return Px(m_bottomMargin); }
    // Pixels left of the left-hand axis line and right of the right-hand one (kept free at the
    // right by FitToData when there is none): 50 at 96 DPI, more where the axes' labels and
    // titles need it. As of the last paint or fit.
    int GetMarginLeft() const { return m_marginLeft; }
    int GetMarginRight() const { return m_marginRight; }
    // Pixels above the plot area, for the title and legend rows.
    int GetMarginTop() const { return Px(30); }
    bool GetAbsoluteTime() const { return m_absoluteTime; }
    const wxDateTime& GetTimeBase() const { return m_timeBase; }
    // Window position of the last left press or left drag step.
    wxPoint GetProbePoint() const { return m_probePoint; }
    // Window position the measurement cursors read: the probe point, except that a press and
    // drag on an information box (which moves the box) leaves it where it was.
    wxPoint GetCursorPoint() const { return m_cursorPoint; }
    // The frame the curves are drawn in, in centre coordinates (as of the last paint): inside
    // the left axis, up to the right-hand axis when a secondary curve is on (else the right
    // edge), from under the title rows down to the time axis, the axis lines excluded.
    wxRect GetPlotArea() const;
    // Pointer movement (previous minus current) of the latest left drag step; cleared by
    // every paint so that a box follows each drag step exactly once.
    wxPoint GetDragDelta() const { return m_dragDelta; }
    // The left button went down on an information box and is not up yet.
    bool DraggingBox() const { return m_draggingBox; }
    // How many times the left button went down on the canvas: a drag's steps follow one press.
    unsigned GetPressCount() const { return m_pressCount; }
    wxPoint GetMenuPoint() const { return m_menuPoint; }

    // In pixels at 96 DPI.
    void SetBottomMargin(int margin) { m_bottomMargin = margin; }
    void SetAbsoluteTime(bool on) { m_absoluteTime = on; }
    void SetTimeBase(const wxDateTime& start) { m_timeBase = start; }
    // Direct view setters; call RefreshView afterwards to show the change.
    void SetScaleX(double s) {
        m_scaleX = s;
        m_fitted = false;
    }
    void SetScaleY(double s) {
        m_scaleY = s;
        m_fitted = false;
    }
    void SetScaleY2(double s) { m_scaleY2 = s; }
    void SetCenterX(double c) {
        m_centerX = c;
        m_fitted = false;
    }
    void SetCenterY(double c) {
        m_centerY = c;
        m_fitted = false;
    }
    void SetCenterY2(double c) { m_centerY2 = c; }

    // Fills 0, 0, screenWidth, screenHeight with the background and plots every layer into
    // dc as it is (origin and scale are the caller's). Printing uses it.
    void DrawLayers(wxDC& dc);
    // Draws the layers as a canvas of width x height would show them, around the device origin
    // the caller set: every sample when `whole`, else the time and value ranges this canvas
    // shows now, whatever its own size. The canvas keeps its own view.
    void DrawLayersAt(wxDC& dc, int width, int height, bool whole);
    // A bitmap of the client size holding what the canvas shows.
    wxBitmap CaptureImage();

    // One paint as the paint event does it, copied into `target` (its size becomes the screen
    // size). Lets a test or a printout paint without an expose event.
    void PaintOn(wxDC& target);
    // How many times the off-screen bitmap has been (re)created.
    int GetBufferCreations() const { return m_bufferCreations; }
    wxMenu& GetContextMenu() { return m_popupMenu; }

    // Event handlers, public so that the mouse and the menu can be driven without a pointer.
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnScroll(wxScrollWinEvent& event);
    void OnDpiChanged(wxDPIChangedEvent& event);
    void OnMouseRightDown(wxMouseEvent& event);
    void OnMouseRightUp(wxMouseEvent& event); // also the middle button
    void OnMouseMotion(wxMouseEvent& event);
    void OnMouseLeftDown(wxMouseEvent& event);
    void OnMouseLeftUp(wxMouseEvent& event);
    void OnMouseWheel(wxMouseEvent& event);
    void OnCenter(wxCommandEvent& event);
    void OnFit(wxCommandEvent& event);
    void OnZoomIn(wxCommandEvent& event);
    void OnZoomOut(wxCommandEvent& event);

protected:
    // Opens the context menu at window point `at`; tests override it to see that it opened.
    virtual void PopContextMenu(const wxPoint& at);

private:
    void BuildContextMenu();
    void PrepareBuffer(int width, int height);
    void FillBackground(wxDC& dc);
    // Scales no smaller than FitToData's and the view's edges no farther out than its.
    void KeepInsideFit();
    // The margins for the current view on a canvas of width x height, measured on a context
    // of the screen's.
    void MeasureMargins(int width, int height);
    // The pointer for the current state: cross-hair while a measurement cursor is on.
    void RestorePointer();
    // True when window point `at` lies on an information box drawn at the last paint.
    bool OnInfoBox(const wxPoint& at) const;

    std::map<int, mpLayer*> m_layers;
    // The view shows all data as FitToData left it: a new size fits it again. Zooming,
    // panning and scrolling keep the user's view instead.
    bool m_fitted = false;
    bool m_refitting = false; // FitToData fits once more after the scroll bars went
    double m_boundsMinX = 0, m_boundsMaxX = 0, m_boundsMinY = 0, m_boundsMaxY = 0;
    double m_boundsMinY2 = 0, m_boundsMaxY2 = 0;
    double m_scaleX = 1, m_scaleY = 1, m_scaleY2 = 1;
    double m_centerX = 150, m_centerY = 100, m_centerY2 = 0;
    int m_screenWidth = 64, m_screenHeight = 64;
    int m_bottomMargin = 30; // at 96 DPI
    int m_marginLeft = 50, m_marginRight = 50;
    double m_drawScale = 0; // 0: the window's
    bool m_absoluteTime = false;
    wxDateTime m_timeBase;
    bool m_cursorPrimary = false;
    bool m_cursorSecondary = false;
    wxPoint m_probePoint{0, 0};
    wxPoint m_cursorPoint{0, 0};
    bool m_draggingBox = false; // the left button went down on an information box
    wxPoint m_dragDelta{0, 0};
    unsigned m_pressCount = 0;
    wxPoint m_rightPressPoint{0, 0};
    bool m_movedWhileRightDown = false;
    wxPoint m_menuPoint{0, 0};
    wxMenu m_popupMenu;
    wxBitmap m_buffer;
    wxMemoryDC m_bufferDC;
    int m_bufferWidth = 0, m_bufferHeight = 0;
    int m_bufferCreations = 0;
    bool m_painting = false;

    wxDECLARE_EVENT_TABLE();
};
