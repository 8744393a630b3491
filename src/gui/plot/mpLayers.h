#pragma once
// The layers of the plot canvas: axes, curves and floating information boxes. The canvas calls
// Plot(dc, canvas) of each layer at every paint with the device origin at the canvas centre;
// a layer reads the screen size, scales and centres from the canvas.

#include <wx/brush.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/object.h>
#include <wx/pen.h>
#include <wx/string.h>

#include <cstddef>
#include <memory>
#include <vector>

class wxDC;
class mpWindow;

// What a layer is, as the canvas and the legend see it.
enum mpLayerKind {
    mpKIND_AXIS = 1,
    mpKIND_CURVE = 2,           // on the primary vertical axis
    mpKIND_CURVE_SECONDARY = 3, // on the secondary vertical axis
    mpKIND_INFO = 4,
};

class mpLayer : public wxObject {
public:
    mpLayer();

    // Curves have a data range; axes and boxes have none.
    virtual bool HasBounds() const { return false; }
    virtual double MinX() const { return -1; }
    virtual double MaxX() const { return 1; }
    virtual double MinY() const { return -1; }
    virtual double MaxY() const { return 1; }
    virtual void Plot(wxDC& dc, mpWindow& canvas) = 0;
    // Widens the canvas's side margins (pixels left of the left-hand axis line and right of the
    // right-hand one) to what the layer's text needs on `dc` at the canvas's view. Called
    // before every paint and fit; most layers need nothing.
    virtual void WidenMargins(wxDC& dc, const mpWindow& canvas, int& left, int& right) const;

    wxString zName; // associated quantity (legend's second line)
    wxString zUnit;
    wxString yName; // the curve's own quantity (legend's first line)
    wxString yUnit;
    bool markerShown = false;
    double markerX = 0; // the marked sample's abscissa (its time)
    double markerY = 0;
    double markerZ = 0;
    wxFont font;
    wxPen pen;
    wxString name; // axis title or curve title
    wxString subtitle;
    wxString footnote;
    bool continuous = false; // a curve joins its points; otherwise it draws dots
    wxBrush brush;
    int kind = 0; // mpLayerKind
    bool visible = true;

    wxDECLARE_ABSTRACT_CLASS(mpLayer);
};

// Horizontal (time) axis.
class mpScaleX : public mpLayer {
public:
    explicit mpScaleX(const wxString& name = "X", int align = 2, bool ticks = true,
                      bool reserveRight = false);
    void Plot(wxDC& dc, mpWindow& canvas) override;

    int align;         // 0 hides the title
    bool ticks;        // tick marks; false draws dotted grid lines instead
    bool reserveRight; // keeps ticks off the right margin beside a right-hand axis

    wxDECLARE_ABSTRACT_CLASS(mpScaleX);
};

// Primary vertical axis, at the left.
class mpScaleY : public mpLayer {
public:
    explicit mpScaleY(const wxString& name = "Y", int align = 2, bool ticks = true,
                      bool reserveRight = false);
    void Plot(wxDC& dc, mpWindow& canvas) override;
    // Room at the left for the tick labels beside the title, which stands along the canvas's
    // edge (at 96 DPI only for labels wider than the margin).
    void WidenMargins(wxDC& dc, const mpWindow& canvas, int& left, int& right) const override;

    int align;
    bool ticks;
    bool reserveRight;   // grid lines stop at the right margin
    wxString legendWord; // beside the curve's legend sample; the name up to its first blank
    wxString topNote;    // beside the reference line's legend sample

    wxDECLARE_ABSTRACT_CLASS(mpScaleY);
};

// Secondary vertical axis, at the right.
class mpScaleYArdo : public mpLayer {
public:
    explicit mpScaleYArdo(const wxString& name = "Y", int align = 5, bool ticks = true);
    void Plot(wxDC& dc, mpWindow& canvas) override;
    // Room at the right, as mpScaleY at the left.
    void WidenMargins(wxDC& dc, const mpWindow& canvas, int& left, int& right) const override;

    int align;
    bool ticks;

    wxDECLARE_ABSTRACT_CLASS(mpScaleYArdo);
};

// Which vertical axis a curve is drawn against.
enum class mpYAxis {
    Primary,   // the left-hand axis: centerY, scaleY
    Secondary, // the right-hand axis of a curve drawn over another graph: centerY2, scaleY2
};

