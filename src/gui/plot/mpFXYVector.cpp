// Curves that keep their points in vectors of single-precision floats.
#include "plot/mpLayers.h"

#include <algorithm>
#include <memory>
#include <utility>

// Stores a curve's samples as shared float series, scales them to the drawn unit and keeps the
// bounds the curve reports. The curve classes forward to one mpPointStore, where points come in
// whole by copy (Set), whole by reference (Share) or as a tail (Append). Each way drops the cursor
// readings, brings the running extremes and the order flag up to date and ends in ComputeBounds. A
// series taken by reference is never written: the first Append after it works on a private copy.
wxIMPLEMENT_ABSTRACT_CLASS(mpFXYVector, mpFXY);
wxIMPLEMENT_ABSTRACT_CLASS(mpFXYVectorArdo, mpFXYVector);

std::vector<float>& mpPointStore::Held::Writable() {
    // A series still held elsewhere must not change under its other holders, so it is copied
    // first; later appends grow the private copy in place as long as no one else holds it.
    if (!own || values.use_count() > 1) {
        values = std::make_shared<std::vector<float>>(*values);
        own = true;
    }
    // Made here as a vector that is not const, and held by no one else.
    return const_cast<std::vector<float>&>(*values);
}

mpSeries mpPointStore::Scaled(mpSeries values, double factor) {
    // A factor of 1 hands back the same pointer, so sharing costs no copy; otherwise the input
    // stays untouched and a new series is filled.
    if (factor == 1.0)
        return values;
    auto scaled = std::make_shared<std::vector<float>>(*values);
    for (float& v : *scaled)
        v = static_cast<float>(v * factor);
    return scaled;
}

void mpPointStore::Set(const std::vector<float>& x, const std::vector<float>& y,
                       const std::vector<float>* z, const double* floorY) {
    // The points are read pairwise; a longer ys is cut to xs so no read goes past either.
    const size_t n = std::min(x.size(), y.size());
    x_ = Held{std::make_shared<std::vector<float>>(x.begin(), x.begin() + n), true};
    y_ = Held{Scaled(std::make_shared<std::vector<float>>(y.begin(), y.begin() + n), yScale), true};
    // A null z leaves the stored associated values alone, while an empty vector clears them;
    // callers rely on the difference. z is not cut to the n points.
    if (z)
        z_ = Held{Scaled(std::make_shared<std::vector<float>>(*z), zScale), true};
    readings.clear();
    // Accumulate can only clear this flag, so it has to be set before a fold from 0.
    increasing = true;
    Accumulate(0);
    const double floor = floorY ? *floorY * yScale : 0.0;
    ComputeBounds(floorY ? &floor : nullptr);
}

mpSeriesExtent mpExtentOf(const std::vector<float>& values) {
    // The fold of Accumulate, on one series.
    mpSeriesExtent e;
    const size_t n = values.size();
    // An empty series reports 0, 0 and increasing; 5, 7, 6 gives low 5, high 7 and not increasing.
    if (n == 0)
        return e;
    const float* v = values.data();
    float low = v[0], high = v[0];
    bool inOrder = true;
    for (size_t i = 1; i < n; ++i) {
        inOrder &= v[i] >= v[i - 1];
        low = v[i] < low ? v[i] : low;
        high = v[i] > high ? v[i] : high;
    }
    e.low = low;
    e.high = high;
    e.increasing = inOrder;
    return e;
}

mpKnownSeries mpKnow(mpSeries values) {
    const mpSeriesExtent extent = mpExtentOf(*values);
    return {std::move(values), extent};
}

void mpPointStore::Share(mpSeries x, mpSeries y, mpSeries z, const double* floorY,
                         const mpSeriesExtent* xExtent, const mpSeriesExtent* yExtent) {
    if (x->size() != y->size()) {
        // Series of unequal length cannot be held as they are; Set copies both and cuts them to
        // the shorter.
        Set(*x, *y, z.get(), floorY);
        return;
    }
    x_ = Held{std::move(x), false};
    y_ = Held{Scaled(std::move(y), yScale), false};
    if (z)
        z_ = Held{Scaled(std::move(z), zScale), false};
    readings.clear();
    // The x and y folds of Accumulate are independent: each series' extent gives its part.
    const mpSeriesExtent ex = xExtent ? *xExtent : mpExtentOf(Xs());
    // An extent handed in describes the values before scaling: with a factor of 2 a known high of
    // 8 would not match the stored 16, so the scaled series is read again.
    const mpSeriesExtent ey = yExtent && yScale == 1.0 ? *yExtent : mpExtentOf(Ys());
    if (PointCount() > 0) {
        m_lowX = ex.low, m_highX = ex.high;
        m_lowY = ey.low, m_highY = ey.high;
    }
    increasing = ex.increasing;
    const double floor = floorY ? *floorY * yScale : 0.0;
    ComputeBounds(floorY ? &floor : nullptr);
}

void mpPointStore::Append(const float* x, const float* y, const float* z, size_t count,
                          const double* floorY) {
    const size_t from = PointCount();
    readings.clear();
    std::vector<float>& xs = x_.Writable();
    std::vector<float>& ys = y_.Writable();
    xs.insert(xs.end(), x, x + count);
    ys.insert(ys.end(), y, y + count);
    // The stored values were scaled when they came in, so only the tail is multiplied; starting at
    // 0 would scale them twice.
    for (size_t i = from; yScale != 1.0 && i < ys.size(); ++i)
        ys[i] = ScaledY(ys[i]);
    if (z) {
        std::vector<float>& zs = z_.Writable();
        const size_t fromZ = zs.size();
        zs.insert(zs.end(), z, z + count);
        for (size_t i = fromZ; zScale != 1.0 && i < zs.size(); ++i)
            zs[i] = ScaledZ(zs[i]);
    }
    Accumulate(from);
    const double floor = floorY ? *floorY * yScale : 0.0;
    ComputeBounds(floorY ? &floor : nullptr);
}

