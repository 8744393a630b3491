#include "analysis/FlowTest.h"

#include "units/UnitTexts.h"
#include "analysis/SupplyCurve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

constexpr double kFlowThreshold = 0.05; // of the peak flow: the hydrant is flowing
constexpr double kSteadyBand = 0.05;    // of the median: flow or pressure is steady

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Median of the finite values of series[first..last]; NaN when there is none.
double Median(const std::vector<float>& series, size_t first, size_t last) {
    // Needs first <= last and last inside the series, as neither is checked.
    std::vector<double> v;
    v.reserve(last - first + 1);
    for (size_t i = first; i <= last; ++i)
        if (std::isfinite(series[i]))
            v.push_back(series[i]);
    if (v.empty())
        return kNaN;
    const size_t mid = v.size() / 2;
    std::nth_element(v.begin(), v.begin() + mid, v.end());
    const double upper = v[mid];
    if (v.size() % 2 == 1)
        return upper;
    // nth_element leaves nothing larger before mid, so the greatest value there is the lower
    // middle one. For 4, 1, 3, 2 the upper is 3, the lower 2 and the median 2.5.
    const double lower = *std::max_element(v.begin(), v.begin() + mid);
    return (lower + upper) / 2.0;
}

bool Within(double value, double centre, double band) {
    // The band is relative: 0.05 around 100 accepts 95 to 105, and around 0 only 0 itself. A NaN
    // on either side gives false, which the span searches rely on.
    return std::fabs(value - centre) <= band * std::fabs(centre);
}

SampleSpan MakeSpan(const Storage& r, size_t first, size_t last) {
    return {static_cast<int32_t>(first), static_cast<int32_t>(last), r.time[first], r.time[last]};
}

// The samples whose times lie in the span (ends in either order), or nothing.
std::optional<SampleSpan> SamplesIn(const Storage& r, TimeSpan span) {
    const double t0 = std::min(span.start, span.end);
    const double t1 = std::max(span.start, span.end);
    // Optional, because index 0 is a valid first sample and cannot stand for "none".
    std::optional<size_t> first, last;
    for (size_t i = 0; i < r.time.size(); ++i) {
        if (r.time[i] >= t0 && r.time[i] <= t1) {
            if (!first)
                first = i;
            last = i;
        }
    }
    if (!first)
        return std::nullopt;
    return MakeSpan(r, *first, *last);
}

// First and last sample whose flow is above 5 % of the peak, or nothing without a flow.
struct FlowingPhase {
    size_t first = 0;
    size_t last = 0;
    double peak = 0;
    double threshold = 0;
};
std::optional<FlowingPhase> FindFlowingPhase(const std::vector<float>& flow) {
    double peak = 0;
    for (float f : flow)
        if (std::isfinite(f))
            peak = std::max<double>(peak, f);
    if (!(peak > 0))
        return std::nullopt;
    FlowingPhase phase;
    phase.peak = peak;
    phase.threshold = kFlowThreshold * peak;
    auto above = [&](float f) { return f > phase.threshold; };
    phase.first = static_cast<size_t>(std::find_if(flow.begin(), flow.end(), above) - flow.begin());
    phase.last =
        flow.size() - 1 -
        static_cast<size_t>(std::find_if(flow.rbegin(), flow.rend(), above) - flow.rbegin());
    return phase;
}

// The longest run of samples in the flowing phase of `flow` (a series of r) within ±5 % of the
// median of its flowing samples; the earliest of equally long runs.
SampleSpan FindFlowingSpan(const Storage& r, const std::vector<float>& flow,
                           const FlowingPhase& phase) {
    std::vector<float> flowing;
    for (size_t i = phase.first; i <= phase.last; ++i)
        if (flow[i] > phase.threshold)
            flowing.push_back(flow[i]);
    const double median = Median(flowing, 0, flowing.size() - 1);
    size_t bestFirst = phase.first, bestLength = 0;
    size_t runFirst = 0, runLength = 0;
    for (size_t i = phase.first; i <= phase.last; ++i) {
        if (Within(flow[i], median, kSteadyBand)) {
            if (runLength == 0)
                runFirst = i;
            if (++runLength > bestLength) {
                bestLength = runLength;
                bestFirst = runFirst;
            }
        } else {
            runLength = 0;
        }
    }
    // The median lies between flowing samples; with too few of them none may lie in the band.
    if (bestLength == 0)
        return MakeSpan(r, phase.first, phase.last);
    return MakeSpan(r, bestFirst, bestFirst + bestLength - 1);
}

