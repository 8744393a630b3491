// register: the hydrant register from scripts: list, history, file a test, export, check.
#include "Commands.h"
#include "i18n/Translate.h"
#include "i18n/Messages.h"
#include "formats/Formats.h"
#include "register/ConnectionText.h"
#include "register/FileTest.h"
#include "register/FiledTestReport.h"
#include "register/OldRegister.h"
#include "register/Register.h"
#include "register/RegisterExport.h"
#include "register/RegisterSettings.h"
#include "units/UnitLabels.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <ostream>

namespace {

using Json = nlohmann::ordered_json;

Json Optional(const std::optional<double>& v) {
    return v ? Json(*v) : Json(nullptr);
}

// The unit the register keeps every available flow in as well.
std::string Gpm() {
    return Utf8(FlowUnitReportName(FlowUnitGallonsPerMinute));
}

std::string FlowUnitName(const FiledTest& t) {
    return Utf8(FlowUnitReportName(ReportedFlowUnit(t.metric, t.Units().flow)));
}

std::string Fixed(double v, int decimals) {
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
    return std::string(text, r.ptr);
}

Json HydrantJson(const Hydrant& h) {
    Json j;
    j["identifier"] = h.identifier;
    j["label"] = h.label;
    j["address"] = h.address;
    j["latitude"] = Optional(h.latitude);
    j["longitude"] = Optional(h.longitude);
    return j;
}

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
    return j;
}

void Print(CliContext& c, const Json& j) {
    c.out << j.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
}

int List(CliContext& c, HydrantRegister& reg, const RegisterCliOptions& o, int months) {
    HydrantQuery query;
    query.filter = o.due ? HydrantFilter::Due
                   : o.neverTested ? HydrantFilter::NeverTested
                                   : HydrantFilter::All;
    query.today = c.Now();
    query.intervalMonths = months;
    std::vector<HydrantStatus> rows;
    std::string error;
    if (!reg.ListHydrants(query, rows, error))
        return c.Fail(wxString::FromUTF8(error));
    if (o.json) {
        Json list = Json::array();
        for (const HydrantStatus& s : rows) {
            Json j = HydrantJson(s.hydrant);
            j["tests"] = s.testCount;
            const FiledTest* t = s.lastTest ? &*s.lastTest : nullptr;
            j["lastTest"] = t ? Json(t->testedAt) : Json(nullptr);
            j["availableFlow20Gpm"] = t ? Json(t->availableFlow20Gpm) : Json(nullptr);
            j["availableFlow20"] = t ? Json(t->availableFlow20) : Json(nullptr);
            j["flowUnit"] = t ? Json(FlowUnitName(*t)) : Json(nullptr);
            j["class"] = t ? Json(t->hydrantClass) : Json(nullptr);
            j["due"] = t ? Json(s.dueDate) : Json(nullptr);
            j["isDue"] = s.due;
            list.push_back(j);
        }
        Print(c, list);
        return kCliOk;
    }
    for (const HydrantStatus& s : rows) {
        c.out << OneLine(s.hydrant.identifier);
        if (s.lastTest) {
            c.out << "\t" << s.lastTest->testedAt << "\t" << s.lastTest->hydrantClass << "\t"
                  << Fixed(s.lastTest->availableFlow20Gpm, 1) << " " << Gpm() << "\tdue "
                  << s.dueDate << (s.due ? " (due now)" : "");
        } else {
            c.out << "\tnever tested";
        }
        c.out << "\t" << OneLine(s.hydrant.label) << "\n";
    }
    return kCliOk;
}