// A curve. Subclasses deliver the points. On the secondary axis a curve is an overlay: it
// draws no titles (the graph's primary curve does), its legend sample sits on the third
// legend row, the canvas's secondary cursor measures it and its marker keeps no associated
// value.
class mpFXY : public mpLayer {
public:
    explicit mpFXY(const wxString& name = wxEmptyString, int cornerFlags = 0,
                   mpYAxis axis = mpYAxis::Primary);

    bool HasBounds() const override { return true; }
    void Plot(wxDC& dc, mpWindow& canvas) override;
    bool OnSecondaryAxis() const { return kind == mpKIND_CURVE_SECONDARY; }

    virtual void Rewind() = 0;
    virtual bool NextPoint(double& x, double& y) = 0;
    // z is the associated value, -1 when the curve has none.
    virtual bool PointAt(size_t i, double& x, double& y, double& z) const = 0;
    virtual size_t PointCount() const = 0;
    // The points as arrays, when they are stored so; lets long curves be drawn from the
    // visible part only. `increasing` tells that the abscissas never decrease.
    virtual bool SampleArrays(const float*& xs, const float*& ys, size_t& count,
                              bool& increasing) const;

    // The sample nearest to abscissa x (the earlier one on a tie); false without points.
    bool NearestSample(double x, double& sampleX, double& sampleY, double& sampleZ);

    bool referenceLine = false;   // a horizontal line such as the target flow
    // Neighbouring points farther apart in abscissa than this are not joined: the line stops
    // where no samples were taken instead of bridging the hole. 0 joins every point.
    double gapStep = 0;
    bool hideLegendSample = true; // for a reference line: no legend sample
    // A second recording drawn for comparison: its range widens its axis's range, its legend
    // entry (sample and title) sits at the right-hand end of its row, and it draws no titles,
    // takes no marker and the measurement cursors never read it.
    bool comparison = false;
    int cornerFlags;              // & 3: where the title goes
    int markerPx = 0;
    int markerPy = 0;

private:
    void DrawTitles(wxDC& dc, const mpWindow& canvas);
    // The sample and title ending at `right`, on the row at `y`.
    void DrawComparisonLegend(wxDC& dc, const mpWindow& canvas, int right, int y);

    wxDECLARE_ABSTRACT_CLASS(mpFXY);
};

// A curve of one's own points on the secondary vertical axis.
class mpFXYArdo : public mpFXY {
public:
    explicit mpFXYArdo(const wxString& name = wxEmptyString, int cornerFlags = 0);

    wxDECLARE_ABSTRACT_CLASS(mpFXYArdo);
};

// A series of values several curves can hold at once without a copy each (the time of a
// recording is the abscissa of all its curves). Never changed once handed over.
using mpSeries = std::shared_ptr<const std::vector<float>>;

// The extremes of a series and whether it never decreases (and holds no NaN): what a curve's
// bounds come from, found once for all the curves that hold the series.
struct mpSeriesExtent {
    float low = 0, high = 0;
    bool increasing = true;
};
mpSeriesExtent mpExtentOf(const std::vector<float>& values);
// A series with its extent.
struct mpKnownSeries {
    mpSeries values;
    mpSeriesExtent extent;
};
mpKnownSeries mpKnow(mpSeries values);

// Point storage of the vector curves: single-precision samples as the recordings hold them,
// and the bounds computed when they are set.
class mpPointStore {
public:
    // Copies the points and computes the bounds: the data range widened by 0.5 on every side;
    // with a floor, maxY reaches at least floorY + 0.5. xs and ys must be equally long.
    void Set(const std::vector<float>& x, const std::vector<float>& y, const std::vector<float>* z,
             const double* floorY);
    // The same holding the given series (null z: zs left as they are); a series is copied
    // only where it must be scaled or cut.
    // The extents, when given, are those of x and y (y's is used only where y is not scaled).
    void Share(mpSeries x, mpSeries y, mpSeries z, const double* floorY,
               const mpSeriesExtent* xExtent = nullptr, const mpSeriesExtent* yExtent = nullptr);
    // Adds `count` points after the stored ones and widens the bounds by them alone: the
    // result is what Set with all points gives. z (when given) extends zs; without it zs is
    // left as it is.
    void Append(const float* x, const float* y, const float* z, size_t count, const double* floorY);
    // A value as the store keeps it: times yScale (zScale for an associated value).
    float ScaledY(float y) const { return yScale == 1.0 ? y : static_cast<float>(y * yScale); }
    float ScaledZ(float z) const { return zScale == 1.0 ? z : static_cast<float>(z * zScale); }
    void Rewind() { readIndex = 0; }
    bool NextPoint(double& x, double& y);
    bool PointAt(size_t i, double& x, double& y, double& z) const;
    size_t PointCount() const { return x_.values->size(); }

