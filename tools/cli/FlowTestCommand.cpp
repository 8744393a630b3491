// flowtest: the hydrant flow test of one recording of a workspace file, as text or JSON.
#include "Commands.h"
#include "i18n/Translate.h"
#include "units/UnitTexts.h"
#include "analysis/FlowTestText.h"
#include "analysis/SupplyCurve.h"
#include "i18n/Messages.h"
#include "register/FiledTestReport.h"
#include "register/RegisterSettings.h"
#include "report/FlowTestReport.h"
#include "units/UnitLabels.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <ostream>

namespace {

using Json = nlohmann::ordered_json;

// to_chars ignores the locale, so the decimal separator is a point whatever the program's
// language. Fixed(12.345, 1) gives "12.3".
std::string Fixed(double v, int decimals) {
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
    // to_chars writes no terminating null, so the string's end is taken from the returned pointer.
    return std::string(text, r.ptr);
}

// A missing span becomes JSON null, so the key stays in the object; a present one becomes the
// array [start, end] in seconds.
Json SpanJson(const std::optional<SampleSpan>& span) {
    if (!span)
        return nullptr;
    return Json::array({FloatForJson(static_cast<float>(span->startTime)),
                        FloatForJson(static_cast<float>(span->endTime))});
}

std::string SpanText(const SampleSpan& span, const char* how) {
    // The parentheses hold the number of samples and where the span came from, such as "(1 sample,
    // given)" or "(250 samples, found)".
    return SpanTimeText(span.startTime) + " to " + SpanTimeText(span.endTime) + " s (" +
           std::to_string(span.Count()) + (span.Count() == 1 ? " sample, " : " samples, ") + how +
           ")";
}

// The demand, each value given in a unit of its own, in the recording's units.
std::optional<Demand> DemandIn(const FlowTestCliOptions::DemandInput& in,
                               const RecordingUnits& recording) {
    // Both flows go through the recording's unit, as the supply curve is in that unit. If either
    // cannot be converted there is no demand at all, rather than one with a part missing.
    const std::optional<double> q = FlowIntoRecording(in.flow, in.flowUnit, recording);
    const std::optional<double> hose = FlowIntoRecording(in.hose, in.hoseUnit, recording);
    if (!q || !hose)
        return std::nullopt;
    // Filled by position: flow, pressure, hose flow. The order must follow the members of Demand,
    // since all three are plain numbers and a swap would still compile.
    return Demand{
        *q, ConvertPressure(in.pressure, in.pressureUnit, PressureScaleOfCode(recording.pressure)),
        *hose};
}

// The hydrant's section of the report, from the register of the settings or --db.
bool AddRegisterHydrant(CliContext& c, const FlowTestCliOptions& o, const Storage& recording,
                        FlowUnit flowUnit, FlowTestReport& report) {
    // One text serves every step below; each failing step prints it through c.Fail and returns
    // false, so the caller adds no message of its own.
    std::string error;
    // --db wins over the settings, and the register's settings are loaded only when it is not
    // given.
    const std::string location =
        o.db.empty() ? RegisterLocation(
                           LoadRegisterSettings(RegisterSettingsPathBeside(c.settingsPath)), error)
                     : o.db;
    // An empty location is not opened, so the error RegisterLocation left is the one printed and
    // is not overwritten by a second failure.
    std::unique_ptr<HydrantRegister> reg =
        location.empty() ? nullptr : HydrantRegister::Open(location, error);
    if (!reg) {
        c.Fail(wxString::FromUTF8(error));
        return false;
    }
    const std::optional<Hydrant> hydrant = reg->FindHydrant(o.hydrant, error);
    if (!hydrant) {
        // An empty result has two causes, told apart by the error text: with no text the search
        // worked and found no such hydrant, with a text the search itself failed.
        c.Fail(error.empty() ? wxString::Format(_("there is no hydrant \"%s\" in the register"),
                                                wxString::FromUTF8(o.hydrant))
                             : wxString::FromUTF8(error));
        return false;
    }
    if (!AddHydrantToReport(*reg, *hydrant, recording, flowUnit, report, error)) {
        c.Fail(wxString::FromUTF8(error));
        return false;
    }
    return true;
}

} // namespace

