// The graph mode: which layers each mode puts on the canvas, and what the graph buttons do to
// the state.
#include "graph/GraphMode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using L = GraphLayer;

// The names are looked up by the layer's integer value, so the table has to follow the order of
// the GraphLayer enumerators. Both sides of a comparison go through it, so a name used twice would
// hide a wrong layer.
std::string Name(L layer) {
    static const char* const names[] = {"TimeAxis",          "FlowAxis",      "VolumeAxis",
                                        "PressureAxisRight", "PressureAxis",  "FlowCurve",
                                        "VolumeCurve",       "PressureCurve", "PressureCurveRight",
                                        "TargetLine",        "Legend",        "TextBox"};
    return names[static_cast<int>(layer)];
}

// Keeps the order of the layers, so comparing two results checks the painting order too, and a
// failure prints names instead of bare enum values.
std::vector<std::string> Names(const std::vector<L>& layers) {
    std::vector<std::string> names;
    for (L layer : layers)
        names.push_back(Name(layer));
    return names;
}

TEST(GraphMode, EachModeHasItsLayersInPaintingOrder) {
    // Pressure layers come after those of the base and before the legend and text box, which stay
    // on top. The target line appears only with flow, and with neither base nor pressure the
    // canvas stays empty.
    struct Case {
        GraphBase base;
        bool pressure;
        std::vector<L> layers;
    } cases[] = {
        {GraphBase::Flow,
         false,
         {L::TimeAxis, L::FlowAxis, L::FlowCurve, L::TargetLine, L::Legend, L::TextBox}},
        {GraphBase::Flow,
         true,
         {L::TimeAxis, L::FlowAxis, L::FlowCurve, L::TargetLine, L::PressureAxisRight,
          L::PressureCurveRight, L::Legend, L::TextBox}},
        {GraphBase::Volume,
         false,
         {L::TimeAxis, L::VolumeAxis, L::VolumeCurve, L::Legend, L::TextBox}},
        {GraphBase::Volume,
         true,
         {L::TimeAxis, L::VolumeAxis, L::VolumeCurve, L::PressureAxisRight, L::PressureCurveRight,
          L::Legend, L::TextBox}},
        // Pressure alone is drawn against the left axis.
        {GraphBase::None,
         true,
         {L::TimeAxis, L::PressureAxis, L::PressureCurve, L::Legend, L::TextBox}},
        {GraphBase::None, false, {}},
    };
    for (const Case& c : cases) {
        const GraphMode mode{c.base, c.pressure};
        // Gives each combination its own number in a failure message: a base of value 1 with
        // pressure on shows as 3.
        SCOPED_TRACE(static_cast<int>(c.base) * 2 + c.pressure);
        EXPECT_EQ(Names(LayersFor(mode)), Names(c.layers));
        EXPECT_EQ(mode.PressureOnRight(), c.base != GraphBase::None && c.pressure);
    }
}

TEST(GraphMode, LeftAxisIsTheFirstMatchOfFlowVolumePressure) {
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ((GraphMode{GraphBase::Flow, true}).LeftAxis(), GraphQuantity::Flow);
    EXPECT_EQ((GraphMode{GraphBase::Volume, true}).LeftAxis(), GraphQuantity::Volume);
    EXPECT_EQ((GraphMode{GraphBase::None, true}).LeftAxis(), GraphQuantity::Pressure);
    EXPECT_EQ((GraphMode{GraphBase::None, false}).LeftAxis(), GraphQuantity::None);
}

// One state runs through all the presses, so each expectation depends on the presses before it.
TEST(GraphState, GraphButtonsSwitchTheMode) {
    GraphState state;
    state.PressFlow();
    EXPECT_EQ(state.mode, (GraphMode{GraphBase::Flow, false}));
    // The volume button replaces flow and does not switch itself off.
    state.PressVolume();
    state.PressVolume();
    EXPECT_EQ(state.mode, (GraphMode{GraphBase::Volume, false}));
    state.PressPressure();
    state.PressFlow();
    // Pressure was switched on while volume was shown and stays on when flow takes its place.
    EXPECT_EQ(state.mode, (GraphMode{GraphBase::Flow, true}));
    // The flow button switches an open flow graph off, leaving pressure alone.
    state.PressFlow();
    EXPECT_EQ(state.mode, (GraphMode{GraphBase::None, true}));
    EXPECT_TRUE(state.IsPressed(GraphButton::Pressure));
    EXPECT_FALSE(state.IsPressed(GraphButton::Flow) || state.IsPressed(GraphButton::Volume));
}

TEST(GraphState, OneMeasurementToolAtATime) {
    GraphState state;
    state.PressMeasureFlow();
    EXPECT_TRUE(state.IsPressed(GraphButton::MeasureFlow));
    // Pressing the second tool releases the first; pressing the active tool again leaves none.
    state.PressMeasurePressure();
    EXPECT_TRUE(state.IsPressed(GraphButton::MeasurePressure));
    EXPECT_FALSE(state.IsPressed(GraphButton::MeasureFlow));
    state.PressMeasurePressure();
    EXPECT_FALSE(state.measureFlow || state.measurePressure);
    // Grid and sample points are independent toggles.
    state.PressGrid();
    state.PressSamples();
    state.PressGrid();
    // Two presses cancel out, and the samples press between them is unaffected.
    EXPECT_FALSE(state.IsPressed(GraphButton::Grid));
    EXPECT_TRUE(state.IsPressed(GraphButton::Samples));
}

} // namespace