// The hydrant named on the command line and its tests, oldest first; the exit code of the
// failure when it is not there or cannot be read, 0 otherwise.
int LoadHistory(CliContext& c, HydrantRegister& reg, const std::string& identifier,
                std::optional<Hydrant>& hydrant, std::vector<FiledTest>& tests) {
    std::string error;
    hydrant = reg.FindHydrant(identifier, error);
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
    if (o.json) {
        Json j;
        j["hydrant"] = HydrantJson(*h);
        j["hydrant"]["notes"] = h->notes;
        Json list = Json::array();
        for (const FiledTest& t : tests)
            list.push_back(TestJson(t));
        j["tests"] = list;
        Print(c, j);
        return kCliOk;
    }
    c.out << "Hydrant:   " << OneLine(h->identifier) << "\n";
    if (!h->label.empty())
        c.out << "Label:     " << OneLine(h->label) << "\n";
    if (!h->address.empty())
        c.out << "Address:   " << OneLine(h->address) << "\n";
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
        c.out << "\n";
    }
    return kCliOk;
}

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
    if (!o.pdf.empty() && OutputIsInput(c, o.file, o.pdf))
        return kCliFailure;
    LoadedWorkspace loaded;
    if (!LoadWorkspace(c, o.file, false, loaded))
        return kCliFailure;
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
    request.analysis.targetResidual = o.residual;
    request.analysis.targetResidualUnit = o.residualUnit;
    request.now = c.Now();
    const FilingOutcome outcome = FileTestUnderHydrant(reg, request);
    const std::optional<FiledTest>& t = outcome.test;
    if (!t)
        return c.Fail(wxString::Format(_("%s, recording %d: "), PathText(o.file), o.recording) +
                      wxString::FromUTF8(outcome.error));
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
    if (tests.empty())
        return c.Fail(wxString::Format(_("hydrant \"%s\" has no test yet"),
                                       wxString::FromUTF8(o.hydrant)));
    int64_t testId = tests.back().id;
    if (o.test) {
        const bool ours = std::any_of(tests.begin(), tests.end(),
                                      [&](const FiledTest& t) { return t.id == *o.test; });
        if (!ours)
            return c.Fail(wxString::Format(_("hydrant \"%s\" has no test %lld"),
                                           wxString::FromUTF8(o.hydrant),
                                           static_cast<long long>(*o.test)));
        testId = *o.test;
    }
    return WriteReport(c, reg, testId, o.pdf);
}

