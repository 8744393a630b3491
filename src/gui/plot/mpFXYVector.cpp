// Curves that keep their points in vectors of single-precision floats.
#include "plot/mpLayers.h"

#include <algorithm>

wxIMPLEMENT_ABSTRACT_CLASS(mpFXYVector, mpFXY);
wxIMPLEMENT_ABSTRACT_CLASS(mpFXYVectorArdo, mpFXYVector);

void mpPointStore::Set(const std::vector<float>& x, const std::vector<float>& y,
                       const std::vector<float>* z, const double* floorY) {
    xs = x;
    ys = y;
    readings.clear();
    if (z)
        zs = *z;
    // The points are read pairwise; a longer ys is cut to xs so no read goes past either.
    if (ys.size() > xs.size())
        ys.resize(xs.size());
    else if (xs.size() > ys.size())
        xs.resize(ys.size());
    Scale(0, z ? 0 : zs.size());
    increasing = true;
    Accumulate(0);
    const double floor = floorY ? *floorY * yScale : 0.0;
    ComputeBounds(floorY ? &floor : nullptr);
}

void mpPointStore::Scale(size_t from, size_t fromZ) {
    if (yScale != 1.0)
        for (size_t i = from; i < ys.size(); ++i)
            ys[i] = ScaledY(ys[i]);
    if (zScale != 1.0)
        for (size_t i = fromZ; i < zs.size(); ++i)
            zs[i] = ScaledZ(zs[i]);
}

void mpPointStore::Append(const float* x, const float* y, const float* z, size_t count,
                          const double* floorY) {
    const size_t from = xs.size();
    const size_t fromZ = zs.size();
    readings.clear();
    xs.insert(xs.end(), x, x + count);
    ys.insert(ys.end(), y, y + count);
    if (z)
        zs.insert(zs.end(), z, z + count);
    Scale(from, fromZ);
    Accumulate(from);
    const double floor = floorY ? *floorY * yScale : 0.0;
    ComputeBounds(floorY ? &floor : nullptr);
}

void mpPointStore::Accumulate(size_t from) {
    // One fold for Set and Append, so that both give the same bounds whatever the values. The
    // running values live in locals and the order test has no branch, so that a recording of
    // millions of samples is folded at the speed of reading it.
    const size_t n = xs.size();
    const float* x = xs.data();
    const float* y = ys.data();
    size_t i = from;
    if (i == 0 && n > 0) {
        m_lowX = m_highX = x[0];
        m_lowY = m_highY = y[0];
        i = 1;
    }
    float lowX = m_lowX, highX = m_highX, lowY = m_lowY, highY = m_highY;
    bool inOrder = true;
    for (; i < n; ++i) {
        inOrder &= x[i] >= x[i - 1];
        lowX = x[i] < lowX ? x[i] : lowX;
        highX = x[i] > highX ? x[i] : highX;
        lowY = y[i] < lowY ? y[i] : lowY;
        highY = y[i] > highY ? y[i] : highY;
    }
    increasing = increasing && inOrder;
    m_lowX = lowX, m_highX = highX, m_lowY = lowY, m_highY = highY;
}

void mpPointStore::ComputeBounds(const double* floorY) {
    if (xs.empty()) {
        minX = -1;
        maxX = 1;
        minY = -1;
        maxY = 1;
        return;
    }
    minX = m_lowX - 0.5;
    maxX = m_highX + 0.5;
    minY = m_lowY - 0.5;
    maxY = m_highY + 0.5;
    if (floorY && *floorY + 0.5 > maxY)
        maxY = *floorY + 0.5;
}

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
    y = readings.size() == xs.size() ? readings[i] : ys[i];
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

void mpFXYVector::AppendPoints(const std::vector<float>& xs, const std::vector<float>& ys,
                               const std::vector<float>* zs, double floorY) {
    const size_t from = m_points.PointCount();
    // Anything but the stored series grown in step (all vectors equally long, the stored
    // associated values as many as the points) is taken whole, as SetPoints would.
    if (xs.size() < from || ys.size() != xs.size() ||
        (zs && (zs->size() != xs.size() || m_points.zs.size() != from))) {
        m_points.Set(xs, ys, zs, &floorY);
        return;
    }
    m_points.Append(xs.data() + from, ys.data() + from, zs ? zs->data() + from : nullptr,
                    xs.size() - from, &floorY);
}

void mpFXYVector::AppendPointsOnly(const std::vector<float>& xs, const std::vector<float>& ys) {
    const size_t from = m_points.PointCount();
    if (xs.size() < from || ys.size() != xs.size() || !m_points.zs.empty()) {
        SetPointsOnly(xs, ys);
        return;
    }
    m_points.Append(xs.data() + from, ys.data() + from, nullptr, xs.size() - from, nullptr);
}

void mpFXYVector::SetPointsOnly(const std::vector<float>& xs, const std::vector<float>& ys) {
    static const std::vector<float> none;
    m_points.Set(xs, ys, &none, nullptr);
}

bool mpFXYVector::SampleArrays(const float*& xs, const float*& ys, size_t& count,
                               bool& increasing) const {
    xs = m_points.xs.data();
    ys = m_points.ys.data();
    count = m_points.xs.size();
    increasing = m_points.increasing;
    return true;
}

mpFXYVectorArdo::mpFXYVectorArdo(const wxString& name_, int cornerFlags_)
    : mpFXYVector(name_, cornerFlags_, mpYAxis::Secondary) {}