    const std::vector<float>& Xs() const { return *x_.values; }
    const std::vector<float>& Ys() const { return *y_.values; }
    const std::vector<float>& Zs() const { return *z_.values; }

    // What the values (and the floor) and the associated values are multiplied by as they are
    // set or appended: another unit than the one they came in.
    double yScale = 1.0, zScale = 1.0;
    // What the measurement cursor reads at each point where that is not the drawn height (a
    // curve drawn as a smoothed view reads the samples as measured); empty: the drawn ys.
    std::vector<float> readings;
    unsigned readIndex = 0;
    double minX = -1, maxX = 1, minY = -1, maxY = 1;
    bool increasing = true; // xs never decrease (and hold no NaN)

private:
    // A series the store may change: its own, held by no one else (a shared one is copied
    // first).
    struct Held {
        mpSeries values = std::make_shared<std::vector<float>>();
        bool own = true;
        std::vector<float>& Writable();
    };
    // The series multiplied by factor (itself when the factor is 1).
    static mpSeries Scaled(mpSeries values, double factor);
    // Takes points [from, size) into the running extremes and the increasing flag.
    void Accumulate(size_t from);
    void ComputeBounds(const double* floorY);

    Held x_, y_, z_;

    float m_lowX = 0, m_highX = 0, m_lowY = 0, m_highY = 0; // extremes of the stored points
};

// A curve that keeps its points in vectors, on either vertical axis.
class mpFXYVector : public mpFXY {
public:
    explicit mpFXYVector(const wxString& name = wxEmptyString, int cornerFlags = 0,
                         mpYAxis axis = mpYAxis::Primary);

    void SetPoints(const std::vector<float>& xs, const std::vector<float>& ys,
                   const std::vector<float>& zs, double floorY);
    // zs keeps its content.
    void SetPointsXY(const std::vector<float>& xs, const std::vector<float>& ys, double floorY);
    // SetPoints and SetPointsXY holding the series rather than copies of them.
    void SharePoints(mpSeries xs, mpSeries ys, mpSeries zs, double floorY);
    void SharePointsXY(mpSeries xs, mpSeries ys, double floorY);
    // The same with the series' extents known: no pass over the values for the bounds.
    void SharePoints(const mpKnownSeries& xs, const mpKnownSeries& ys, mpSeries zs, double floorY);
    void SharePointsXY(const mpKnownSeries& xs, const mpKnownSeries& ys, double floorY);
    // The points of a series that grew: the curve already holds the first PointCount() of
    // them and takes only the rest (zs too when given; it may be null). Bounds as SetPoints.
    void AppendPoints(const std::vector<float>& xs, const std::vector<float>& ys,
                      const std::vector<float>* zs, double floorY);
    // The values the cursor reads at the points in place of their heights, one per point; the
    // next SetPoints or AppendPoints drops them.
    void SetReadings(const std::vector<float>& values) {
        m_points.readings = values;
        for (float& v : m_points.readings)
            v = m_points.ScaledY(v);
    }

    void Rewind() override { m_points.Rewind(); }
    bool NextPoint(double& x, double& y) override { return m_points.NextPoint(x, y); }
    bool PointAt(size_t i, double& x, double& y, double& z) const override {
        return m_points.PointAt(i, x, y, z);
    }
    size_t PointCount() const override { return m_points.PointCount(); }
    bool SampleArrays(const float*& xs, const float*& ys, size_t& count,
                      bool& increasing) const override;
    double MinX() const override { return m_points.minX; }
    double MaxX() const override { return m_points.maxX; }
    double MinY() const override { return m_points.minY; }
    double MaxY() const override { return m_points.maxY; }

    const std::vector<float>& GetXs() const { return m_points.Xs(); }
    const std::vector<float>& GetYs() const { return m_points.Ys(); }
    const std::vector<float>& GetZs() const { return m_points.Zs(); }