int Export(CliContext& c, HydrantRegister& reg, const RegisterCliOptions& o, int months) {
    HydrantQuery query;
    query.today = c.Now();
    query.intervalMonths = months;
    query.withNotes = true;
    std::vector<HydrantStatus> rows;
    std::string error;
    if (!reg.ListHydrants(query, rows, error))
        return c.Fail(wxString::FromUTF8(error));
    auto report = [&](const RegisterExportResult& r, const std::string& path) -> int {
        if (!r.ok)
            return c.Fail(wxString::FromUTF8(r.error));
        c.out << "Wrote " << r.written << (r.written == 1 ? " hydrant" : " hydrants") << " to "
              << Utf8(PathText(path));
        if (r.skipped)
            c.out << " (" << r.skipped << " without coordinates left out)";
        c.out << "\n";
        return kCliOk;
    };
    // In the table's order, whatever the command line's; every test is read only for the
    // first format that takes them, after the files before it were written.
    std::vector<FiledTest> tests;
    bool testsRead = false;
    for (const RegisterFormat* format : RegisterFormats()) {
        const auto to = o.exportTo.find(format->name);
        if (to == o.exportTo.end() || to->second.empty())
            continue;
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

// move-old: the register an earlier version kept elsewhere, copied to the default place.
int MoveOld(CliContext& c, const RegisterSettings& settings) {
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
    if (!settings.database.empty())
        c.Warn(wxString::Format(_("pulvane-register.ini names the database %s, which stays in use"),
                                wxString::FromUTF8(WithoutPassword(settings.database))));
    return kCliOk;
}

} // namespace

int RunRegister(CliContext& c, const RegisterCliOptions& o) {
    const RegisterSettings settings =
        LoadRegisterSettings(RegisterSettingsPathBeside(c.settingsPath));
    if (o.action == RegisterCliOptions::Action::MoveOld)
        return MoveOld(c, settings);
    std::string error;
    const std::string location = o.db.empty() ? RegisterLocation(settings, error) : o.db;
    if (location.empty())
        return c.Fail(wxString::FromUTF8(error));
    if (o.db.empty()) {
        if (const std::optional<OldRegister> old =
                OldRegisterToOffer(settings, EarlierRegisterFiles(), location))
            c.Warn(wxString::Format(_("note: a hydrant register of an earlier version is at %s; "
                                      "'pulvane-cli register move-old' copies it to %s"),
                                    PathText(old->oldPath), PathText(old->newPath)));
    }
    std::unique_ptr<HydrantRegister> reg = HydrantRegister::Open(location, error);
    if (!reg)
        return c.Fail(wxString::FromUTF8(error));
    switch (o.action) {
    case RegisterCliOptions::Action::List:
        return List(c, *reg, o, settings.dueIntervalMonths);
    case RegisterCliOptions::Action::History:
        return History(c, *reg, o);
    case RegisterCliOptions::Action::Add:
        return Add(c, *reg, o);
    case RegisterCliOptions::Action::Export:
        return Export(c, *reg, o, settings.dueIntervalMonths);
    case RegisterCliOptions::Action::Check:
        return Check(c, *reg);
    case RegisterCliOptions::Action::Report:
        return Report(c, *reg, o);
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

// Where the register is without a database of its own, as this computer has it.
wxString DefaultRegisterText() {
    std::string error;
    const std::string path = DefaultRegisterPath(error);
    return path.empty() ? wxString::FromUTF8(error)
                        : wxString::Format(_("The default register: %s"), PathText(path));
}

} // namespace

CliCommand AddRegisterCommand(CLI::App& app) {
    struct Given {
        RegisterCliOptions options;
        std::vector<std::string> residual;
    };
    auto given = std::make_shared<Given>();
    RegisterCliOptions& reg = given->options;
    CLI::App* cmd = app.add_subcommand(
        "register", Utf8(_("The hydrant register: list, history, file a test, export, check")));
    cmd->require_subcommand(1);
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
    add->add_option("--residual", given->residual,
                    Utf8(_("The residual pressure wanted besides 20 psi")))
        ->expected(2)
        ->option_text("VALUE UNIT");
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
    CLI::App* moveOld = cmd->add_subcommand(
        "move-old", Utf8(_("Copy the register of an earlier version to where this one keeps it")));
    cmd->footer(Utf8(
        _("A hydrant is due a year after its last test (pulvane-register.ini beside the settings\n"
          "file sets the interval and the database). add creates the hydrant when it is new.") +
        "\n" + DefaultRegisterText()));

    using Action = RegisterCliOptions::Action;
    const std::pair<CLI::App*, Action> actions[] = {
        {list, Action::List},        {history, Action::History}, {add, Action::Add},
        {exportCmd, Action::Export}, {checkCmd, Action::Check},  {report, Action::Report},
        {moveOld, Action::MoveOld},
    };
    auto check = [given, cmd, actions] {
        RegisterCliOptions& o = given->options;
        for (const auto& [sub, action] : actions) {
            if (cmd->got_subcommand(sub)) {
                o.action = action;
                break;
            }
        }
        if (o.action == Action::Export && !NamesRegisterExport(o))
            throw CLI::ValidationError("export", NoRegisterExportText());
        if (!given->residual.empty()) {
            const std::vector<std::string>& residual = given->residual;
            const std::optional<double> value = ParseDecimal(residual[0]);
            const std::optional<PressureScale> unit = PressureScaleFromOptionName(residual[1]);
            if (!value || *value < 0 || !unit)
                throw CLI::ValidationError("--residual",
                                           Utf8(wxString::Format(_("\"%s %s\" is no pressure"),
                                                                 wxString::FromUTF8(residual[0]),
                                                                 wxString::FromUTF8(residual[1]))));
            o.residual = *value;
            o.residualUnit = *unit;
        }
    };
    return {cmd, check, [given](CliContext& c) { return RunRegister(c, given->options); }};
}
