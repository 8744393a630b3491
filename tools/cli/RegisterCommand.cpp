// register: the hydrant register from scripts: list, history, file a test, correct and delete
// with the audit trail, export, check.
#include "Commands.h"
#include "JsonWriter.h"
#include "i18n/Translate.h"
#include "i18n/Messages.h"
#include "formats/Formats.h"
#include "register/FileTest.h"
#include "register/ConnectionText.h"
#include "register/FiledTestReport.h"
#include "register/OldRegister.h"
#include "register/Register.h"
#include "register/RegisterExport.h"
#include "register/RegisterSettings.h"
#include "units/ShownUnits.h"
#include "units/UnitLabels.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <optional>
#include <ostream>
#include <sstream>

namespace {

using Json = nlohmann::ordered_json;

// Gives null for a missing value, so the key stays in the object and a script can tell "not
// recorded" from a recorded 0, which is written as 0.0.
Json Optional(const std::optional<double>& v) {
    return v ? Json(*v) : Json(nullptr);
}

// The unit the register keeps every available flow in as well.
std::string Gpm() {
    return Utf8(FlowUnitReportName(FlowUnitGallonsPerMinute));
}

// Names the unit of the figures a test keeps in its own flow unit. The unit goes through
// ReportedFlowUnit with the test's metric flag first, so the name can differ from that of the raw
// Units().flow; List does the same through FlowUnitNames.
std::string FlowUnitName(const FiledTest& t) {
    return Utf8(FlowUnitReportName(ReportedFlowUnit(t.metric, t.Units().flow)));
}

// Writes the number with a decimal point whatever the locale, as to_chars does not consult it:
// Fixed(1234.56, 1) gives "1234.6". The sign, digits, point and decimals together have to fit the
// 64 characters of text.
std::string Fixed(double v, int decimals) {
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
    // to_chars writes no terminating zero, so the string is built from the range up to r.ptr and
    // not from text alone.
    return std::string(text, r.ptr);
}

// Json is the ordered variant of the library's type, so the keys are printed in the order they are
// assigned here. The notes are not among them: History adds them to the object afterwards.
Json HydrantJson(const Hydrant& h) {
    Json j;
    j["identifier"] = h.identifier;
    j["label"] = h.label;
    j["address"] = h.address;
    j["latitude"] = Optional(h.latitude);
    j["longitude"] = Optional(h.longitude);
    return j;
}

// The figures are written as the test holds them, with no conversion. A reader needs pressureUnit,
// flowUnit and volumeUnit to interpret them, except for availableFlow20Gpm, which has its unit in
// its name and can be compared between tests of different units.
Json TestJson(const FiledTest& t) {
    Json j;
    j["id"] = t.id;
    j["testedAt"] = t.testedAt;
    j["technician"] = t.technician;
    j["staticPressure"] = t.staticPressure;
    j["residualPressure"] = t.residualPressure;
    j["pressureUnit"] = Utf8(PressureUnitFileLabel(t.Units().pressure));
    j["testFlow"] = t.testFlow;
    j["availableFlow20"] = t.availableFlow20;
    j["availableFlow20Gpm"] = t.availableFlow20Gpm;
    j["targetResidual"] = t.targetResidual;
    j["availableFlowTarget"] = t.availableFlowTarget;
    j["flowUnit"] = FlowUnitName(t);
    j["class"] = t.hydrantClass;
    j["notes"] = t.notes;
    j["filedAt"] = t.filedAt;
    j["witness"] = t.witness;
    j["calibrated"] = t.calibrationDate;
    // These optional figures become null when the test has none; the keys are there for a test of
    // either form.
    j["requiredFlow"] = Optional(t.requiredFlow);
    j["form"] = t.form;
    j["flowingSeconds"] = Optional(t.flowingSeconds);
    j["waterUsed"] = Optional(t.waterUsed);
    j["volumeUnit"] = Utf8(CsvLabels(t.Units()).volume);
    return j;
}

// Indents by two and leaves characters beyond ASCII as they are. The replace handler puts U+FFFD
// where a string is not valid UTF-8; with the library's default handler dump would throw there,
// and one bad note would cost the whole output.
void Print(CliContext& c, const Json& j) {
    c.out << j.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
}

// Turns one audit entry into JSON for both history and audit. The old values are nested as JSON of
// their own and not as a quoted string, so a script need not parse them a second time.
Json AuditJson(const AuditEntry& e) {
    Json j;
    j["id"] = e.id;
    j["changedAt"] = e.changedAt;
    j["changedBy"] = e.changedBy;
    j["hydrant"] = e.hydrantIdentifier;
    // An entry without a test number gets null here, where the text output simply leaves the
    // number out.
    j["test"] = e.testId ? Json(*e.testId) : Json(nullptr);
    j["action"] = e.action;
    // The last argument turns exceptions off: text that is not JSON gives a discarded value
    // instead of a throw. The next line then passes the raw text on as a plain string, so an odd
    // entry is still shown.
    const Json old = Json::parse(e.oldValues, nullptr, false);
    j["oldValues"] = old.is_discarded() ? Json(e.oldValues) : old;
    j["reason"] = e.reason;
    return j;
}

// "2025-03-01T08:15:00Z  novak  delete-test 4: the logger's clock was a day out", and on the
// next line what the values were.
void PrintAudit(CliContext& c, const AuditEntry& e, const char* indent) {
    // The indent is put before both lines, with two more spaces before "was:". History passes two
    // spaces to set the entries under its "Changes:" heading, audit passes none.
    c.out << indent << e.changedAt << "  " << OneLine(e.changedBy) << "  " << e.action;
    if (e.testId)
        c.out << " " << *e.testId;
    c.out << ": " << OneLine(e.reason) << "\n"
          << indent << "  was: " << OneLine(e.oldValues) << "\n";
}

// The name of a last test's flow unit, worked out again only when the unit changes: a
// register's tests mostly share one.
class FlowUnitNames {
public:
    // Keeps the last name and compares the line's two unit fields with those it was made from.
    // Units in the order A, A, B, A are worked out three times, not four. The reference is to the
    // member and its text changes with the next other unit, so a caller has to use it before
    // calling again.
    const std::string& Of(const HydrantLine& line) {
        if (name.empty() || line.metric != metric || line.flowUnit != flowUnit) {
            metric = line.metric;
            flowUnit = line.flowUnit;
            name = Utf8(FlowUnitReportName(ReportedFlowUnit(metric, FlowUnitOfCode(flowUnit))));
        }
        return name;
    }

private:
    // These zeros are no real unit: until the first call the empty name forces the work, even for
    // a line whose metric and flowUnit are both 0.
    int metric = 0, flowUnit = 0;
    std::string name;
};

// Each row is written as the database hands it over: the list of a city's register is never
// held whole, as rows or as a JSON tree.
int List(CliContext& c, HydrantRegister& reg, const RegisterCliOptions& o,
         const RegisterSettings& settings) {
    // Whether a hydrant is due and whether its fall is flagged are decided by the register from
    // the date, interval and percentage set here; the rows arrive with the answers in them.
    HydrantQuery query;
    // With both flags given, --due wins and --never-tested has no effect.
    query.filter = o.due ? HydrantFilter::Due
                   : o.neverTested ? HydrantFilter::NeverTested
                                   : HydrantFilter::All;
    query.today = c.Now();
    query.intervalMonths = settings.dueIntervalMonths;
    query.fallPercent = settings.flowFallPercent;
    std::string error;
    FlowUnitNames units;
    if (o.json) {
        // The list opens with the first row, once the query has run: a query the register
        // refuses prints no list.
        std::optional<JsonWriter> json;
        // The callback runs once for a hydrant and writes its object straight to c.out. Nothing is
        // kept between rows but the writer and the last unit name.
        const bool read = reg.ForEachHydrantLine(
            query,
            [&](const HydrantLine& h) {
                if (!json) {
                    json.emplace(c.out);
                    json->BeginArray();
                }
                // A hydrant without a test has no last-test figures: the keys that describe that
                // test are written with null, so the objects have the same keys whether tested or
                // not.
                const bool t = h.tested;
                JsonWriter& j = *json;
                j.BeginObject();
                j.Key("identifier");
                j.String(h.identifier);
                j.Key("label");
                j.String(h.label);
                j.Key("address");
                j.String(h.address);
                j.Key("latitude");
                j.Number(h.latitude);
                j.Key("longitude");
                j.Number(h.longitude);
                j.Key("tests");
                j.Integer(h.testCount);
                j.Key("lastTest");
                t ? j.String(h.testedAt) : j.Null();
                j.Key("availableFlow20Gpm");
                t ? j.Number(h.availableFlow20Gpm) : j.Null();
                j.Key("availableFlow20");
                t ? j.Number(h.availableFlow20) : j.Null();
                j.Key("flowUnit");
                t ? j.String(units.Of(h)) : j.Null();
                j.Key("class");
                t ? j.String(h.hydrantClass) : j.Null();
                j.Key("due");
                t ? j.String(h.dueDate) : j.Null();
                j.Key("isDue");
                j.Bool(h.due);
                // The trend against the test before: fallPercent is how much it fell (negative
                // where it rose).
                const std::optional<double>& change = h.changePercent;
                j.Key("changePercent");
                j.Number(change);
                j.Key("fallPercent");
                // Turns the sign round: a change of -25 is written as a fallPercent of 25, a
                // change of 10 as -10. Without a change to compare, both keys are null.
                j.Number(change ? std::optional<double>(-*change) : std::nullopt);
                j.Key("fallFlagged");
                j.Bool(h.fallFlagged);
                j.EndObject();
            },
            error);
        // A failed read returns before EndArray is called, also when rows have been written
        // already. The exit code is what tells a script that the list is not whole.
        if (!read)
            return c.Fail(wxString::FromUTF8(error));
        // The query ran but gave no row, so the callback never started the array. It is started
        // here, and a script reads an empty list instead of empty output.
        if (!json) {
            json.emplace(c.out);
            json->BeginArray();
        }
        json->EndArray();
        json->EndLine();
        return kCliOk;
    }
    // Rows are gathered here and written in blocks, which bounds the memory used without a write
    // to the stream for every row.
    std::string lines;
    const std::string gpm = Gpm();
    const bool read = reg.ForEachHydrantLine(
        query,
        [&](const HydrantLine& h) {
            // One hydrant makes one line with tabs between the columns. Identifier and label go
            // through OneLine because a line break in either would split the row in two.
            lines += OneLine(std::string(h.identifier));
            if (h.tested) {
                lines.append("\t").append(h.testedAt).append("\t").append(h.hydrantClass);
                // The text list gives the flow in the one unit common to the register, so rows can
                // be compared whatever unit a test was made in. The JSON list has the test's own
                // unit as well.
                lines += "\t" + Fixed(h.availableFlow20Gpm, 1) + " " + gpm + "\tdue ";
                lines.append(h.dueDate).append(h.due ? " (due now)" : "");
                // This asks whether there is an earlier test to compare with, not whether the flow
                // changed: a change of exactly 0 still gets its column.
                if (h.changePercent)
                    lines += "\tchange " + FlowChangeText(*h.changePercent) +
                             (h.fallFlagged ? " fall" : "");
            } else {
                lines += "\tnever tested";
            }
            lines += "\t" + OneLine(std::string(h.label)) + "\n";
            // The shift is done before the comparison: the block is written once it holds 65536
            // bytes or more. What is left below that size is written after the query has ended.
            if (lines.size() >= 1 << 16) {
                c.out << lines;
                lines.clear();
            }
        },
        error);
    if (!read)
        return c.Fail(wxString::FromUTF8(error));
    c.out << lines;
    return kCliOk;
}

// The hydrant named on the command line and its tests, oldest first; the exit code of the
// failure when it is not there or cannot be read, 0 otherwise.
int LoadHistory(CliContext& c, HydrantRegister& reg, const std::string& identifier,
                std::optional<Hydrant>& hydrant, std::vector<FiledTest>& tests) {
    // History, Edit, DeleteTest, Delete and Report begin with this call. They treat any code but 0
    // as the end of the command, and may dereference hydrant only after a 0.
    std::string error;
    hydrant = reg.FindHydrant(identifier, error);
    // FindHydrant comes back empty in two cases, told apart by error: an empty text means there is
    // no such hydrant, any other text is why the register could not be read.
    if (!hydrant) {
        return c.Fail(error.empty() ? wxString::Format(_("there is no hydrant \"%s\" in the "
                                                         "register"),
                                                       wxString::FromUTF8(identifier))
                                    : wxString::FromUTF8(error));
    }
    if (!reg.History(hydrant->id, tests, error))
        return c.Fail(wxString::FromUTF8(error));
    return 0;
}

int History(CliContext& c, HydrantRegister& reg, const RegisterCliOptions& o) {
    std::optional<Hydrant> h;
    std::vector<FiledTest> tests;
    if (const int failed = LoadHistory(c, reg, o.hydrant, h, tests))
        return failed;
    std::vector<AuditEntry> changes;
    std::string error;
    // The trail is asked for by identifier, unlike the tests, which go by the hydrant's id. Audit
    // relies on the same to show the changes of a hydrant that no longer exists.
    if (!reg.AuditTrail(h->identifier, changes, error))
        return c.Fail(wxString::FromUTF8(error));
    if (o.json) {
        Json j;
        j["hydrant"] = HydrantJson(*h);
        j["hydrant"]["notes"] = h->notes;
        // Started as an array on purpose: a default Json is null, and a hydrant without tests
        // would print null where a script expects a list. The trail below is started the same way.
        Json list = Json::array();
        for (const FiledTest& t : tests)
            list.push_back(TestJson(t));
        j["tests"] = list;
        Json trail = Json::array();
        for (const AuditEntry& e : changes)
            trail.push_back(AuditJson(e));
        j["changes"] = trail;
        Print(c, j);
        return kCliOk;
    }
    c.out << "Hydrant:   " << OneLine(h->identifier) << "\n";
    if (!h->label.empty())
        c.out << "Label:     " << OneLine(h->label) << "\n";
    if (!h->address.empty())
        c.out << "Address:   " << OneLine(h->address) << "\n";
    // The position is printed only when both coordinates are there. The JSON output shows them one
    // by one, with null for a missing one.
    if (h->latitude && h->longitude)
        c.out << "Position:  " << *h->latitude << ", " << *h->longitude << "\n";
    c.out << "Tests:     " << tests.size() << "\n";
    for (const FiledTest& t : tests) {
        const std::string p = " " + Utf8(PressureUnitLabel(t.Units().pressure));
        // The test's number is what report --test takes.
        c.out << "  " << t.testedAt << "  test " << t.id << ": " << Fixed(t.staticPressure, 2)
              << p << " static, " << Fixed(t.residualPressure, 2) << p << " residual at "
              << Fixed(t.testFlow, 1)
              << " " << FlowUnitName(t) << ", available at 20 psi "
              << Fixed(t.availableFlow20Gpm, 1) << " " << Gpm() << ", class " << t.hydrantClass;
        if (!t.technician.empty())
            c.out << ", " << OneLine(t.technician);
        if (!t.witness.empty())
            c.out << ", witness " << OneLine(t.witness);
        if (!t.calibrationDate.empty())
            c.out << ", gauges calibrated " << OneLine(t.calibrationDate);
        // The required flow is kept in the test's flow unit, as Add converts it before filing, so
        // it takes the name FlowUnitName gives and not that of Gpm().
        if (t.requiredFlow)
            c.out << ", required " << Fixed(*t.requiredFlow, 1) << " " << FlowUnitName(t)
                  << " at 0.2 MPa";
        if (t.form == "csn")
            c.out << ", ČSN form";
        c.out << "\n";
    }
    if (!changes.empty()) {
        c.out << "Changes:   " << changes.size() << "\n";
        for (const AuditEntry& e : changes)
            PrintAudit(c, e, "  ");
    }
    return kCliOk;
}

// The test of the command line's --test among the hydrant's; the exit code of the failure
// when it has none of that number.
int FindTest(CliContext& c, const RegisterCliOptions& o, const std::vector<FiledTest>& tests) {
    // CorrectTest and DeleteTest take a test number and no hydrant. This check is what keeps a
    // mistyped number from changing a test of another hydrant, so it has to come before them.
    // o.test must be set: it is dereferenced without a look.
    const bool ours = std::any_of(tests.begin(), tests.end(),
                                  [&](const FiledTest& t) { return t.id == *o.test; });
    if (ours)
        return 0;
    // The cast makes the argument match %lld on platforms where a 64-bit integer is a long and not
    // a long long.
    return c.Fail(wxString::Format(_("hydrant \"%s\" has no test %lld"),
                                   wxString::FromUTF8(o.hydrant), static_cast<long long>(*o.test)));
}

// edit: the hydrant's details and, with --test, one test's technician and notes.
int Edit(CliContext& c, HydrantRegister& reg, const RegisterCliOptions& o) {
    std::optional<Hydrant> h;
    std::vector<FiledTest> tests;
    if (const int failed = LoadHistory(c, reg, o.hydrant, h, tests))
        return failed;
    // Checked before anything is written: with a wrong --test number the hydrant's details stay as
    // they were too, even if --label was given along with it.
    if (o.test)
        if (const int failed = FindTest(c, o, tests))
            return failed;
    const RegisterCliOptions::Edits& e = o.edit;
    ChangeNote note;
    note.reason = o.reason;
    std::string error;
    // Notes count as the hydrant's only without --test. With "--test 4 --label X --notes Y" this
    // block sets the label X, and the one further down gives Y to test 4.
    if (e.label || e.address || o.latitude || (e.notes && !o.test)) {
        // Starts from a copy of the stored hydrant, so the id and the fields not named on the
        // command line go back unchanged. An edit that was given but empty clears its field; one
        // that was not given keeps the old value.
        Hydrant corrected = *h;
        corrected.label = e.label.value_or(h->label);
        corrected.address = e.address.value_or(h->address);
        if (o.latitude) {
            corrected.latitude = o.latitude;
            corrected.longitude = o.longitude;
        }
        // Needed a second time, since the block is also entered for a label or an address together
        // with --test. The notes then belong to the test and must not overwrite the hydrant's.
        if (!o.test)
            corrected.notes = e.notes.value_or(h->notes);
        if (!reg.CorrectHydrant(corrected, note, error))
            return c.Fail(wxString::FromUTF8(error));
        c.out << "Corrected hydrant " << OneLine(h->identifier) << "\n";
    }
    // This is a separate call with the same reason. If it fails, the hydrant's correction above
    // has already been made and reported, and stays.
    if (o.test && (e.technician || e.notes)) {
        TestCorrection correction;
        correction.technician = e.technician;
        correction.notes = e.notes;
        if (!reg.CorrectTest(*o.test, correction, note, error))
            return c.Fail(wxString::FromUTF8(error));
        c.out << "Corrected test " << *o.test << " of hydrant " << OneLine(h->identifier) << "\n";
    }
    return kCliOk;
}

// The history is loaded although only the number goes to the register: it shows that the hydrant
// exists and gives FindTest the list to look the number up in. Both checks end the command before
// anything is deleted.
int DeleteTest(CliContext& c, HydrantRegister& reg, const RegisterCliOptions& o) {
    std::optional<Hydrant> h;
    std::vector<FiledTest> tests;
    if (const int failed = LoadHistory(c, reg, o.hydrant, h, tests))
        return failed;
    if (const int failed = FindTest(c, o, tests))
        return failed;
    ChangeNote note;
    note.reason = o.reason;
    std::string error;
    if (!reg.DeleteTest(*o.test, note, error))
        return c.Fail(wxString::FromUTF8(error));
    c.out << "Deleted test " << *o.test << " of hydrant " << OneLine(h->identifier) << "\n";
    return kCliOk;
}

// The loaded tests are not looked at here. LoadHistory serves to turn the identifier into the id;
// what becomes of a hydrant that still has tests is up to DeleteHydrant, and its error text is
// what the user sees.
int Delete(CliContext& c, HydrantRegister& reg, const RegisterCliOptions& o) {
    std::optional<Hydrant> h;
    std::vector<FiledTest> tests;
    if (const int failed = LoadHistory(c, reg, o.hydrant, h, tests))
        return failed;
    ChangeNote note;
    note.reason = o.reason;
    std::string error;
    if (!reg.DeleteHydrant(h->id, note, error))
        return c.Fail(wxString::FromUTF8(error));
    c.out << "Deleted hydrant " << OneLine(h->identifier) << "\n";
    return kCliOk;
}

// audit: the hydrant's changes, also of one deleted since.
int Audit(CliContext& c, HydrantRegister& reg, const RegisterCliOptions& o) {
    std::vector<AuditEntry> changes;
    std::string error;
    if (!reg.AuditTrail(o.hydrant, changes, error))
        return c.Fail(wxString::FromUTF8(error));
    // The hydrant is looked up only when the trail is empty. A deleted hydrant with entries is
    // listed without being found; one that exists but was never changed gives an empty result and
    // success; an identifier with neither is an error.
    if (changes.empty() && !reg.FindHydrant(o.hydrant, error))
        return c.Fail(error.empty() ? wxString::Format(_("there is no hydrant \"%s\" in the "
                                                         "register"),
                                                       wxString::FromUTF8(o.hydrant))
                                    : wxString::FromUTF8(error));
    if (o.json) {
        Json list = Json::array();
        for (const AuditEntry& e : changes)
            list.push_back(AuditJson(e));
        Print(c, list);
        return kCliOk;
    }
    for (const AuditEntry& e : changes)
        PrintAudit(c, e, "");
    return kCliOk;
}

// Shared by add with --pdf and by report. The report is built from what the register holds and not
// from the workspace file, so a test just filed gives the same report as one read back later.
int WriteReport(CliContext& c, HydrantRegister& reg, int64_t testId, const std::string& path) {
    std::string error;
    const std::optional<FlowTestReport> report = FiledTestReport(reg, testId, error);
    if (!report)
        return c.Fail(wxString::FromUTF8(error));
    wxString why;
    if (!WriteFlowTestReportPdf(*report, path, why))
        return c.Fail(wxString::Format(_(kMsgCannotWriteFile), PathText(path), why));
    c.out << "Wrote the report of test " << testId << " to " << Utf8(PathText(path)) << "\n";
    return kCliOk;
}

int Add(CliContext& c, HydrantRegister& reg, const RegisterCliOptions& o) {
    // Comes before the workspace is loaded or a test is filed: a PDF written to the path of the
    // workspace file would replace the recording that is being filed.
    if (!o.pdf.empty() && OutputIsInput(c, o.file, o.pdf))
        return kCliFailure;
    LoadedWorkspace loaded;
    if (!LoadWorkspace(c, o.file, false, loaded))
        return kCliFailure;
    // loaded stays in this function's scope until the filing is done, because recording is a plain
    // pointer obtained from it and is handed on as such in the request.
    const Storage* recording = PickRecording(c, o.file, loaded, o.recording);
    if (!recording)
        return kCliFailure;
    FilingRequest request;
    request.hydrant.identifier = o.hydrant;
    request.hydrant.label = o.label;
    request.hydrant.address = o.address;
    request.hydrant.latitude = o.latitude;
    request.hydrant.longitude = o.longitude;
    request.recording = recording;
    request.technician = o.technician;
    request.notes = o.notes;
    // The wanted residual is passed on in the unit it was typed in, together with that unit. The
    // required flow below is treated differently: it is converted first.
    request.analysis.targetResidual = o.residual;
    request.analysis.targetResidualUnit = o.residualUnit;
    request.witness = o.witness;
    request.calibrationDate = o.calibrated;
    request.csnForm = o.csnForm;
    // The flow is typed in any unit the option knows, while the analysis gets a bare number in the
    // recording's flow unit. FlowIntoRecording gives nothing when it cannot convert.
    if (o.requiredFlow) {
        request.analysis.requiredFlow =
            FlowIntoRecording(*o.requiredFlow, o.requiredUnit, recording->Units());
        // Without this stop the test would be filed as if no required flow had been asked for, and
        // nobody would be told.
        if (!request.analysis.requiredFlow)
            return c.Fail(_("the required flow cannot be given in the recording's flow unit"));
    }
    request.now = c.Now();
    const FilingOutcome outcome = FileTestUnderHydrant(reg, request);
    const std::optional<FiledTest>& t = outcome.test;
    // No test means nothing to report but the reason. The file and the recording number are put in
    // front of it, as a script may be filing many recordings in a row.
    if (!t)
        return c.Fail(wxString::Format(_("%s, recording %d: "), PathText(o.file), o.recording) +
                      wxString::FromUTF8(outcome.error));
    // The number printed here is the one that --test of report, edit and delete-test takes.
    c.out << "Filed test " << t->id << " of " << t->testedAt << " under hydrant "
          << OneLine(o.hydrant) << ": " << Fixed(t->availableFlow20Gpm, 1)
          << " " << Gpm() << " at 20 psi, class " << t->hydrantClass << "\n";
    // The test stays filed when its report cannot be written: the failure says so.
    if (!o.pdf.empty())
        return WriteReport(c, reg, t->id, o.pdf);
    return kCliOk;
}

int Report(CliContext& c, HydrantRegister& reg, const RegisterCliOptions& o) {
    std::optional<Hydrant> h;
    std::vector<FiledTest> tests;
    if (const int failed = LoadHistory(c, reg, o.hydrant, h, tests))
        return failed;
    // Has to come before the next step: back() on an empty vector is undefined.
    if (tests.empty())
        return c.Fail(wxString::Format(_("hydrant \"%s\" has no test yet"),
                                       wxString::FromUTF8(o.hydrant)));
    // LoadHistory gives the tests oldest first, so the last element is the latest test. A --test
    // number replaces it, after the check that it is this hydrant's.
    int64_t testId = tests.back().id;
    if (o.test) {
        if (const int failed = FindTest(c, o, tests))
            return failed;
        testId = *o.test;
    }
    return WriteReport(c, reg, testId, o.pdf);
}

int Export(CliContext& c, HydrantRegister& reg, const RegisterCliOptions& o,
           const RegisterSettings& settings) {
    // No filter is set, unlike in List, and the notes are asked for in addition. Due dates and
    // flagged falls follow from the same settings, so list and export agree on them.
    HydrantQuery query;
    query.today = c.Now();
    query.intervalMonths = settings.dueIntervalMonths;
    query.fallPercent = settings.flowFallPercent;
    query.withNotes = true;
    std::vector<HydrantStatus> rows;
    std::string error;
    if (!reg.ListHydrants(query, rows, error))
        return c.Fail(wxString::FromUTF8(error));
    // Reports one written file and returns its exit code. Any code but success ends the loop
    // below; files finished before that stay on disk and have been reported.
    auto report = [&](const RegisterExportResult& r, const std::string& path) -> int {
        if (!r.ok)
            return c.Fail(wxString::FromUTF8(r.error));
        c.out << "Wrote " << r.written << (r.written == 1 ? " hydrant" : " hydrants") << " to "
              << Utf8(PathText(path));
        // Printed only when something was left out: 12 written and 3 skipped ends in "(3 without
        // coordinates left out)".
        if (r.skipped)
            c.out << " (" << r.skipped << " without coordinates left out)";
        c.out << "\n";
        return kCliOk;
    };
    // In the table's order, whatever the command line's; every test is read only for the
    // first format that takes them, after the files before it were written.
    std::vector<FiledTest> tests;
    bool testsRead = false;
    // The path is looked up under the format's name. A name that is missing or has an empty path
    // was not asked for.
    for (const RegisterFormat* format : RegisterFormats()) {
        const auto to = o.exportTo.find(format->name);
        if (to == o.exportTo.end() || to->second.empty())
            continue;
        // The flag is kept apart from the vector because a register without tests leaves it empty
        // after a good read, and asking tests.empty() would read it again for the next format.
        // Formats that need no tests may be handed the empty vector.
        if (format->needsTests && !testsRead) {
            if (!reg.AllTests(tests, error))
                return c.Fail(wxString::FromUTF8(error));
            testsRead = true;
        }
        if (const int status = report(format->write({rows, tests}, to->second), to->second))
            return status;
    }
    return kCliOk;
}

// The lines are printed before the error is looked at, so what was found up to a failure is not
// lost. A register that was read but is not sound ends with the failure code alone: the lines are
// the explanation.
int Check(CliContext& c, HydrantRegister& reg) {
    std::vector<std::string> lines;
    std::string error;
    const bool sound = reg.Check(lines, error);
    for (const std::string& line : lines)
        c.out << line << "\n";
    if (!error.empty())
        return c.Fail(wxString::FromUTF8(error));
    return sound ? kCliOk : kCliFailure;
}

// verify: every filed test's recording hashed and analysed again, a line for each.
int Verify(CliContext& c, HydrantRegister& reg, const RegisterCliOptions& o) {
    std::string error;
    // An empty identifier stands for the whole register. A given one is looked up first, since a
    // mistyped name could otherwise match no test and pass as sound.
    if (!o.hydrant.empty() && !reg.FindHydrant(o.hydrant, error))
        return c.Fail(error.empty() ? wxString::Format(_("there is no hydrant \"%s\" in the "
                                                         "register"),
                                                       wxString::FromUTF8(o.hydrant))
                                    : wxString::FromUTF8(error));
    // Starts true and is only ever set to false, so one bad test decides the exit code while the
    // rest are still checked and listed. With no test to check the result is sound.
    bool sound = true;
    const bool read = reg.VerifyTests(
        o.hydrant,
        [&](const TestVerification& v) {
            const wxString who = wxString::FromUTF8(OneLine(v.hydrant));
            const auto number = static_cast<long long>(v.testId);
            if (v.Sound()) {
                c.out << Utf8(wxString::Format(_("%s test %lld: sound"), who, number)) << "\n";
                return;
            }
            sound = false;
            // Gathers what is wrong with one test before anything is printed, as several points
            // can hold at once. A damaged recording whose hash also differs gives "its recording
            // is damaged; hash".
            std::vector<wxString> what;
            if (v.recordingMissing)
                what.push_back(_("its recording is missing"));
            if (v.recordingDamaged)
                what.push_back(_("its recording is damaged"));
            if (v.hashDiffers)
                what.push_back(_("hash"));
            for (const std::string& f : v.figures)
                what.push_back(wxString::FromUTF8(f));
            wxString list;
            for (const wxString& w : what)
                list += (list.empty() ? "" : "; ") + w;
            c.out << Utf8(wxString::Format(_("%s test %lld differs: %s"), who, number, list))
                  << "\n";
        },
        error);
    // Two failures share this end: a register that could not be read gives its error text here,
    // while tests that differ give only the failure code, having had their lines already.
    if (!read)
        return c.Fail(wxString::FromUTF8(error));
    return sound ? kCliOk : kCliFailure;
}

// move-old: the register an earlier version kept elsewhere, copied to the default place.
int MoveOld(CliContext& c, const RegisterSettings& settings) {
    // The copy goes to the default place even if the settings name another database; the --db
    // option is not consulted either. EarlierRegisterFiles gives the candidates to search.
    std::string error;
    const std::string newPath = DefaultRegisterPath(error);
    if (newPath.empty())
        return c.Fail(wxString::FromUTF8(error));
    const std::optional<std::string> old = FindOldRegister(EarlierRegisterFiles(), newPath);
    if (!old)
        return c.Fail(_("no hydrant register of an earlier version was found"));
    if (!CopyOldRegister(*old, newPath, error))
        return c.Fail(wxString::Format(_("the hydrant register at %s was not copied: %s"),
                                       PathText(*old), wxString::FromUTF8(error)));
    c.out << OldRegisterCopiedMessage({*old, newPath}) << "\n";
    // The copy was made, but while the settings name a database the later commands open that one,
    // and the user would miss the old tests there. The name is redacted because a connection
    // string can contain a password.
    if (!settings.database.empty())
        c.Warn(wxString::Format(_("pulvane-register.ini names the database %s, which stays in use"),
                                wxString::FromUTF8(RedactConnectionString(settings.database))));
    return kCliOk;
}

} // namespace

