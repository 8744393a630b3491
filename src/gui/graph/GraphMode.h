#pragma once
// What the graph shows and which of its buttons are on, as plain values: the graph mode, the
// layers each mode puts on the canvas, and what each graph button does to the state. No
// windows here; GraphView applies the result to the canvas and the main window to its buttons.

#include <cstdint>
#include <vector>

// The graph the flow and volume buttons choose.
enum class GraphBase : uint8_t { None, Flow, Volume };

// A quantity the graph draws.
enum class GraphQuantity : uint8_t { None, Flow, Volume, Pressure };

struct GraphMode {
    GraphBase base = GraphBase::None;
    // Pressure: on a right-hand axis over the flow or volume graph, or its own graph.
    bool pressure = false;

    bool ShowsFlow() const { return base == GraphBase::Flow; }
    bool ShowsVolume() const { return base == GraphBase::Volume; }
    bool ShowsPressure() const { return pressure; }
    // The quantity against the left-hand axis; None when no time graph is chosen.
    GraphQuantity LeftAxis() const;
    // Pressure drawn against the right-hand axis over the flow or volume graph.
    bool PressureOnRight() const { return pressure && base != GraphBase::None; }

    bool operator==(const GraphMode& other) const {
        return base == other.base && pressure == other.pressure;
    }
};

// The layers of the graph view, named. The canvas paints them in the order a mode lists them.
enum class GraphLayer : uint8_t {
    TimeAxis,
    FlowAxis,
    VolumeAxis,
    PressureAxisRight,
    PressureAxis,
    FlowCurve,
    VolumeCurve,
    PressureCurve,
    PressureCurveRight,
    TargetLine,
    Legend,
    TextBox,
    Count
};

// The layers on the canvas in `mode`, in painting order; none without a time graph.
std::vector<GraphLayer> LayersFor(GraphMode mode);

// The buttons whose pressed look shows the graph state.
enum class GraphButton : uint8_t {
    Flow,
    Volume,
    Pressure,
    Grid,
    Samples,
    MeasureFlow,
    MeasurePressure,
    Count
};

// Everything the graph buttons switch.
struct GraphState {
    GraphMode mode;
    bool grid = false;    // dotted grid lines instead of tick marks
    bool samples = false; // sample points instead of lines
    bool measureFlow = false;
    bool measurePressure = false;

    // The flow button switches the flow graph on, or, when it is on, switches the time graph
    // off. The volume button only switches the volume graph on.
    void PressFlow();
    void PressVolume();
    void PressPressure() { mode.pressure = !mode.pressure; }
    void PressGrid() { grid = !grid; }
    void PressSamples() { samples = !samples; }
    // One measurement tool at a time: switching one on switches the other off.
    void PressMeasureFlow();
    void PressMeasurePressure();

    bool IsPressed(GraphButton button) const;
};
