#pragma once
// The words of the flow test: why there is no answer, the class and its colour.

#include "analysis/FlowTest.h"

#include <wx/string.h>

#include <cstdint>

// Why no available flow could be worked out, one sentence without a full stop; empty for
// FlowTestProblem::None.
wxString FlowTestProblemText(FlowTestProblem problem);

// "AA", "A", "B", "C".
wxString HydrantClassName(HydrantClass c);
// The colour NFPA 291 gives the class: "light blue", "green", "orange", "red".
wxString HydrantClassColourName(HydrantClass c);

struct ClassColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};
// The colour as the window paints it.
ClassColour HydrantClassColour(HydrantClass c);