// The samples before the flow rises, without the ends that are not yet (or no longer) at the
// steady pressure.
SampleSpan FindStaticSpan(const Storage& r, size_t rise) {
    // rise must be above 0, or the subtraction wraps; AnalyseFlowTest checks this before calling.
    // Pressures 0, 60, 61, 60, 40 before the rise have the median 60, so the span shrinks to
    // samples 1 to 3.
    size_t first = 0, last = rise - 1;
    const double median = Median(r.pressure, first, last);
    while (first <= last && !Within(r.pressure[first], median, kSteadyBand))
        ++first;
    // Stops at first, so last cannot run below it. Only the ends are trimmed; a stray sample in
    // between stays.
    while (last > first && !Within(r.pressure[last], median, kSteadyBand))
        --last;
    // No sample lies near the median, or the median is NaN: use everything before the rise.
    if (first > last)
        return MakeSpan(r, 0, rise - 1);
    return MakeSpan(r, first, last);
}

// Whether every finite value of series[first..last] lies within ±5 % of their median.
bool Steady(const std::vector<float>& series, size_t first, size_t last) {
    const double median = Median(series, first, last);
    if (!std::isfinite(median))
        return true;
    for (size_t i = first; i <= last; ++i)
        if (std::isfinite(series[i]) && !Within(series[i], median, kSteadyBand))
            return false;
    return true;
}

// series[first..last] summed over the time by trapezoids, each value taken through `value`;
// a step with a value that is not finite counts for nothing.
template <class Value>
double Integral(const Storage& r, const std::vector<float>& series, size_t first, size_t last,
                Value value) {
    double sum = 0;
    for (size_t i = first; i < last && i + 1 < series.size(); ++i) {
        const double step =
            (value(series[i]) + value(series[i + 1])) / 2 * (r.time[i + 1] - r.time[i]);
        if (std::isfinite(step))
            sum += step;
    }
    return sum;
}

// The litres a recording's outlet delivered from sample first to sample last: the rise of its
// volume counter where that counted, else its flow (in `unit`) summed over the time.
std::optional<double> LitresOver(const Storage& r, FlowUnit unit, size_t first, size_t last) {
    const std::optional<double> perMinute = FlowToLitresPerMinute(1.0, r.GetMetric(), unit);
    if (!perMinute)
        return std::nullopt;
    if (last < r.volume.size()) {
        const double rise = static_cast<double>(r.volume[last]) - r.volume[first];
        if (std::isfinite(rise) && rise > 0)
            return ConvertVolume(rise, VolumeUnitFor(r.GetMetric(), unit), VolumeUnit::Litre);
    }
    return *perMinute / 60.0 * Integral(r, r.flow, first, last, [](double q) { return q; });
}

// An outlet's flow in US gal/min over the flowing span, with whether its flow channel stayed
// steady there and the litres it delivered; nothing where its recording's flow has no unit or
// no sample in the span.
struct OutletFlow {
    double gpm = 0;
    bool steady = true;
    double litres = 0;
};
double PitotGpm(double pressure, PressureScale unit, const FlowOutlet& o) {
    if (o.diameterInMillimetres && unit != PressureScale::Psi) {
        const double kpa = ConvertPressure(pressure, unit, PressureScale::Kilopascal);
        return PitotFlowLitresPerMinute(kpa, o.diameter, o.coefficient) / 3.785411784;
    }
    const double psi = ConvertPressure(pressure, unit, PressureScale::Psi);
    const double inches = o.diameterInMillimetres ? o.diameter / 25.4 : o.diameter;
    return PitotFlowGpm(psi, inches, o.coefficient);
}

// Seconds to add to a time of `test` for the same moment in `other`.
double ClockShift(const Storage& test, const Storage& other, double offset) {
    if (test.start.IsValid() && other.start.IsValid())
        return (test.start - other.start).GetSeconds().ToDouble() + offset;
    return offset;
}

