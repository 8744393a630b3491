/*
 * Turns the state of the graph buttons into what is drawn: LeftAxis picks the quantity on the main
 * axis, and LayersFor builds the list of layers from it. The Press methods change only the state,
 * and IsPressed reads it back for the look of the buttons.
 */
#include "graph/GraphMode.h"

GraphQuantity GraphMode::LeftAxis() const {
    switch (base) {
    case GraphBase::Flow:
        return GraphQuantity::Flow;
    case GraphBase::Volume:
        return GraphQuantity::Volume;
    case GraphBase::None:
        break;
    }
    // Pressure gets the left axis only when neither flow nor volume is chosen; over those it goes
    // to the right.
    return pressure ? GraphQuantity::Pressure : GraphQuantity::None;
}

std::vector<GraphLayer> LayersFor(GraphMode mode) {
    using L = GraphLayer;
    std::vector<L> layers;
    switch (mode.LeftAxis()) {
    case GraphQuantity::Flow:
        layers = {L::TimeAxis, L::FlowAxis, L::FlowCurve, L::TargetLine};
        break;
    case GraphQuantity::Volume:
        layers = {L::TimeAxis, L::VolumeAxis, L::VolumeCurve};
        break;
    case GraphQuantity::Pressure:
        layers = {L::TimeAxis, L::PressureAxis, L::PressureCurve};
        break;
    case GraphQuantity::None:
        // Returns before the boxes are added, so without a time graph the list is empty.
        return layers;
    }
    // False when pressure has the left axis, so pressure is never listed twice. Flow with pressure
    // gives 4 + 2 + 2 = 8 layers.
    if (mode.PressureOnRight())
        layers.insert(layers.end(), {L::PressureAxisRight, L::PressureCurveRight});
    // The boxes last, so that they float over the curves.
    layers.insert(layers.end(), {L::Legend, L::TextBox});
    return layers;
}

void GraphState::PressFlow() {
    mode.base = mode.base == GraphBase::Flow ? GraphBase::None : GraphBase::Flow;
}

void GraphState::PressVolume() {
    mode.base = GraphBase::Volume;
}

void GraphState::PressMeasureFlow() {
    measureFlow = !measureFlow;
    // Switching a tool off leaves the other as it was, which is off already.
    if (measureFlow)
        measurePressure = false;
}

void GraphState::PressMeasurePressure() {
    measurePressure = !measurePressure;
    if (measurePressure)
        measureFlow = false;
}

bool GraphState::IsPressed(GraphButton button) const {
    switch (button) {
    case GraphButton::Flow:
        return mode.ShowsFlow();
    case GraphButton::Volume:
        return mode.ShowsVolume();
    case GraphButton::Pressure:
        return mode.ShowsPressure();
    case GraphButton::Grid:
        return grid;
    case GraphButton::Samples:
        return samples;
    case GraphButton::MeasureFlow:
        return measureFlow;
    case GraphButton::MeasurePressure:
        return measurePressure;
    case GraphButton::Count:
        break;
    }
    return false;
}
