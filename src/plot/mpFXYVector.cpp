// Curves that keep their points in vectors of single-precision floats.
#include "plot/mpLayers.h"

#include <algorithm>

wxIMPLEMENT_ABSTRACT_CLASS(mpFXYVector, mpFXY);
wxIMPLEMENT_ABSTRACT_CLASS(mpFXYVectorArdo, mpFXYVector);

// Copies the points and derives their order and bounds. A null z leaves the stored zs as they are,
// while an empty vector clears them.
void mpPointStore::Set(const std::vector<float>& x, const std::vector<float>& y,
                       const std::vector<float>* z, const double* floorY) {
    xs = x;
    ys = y;
    if (z)
        zs = *z;
    // The points are read pairwise; a longer ys is cut to xs so no read goes past either.
    if (ys.size() > xs.size())
        ys.resize(xs.size());
    else if (xs.size() > ys.size())
        xs.resize(ys.size());
    // Equal neighbours still count as increasing: 1, 2, 2, 3 passes. The loop stops at the first
    // step down.
    increasing = true;
    for (size_t i = 1; i < xs.size() && increasing; ++i)
        increasing = xs[i] >= xs[i - 1];
    ComputeBounds(floorY);
}

void mpPointStore::ComputeBounds(const double* floorY) {
    // Without points the bounds become -1 to 1, so the range never has zero width.
    if (xs.empty()) {
        minX = -1;
        maxX = 1;
        minY = -1;
        maxY = 1;
        return;
    }
    const auto [xLow, xHigh] = std::minmax_element(xs.begin(), xs.end());
    const auto [yLow, yHigh] = std::minmax_element(ys.begin(), ys.end());
    // Half a unit on each side gives even a single point a range: a lone y of 3 spans 2.5 to 3.5.
    minX = *xLow - 0.5;
    maxX = *xHigh + 0.5;
    minY = *yLow - 0.5;
    maxY = *yHigh + 0.5;
    // floorY can raise the top bound but not lower it: with a highest y of 3, a floorY of 10 makes
    // maxY 10.5 and a floorY of 2 changes nothing.
    if (floorY && *floorY + 0.5 > maxY)
        maxY = *floorY + 0.5;
}

// Hands out one point per call through readIndex; at the end it returns false and leaves x and y
// alone.
bool mpPointStore::NextPoint(double& x, double& y) {
    if (readIndex >= xs.size())
        return false;
    x = xs[readIndex];
    y = ys[readIndex];
    ++readIndex;
    return true;
}

bool mpPointStore::PointAt(size_t i, double& x, double& y, double& z) const {
    if (i >= xs.size())
        return false;
    x = xs[i];
    y = ys[i];
    // zs may be shorter than xs; a point without a z reports -1.
    z = i < zs.size() ? zs[i] : -1;
    return true;
}

mpFXYVector::mpFXYVector(const wxString& name_, int cornerFlags_, mpYAxis axis)
    : mpFXY(name_, cornerFlags_, axis) {}

void mpFXYVector::SetPoints(const std::vector<float>& xs, const std::vector<float>& ys,
                            const std::vector<float>& zs, double floorY) {
    m_points.Set(xs, ys, &zs, &floorY);
}

void mpFXYVector::SetPointsXY(const std::vector<float>& xs, const std::vector<float>& ys,
                              double floorY) {
    m_points.Set(xs, ys, nullptr, &floorY);
}

void mpFXYVector::SetPointsOnly(const std::vector<float>& xs, const std::vector<float>& ys) {
    // The empty vector clears any earlier zs, and the null floorY leaves the top bound to the
    // data.
    static const std::vector<float> none;
    m_points.Set(xs, ys, &none, nullptr);
}

bool mpFXYVector::SampleArrays(const float*& xs, const float*& ys, size_t& count,
                               bool& increasing) const {
    // The pointers lead into this curve's own vectors, so they stay valid just until the points
    // are next set.
    xs = m_points.xs.data();
    ys = m_points.ys.data();
    count = m_points.xs.size();
    increasing = m_points.increasing;
    return true;
}

mpFXYVectorArdo::mpFXYVectorArdo(const wxString& name_, int cornerFlags_)
    : mpFXYVector(name_, cornerFlags_, mpYAxis::Secondary) {}