int RunRegister(CliContext& c, const RegisterCliOptions& o) {
    const RegisterSettings settings =
        LoadRegisterSettings(RegisterSettingsPathBeside(c.settingsPath));
    // Dealt with before a location is worked out, so that a location that cannot be found or a
    // register that does not open is no obstacle to copying the old one.
    if (o.action == RegisterCliOptions::Action::MoveOld)
        return MoveOld(c, settings);
    std::string error;
    // --db takes precedence over the settings. An empty location then means that RegisterLocation
    // found none, and error says why.
    const std::string location = o.db.empty() ? RegisterLocation(settings, error) : o.db;
    if (location.empty())
        return c.Fail(wxString::FromUTF8(error));
    // The hint about an old register is for those who use the configured one; with --db the user
    // has already said which is meant. It is a warning and the command goes on.
    if (o.db.empty()) {
        if (const std::optional<OldRegister> old =
                OldRegisterToOffer(settings, EarlierRegisterFiles(), location))
            c.Warn(wxString::Format(_("note: a hydrant register of an earlier version is at %s; "
                                      "'pulvane-cli register move-old' copies it to %s"),
                                    PathText(old->oldPath), PathText(old->newPath)));
    }
    // The register is owned here for the length of one command: the functions below get a
    // reference, and it is closed on return.
    std::unique_ptr<HydrantRegister> reg = HydrantRegister::Open(location, error);
    if (!reg)
        return c.Fail(wxString::FromUTF8(error));
    // Only a warning, because reading commands work all the same. For the others the refusal comes
    // from the register's own call, with its own error text.
    if (reg->ReadOnly())
        c.Warn(_("note: the hydrant register is read-only: it lists, but nothing can be filed, "
                 "corrected or deleted"));
    switch (o.action) {
    case RegisterCliOptions::Action::List:
        return List(c, *reg, o, settings);
    case RegisterCliOptions::Action::History:
        return History(c, *reg, o);
    case RegisterCliOptions::Action::Add:
        return Add(c, *reg, o);
    case RegisterCliOptions::Action::Export:
        return Export(c, *reg, o, settings);
    case RegisterCliOptions::Action::Check:
        return Check(c, *reg);
    case RegisterCliOptions::Action::Verify:
        return Verify(c, *reg, o);
    case RegisterCliOptions::Action::Report:
        return Report(c, *reg, o);
    case RegisterCliOptions::Action::Edit:
        return Edit(c, *reg, o);
    case RegisterCliOptions::Action::DeleteTest:
        return DeleteTest(c, *reg, o);
    case RegisterCliOptions::Action::Delete:
        return Delete(c, *reg, o);
    case RegisterCliOptions::Action::Audit:
        return Audit(c, *reg, o);
    case RegisterCliOptions::Action::MoveOld:
        break; // above, without opening a register
    }
    return kCliUsage;
}