void mpPointStore::Accumulate(size_t from) {
    // One fold for Set and Append, so that both give the same bounds whatever the values. The
    // running values live in locals and the order test has no branch, so that a recording of
    // millions of samples is folded at the speed of reading it.
    const size_t n = PointCount();
    const float* x = Xs().data();
    const float* y = Ys().data();
    size_t i = from;
    // The first point seeds all four extremes, so their initial zeros never count as data. A later
    // fold starts from the kept extremes and compares x[from] with x[from - 1], which also checks
    // the order across the seam.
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
    if (Xs().empty()) {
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
    // With values from 3 to 8 and a floor of 10 the range is 2.5 to 10.5 instead of 2.5 to 8.5; a
    // floor below the highest value changes nothing.
    if (floorY && *floorY + 0.5 > maxY)
        maxY = *floorY + 0.5;
}

bool mpPointStore::NextPoint(double& x, double& y) {
    if (readIndex >= PointCount())
        return false;
    x = Xs()[readIndex];
    y = Ys()[readIndex];
    ++readIndex;
    return true;
}

bool mpPointStore::PointAt(size_t i, double& x, double& y, double& z) const {
    const std::vector<float>& xs = Xs();
    const std::vector<float>& zs = Zs();
    if (i >= xs.size())
        return false;
    x = xs[i];
    // Readings count only when there is one per point; a list of another length is ignored and the
    // drawn height is read.
    y = readings.size() == xs.size() ? readings[i] : Ys()[i];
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

void mpFXYVector::SharePoints(mpSeries xs, mpSeries ys, mpSeries zs, double floorY) {
    m_points.Share(std::move(xs), std::move(ys), std::move(zs), &floorY);
}

void mpFXYVector::SharePointsXY(mpSeries xs, mpSeries ys, double floorY) {
    m_points.Share(std::move(xs), std::move(ys), nullptr, &floorY);
}

void mpFXYVector::SharePoints(const mpKnownSeries& xs, const mpKnownSeries& ys, mpSeries zs,
                              double floorY) {
    m_points.Share(xs.values, ys.values, std::move(zs), &floorY, &xs.extent, &ys.extent);
}

void mpFXYVector::SharePointsXY(const mpKnownSeries& xs, const mpKnownSeries& ys, double floorY) {
    m_points.Share(xs.values, ys.values, nullptr, &floorY, &xs.extent, &ys.extent);
}

void mpFXYVector::AppendPoints(const std::vector<float>& xs, const std::vector<float>& ys,
                               const std::vector<float>* zs, double floorY) {
    const size_t from = m_points.PointCount();
    // Anything but the stored series grown in step (all vectors equally long, the stored
    // associated values as many as the points) is taken whole, as SetPoints would.
    if (xs.size() < from || ys.size() != xs.size() ||
        (zs && (zs->size() != xs.size() || m_points.Zs().size() != from))) {
        m_points.Set(xs, ys, zs, &floorY);
        return;
    }
    // With 100 points stored and 130 passed, the last 30 are added. The first 100 are taken to
    // equal the stored ones and are not compared.
    m_points.Append(xs.data() + from, ys.data() + from, zs ? zs->data() + from : nullptr,
                    xs.size() - from, &floorY);
}

void mpFXYVector::AppendPointsOnly(const std::vector<float>& xs, const std::vector<float>& ys) {
    const size_t from = m_points.PointCount();
    // Stored associated values force the full set, which empties them.
    if (xs.size() < from || ys.size() != xs.size() || !m_points.Zs().empty()) {
        SetPointsOnly(xs, ys);
        return;
    }
    m_points.Append(xs.data() + from, ys.data() + from, nullptr, xs.size() - from, nullptr);
}

void mpFXYVector::SetPointsOnly(const std::vector<float>& xs, const std::vector<float>& ys) {
    // Passed as an empty vector, since null would keep the old associated values.
    static const std::vector<float> none;
    m_points.Set(xs, ys, &none, nullptr);
}

void mpFXYVector::SharePointsOnly(mpSeries xs, mpSeries ys) {
    static const mpSeries none = std::make_shared<const std::vector<float>>();
    m_points.Share(std::move(xs), std::move(ys), none, nullptr);
}

void mpFXYVector::SharePointsOnly(const mpKnownSeries& xs, const mpKnownSeries& ys) {
    static const mpSeries none = std::make_shared<const std::vector<float>>();
    m_points.Share(xs.values, ys.values, none, nullptr, &xs.extent, &ys.extent);
}

bool mpFXYVector::SampleArrays(const float*& xs, const float*& ys, size_t& count,
                               bool& increasing) const {
    // The pointers lead into the stored series and hold only until the points are next set, shared
    // or appended.
    xs = m_points.Xs().data();
    ys = m_points.Ys().data();
    count = m_points.PointCount();
    increasing = m_points.increasing;
    return true;
}

mpFXYVectorArdo::mpFXYVectorArdo(const wxString& name_, int cornerFlags_)
    : mpFXYVector(name_, cornerFlags_, mpYAxis::Secondary) {}
