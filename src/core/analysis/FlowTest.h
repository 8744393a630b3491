#pragma once
// The hydrant flow test (NFPA 291): from one recording of a hydrant opened and closed again,
// the static pressure before the flow, the residual pressure and the test flow while it flows,
// and from them the flow the hydrant delivers at 20 psi, which sets its class, and at a target
// residual pressure of the user's choice.
//
//   Q_A = Q_T × ((P_S − P_D) / (P_S − P_R)) ^ 0.54

#include "units/ExactUnits.h"
#include "recordings/Storage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A span of time in seconds from the recording's start, both ends included.
struct TimeSpan {
    double start = 0;
    double end = 0;
};

// A flowing outlet's flow read by a pitot gauge in its stream (NFPA 291):
// Q[US gal/min] = 29.83·c·d²·√p with d the inside diameter in inches and p in psi; in SI
// Q[L/min] = 0.0666·c·d[mm]²·√p[kPa]. c is 0.90 for a smooth rounded outlet, 0.80 square and
// sharp, 0.70 square projecting into the barrel, 0.95 with a flow tube.
double PitotFlowGpm(double pitotPsi, double diameterInches, double coefficient = 0.90);
double PitotFlowLitresPerMinute(double pitotKpa, double diameterMm, double coefficient = 0.90);

// How one flowing outlet's flow is known: the flow channel of a recording (the test
// hydrant's own or another one), its median over the flowing span's times from that
// recording's start, or a pitot pressure read by hand.
// A recording's samples are matched to the test hydrant's by the clock: its start against the
// test recording's (where both are known), moved by `clockOffset` seconds for a logger whose
// clock runs that far ahead.
struct FlowOutlet {
    const Storage* recording = nullptr; // the flow channel of this recording, unless null
    // The recording's pressure channel is the pitot pressure (a logger on the pitot gauge):
    // its median over the flowing span is p, diameter and coefficient as below.
    bool pitotRecorded = false;
    double clockOffset = 0;
    double pitotPressure = 0;
    PressureScale pitotUnit = PressureScale::Psi;
    double diameter = 0;
    bool diameterInMillimetres = false;
    double coefficient = 0.90;
    // A flow as it stands, in US gal/min (an outlet of a filed test, kept with the test): its
    // recording, pitot reading and size are not needed then.
    std::optional<double> flowGpm;
};

// Stable names of what an engineer checks before signing a test.
enum class FlowTestWarning {
    DropBelow10Percent,       // the residual fell less than 10 % below static
    FlowNotSteady,            // a span's flow or pressure strays over 5 % from its median
    ProjectedBeyondTestedFlow // a figure lies on the line beyond the tested flow
};
const char* FlowTestWarningCode(FlowTestWarning warning);

struct FlowTestOptions {
    // The residual pressure at which the available flow is wanted: 20 psi unless given.
    double targetResidual = 20.0;
    PressureScale targetResidualUnit = PressureScale::Psi;
    // Spans set by hand replace the detected ones.
    std::optional<TimeSpan> staticSpan;
    std::optional<TimeSpan> flowSpan;
    // The unit the recording's flow values are in (0 L/min, 1 L/s, 2 m³/h, 3 US gal/min): the
    // recording's own flowUnit unless given. A gallon logger's values are US gal/min with flow
    // unit 0 and in no unit with the others.
    std::optional<FlowUnit> flowUnit;
    // The flowing outlets whose flows add up to the test flow; none: the recording's own flow.
    std::vector<FlowOutlet> outlets;
    // A flow the hydrant must deliver at 0.2 MPa residual (ČSN 73 0873), in the recording's
    // flow unit.
    std::optional<double> requiredFlow;
};

// Whether a target residual pressure P_D may be asked for, in any unit: a finite pressure of 0
// or more (one not below the static pressure gives TargetNotBelowStatic). The window, the
// command line and the register take this one check.
bool TargetResidualAllowed(double value);

// Why no available flow could be worked out.
enum class FlowTestProblem {
    None,
    NoFlowingPhase,  // the flow never rises above 0, or the flowing span has no flow
    FlowSpanEmpty,   // the flowing span set by hand holds no sample
    NoStaticSpan,    // the flow is already up at the first sample
    StaticSpanEmpty, // the static span set by hand holds no sample
    SpansOverlap,    // the static and the flowing span share samples
    NoPressureDrop,  // the residual pressure is not below the static pressure
    UnknownFlowUnit, // the flow values are in no known unit
    // The target residual pressure is not below the static pressure: no flow at the target,
    // but the flow at 20 psi and the class are there (HasClass()).
    TargetNotBelowStatic,
};