std::optional<OutletFlow> FlowOfOutlet(const Storage& test, const FlowOutlet& o,
                                       const SampleSpan& span) {
    // A flow as it stands flowed all the span's time.
    const double minutes = (span.endTime - span.startTime) / 60.0;
    if (o.flowGpm)
        return OutletFlow{*o.flowGpm, true, *o.flowGpm * kLitresPerUsGallon * minutes};
    if (!o.recording) {
        const double gpm = PitotGpm(o.pitotPressure, o.pitotUnit, o);
        return OutletFlow{gpm, true, gpm * kLitresPerUsGallon * minutes};
    }
    const Storage& r = *o.recording;
    const double shift = ClockShift(test, r, o.clockOffset);
    const std::optional<SampleSpan> own =
        SamplesIn(r, {span.startTime + shift, span.endTime + shift});
    if (!own)
        return std::nullopt;
    const std::vector<float>& series = o.pitotRecorded ? r.pressure : r.flow;
    const double median = Median(series, own->first, own->last);
    if (!std::isfinite(median))
        return std::nullopt;
    const bool steady = Steady(series, own->first, own->last);
    if (o.pitotRecorded) {
        const PressureScale unit = PressureScaleOfCode(r.Units().pressure);
        const double gallons = Integral(r, series, own->first, own->last,
                                        [&](double p) { return PitotGpm(p, unit, o); }) /
                               60.0;
        return OutletFlow{PitotGpm(median, unit, o), steady, gallons * kLitresPerUsGallon};
    }
    const std::optional<double> toGpm = FlowToGallonsPerMinute(r.GetMetric(), r.Units().flow);
    const std::optional<double> litres = LitresOver(r, r.Units().flow, own->first, own->last);
    if (!toGpm || !litres)
        return std::nullopt;
    return OutletFlow{median * *toGpm, steady, *litres};
}

// Where the water flowed, in the test recording: the sample where the flow first rose and the
// steady flowing span.
struct FlowTiming {
    size_t rise = 0;
    std::optional<SampleSpan> flowing;
};

// From the test recording's own flow channel; or, where that shows no flow worth using (a
// logger of pressure alone, or one whose flow is noise beside an outlet's), from the flow of
// the first outlet another recording measured (its flow channel, else its pitot pressure),
// carried into the test recording's times by the clocks and the offset.
std::optional<FlowTiming> FindFlowTiming(const Storage& test, const FlowTestOptions& options,
                                         FlowUnit flowUnit) {
    const std::optional<FlowingPhase> own = FindFlowingPhase(test.flow);
    const FlowOutlet* other = nullptr;
    for (bool pitot : {false, true})
        for (const FlowOutlet& o : options.outlets)
            if (!other && o.recording && o.recording != &test && o.pitotRecorded == pitot)
                other = &o;
    const Storage* r = other ? other->recording : nullptr;
    const std::vector<float>* series =
        r ? (other->pitotRecorded ? &r->pressure : &r->flow) : nullptr;
    const std::optional<FlowingPhase> outlet =
        series ? FindFlowingPhase(*series) : std::optional<FlowingPhase>();
    bool ownWorthUsing = own.has_value();
    if (own && outlet && !other->pitotRecorded) {
        const std::optional<double> ownGpm = FlowToGallonsPerMinute(test.GetMetric(), flowUnit);
        const std::optional<double> outletGpm =
            FlowToGallonsPerMinute(r->GetMetric(), r->Units().flow);
        if (ownGpm && outletGpm)
            ownWorthUsing = own->peak * *ownGpm >= kFlowThreshold * outlet->peak * *outletGpm;
    }
    if (ownWorthUsing)
        return FlowTiming{own->first, FindFlowingSpan(test, test.flow, *own)};
    if (!outlet)
        return std::nullopt;
    const double shift = ClockShift(test, *r, other->clockOffset);
    const SampleSpan span = FindFlowingSpan(*r, *series, *outlet);
    const double riseAt = r->time[outlet->first] - shift;
    FlowTiming timing;
    timing.rise = static_cast<size_t>(std::partition_point(test.time.begin(), test.time.end(),
                                                           [&](float t) { return t < riseAt; }) -
                                      test.time.begin());
    timing.flowing = SamplesIn(test, {span.startTime - shift, span.endTime - shift});
    return timing;
}

} // namespace

double PitotFlowGpm(double pitotPsi, double diameterInches, double coefficient) {
    return 29.83 * coefficient * diameterInches * diameterInches *
           std::sqrt(std::max(pitotPsi, 0.0));
}

double PitotFlowLitresPerMinute(double pitotKpa, double diameterMm, double coefficient) {
    return 0.0666 * coefficient * diameterMm * diameterMm * std::sqrt(std::max(pitotKpa, 0.0));
}