// Works in a fixed order: load the file, build the options, analyse, write the PDF if asked, and
// print last. A failure at any step returns before the result is printed, so a script reading the
// output never gets half an answer.
int RunFlowTest(CliContext& c, const FlowTestCliOptions& o) {
    // The PDF is the one file this command writes, so the test against the input is needed only
    // with --pdf. It comes first because writing the report over the workspace would destroy the
    // recordings.
    if (!o.pdf.empty() && OutputIsInput(c, o.file, o.pdf))
        return kCliFailure;
    // Must live to the end of the function: the recording analysed and those of the outlets are
    // pointers and references into its list, which must not change meanwhile.
    LoadedWorkspace loaded;
    // The false refuses a damaged file, even if recordings before the damage could be read.
    // LoadWorkspace has printed the reason by then, so only the status is returned.
    if (!LoadWorkspace(c, o.file, false, loaded))
        return kCliFailure;
    // Numbers count from 1; PickRecording reports one that is out of range and returns null.
    const Storage* picked = PickRecording(c, o.file, loaded, o.recording);
    if (!picked)
        return kCliFailure;
    const Storage& recording = *picked;

    FlowTestOptions options;
    options.targetResidual = o.residual;
    options.targetResidualUnit = o.residualUnit;
    // An empty span leaves the search to the analysis; one given by hand is taken over. The text
    // output later says "given" or "found" by the same test.
    options.staticSpan = o.staticSpan;
    options.flowSpan = o.flowSpan;
    for (const FlowTestCliOptions::OutletInput& in : o.outlets) {
        FlowOutlet outlet;
        // A number above 0 marks an outlet whose values come from another recording of the same
        // file; otherwise the pointer is left as FlowOutlet sets it and the typed pitot values
        // count.
        if (in.recording > 0) {
            outlet.recording = PickRecording(c, o.file, loaded, in.recording);
            if (!outlet.recording)
                return kCliFailure;
        }
        // Copied for every kind of outlet; the fields that do not belong to the kind given hold
        // the defaults ParseOutlet left in them.
        outlet.pitotRecorded = in.pitotRecorded;
        outlet.clockOffset = in.clockOffset;
        outlet.pitotPressure = in.pitot;
        outlet.pitotUnit = in.pitotUnit;
        outlet.diameter = in.diameter;
        outlet.diameterInMillimetres = in.millimetres;
        outlet.coefficient = in.coefficient;
        options.outlets.push_back(outlet);
    }
    if (o.requiredFlow) {
        // The analysis compares flows in the recording's unit, so the requirement is converted
        // first. A recording with no known flow unit gives an empty result, reported in the words
        // the analysis has for the same problem.
        options.requiredFlow = FlowIntoRecording(*o.requiredFlow, o.requiredUnit, recording.Units());
        if (!options.requiredFlow)
            return c.Fail(wxString::Format(_("%s, recording %d: "), PathText(o.file), o.recording) +
                          FlowTestProblemText(FlowTestProblem::UnknownFlowUnit));
    }
    // Code below relies on Ok() having held: it dereferences both spans and the conversion factor
    // to gallons without testing them again.
    const FlowTestResult r = AnalyseFlowTest(recording, options);
    if (!r.Ok()) {
        return c.Fail(wxString::Format(_("%s, recording %d: "), PathText(o.file), o.recording) +
                      FlowTestProblemText(r.problem));
    }

    // Worked out once for the PDF, the JSON and the text. check is filled only after demand, so
    // wherever check holds a value, demand may be dereferenced too.
    std::optional<Demand> demand;
    std::optional<DemandCheck> check;
    if (o.demand) {
        // The analysis knew the flow unit, so the recording has a flow scale.
        demand = DemandIn(*o.demand, recording.Units());
        if (demand)
            check = CheckDemand(SupplyCurveOf(r), *demand);
    }
    // The report first: a command that fails prints its failure and nothing else.
    if (!o.pdf.empty()) {
        // The analysis read the values in the recording's own unit: the page names that one.
        FlowTestReport report = MakeFlowTestReport(recording, r, recording.Units().flow);
        report.demand = demand;
        report.csnForm = o.csnForm;
        // Done before the PDF is written: an unknown hydrant or a register that does not open ends
        // the command with no report left behind.
        if (!o.hydrant.empty() &&
            !AddRegisterHydrant(c, o, recording, recording.Units().flow, report))
            return kCliFailure;
        // Cut texts give a warning and no failure: the report is still written and the result
        // printed.
        if (report.textsCut)
            c.Warn(wxString::Format(_("the recording's texts are longer than the report shows "
                                      "(%zu characters, %zu lines): they were cut"),
                                    kReportTextLength, kReportTextLines));
        wxString error;
        if (!WriteFlowTestReportPdf(report, o.pdf, error))
            return c.Fail(wxString::Format(_(kMsgCannotWriteFile), PathText(o.pdf), error));
    }
    const CsvUnitLabels units = CsvLabels(recording.Units());
    // The factor from the recording's flow unit to US gallons per minute, used by the text output;
    // the JSON takes the gallon figures from the analysis.
    const double toGpm = *FlowToGallonsPerMinute(recording.GetMetric(), recording.Units().flow);
    if (o.json) {
        // Every figure is narrowed to float before it is written, so the JSON carries single
        // precision and not all the digits of the double.
        auto number = [](double v) { return FloatForJson(static_cast<float>(v)); };
        // Json is the ordered variant, so the keys come out in the order of the assignments below;
        // moving a line moves its key in the output.
        Json j;
        j["staticPressure"] = number(r.staticPressure);
        j["residualPressure"] = number(r.residualPressure);
        j["targetResidual"] = number(r.targetResidual);
        j["pressureUnit"] = Utf8(units.pressure);
        j["testFlow"] = number(r.testFlow);
        // This flow is for 20 psi whatever --residual says; availableFlow below is for the target
        // residual. The two agree when the target is the default 20 psi.
        j["availableFlowAt20Psi"] = number(r.flowAt20Psi);
        j["availableFlowAt20PsiGpm"] = number(r.flowAt20PsiGpm);
        j["availableFlow"] = number(r.availableFlow);
        j["availableFlowGpm"] = number(r.availableFlowGpm);
        j["flowUnit"] = Utf8(units.flow);
        j["class"] = Utf8(HydrantClassName(r.hydrantClass));
        j["colour"] = Utf8(HydrantClassColourName(r.hydrantClass));
        j["staticSpan"] = SpanJson(r.staticSpan);
        j["flowSpan"] = SpanJson(r.flowSpan);
        // Without a demand the key is left out, not set to null, so a reader must test for its
        // presence.
        if (check) {
            Json d;
            d["flow"] = number(demand->flow);
            d["hoseFlow"] = number(demand->hoseFlow);
            d["totalFlow"] = number(check->totalFlow);
            d["requiredPressure"] = number(check->requiredPressure);
            // Written also when beyondSupply is true, where the text output prints no pressure and
            // no margin; a reader of the JSON should look at that flag before using these two.
            d["pressureAvailable"] = number(check->pressureAvailable);
            d["margin"] = number(check->margin);
            d["adequate"] = check->adequate;
            d["beyondSupply"] = check->beyondSupply;
            j["demand"] = d;
        }
        // Always present, as an empty array when the analysis has no outlet flows.
        Json outlets = Json::array();
        // The two lists run in parallel: entry i of both belongs to the same outlet, so they must
        // be of equal length. The inner braces are pairs that start with a string, which the
        // library turns into an object.
        for (size_t i = 0; i < r.outletFlows.size(); ++i)
            outlets.push_back(
                {{"flow", number(r.outletFlows[i])}, {"flowGpm", number(r.outletFlowsGpm[i])}});
        j["outlets"] = outlets;
        j["pressureDropPercent"] = number(r.pressureDropPercent);
        j["availableFlowAt02MPa"] = number(r.flowAt02MPa);
        // The key exists only when a required flow was given, so "met" is never printed for a test
        // nobody set.
        if (r.requiredFlow)
            j["required"] = {{"flow", number(*r.requiredFlow)}, {"met", r.requiredMet}};
        Json warnings = Json::array();
        for (FlowTestWarning w : r.warnings)
            warnings.push_back(FlowTestWarningCode(w));
        j["warnings"] = warnings;
        j["flowingSeconds"] = number(r.flowingSeconds);
        j["waterUsed"] = number(r.waterUsed);
        j["volumeUnit"] = Utf8(units.volume);
        c.out << j.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
    } else {
        // Both suffixes begin with a space, so they can be set straight after a number.
        const std::string p = " " + Utf8(units.pressure);
        const std::string q = " " + Utf8(units.flow);
        // Prints a flow in the recording's unit and again in gallons per minute in parentheses:
        // with a factor of 4, a flow of 100 gives 100.0 and then 400.0.
        auto flow = [&](double v) {
            return Fixed(v, 1) + q + " (" + Fixed(v * toGpm, 1) + " " +
                   Utf8(FlowUnitReportName(FlowUnitGallonsPerMinute)) + ")";
        };
        c.out << "File:                     " << Utf8(PathText(o.file)) << "\n";
        c.out << "Recording:                " << o.recording << " \""
              << Utf8(ShownTitle(recording.GetTitle())) << "\", " << Utf8(recording.GetStartText())
              << "\n";
        c.out << "Static span:              "
              << SpanText(*r.staticSpan, o.staticSpan ? "given" : "found") << "\n";
        c.out << "Flowing span:             "
              << SpanText(*r.flowSpan, o.flowSpan ? "given" : "found") << "\n";
        c.out << "Static pressure:          " << Fixed(r.staticPressure, 2) << p << "\n";
        c.out << "Residual pressure:        " << Fixed(r.residualPressure, 2) << p << "\n";
        c.out << "Test flow:                " << flow(r.testFlow) << "\n";
        // twentyPsi is the 20 psi pressure in the recording's own unit: for a recording in bar the
        // line ends in 1.38.
        c.out << "Available flow at 20 psi: " << flow(r.flowAt20Psi) << " at "
              << Fixed(r.twentyPsi, 2) << p << "\n";
        c.out << "Class:                    " << Utf8(HydrantClassName(r.hydrantClass)) << " ("
              << Utf8(HydrantClassColourName(r.hydrantClass)) << "), by the flow at 20 psi\n";
        c.out << "Flow at the residual:     " << flow(r.availableFlow) << " at "
              << Fixed(r.targetResidual, 2) << p << "\n";
        if (check) {
            c.out << "Demand:                   " << Fixed(demand->flow, 1) << q;
            // No hose part is printed for an allowance of 0; a negative one cannot come from the
            // options, as DemandNumber refuses it.
            if (demand->hoseFlow > 0)
                c.out << " + hose " << Fixed(demand->hoseFlow, 1) << q;
            c.out << " at " << Fixed(check->requiredPressure, 2) << p << "\n";
            // Past the dry flow the curve has no pressure left, so the lines for pressure and
            // margin give way to the flow at which the supply ends. The verdict below is printed
            // in both cases.
            if (check->beyondSupply) {
                c.out << "Pressure at demand flow:  none: the supply cannot deliver "
                      << Fixed(check->totalFlow, 1) << q << " (it runs dry at "
                      << Fixed(SupplyCurveOf(r).DryFlow(), 1) << q << ")\n";
            } else {
                // Read from the curve at the total flow, that is the demand plus the hose
                // allowance, not at the demand's flow alone.
                c.out << "Pressure at demand flow:  " << Fixed(check->pressureAvailable, 2) << p
                      << " at " << Fixed(check->totalFlow, 1) << q << "\n";
                // to_chars writes a minus but no plus, so the plus is put in by hand: a margin of
                // 3.5 prints as +3.50 and one of -3.5 as -3.50.
                c.out << "Margin:                   " << (check->margin >= 0 ? "+" : "")
                      << Fixed(check->margin, 2) << p << "\n";
            }
            c.out << "Supply:                   " << (check->adequate ? "adequate" : "not adequate")
                  << "\n";
        }
        c.out << "Flowing time:             " << Fixed(r.flowingSeconds, 1) << " s\n";
        // A cubic metre is a large unit for one test, so it gets three decimals, which shows
        // single litres; the other units get one.
        c.out << "Water used:               "
              << Fixed(r.waterUsed, r.volumeUnit == VolumeUnit::CubicMetre ? 3 : 1) << " "
              << Utf8(units.volume) << "\n";
        // Added lines only where the options that ask for them are given, so that the text
        // of a plain test stays as it was.
        if (!o.outlets.empty()) {
            // Numbered from 1 in the order of the analysis's list; the width of the label assumes
            // a number of one digit, which the limit of 4 outlets keeps.
            for (size_t i = 0; i < r.outletFlows.size(); ++i)
                c.out << "Outlet " << i + 1 << ":                 " << flow(r.outletFlows[i])
                      << "\n";
        }
        if (o.requiredFlow || o.csnForm) {
            c.out << "Pressure drop:            " << Fixed(r.pressureDropPercent, 1) << " %\n";
            // twoTenthsMPa is 0.2 MPa in the recording's unit: 2.00 in bar, 29.01 in psi.
            c.out << "Flow at 0.2 MPa:          " << flow(r.flowAt02MPa) << " at "
                  << Fixed(r.twoTenthsMPa, 2) << p << "\n";
        }
        if (r.requiredFlow)
            c.out << "Required at 0.2 MPa:      " << Fixed(*r.requiredFlow, 1) << q << ", "
                  << (r.requiredMet ? "met" : "not met") << "\n";
        // The warnings show here only with one of these options, while the JSON lists them in
        // every case.
        if (o.requiredFlow || o.csnForm || !o.outlets.empty())
            for (FlowTestWarning w : r.warnings)
                c.out << "Warning:                  " << FlowTestWarningCode(w) << "\n";
    }
    return kCliOk;
}