// NFPA 291 classes by the available flow at 20 psi: AA from 1500 US gal/min, A from 1000,
// B from 500, C below.
enum class HydrantClass { AA, A, B, C };
HydrantClass HydrantClassOf(double gallonsPerMinute);

// Samples first to last, both included, and their times.
struct SampleSpan {
    int32_t first = 0;
    int32_t last = 0;
    double startTime = 0;
    double endTime = 0;
    int32_t Count() const { return last - first + 1; }
};

struct FlowTestResult {
    FlowTestProblem problem = FlowTestProblem::None;
    // The spans used (found or set by hand); either may be missing when there is a problem.
    std::optional<SampleSpan> staticSpan;
    std::optional<SampleSpan> flowSpan;
    // Medians over the spans, in the recording's pressure unit (PSI for an unknown code) and
    // flow unit; the target residual converted to that pressure unit.
    double staticPressure = 0;
    double residualPressure = 0;
    double targetResidual = 0;
    double testFlow = 0;
    // 20 psi in the recording's pressure unit.
    double twentyPsi = 0;
    // With HasClass(): the available flow at 20 psi residual, which alone sets the class (0
    // when the static pressure is not above 20 psi: the main cannot hold 20 psi at any flow).
    double flowAt20Psi = 0;    // in the recording's flow unit
    double flowAt20PsiGpm = 0; // in US gal/min
    HydrantClass hydrantClass = HydrantClass::C;
    // Only with Ok(): the available flow at the target residual pressure.
    double availableFlow = 0;    // in the recording's flow unit
    double availableFlowGpm = 0; // in US gal/min
    // Each outlet's flow (the recording's flow unit and US gal/min); testFlow is their sum.
    std::vector<double> outletFlows, outletFlowsGpm;
    // 100·(P_S − P_R)/P_S, with a static pressure.
    double pressureDropPercent = 0;
    // With HasClass(): the flow at 0.2 MPa residual (ČSN 73 0873), 0 when the static pressure
    // is not above it; in the recording's flow unit and in US gal/min.
    double flowAt02MPa = 0;
    double flowAt02MPaGpm = 0;
    double twoTenthsMPa = 0; // 0.2 MPa in the recording's pressure unit
    // With a required flow: whether the flow at 0.2 MPa reaches it.
    std::optional<double> requiredFlow;
    bool requiredMet = false;
    // With a flowing span: how long it lasted (its last sample's time less its first's) and
    // the water the outlets delivered over it, in `volumeUnit` (the volume beside the
    // recording's flow unit): the rise of the volume counter of each outlet a recording
    // measured, where it counted, else the outlet's flow summed over the time.
    double flowingSeconds = 0;
    double waterUsed = 0;
    VolumeUnit volumeUnit = VolumeUnit::Litre;
    std::vector<FlowTestWarning> warnings;

    bool Ok() const { return problem == FlowTestProblem::None; }
    bool HasClass() const {
        return problem == FlowTestProblem::None || problem == FlowTestProblem::TargetNotBelowStatic;
    }
};

// Detection: the flowing phase runs from the first to the last sample whose flow is above 5 %
// of the peak flow; the flowing span is the longest run of samples in it whose flow stays
// within ±5 % of the phase's median flow (so the ramps up and down are left out). The static
// span is the steady pressure before the flow first rises above 5 % of its peak: the samples
// before that, without the ends whose pressure lies more than 5 % from their median.
// P_S, P_R and Q_T are medians over the spans. Spans that share a sample give no answer: a
// pressure taken while water flows is no static pressure.
FlowTestResult AnalyseFlowTest(const Storage& recording, const FlowTestOptions& options = {});

// A time of a span as every output shows it: to the tenth of a second ("168.5", "1.0").
std::string SpanTimeText(double seconds);

// A span just set by hand that reaches into `other` (the samples of the other span) is cut
// back to the sample before or after `other`, on the side where it lay before the change
// (`previous`); where nothing would be left, the span stays as it was before.
enum class SpanFit { Apart, Clipped, Refused };
struct FittedSpan {
    TimeSpan span;
    SpanFit fit = SpanFit::Apart;
};
FittedSpan KeepSpanApart(const Storage& recording, TimeSpan moved, TimeSpan previous,
                         const SampleSpan& other);
