/*
 * Turns the flow test's problems, warnings, spans and hydrant classes into text and paint colours.
 * The problem and warning sentences are looked up in the translation catalogue at each call, while
 * class and colour names are plain literals that stay the same in every language. No function
 * keeps state, so the order of calls does not matter.
 */
#include "analysis/FlowTestText.h"

#include "i18n/NumberText.h"
#include "i18n/Translate.h"

#include <wx/intl.h>

// The switch has no default label, so a compiler that warns of unhandled enumerators can point at
// a new problem. Without a case of its own it would give empty text, just as None does.
wxString FlowTestProblemText(FlowTestProblem problem) {
    switch (problem) {
    case FlowTestProblem::None:
        break;
    case FlowTestProblem::NoFlowingPhase:
        return _("no flowing phase: the recording shows no flow");
    case FlowTestProblem::FlowSpanEmpty:
        return _("no flowing phase: the flowing span holds no sample");
    case FlowTestProblem::NoStaticSpan:
        return _("no static span: the flow is already up at the first sample");
    case FlowTestProblem::StaticSpanEmpty:
        return _("no static span: the static span holds no sample");
    case FlowTestProblem::SpansOverlap:
        return _("the static span overlaps the flowing span");
    case FlowTestProblem::NoPressureDrop:
        return _("no pressure drop: the residual pressure is not below the static pressure");
    case FlowTestProblem::TargetNotBelowStatic:
        return _("the target residual pressure is not below the static pressure");
    case FlowTestProblem::UnknownFlowUnit:
        return _("the recording's flow values are in no known unit");
    }
    return wxString();
}

wxString FlowTestSpansText(const FlowTestResult& result, TextWords words) {
    // wxTRANSLATE only marks a literal for the catalogue and hands it back unchanged; the look-up
    // happens here, and only for Catalogue. The Czech literals are UTF-8, so the other branch must
    // name that encoding.
    auto say = [words](const char* text) {
        return words == TextWords::Catalogue ? _(text) : wxString::FromUTF8(text);
    };
    // ShownDecimals is applied whichever words are chosen. A missing span gives the dash alone,
    // without the seconds unit.
    auto span = [&](const std::optional<SampleSpan>& s) {
        return s ? ShownDecimals(SpanTimeText(s->startTime)) + say(wxTRANSLATE(" až ")) +
                       ShownDecimals(SpanTimeText(s->endTime)) + " s"
                 : wxString::FromUTF8("—");
    };
    return say(wxTRANSLATE("Statický úsek: ")) + span(result.staticSpan) +
           say(wxTRANSLATE(";  průtokový úsek: ")) + span(result.flowSpan);
}

wxString FlowTestWarningText(FlowTestWarning warning) {
    switch (warning) {
    case FlowTestWarning::DropBelow10Percent:
        return _("The residual pressure fell less than 10 % below static: the projection is "
                 "unreliable, open more outlets.");
    case FlowTestWarning::FlowNotSteady:
        return _("The flow or the pressure of a span strays more than 5 % from its median: "
                 "the readings were not steady.");
    case FlowTestWarning::ProjectedBeyondTestedFlow:
        return _("Figures beyond the tested flow are projected (the dashed line).");
    }
    return wxString();
}

// C is the fallback here, in HydrantClassColourName and in HydrantClassColour. Keep it the same in
// all three, or a class's label and colour would disagree.
wxString HydrantClassName(HydrantClass c) {
    switch (c) {
    case HydrantClass::AA:
        return "AA";
    case HydrantClass::A:
        return "A";
    case HydrantClass::B:
        return "B";
    case HydrantClass::C:
        break;
    }
    return "C";
}

wxString HydrantClassColourName(HydrantClass c) {
    switch (c) {
    case HydrantClass::AA:
        return "light blue";
    case HydrantClass::A:
        return "green";
    case HydrantClass::B:
        return "orange";
    case HydrantClass::C:
        break;
    }
    return "red";
}

ClassColour HydrantClassColour(HydrantClass c) {
    switch (c) {
    case HydrantClass::AA:
        return {102, 178, 255};
    case HydrantClass::A:
        return {0, 153, 51};
    case HydrantClass::B:
        return {255, 140, 0};
    case HydrantClass::C:
        break;
    }
    return {220, 20, 20};
}