// ---- Options: flowtest on the command line

#include "Arguments.h"
#include "Subcommand.h"
#include "units/PressureUnitNames.h"

namespace {

// CLI11 takes an empty string as accepted and any other as the error. The span is parsed here only
// to test it; the words are stored unchanged and parsed again in check(). The message is
// translated when the lambda runs, not when this constant is set up at program start.
const CLI::Validator kTimeSpan(
    [](std::string& value) {
        if (!ParseTimeSpan(value))
            return Utf8(
                wxString::Format(_("\"%s\" is no span T0:T1 of seconds from the recording's start"),
                                 wxString::FromUTF8(value)));
        return std::string();
    },
    "", "time span");

// A flow or pressure of --demand and --hose: a number of 0 or more and its unit's name.
double DemandNumber(const char* option, const std::string& text) {
    // The option's name is passed in because --demand, --hose and --required share this; it goes
    // into the exception so that the message names the right one.
    const std::optional<double> value = ParseDecimal(text);
    if (!value || *value < 0)
        throw CLI::ValidationError(option,
                                   Utf8(wxString::Format(_("\"%s\" is no number of 0 or more"),
                                                         wxString::FromUTF8(text))));
    return *value;
}

// Throws for an unknown name and lists the accepted ones, so the caller always gets a usable unit.
FlowUnit DemandFlowUnit(const char* option, const std::string& text) {
    const std::optional<FlowUnit> code = FlowUnitFromOptionName(text);
    if (!code)
        throw CLI::ValidationError(
            option, Utf8(wxString::Format(_("\"%s\" is none of %s"), wxString::FromUTF8(text),
                                          wxString::FromUTF8(FlowUnitOptionNames()))));
    return *code;
}

// The indexes below are not checked: the words come from options declared with expected(4) and
// expected(2), and check() calls this only when --demand was given. "--demand 500 gpm 20 psi"
// arrives as four words in that order.
FlowTestCliOptions::DemandInput ParseDemand(const std::vector<std::string>& demand,
                                            const std::vector<std::string>& hose) {
    FlowTestCliOptions::DemandInput d;
    d.flow = DemandNumber("--demand", demand[0]);
    d.flowUnit = DemandFlowUnit("--demand", demand[1]);
    d.pressure = DemandNumber("--demand", demand[2]);
    const std::optional<PressureScale> unit = PressureScaleFromOptionName(demand[3]);
    if (!unit)
        throw CLI::ValidationError(
            "--demand",
            Utf8(wxString::Format(_("\"%s\" is none of %s"), wxString::FromUTF8(demand[3]),
                                  wxString::FromUTF8(PressureScaleOptionNames()))));
    d.pressureUnit = *unit;
    // Without --hose the fields keep the defaults of DemandInput, and DemandIn converts them like
    // any others.
    if (!hose.empty()) {
        d.hose = DemandNumber("--hose", hose[0]);
        d.hoseUnit = DemandFlowUnit("--hose", hose[1]);
    }
    return d;
}

// --outlet recording:M, pitot:P:PUNIT:D:DUNIT[:C] or pitot:recording:M:D:DUNIT[:C], each
// with @SECONDS after it for a logger whose clock runs that far ahead.
FlowTestCliOptions::OutletInput ParseOutlet(const std::string& given) {
    FlowTestCliOptions::OutletInput o;
    std::string text = given;
    // The clock offset is cut off before the split at the colons, so it never becomes part of the
    // last field: "recording:2@5" leaves "recording:2" and an offset of 5 seconds.
    const size_t atSign = given.find('@');
    if (atSign != std::string::npos) {
        const std::optional<double> offset = ParseDecimal(given.substr(atSign + 1));
        text = given.substr(0, atSign);
        // The limit of 1e7 seconds is about 115 days either way. Emptying the text makes the split
        // give one empty part, which matches no form, so a bad offset ends in the same refusal as
        // a bad outlet.
        if (!offset || std::fabs(*offset) > 1e7)
            text.clear(); // refused below
        else
            o.clockOffset = *offset;
    }
    // Empty fields are kept, so "recording:" gives two parts, the second empty. The piece after
    // the last colon is added after the loop, so there is at least one part and parts[0] can
    // always be read.
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = text.find(':', from)) != std::string::npos; from = at + 1)
        parts.push_back(text.substr(from, at - from));
    parts.push_back(text.substr(from));
    // Builds the exception and leaves the throw to the caller, so the compiler sees that control
    // ends there. It quotes the outlet as typed, with its offset.
    auto refuse = [&] {
        return CLI::ValidationError("--outlet",
                                    Utf8(wxString::Format(_("\"%s\" is no outlet recording:M or "
                                                            "pitot:P:PUNIT:D:in|mm[:C]"),
                                                          wxString::FromUTF8(given))));
    };
    // Accepts whole numbers from 1 to 1000000: "3" passes, "2.5" and "0" do not. The upper bound
    // also keeps the cast to int in range. Whether the file holds that recording is found out
    // later, by PickRecording.
    auto recordingNumber = [&](const std::string& number) {
        const std::optional<double> m = ParseDecimal(number);
        if (!m || *m < 1 || *m != std::floor(*m) || *m > 1e6)
            throw refuse();
        return static_cast<int>(*m);
    };
    // This form is complete with its number: no pitot value, diameter or coefficient is read, and
    // a clock offset set above goes along with it.
    if (parts.size() == 2 && parts[0] == "recording") {
        o.recording = recordingNumber(parts[1]);
        return o;
    }
    // This form has as many parts as the typed pitot form, so the word "recording" in second place
    // tells them apart and must be tested first.
    if ((parts.size() == 5 || parts.size() == 6) && parts[0] == "pitot" &&
        parts[1] == "recording") {
        // The pitot pressure a logger recorded: its median over the flowing span.
        o.recording = recordingNumber(parts[2]);
        o.pitotRecorded = true;
        // Rewrites the parts into the typed form, so that one set of checks serves both:
        // pitot:recording:2:2.5:in loses "recording" and "2" and gains "0" and "psi", giving
        // pitot:0:psi:2.5:in.
        parts.erase(parts.begin() + 1, parts.begin() + 3);
        parts.insert(parts.begin() + 1, {"0", "psi"});
    } else if (atSign != std::string::npos && !text.empty()) {
        throw refuse(); // a clock offset goes with a recording
    }
    if ((parts.size() != 5 && parts.size() != 6) || parts[0] != "pitot")
        throw refuse();
    const std::optional<double> p = ParseDecimal(parts[1]);
    const std::optional<PressureScale> unit = PressureScaleFromOptionName(parts[2]);
    const std::optional<double> d = ParseDecimal(parts[3]);
    // The discharge coefficient may be left out and is then 0.90; one that is given must be above
    // 0 and at most 1.
    const std::optional<double> c =
        parts.size() == 6 ? ParseDecimal(parts[5]) : std::optional<double>(0.90);
    // Writing !(*d > 0) instead of *d <= 0 also refuses a value that is not a number, since every
    // comparison with it is false. The tests for an empty optional come first in each pair, so
    // nothing empty is dereferenced.
    if (!p || *p < 0 || !unit || !d || !(*d > 0) || (parts[4] != "in" && parts[4] != "mm") ||
        !c || !(*c > 0) || *c > 1)
        throw refuse();
    // The "0" and "psi" put in above only served the checks; they are not copied, as the pressure
    // comes from the recording.
    if (o.pitotRecorded) {
        o.diameter = *d;
        o.millimetres = parts[4] == "mm";
        o.coefficient = *c;
        return o;
    }
    o.pitot = *p;
    o.pitotUnit = *unit;
    o.diameter = *d;
    o.millimetres = parts[4] == "mm";
    o.coefficient = *c;
    return o;
}

} // namespace