    // The factors the values and the associated values (and the floor) are drawn with, from
    // the next points set on: the curve shows them in another unit than they are given in.
    void SetValueScale(double y, double z) {
        m_points.yScale = y;
        m_points.zScale = z;
    }
    double ValueScale() const { return m_points.yScale; }
    double AssociatedScale() const { return m_points.zScale; }
    // A value given as the curve holds it.
    float ScaledY(float y) const { return m_points.ScaledY(y); }

protected:
    // Points without associated values (zs emptied) and without a floor.
    void SetPointsOnly(const std::vector<float>& xs, const std::vector<float>& ys);
    void SharePointsOnly(mpSeries xs, mpSeries ys);
    void SharePointsOnly(const mpKnownSeries& xs, const mpKnownSeries& ys);
    void AppendPointsOnly(const std::vector<float>& xs, const std::vector<float>& ys);

private:
    mpPointStore m_points;

    wxDECLARE_ABSTRACT_CLASS(mpFXYVector);
};

// The vector curve on the secondary vertical axis.
class mpFXYVectorArdo : public mpFXYVector {
public:
    explicit mpFXYVectorArdo(const wxString& name = wxEmptyString, int cornerFlags = 0);

    // Empties zs; no floor.
    void SetPointsXY(const std::vector<float>& xs, const std::vector<float>& ys) {
        SetPointsOnly(xs, ys);
    }
    void SharePointsXY(mpSeries xs, mpSeries ys) { SharePointsOnly(std::move(xs), std::move(ys)); }
    void SharePointsXY(const mpKnownSeries& xs, const mpKnownSeries& ys) {
        SharePointsOnly(xs, ys);
    }
    // The points of a series that grew, as AppendPoints: no associated values, no floor.
    void AppendPointsXY(const std::vector<float>& xs, const std::vector<float>& ys) {
        AppendPointsOnly(xs, ys);
    }

    wxDECLARE_ABSTRACT_CLASS(mpFXYVectorArdo);
};

// A floating box in pixel coordinates relative to the canvas centre. The left button drags
// it; it keeps its relative place when the canvas is resized.
class mpInfoLayer : public mpLayer {
public:
    mpInfoLayer();
    mpInfoLayer(const wxRect& rect, const wxBrush& brush);

    virtual void UpdateInfo(mpWindow& canvas);
    virtual bool IsInfo() const { return true; }
    // Edges included.
    virtual bool Contains(const wxPoint& point) const;
    // Puts the box at reference + (dx, dy).
    virtual void Move(int dx, int dy);
    // Remembers the current position as the reference.
    virtual void UpdateReference();
    // Draws the box's rectangle.
    void Plot(wxDC& dc, mpWindow& canvas) override;

    wxPoint GetPosition() const { return rect.GetPosition(); }
    wxSize GetSize() const { return rect.GetSize(); }

    wxRect rect;
    wxPoint reference;
    int lastCanvasWidth = 1;
    int lastCanvasHeight = 1;
    bool shown = false; // the last paint drew the box (an empty legend or note draws none)

protected:
    // Dragging, keeping the place on resize, selecting brush and font. False when hidden.
    bool BeginPlot(wxDC& dc, mpWindow& canvas);
    // Keeps the box (its size already known) inside the plot area, off the axes and their
    // titles, and off the other boxes shown: moved below (or else above) one it would cover.
    void PlaceInside(mpWindow& canvas);

    wxDECLARE_ABSTRACT_CLASS(mpInfoLayer);
};

// Lists the marked values of the curves that carry a measurement marker. When it appears it
// is moved left as far as needed to show whole at the canvas's right edge.
class mpInfoLegend : public mpInfoLayer {
public:
    mpInfoLegend();
    mpInfoLegend(const wxRect& rect, const wxBrush& brush);
    void Plot(wxDC& dc, mpWindow& canvas) override;

    // The legend's text for a value: two decimals below 30, none from 30 on.
    static wxString FormatValue(double value);

    wxDECLARE_ABSTRACT_CLASS(mpInfoLegend);
};

// A note of one or more lines. Every paint that draws it tells the canvas's parent where it
// is (mpEVT_NOTE_MOVED).
class mpInfoTextBox : public mpInfoLayer {
public:
    mpInfoTextBox();
    mpInfoTextBox(const wxRect& rect, const wxBrush& brush);
    void Plot(wxDC& dc, mpWindow& canvas) override;
    // Places the box with x limited to -w/2 .. w/2 and y to -h/2 .. h/2 of the canvas.
    void SetPosition(const mpWindow& canvas, int x, int y);

    wxString text;

    wxDECLARE_ABSTRACT_CLASS(mpInfoTextBox);
};