const char* FlowTestWarningCode(FlowTestWarning warning) {
    switch (warning) {
    case FlowTestWarning::DropBelow10Percent:
        return "drop-below-10-percent";
    case FlowTestWarning::FlowNotSteady:
        return "flow-not-steady";
    case FlowTestWarning::ProjectedBeyondTestedFlow:
        return "projected-beyond-tested-flow";
    }
    return "";
}

bool TargetResidualAllowed(double value) {
    return std::isfinite(value) && value >= 0;
}

HydrantClass HydrantClassOf(double gallonsPerMinute) {
    // Tested from the highest class down, each limit included: 1000 is class A, 999.9 is class B.
    if (gallonsPerMinute >= 1500)
        return HydrantClass::AA;
    if (gallonsPerMinute >= 1000)
        return HydrantClass::A;
    if (gallonsPerMinute >= 500)
        return HydrantClass::B;
    return HydrantClass::C;
}

FlowTestResult AnalyseFlowTest(const Storage& recording, const FlowTestOptions& options) {
    FlowTestResult result;
    const PressureScale pressureScale = PressureScaleOfCode(recording.Units().pressure);
    result.targetResidual =
        ConvertPressure(options.targetResidual, options.targetResidualUnit, pressureScale);

    const FlowUnit flowUnit = options.flowUnit.value_or(recording.Units().flow);
    const std::optional<FlowTiming> timing = FindFlowTiming(recording, options, flowUnit);
    // Both spans first: a problem with one leaves the other where it is, so that a band
    // dragged off the flow does not take the static band with it.
    if (options.staticSpan)
        result.staticSpan = SamplesIn(recording, *options.staticSpan);
    else if (timing && timing->rise > 0)
        result.staticSpan = FindStaticSpan(recording, timing->rise);
    if (result.staticSpan)
        result.staticPressure =
            Median(recording.pressure, result.staticSpan->first, result.staticSpan->last);
    if (options.flowSpan) {
        result.flowSpan = SamplesIn(recording, *options.flowSpan);
        if (!result.flowSpan) {
            result.problem = FlowTestProblem::FlowSpanEmpty;
            return result;
        }
    } else if (timing) {
        result.flowSpan = timing->flowing;
    }
    const std::optional<double> toGpm = FlowToGallonsPerMinute(recording.GetMetric(), flowUnit);
    bool flowSteady = true;
    result.volumeUnit = VolumeUnitFor(recording.GetMetric(), flowUnit);
    double litres = 0;
    if (result.flowSpan) {
        const SampleSpan& s = *result.flowSpan;
        result.flowingSeconds = s.endTime - s.startTime;
        result.residualPressure = Median(recording.pressure, s.first, s.last);
        flowSteady = Steady(recording.pressure, s.first, s.last);
        if (options.outlets.empty()) {
            result.testFlow = Median(recording.flow, s.first, s.last);
            flowSteady = flowSteady && Steady(recording.flow, s.first, s.last);
            if (toGpm) {
                result.outletFlows = {result.testFlow};
                result.outletFlowsGpm = {result.testFlow * *toGpm};
                litres = LitresOver(recording, flowUnit, s.first, s.last).value_or(0.0);
            }
        } else {
            if (!toGpm) {
                result.problem = FlowTestProblem::UnknownFlowUnit;
                return result;
            }
            for (const FlowOutlet& outlet : options.outlets) {
                const std::optional<OutletFlow> f = FlowOfOutlet(recording, outlet, s);
                if (!f) {
                    result.problem = FlowTestProblem::NoFlowingPhase;
                    return result;
                }
                flowSteady = flowSteady && f->steady;
                result.outletFlowsGpm.push_back(f->gpm);
                result.outletFlows.push_back(f->gpm / *toGpm);
                result.testFlow += f->gpm / *toGpm;
                litres += f->litres;
            }
        }
        result.waterUsed = ConvertVolume(litres, VolumeUnit::Litre, result.volumeUnit);
    }
    if (!(result.testFlow > 0)) {
        result.problem = FlowTestProblem::NoFlowingPhase;
        return result;
    }

    if (!result.staticSpan) {
        result.problem =
            options.staticSpan ? FlowTestProblem::StaticSpanEmpty : FlowTestProblem::NoStaticSpan;
        return result;
    }
    const SampleSpan& s = *result.staticSpan;
    const SampleSpan& f = *result.flowSpan;
    if (s.first <= f.last && f.first <= s.last) {
        result.problem = FlowTestProblem::SpansOverlap;
        return result;
    }
    flowSteady = flowSteady && Steady(recording.pressure, s.first, s.last);
    if (result.staticPressure > 0)
        result.pressureDropPercent =
            100.0 * (result.staticPressure - result.residualPressure) / result.staticPressure;

    if (!(result.residualPressure < result.staticPressure)) {
        result.problem = FlowTestProblem::NoPressureDrop;
        return result;
    }
    if (!toGpm) {
        result.problem = FlowTestProblem::UnknownFlowUnit;
        return result;
    }
    const SupplyCurve curve = SupplyCurveOf(result);
    result.twentyPsi = ConvertPressure(20.0, PressureScale::Psi, pressureScale);
    result.flowAt20Psi = curve.FlowAt(result.twentyPsi);
    result.flowAt20PsiGpm = result.flowAt20Psi * *toGpm;
    result.hydrantClass = HydrantClassOf(result.flowAt20PsiGpm);
    result.twoTenthsMPa = ConvertPressure(0.2, PressureScale::Megapascal, pressureScale);
    result.flowAt02MPa = curve.FlowAt(result.twoTenthsMPa);
    result.flowAt02MPaGpm = result.flowAt02MPa * *toGpm;
    if (options.requiredFlow) {
        result.requiredFlow = options.requiredFlow;
        result.requiredMet = result.flowAt02MPa > 0 && result.flowAt02MPa >= *options.requiredFlow;
    }
    if (result.pressureDropPercent < 10.0)
        result.warnings.push_back(FlowTestWarning::DropBelow10Percent);
    if (!flowSteady)
        result.warnings.push_back(FlowTestWarning::FlowNotSteady);
    bool beyond = curve.Projected(result.flowAt20Psi) || curve.Projected(result.flowAt02MPa);

    if (!(result.targetResidual < result.staticPressure)) {
        if (beyond)
            result.warnings.push_back(FlowTestWarning::ProjectedBeyondTestedFlow);
        result.problem = FlowTestProblem::TargetNotBelowStatic;
        return result;
    }
    result.availableFlow = curve.FlowAt(result.targetResidual);
    result.availableFlowGpm = result.availableFlow * *toGpm;
    if (beyond || curve.Projected(result.availableFlow))
        result.warnings.push_back(FlowTestWarning::ProjectedBeyondTestedFlow);
    return result;
}

