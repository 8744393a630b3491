#pragma once
// The words of the flow test: why there is no answer, the class and its colour.

#include "analysis/FlowTest.h"

#include <wx/string.h>

#include <cstdint>

// Why no available flow could be worked out, one sentence without a full stop; empty for
// FlowTestProblem::None.
wxString FlowTestProblemText(FlowTestProblem problem);

// Whose words a text is in: the catalogue's (the window's language), or Czech (the report's
// page is Czech in every language; its numbers follow the language).
enum class TextWords { Catalogue, Czech };

// The samples the figures were taken over, as the dialog and the report show them:
// "Statický úsek: 1.0 až 56.0 s;  průtokový úsek: 70.0 až 254.0 s" with the shown decimal
// separator, "—" for a span the analysis found none of.
wxString FlowTestSpansText(const FlowTestResult& result, TextWords words = TextWords::Catalogue);

// What a warning of the engineer's checks means, one sentence for the window and the report.
wxString FlowTestWarningText(FlowTestWarning warning);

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
