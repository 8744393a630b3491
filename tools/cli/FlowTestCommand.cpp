// flowtest: the hydrant flow test of one recording of a workspace file, as text or JSON.
#include "Commands.h"
#include "i18n/Translate.h"
#include "analysis/AnalysisUnits.h"
#include "analysis/FlowTestText.h"
#include "i18n/Messages.h"
#include "report/FlowTestReport.h"
#include "units/UnitLabels.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <ostream>

namespace {

using Json = nlohmann::ordered_json;

std::string Fixed(double v, int decimals) {
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
    return std::string(text, r.ptr);
}

Json SpanJson(const std::optional<SampleSpan>& span) {
    if (!span)
        return nullptr;
    return Json::array({FloatForJson(static_cast<float>(span->startTime)),
                        FloatForJson(static_cast<float>(span->endTime))});
}

std::string SpanText(const SampleSpan& span, const char* how) {
    return FloatText(static_cast<float>(span.startTime)) + " to " +
           FloatText(static_cast<float>(span.endTime)) + " s (" + std::to_string(span.Count()) +
           (span.Count() == 1 ? " sample, " : " samples, ") + how + ")";
}

} // namespace

int RunFlowTest(CliContext& c, const FlowTestCliOptions& o) {
    if (!o.pdf.empty() && OutputIsInput(c, o.file, o.pdf))
        return kCliFailure;
    LoadedWorkspace loaded;
    if (!LoadWorkspace(c, o.file, false, loaded))
        return kCliFailure;
    const Storage* picked = PickRecording(c, o.file, loaded, o.recording);
    if (!picked)
        return kCliFailure;
    const Storage& recording = *picked;

    FlowTestOptions options;
    options.targetResidual = o.residual;
    options.targetResidualUnit = o.residualUnit;
    options.staticSpan = o.staticSpan;
    options.flowSpan = o.flowSpan;
    const FlowTestResult r = AnalyseFlowTest(recording, options);
    if (!r.Ok()) {
        return c.Fail(wxString::Format(_("%s, recording %d: "), PathText(o.file), o.recording) +
                      FlowTestProblemText(r.problem));
    }

    // The report first: a command that fails prints its failure and nothing else.
    if (!o.pdf.empty()) {
        const FlowTestReport report = MakeFlowTestReport(recording, r, loaded.flowUnit);
        if (report.textsCut)
            c.Warn(wxString::Format(_("the recording's texts are longer than the report shows "
                                      "(%zu characters, %zu lines): they were cut"),
                                    kReportTextLength, kReportTextLines));
        std::string error;
        if (!WriteFlowTestReportPdf(report, o.pdf, error)) {
            return c.Fail(wxString::Format(_(kMsgCannotWriteFile), PathText(o.pdf),
                                           wxString::FromUTF8(error)));
        }
    }
    const CsvUnitLabels units =
        CsvLabels(recording.GetMetric(), recording.flowUnit, recording.pressureUnit);
    const double toGpm = *FlowToGallonsPerMinute(recording.GetMetric(), recording.flowUnit);
    if (o.json) {
        auto number = [](double v) { return FloatForJson(static_cast<float>(v)); };
        Json j;
        j["staticPressure"] = number(r.staticPressure);
        j["residualPressure"] = number(r.residualPressure);
        j["targetResidual"] = number(r.targetResidual);
        j["pressureUnit"] = Utf8(units.pressure);
        j["testFlow"] = number(r.testFlow);
        j["availableFlow"] = number(r.availableFlow);
        j["availableFlowGpm"] = number(r.availableFlowGpm);
        j["flowUnit"] = Utf8(units.flow);
        j["class"] = Utf8(HydrantClassName(r.hydrantClass));
        j["colour"] = Utf8(HydrantClassColourName(r.hydrantClass));
        j["staticSpan"] = SpanJson(r.staticSpan);
        j["flowSpan"] = SpanJson(r.flowSpan);
        c.out << j.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
    } else {
        const std::string p = " " + Utf8(units.pressure);
        const std::string q = " " + Utf8(units.flow);
        c.out << "File:               " << Utf8(PathText(o.file)) << "\n";
        c.out << "Recording:          " << o.recording << " \"" << Utf8(recording.GetTitle())
              << "\", " << Utf8(recording.GetStartText()) << "\n";
        c.out << "Static span:        " << SpanText(*r.staticSpan, o.staticSpan ? "given" : "found")
              << "\n";
        c.out << "Flowing span:       " << SpanText(*r.flowSpan, o.flowSpan ? "given" : "found")
              << "\n";
        c.out << "Static pressure:    " << Fixed(r.staticPressure, 2) << p << "\n";
        c.out << "Residual pressure:  " << Fixed(r.residualPressure, 2) << p << "\n";
        c.out << "Test flow:          " << Fixed(r.testFlow, 1) << q << " ("
              << Fixed(r.testFlow * toGpm, 1) << " US gal/min)\n";
        c.out << "Available flow:     " << Fixed(r.availableFlow, 1) << q << " ("
              << Fixed(r.availableFlowGpm, 1) << " US gal/min) at " << Fixed(r.targetResidual, 2)
              << p << "\n";
        c.out << "Class:              " << Utf8(HydrantClassName(r.hydrantClass)) << " ("
              << Utf8(HydrantClassColourName(r.hydrantClass)) << ")\n";
    }
    return kCliOk;
}