// ---- Options: register and its commands on the command line

#include "Arguments.h"
#include "FormatOptions.h"
#include "Subcommand.h"
#include "units/PressureUnitNames.h"

namespace {

// "YYYY-MM-DD" of a day that exists.
bool IsIsoDate(const std::string& text) {
    // Three conditions are needed. The length rejects short forms such as "2025-3-1", the parse
    // rejects days that do not exist such as "2025-02-30", which has the right length, and the end
    // position rejects text left over. end is read only after a successful parse.
    wxDateTime day;
    wxString::const_iterator end;
    const wxString t = wxString::FromUTF8(text);
    return text.size() == 10 && day.ParseFormat(t, "%Y-%m-%d", &end) && end == t.end();
}

// Where the register is without a database of its own, as this computer has it.
wxString DefaultRegisterText() {
    // When there is no default path the reason takes its place in the help, so building the help
    // text does not fail.
    std::string error;
    const std::string path = DefaultRegisterPath(error);
    return path.empty() ? wxString::FromUTF8(error)
                        : wxString::Format(_("The default register: %s"), PathText(path));
}

} // namespace

// Declares the options now and returns three parts: the command, a check and the run. Parsing
// fills the shared Given after this function has returned; the check then finds out which
// subcommand was named and converts the options still held as text, and the run hands the result
// to RunRegister. The run relies on the check having been made first, as the action is set there.
CliCommand AddRegisterCommand(CLI::App& app) {
    // Options that need converting are held here as typed, beside the finished options: residual
    // and required as a number and a unit, form as a word.
    struct Given {
        RegisterCliOptions options;
        std::vector<std::string> residual, required;
        std::string form;
    };
    // Shared because the parser keeps references to these fields and writes to them long after
    // this function is over. The two lambdas returned at the end hold it, which keeps the
    // references valid.
    auto given = std::make_shared<Given>();
    RegisterCliOptions& reg = given->options;
    CLI::App* cmd = app.add_subcommand(
        "register", Utf8(_("The hydrant register: list, history, file a test, export, check")));
    // Exactly one subcommand must be named. That is also why several subcommands can bind the same
    // field, such as reg.hydrant or reg.json: no two of them are parsed in one run.
    cmd->require_subcommand(1);
    // Lets an option unknown to a subcommand be taken by its parent, so --db may also stand after
    // it, as in "register list --db PATH". Subcommands copy the setting when they are created, so
    // this line has to stay above the first of them.
    cmd->fallthrough();
    cmd->add_option("--db", reg.db,
                    Utf8(_("The register: an SQLite file or a postgresql:// connection string "
                           "(default: the one of the settings)")))
        ->option_text("PATH|URI");
    CLI::App* list = cmd->add_subcommand(
        "list", Utf8(_("Every hydrant with its last test, class and due date")));
    list->add_flag("--json", reg.json, Utf8(_("Print JSON instead of text")));
    list->add_flag("--due", reg.due, Utf8(_("Only the hydrants whose test is due")));
    list->add_flag("--never-tested", reg.neverTested, Utf8(_("Only the hydrants never tested")));
    CLI::App* history = cmd->add_subcommand("history", Utf8(_("Every test of one hydrant")));
    history->add_option("ID", reg.hydrant, Utf8(_("The hydrant's identifier")))
        ->option_text(" ")
        ->required();
    history->add_flag("--json", reg.json, Utf8(_("Print JSON instead of text")));
    CLI::App* add =
        cmd->add_subcommand("add", Utf8(_("File the flow test of a recording under a hydrant")));
    add->add_option("FILE", reg.file, Utf8(_("Workspace file (.zorq)")))
        ->option_text(" ")
        ->required();
    add->add_option("-r,--recording", reg.recording,
                    Utf8(_("Recording number, from 1 in the file's order (default 1)")))
        ->option_text("N")
        ->check(kRecordingNumber);
    add->add_option("--hydrant", reg.hydrant, Utf8(_("The hydrant's identifier")))
        ->option_text("ID")
        ->required();
    add->add_option("--lat", reg.latitude, Utf8(_("The hydrant's latitude in degrees")))
        ->option_text("L");
    add->add_option("--lon", reg.longitude, Utf8(_("The hydrant's longitude in degrees")))
        ->option_text("L");
    add->add_option("--label", reg.label, Utf8(_("The hydrant's label")))->option_text("TEXT");
    add->add_option("--address", reg.address, Utf8(_("The hydrant's address")))
        ->option_text("TEXT");
    add->add_option("--technician", reg.technician, Utf8(_("Who tested")))->option_text("NAME");
    add->add_option("--notes", reg.notes, Utf8(_("Notes on the test")))->option_text("TEXT");
    // Takes exactly two words, which the check relies on when it reads elements 0 and 1. They stay
    // text here because the unit is a word; --required works the same way.
    add->add_option("--residual", given->residual,
                    Utf8(_("The residual pressure wanted besides 20 psi")))
        ->expected(2)
        ->option_text("VALUE UNIT");
    add->add_option("--witness", reg.witness, Utf8(_("Who witnessed the test")))
        ->option_text("NAME");
    // Checked while parsing, so a wrong date is refused before any file is opened. A validator
    // answers with an empty string for a good value and with the message for a bad one.
    add->add_option("--calibrated", reg.calibrated,
                    Utf8(_("The date the gauges were last calibrated")))
        ->option_text("YYYY-MM-DD")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                return IsIsoDate(text) ? std::string()
                                       : Utf8(wxString::Format(_("\"%s\" is no date YYYY-MM-DD"),
                                                               wxString::FromUTF8(text)));
            },
            "YYYY-MM-DD"));
    add->add_option("--required", given->required,
                    Utf8(_("Flow the hydrant must deliver at 0.2 MPa (ČSN 73 0873)")))
        ->option_text("FLOW UNIT")
        ->expected(2);
    // Left out, the form stays an empty string, which the check treats like nfpa: only "csn" sets
    // the flag.
    add->add_option("--form", given->form, Utf8(_("The report's form: nfpa (default) or csn")))
        ->option_text("nfpa|csn")
        ->check(CLI::IsMember({"nfpa", "csn"}));
    add->add_option("--pdf", reg.pdf, Utf8(_("Also write the filed test's report as PDF")))
        ->option_text("OUT.pdf");
    CLI::App* report = cmd->add_subcommand(
        "report", Utf8(_("The PDF report of a hydrant's filed test, with its earlier tests")));
    report->add_option("ID", reg.hydrant, Utf8(_("The hydrant's identifier")))
        ->option_text(" ")
        ->required();
    report->add_option("--test", reg.test, Utf8(_("The test's number (default: the last)")))
        ->option_text("N");
    report->add_option("--pdf", reg.pdf, Utf8(_("The report as PDF")))
        ->option_text("OUT.pdf")
        ->required();
    CLI::App* exportCmd =
        cmd->add_subcommand("export", Utf8(_("Export the register as GeoJSON, CSV or xlsx")));
    AddRegisterExportOptions(exportCmd, reg);
    CLI::App* checkCmd = cmd->add_subcommand(
        "check", Utf8(_("Check the database and analyse every test's samples again")));
    CLI::App* verify = cmd->add_subcommand(
        "verify", Utf8(_("Hash and analyse every filed test's recording again against what was "
                         "filed")));
    // Not required, unlike the ID of the other commands: left out, reg.hydrant stays empty and
    // Verify goes through the whole register.
    verify->add_option("ID", reg.hydrant, Utf8(_("Only this hydrant's tests")))->option_text(" ");
    CLI::App* moveOld = cmd->add_subcommand(
        "move-old", Utf8(_("Copy the register of an earlier version to where this one keeps it")));
    // Corrections and deletions, each kept in the audit trail with its reason.
    auto reasonOption = [&](CLI::App* sub) {
        // Used by edit, delete-test and delete. Being required, it keeps the parser from letting
        // any of these through without a reason to record.
        sub->add_option("--reason", reg.reason,
                        Utf8(_("Why the change is made (kept in the audit trail)")))
            ->option_text("TEXT")
            ->required();
    };
    auto hydrantArgument = [&](CLI::App* sub) {
        sub->add_option("ID", reg.hydrant, Utf8(_("The hydrant's identifier")))
            ->option_text(" ")
            ->required();
    };
    CLI::App* edit = cmd->add_subcommand(
        "edit", Utf8(_("Correct a hydrant's details, or a filed test's technician and notes")));
    hydrantArgument(edit);
    // The fields of reg.edit are optionals, unlike reg.label that add fills: Edit has to tell a
    // label given as empty, which clears the old one, from one not given, which keeps it.
    edit->add_option("--label", reg.edit.label, Utf8(_("The hydrant's label")))
        ->option_text("TEXT");
    edit->add_option("--address", reg.edit.address, Utf8(_("The hydrant's address")))
        ->option_text("TEXT");
    edit->add_option("--lat", reg.latitude, Utf8(_("The hydrant's latitude in degrees")))
        ->option_text("L");
    edit->add_option("--lon", reg.longitude, Utf8(_("The hydrant's longitude in degrees")))
        ->option_text("L");
    edit->add_option("--test", reg.test, Utf8(_("The test to correct (its number in the history)")))
        ->option_text("N");
    edit->add_option("--technician", reg.edit.technician, Utf8(_("Who tested (with --test)")))
        ->option_text("NAME");
    edit->add_option("--notes", reg.edit.notes,
                     Utf8(_("The notes: the test's with --test, else the hydrant's")))
        ->option_text("TEXT");
    reasonOption(edit);
    CLI::App* deleteTest = cmd->add_subcommand(
        "delete-test", Utf8(_("Delete a filed test with its recording (its figures stay in the "
                              "audit trail)")));
    hydrantArgument(deleteTest);
    deleteTest->add_option("--test", reg.test, Utf8(_("The test's number (see history)")))
        ->option_text("N")
        ->required();
    reasonOption(deleteTest);
    CLI::App* deleteHydrant = cmd->add_subcommand(
        "delete", Utf8(_("Delete a hydrant that has no tests (delete its tests first)")));
    hydrantArgument(deleteHydrant);
    reasonOption(deleteHydrant);
    CLI::App* audit = cmd->add_subcommand(
        "audit", Utf8(_("Every correction and deletion of a hydrant and its tests")));
    hydrantArgument(audit);
    audit->add_flag("--json", reg.json, Utf8(_("Print JSON instead of text")));
    // The default register's path in the last line is worked out here, while the commands are
    // being set up, and not when the help is asked for.
    cmd->footer(Utf8(
        _("A hydrant is due a year after its last test (pulvane-register.ini beside the settings\n"
          "file sets the interval and the database). add creates the hydrant when it is new.") +
        "\n" +
        _("list flags a fall of the flow at 20 psi by more than 20 per cent since the test before\n"
          "(flow-fall-percent= in pulvane-register.ini).") +
        "\n" + DefaultRegisterText()));

    using Action = RegisterCliOptions::Action;
    // Pairs each subcommand with its action. A new subcommand needs an entry here and a case in
    // RunRegister; without the entry the check would leave the action at its initial value.
    const std::pair<CLI::App*, Action> actions[] = {
        {list, Action::List},
        {history, Action::History},
        {add, Action::Add},
        {exportCmd, Action::Export},
        {checkCmd, Action::Check},
        {verify, Action::Verify},
        {report, Action::Report},
        {moveOld, Action::MoveOld},
        {edit, Action::Edit},
        {deleteTest, Action::DeleteTest},
        {deleteHydrant, Action::Delete},
        {audit, Action::Audit},
    };
    // Runs after parsing, when got_subcommand has an answer. It captures copies, the array
    // included, since the locals of this function are gone by then. An exception thrown here stops
    // the command before a register is opened.
    auto check = [given, cmd, actions] {
        RegisterCliOptions& o = given->options;
        for (const auto& [sub, action] : actions) {
            if (cmd->got_subcommand(sub)) {
                o.action = action;
                break;
            }
        }
        // An export without a target would write nothing and still end in success, as Export just
        // passes over formats that have no path.
        if (o.action == Action::Export && !NamesRegisterExport(o))
            throw CLI::ValidationError("export", NoRegisterExportText());
        if (o.action == Action::Edit) {
            const RegisterCliOptions::Edits& e = o.edit;
            // --test and --reason say where and why but not what, so an edit with nothing else is
            // refused.
            if (!e.label && !e.address && !o.latitude && !o.longitude && !e.notes && !e.technician)
                throw CLI::ValidationError(
                    "edit", Utf8(_("give what to change: --label, --address, --lat and --lon, "
                                   "--notes, or --test with --technician or --notes")));
            // Edit uses the technician only in its part for a test. Without this check the option
            // would be dropped without a word.
            if (e.technician && !o.test)
                throw CLI::ValidationError("--technician",
                                           Utf8(_("--technician goes with --test")));
        }
        if (!given->required.empty()) {
            const std::vector<std::string>& required = given->required;
            const std::optional<double> value = ParseDecimal(required[0]);
            const std::optional<FlowUnit> unit = FlowUnitFromOptionName(required[1]);
            // Zero is accepted as a flow, a negative number is not. The value is tested for
            // presence before it is read. The message quotes both words as typed, since either may
            // be the wrong one.
            if (!value || *value < 0 || !unit)
                throw CLI::ValidationError("--required",
                                           Utf8(wxString::Format(_("\"%s %s\" is no flow"),
                                                                 wxString::FromUTF8(required[0]),
                                                                 wxString::FromUTF8(required[1]))));
            o.requiredFlow = *value;
            o.requiredUnit = *unit;
        }
        o.csnForm = given->form == "csn";
        if (!given->residual.empty()) {
            const std::vector<std::string>& residual = given->residual;
            const std::optional<double> value = ParseDecimal(residual[0]);
            const std::optional<PressureScale> unit = PressureScaleFromOptionName(residual[1]);
            // TargetResidualAllowed judges the bare number, without its unit. As above, the order
            // matters: the value is read only once it is known to be there.
            if (!value || !TargetResidualAllowed(*value) || !unit)
                throw CLI::ValidationError("--residual",
                                           Utf8(wxString::Format(_("\"%s %s\" is no pressure"),
                                                                 wxString::FromUTF8(residual[0]),
                                                                 wxString::FromUTF8(residual[1]))));
            o.residual = *value;
            o.residualUnit = *unit;
        }
    };
    // The lambda holds given as well, so the options live as long as the command can still be run.
    return {cmd, check, [given](CliContext& c) { return RunRegister(c, given->options); }};
}