std::string SpanTimeText(double seconds) {
    // Rounded once here, half away from zero, so that no output rounds its own way.
    const double tenths = std::round(seconds * 10.0);
    char text[48];
    // 0.25 s gives "0.3", where printf alone would give "0.2". Adding 0.0 turns a negative zero
    // into a plain one, so -0.04 prints as "0.0", not "-0.0".
    std::snprintf(text, sizeof text, "%.1f", tenths / 10.0 + 0.0);
    return text;
}

FittedSpan KeepSpanApart(const Storage& r, TimeSpan moved, TimeSpan previous,
                         const SampleSpan& other) {
    const std::optional<SampleSpan> samples = SamplesIn(r, moved);
    // A span without samples cannot share any, so it is accepted as it is.
    if (!samples || samples->last < other.first || samples->first > other.last)
        return {moved, SpanFit::Apart};
    const double low = std::min(moved.start, moved.end);
    const double high = std::max(moved.start, moved.end);
    // The side is judged by the old position, because the moved span may already reach past the
    // middle of the other.
    const double previousMiddle = (previous.start + previous.end) / 2;
    const double otherMiddle = (other.startTime + other.endTime) / 2;
    const size_t count = r.time.size();
    TimeSpan cut;
    if (previousMiddle <= otherMiddle) {
        // Before the other span: it may reach up to the sample before the other's first.
        if (other.first == 0 || r.time[other.first - 1] < low)
            return {previous, SpanFit::Refused};
        // With a sample each second and the other span on samples 10 to 20, moving 5..8 to 5..12
        // gives 5..9.
        cut = {low, r.time[other.first - 1]};
    } else {
        // Refused when the other span ends at the last sample, or when the moved one ends before
        // the next sample. The count test comes first, so that the index stays in range.
        if (static_cast<size_t>(other.last) + 1 >= count || r.time[other.last + 1] > high)
            return {previous, SpanFit::Refused};
        cut = {r.time[other.last + 1], high};
    }
    return {cut, SpanFit::Clipped};
}