CliCommand AddFlowTestCommand(CLI::App& app) {
    // The words of the options CLI11 cannot read by itself; check() turns them into options.
    struct Given {
        // The options CLI11 can fill itself are bound straight to this member; the other members
        // hold words that only check() understands.
        FlowTestCliOptions options;
        std::vector<std::string> residual, demand, hose, outlets, required;
        std::string staticSpan, flowSpan, form;
    };
    // The parser writes into these fields after this function has returned. Both lambdas hold a
    // share of the object, which keeps the bound references valid for the parse, the check and the
    // run.
    auto given = std::make_shared<Given>();
    FlowTestCliOptions& flowTest = given->options;
    CLI::App* cmd =
        app.add_subcommand("flowtest", Utf8(_("Work out a hydrant flow test from one recording")));
    cmd->add_option("FILE", flowTest.file, Utf8(_("Workspace file (.zorq)")))
        ->option_text(" ")
        ->required();
    cmd->add_option("-r,--recording", flowTest.recording,
                    Utf8(_("Recording number, from 1 in the file's order (default 1)")))
        ->option_text("N")
        ->check(kRecordingNumber);
    // Taken as two words, since a number and a unit's name do not fit one typed field; expected(2)
    // is what lets check() read both without testing the size.
    cmd->add_option("--residual", given->residual,
                    Utf8(_("Residual pressure for the available flow (default 20 psi)")))
        ->option_text("VALUE UNIT")
        ->expected(2);
    cmd->add_option("--static-span", given->staticSpan,
                    Utf8(_("Static span by hand, seconds from the start")))
        ->option_text("T0:T1")
        ->check(kTimeSpan);
    cmd->add_option("--flow-span", given->flowSpan,
                    Utf8(_("Flowing span by hand, seconds from the start")))
        ->option_text("T0:T1")
        ->check(kTimeSpan);
    cmd->add_option("--demand", given->demand, Utf8(_("Check a demand against the supply curve")))
        ->option_text("FLOW UNIT PRESSURE UNIT")
        ->expected(4);
    cmd->add_option("--hose", given->hose,
                    Utf8(_("Hose allowance drawn with the demand's flow (with --demand)")))
        ->option_text("FLOW UNIT")
        ->expected(2);
    // With expected(1) each --outlet takes one word, so it does not swallow a FILE that follows;
    // take_all gathers the repeated options into the list. The limit of 4 is tested in check().
    cmd->add_option("--outlet", given->outlets,
                    Utf8(_("Flowing outlet, up to 4: recording:M, pitot:P:UNIT:D:in|mm[:C]")))
        ->option_text("OUTLET")
        ->take_all()
        ->expected(1);
    cmd->add_option("--required", given->required,
                    Utf8(_("Flow the hydrant must deliver at 0.2 MPa (ČSN 73 0873)")))
        ->option_text("FLOW UNIT")
        ->expected(2);
    // The field stays empty when the option is not given, which check() treats like nfpa.
    cmd->add_option("--form", given->form, Utf8(_("The report's form: nfpa (default) or csn")))
        ->option_text("nfpa|csn")
        ->check(CLI::IsMember({"nfpa", "csn"}));
    cmd->add_flag("--json", flowTest.json, Utf8(_("Print one JSON object instead of text")));
    CLI::Option* pdf =
        cmd->add_option("--pdf", flowTest.pdf, Utf8(_("Also write the one-page A4 report as PDF")))
            ->option_text("OUT.pdf");
    // A hydrant needs --pdf, and --db below needs a hydrant, so the register options cannot be
    // given where no report would use them.
    CLI::Option* hydrant =
        cmd->add_option("--hydrant", flowTest.hydrant,
                        Utf8(_("The report names this register hydrant and its earlier tests")))
            ->option_text("ID")
            ->needs(pdf);
    cmd->add_option("--db", flowTest.db,
                    Utf8(_("The register for --hydrant (default: the one of the settings)")))
        ->option_text("PATH|URI")
        ->needs(hydrant);
    // By these formulas, 60 psi static, 40 psi residual and a test flow of 1000 US gal/min give
    // 1000 x (40 / 20)^0.54, about 1454 at 20 psi, which is class A. The second formula leads
    // back: at 1454 the supply still has about 20 psi.
    cmd->footer(Utf8(
        _("UNIT: psi, bar, kpa, mpa or mh2o for pressures; lmin, ls, m3h or gpm for flows.\n"
          "\n"
          "The static pressure P_S is the median pressure before the flow rises above 5 % of\n"
          "its peak; the residual pressure P_R and the test flow Q_T are medians over the span\n"
          "where the flow stays within 5 % of its median. The available flow at the residual\n"
          "pressure P_D is Q_T x ((P_S - P_D) / (P_S - P_R))^0.54 (NFPA 291), and its class\n"
          "AA (from 1500 US gal/min), A (1000), B (500) or C, always by the available flow at\n"
          "20 psi. --demand gives the pressure the supply still has at the demand flow plus\n"
          "the hose allowance (P_S - (P_S - P_R) x (Q / Q_T)^1.85), the margin over the\n"
          "demand's pressure and whether the supply is adequate. When no answer is possible\n"
          "the reason is printed and the exit status is 1.")));
    // Turns the stored words into options and must run after the parse and before RunFlowTest,
    // which reads nothing but the options. Bad words throw CLI::ValidationError. The outlets are
    // appended, so a second run on the same object would list them twice.
    auto check = [given] {
        FlowTestCliOptions& o = given->options;
        if (!given->residual.empty()) {
            const std::optional<double> value = ParseDecimal(given->residual[0]);
            const std::optional<PressureScale> unit =
                PressureScaleFromOptionName(given->residual[1]);
            // The number is judged before the unit, so with both wrong the message is about the
            // number. Neither field is written until both have passed.
            if (!value || !TargetResidualAllowed(*value))
                throw CLI::ValidationError(
                    "--residual", Utf8(wxString::Format(_("\"%s\" is no pressure (0 or more)"),
                                                        wxString::FromUTF8(given->residual[0]))));
            if (!unit)
                throw CLI::ValidationError(
                    "--residual",
                    Utf8(wxString::Format(_("\"%s\" is none of %s"),
                                          wxString::FromUTF8(given->residual[1]),
                                          wxString::FromUTF8(PressureScaleOptionNames()))));
            o.residual = *value;
            o.residualUnit = *unit;
        }
        // A hose allowance by itself is refused, because nothing would use it and the user would
        // take it as counted.
        if (!given->demand.empty())
            o.demand = ParseDemand(given->demand, given->hose);
        else if (!given->hose.empty())
            throw CLI::ValidationError("--hose", Utf8(_("--hose goes with --demand")));
        if (given->outlets.size() > 4)
            throw CLI::ValidationError("--outlet", Utf8(_("a flow test has 1 to 4 outlets")));
        // The order of the command line is kept, and it gives the outlets their order in the
        // analysis.
        for (const std::string& outlet : given->outlets)
            o.outlets.push_back(ParseOutlet(outlet));
        if (!given->required.empty()) {
            // Shares the parsers of --demand, so it accepts the same flow units and refuses a
            // negative number. The value stays in its own unit here; RunFlowTest converts it once
            // the recording is known.
            o.requiredFlow = DemandNumber("--required", given->required[0]);
            o.requiredUnit = DemandFlowUnit("--required", given->required[1]);
        }
        o.csnForm = given->form == "csn";
        // An empty string means the option was not given, and the span stays unset for the
        // analysis to find. Other texts have already passed kTimeSpan, so the parse gives a value.
        if (!given->staticSpan.empty())
            o.staticSpan = ParseTimeSpan(given->staticSpan);
        if (!given->flowSpan.empty())
            o.flowSpan = ParseTimeSpan(given->flowSpan);
    };
    // The check is handed over beside the command instead of being called here, since the words
    // are still empty while the options are being declared.
    return {cmd, check, [given](CliContext& c) { return RunFlowTest(c, given->options); }};
}
