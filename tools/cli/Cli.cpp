// The command line: CLI11 parses it into the options of one subcommand, then the subcommand
// runs with the settings the program's settings file holds.
#include "Arguments.h"
#include "units/PressureUnitNames.h"
#include "Cli.h"
#include "Commands.h"
#include "i18n/Translate.h"
#include "register/RegisterSettings.h"

#include <CLI/CLI.hpp>

#include <climits>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>

#ifndef PULVANE_VERSION
#define PULVANE_VERSION "?"
#endif

namespace {

const char* kDescription = wxTRANSLATE(
    "pulvane-cli: the Pulvane logger program's downloads, exports and checks for scripts.\n"
    "It reads and writes the program's own files (.zorq workspaces, CSV exports) and talks\n"
    "to a logger on USB exactly as the program does. It reads the program's settings file\n"
    "for the flow-unit setting and never writes it.\n");

const char* kFooter =
    wxTRANSLATE("Exit status: 0 success, 1 failure (one line on stderr), 2 wrong command line.\n"
                "Results that cannot be written to the standard output (a full disk, a closed\n"
                "pipe) are a failure (1); download --erase then erases nothing. A command that\n"
                "finds the logger in use by another program fails (1) at once.\n"
                "\n"
                "Examples:\n"
                "  pulvane-cli info\n"
                "  pulvane-cli download -o site12.zorq --erase\n"
                "  pulvane-cli show site12.zorq --json\n"
                "  pulvane-cli export site12.zorq --recording 2 -o hydrant.csv\n"
                "  pulvane-cli live --duration 600 -o pump.zorq\n"
                "  pulvane-cli --virtual-logger info\n"
                "  pulvane-cli summary *.zorq --csv > summary.csv\n"
                "  pulvane-cli flowtest site12.zorq --recording 3 --residual 1.5 bar\n"
                "\n"
                "Run 'pulvane-cli COMMAND --help' for the options of one command.");

// CLI11's own headings of the help in the user's language. Before any option or command is
// added: they take the group of the options' defaults.
void TranslateHelpHeadings(CLI::App& app) {
    CLI::FormatterBase& f = *app.get_formatter();
    for (const char* label :
         {wxTRANSLATE("Usage"), wxTRANSLATE("OPTIONS"), wxTRANSLATE("SUBCOMMAND"),
          wxTRANSLATE("SUBCOMMANDS"), wxTRANSLATE("REQUIRED"), wxTRANSLATE("Positionals"),
          wxTRANSLATE("Excludes"), wxTRANSLATE("Needs")})
        f.label(label, Utf8(_(label)));
    // "Options" alone is the window's menu.
    app.option_defaults()->group(Utf8(wxGETTEXT_IN_CONTEXT("command line", "Options")));
    app.set_help_flag("-h,--help", Utf8(_("Print this help message and exit")));
}

// The commands' headings, once they are all added: each took its help flag before the options'
// defaults.
void TranslateCommandHeadings(CLI::App& app) {
    for (CLI::App* cmd : app.get_subcommands({})) {
        cmd->group(Utf8(_("Subcommands")));
        cmd->set_help_flag("-h,--help", Utf8(_("Print this help message and exit")));
    }
}

// --flow-unit takes the units module's names of the flow units.
const CLI::Validator kFlowUnitName(
    [](std::string& value) {
        if (!FlowUnitFromOptionName(value))
            return Utf8(wxString::Format(_("\"%s\" is none of %s"), wxString::FromUTF8(value),
                                         wxString::FromUTF8(FlowUnitOptionNames())));
        return std::string();
    },
    "", "flow unit");

const CLI::Validator kRecordingNumber(
    [](std::string& value) {
        long long n = 0;
        if (!CLI::detail::lexical_cast(value, n) || n < 1 || n > INT_MAX)
            return Utf8(wxString::Format(_("\"%s\" is no recording number (1, 2, ...)"),
                                         wxString::FromUTF8(value)));
        return std::string();
    },
    "", "recording number");

// Where the register is without a database of its own, as this computer has it.
wxString DefaultRegisterText() {
    std::string error;
    const std::string path = DefaultRegisterPath(error);
    return path.empty() ? wxString::FromUTF8(error)
                        : wxString::Format(_("The default register: %s"), PathText(path));
}

std::string FlowUnitsFooter() {
    return "UNIT: " + FlowUnitOptionHelp() + ".";
}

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
    const std::optional<double> value = ParseDecimal(text);
    if (!value || *value < 0)
        throw CLI::ValidationError(option,
                                   Utf8(wxString::Format(_("\"%s\" is no number of 0 or more"),
                                                         wxString::FromUTF8(text))));
    return *value;
}

FlowUnit DemandFlowUnit(const char* option, const std::string& text) {
    const std::optional<FlowUnit> code = FlowUnitFromOptionName(text);
    if (!code)
        throw CLI::ValidationError(
            option, Utf8(wxString::Format(_("\"%s\" is none of %s"), wxString::FromUTF8(text),
                                          wxString::FromUTF8(FlowUnitOptionNames()))));
    return *code;
}

FlowTestCliOptions::DemandInput ParseDemand(const std::vector<std::string>& demand,
                                            const std::vector<std::string>& hose) {
    FlowTestCliOptions::DemandInput d;
    d.flow = DemandNumber("--demand", demand[0]);
    d.flowUnit = DemandFlowUnit("--demand", demand[1]);
    d.pressure = DemandNumber("--demand", demand[2]);
    const std::optional<PressureScale> unit = PressureScaleFromOptionName(demand[3]);
    if (!unit)
        throw CLI::ValidationError(
            "--demand", Utf8(wxString::Format(_("\"%s\" is none of %s"),
                                              wxString::FromUTF8(demand[3]),
                                              wxString::FromUTF8(PressureScaleOptionNames()))));
    d.pressureUnit = *unit;
    if (!hose.empty()) {
        d.hose = DemandNumber("--hose", hose[0]);
        d.hoseUnit = DemandFlowUnit("--hose", hose[1]);
    }
    return d;
}

CLI::Option* AddFlowUnit(CLI::App* cmd, std::optional<FlowUnit>& target, const char* what) {
    return cmd
        ->add_option_function<std::string>(
            "--flow-unit",
            [&target](const std::string& name) { target = FlowUnitFromOptionName(name); },
            Utf8(_(what)))
        ->option_text("UNIT")
        ->check(kFlowUnitName);
}

// Results that did not reach standard output (a full disk, a closed pipe) are a failure of
// the command, told on stderr, even when the command itself succeeded.
int CheckOutput(CliContext& c, int status) {
    c.out.flush();
    if (c.out.good())
        return status;
    if (status == kCliOk)
        c.Fail(StandardOutputFailure(c));
    return kCliFailure;
}

} // namespace

int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
           const CliEnvironment& env) {
    CLI::App app{Utf8(_(kDescription)), "pulvane-cli"};
    app.footer(Utf8(_(kFooter)));
    app.require_subcommand(1);
    app.fallthrough();
    app.get_formatter()->column_width(26);
    TranslateHelpHeadings(app);
    app.set_version_flag("--version", std::string("pulvane-cli ") + PULVANE_VERSION,
                         Utf8(_("Display program version information and exit")));

    std::string settingsPath;
    app.add_option("--settings", settingsPath,
                   Utf8(_("Program settings file (default ~/.config/ktxv48.ini)")))
        ->option_text("FILE");
    // Acted on in main(), which restarts the program in front of the virtual logger.
    app.add_flag("--virtual-logger")
        ->description(Utf8(_("Talk to the virtual logger (a simulated logger), not one on USB")));

    // ---- info
    InfoOptions info;
    CLI::App* infoCmd = app.add_subcommand(
        "info", Utf8(_("Show the logger's identity, settings, memory, battery and clock")));
    infoCmd->add_flag("--json", info.json, Utf8(_("Print one JSON object instead of text")));
    infoCmd->footer(Utf8(_("Reads the logger only; nothing is changed on it.")));

    // ---- download
    DownloadOptions download;
    CLI::App* downloadCmd = app.add_subcommand(
        "download", Utf8(_("Download the logger's memory into a workspace file")));
    downloadCmd->add_option("-o,--output", download.output, Utf8(_("The workspace file to write")))
        ->option_text("FILE.zorq")
        ->required();
    AddFlowUnit(downloadCmd, download.flowUnit,
                wxTRANSLATE("Flow unit (default: the settings file's)"));
    downloadCmd->add_flag("--erase", download.erase, Utf8(_("Then erase the logger's memory")));
    downloadCmd->add_flag(
        "--erase-uncalibrated", download.eraseUncalibrated,
        Utf8(_("Then erase, also a logger not calibrated for pressure")));
    downloadCmd->footer(
        FlowUnitsFooter() + "\n\n" +
        Utf8(_(
            "As the program's download: the logger's settings are applied (a logger that fixes\n"
            "its flow unit overrides --flow-unit), one recording per incident, newest first, and\n"
            "the file is saved as the program saves it; an existing file is replaced only once\n"
            "the new one is complete. Every byte is read twice and must agree. --erase erases\n"
            "only after the file was written and synced to the disk, and not at all when the\n"
            "reads disagreed, when the logger's table of recordings does not add up, or when\n"
            "the logger is not calibrated for pressure (--erase-uncalibrated erases then).\n"
            "A logger that holds no recordings leaves an existing file as it was.")));

    // ---- show
    ShowOptions show;
    CLI::App* showCmd = app.add_subcommand("show", Utf8(_("Print what a workspace file holds")));
    showCmd->add_option("FILE", show.file, Utf8(_("Workspace file (.zorq) of any format")))
        ->option_text(" ")
        ->required();
    showCmd->add_flag("--json", show.json, Utf8(_("Print JSON, with every sample")));
    showCmd->footer(
        Utf8(_("Prints the format mark (0 for the format without one), the flow-unit setting the\n"
               "file carries and, per recording, its texts, settings, sample count and total\n"
               "volume, as the program holds them after opening the file. --json adds every\n"
               "sample as [time, flow, pressure, volume]. A damaged file shows the complete\n"
               "recordings before the damage and exits with status 1.")));

    // ---- export
    ExportOptions exportOpts;
    CLI::App* exportCmd =
        app.add_subcommand("export", Utf8(_("Export one recording of a workspace file as CSV")));
    exportCmd->add_option("FILE", exportOpts.file, Utf8(_("Workspace file (.zorq)")))
        ->option_text(" ")
        ->required();
    exportCmd->add_option("-o,--output", exportOpts.output, Utf8(_("The CSV file to write")))
        ->option_text("OUT.csv")
        ->required();
    exportCmd
        ->add_option("-r,--recording", exportOpts.recording,
                     Utf8(_("Recording number, from 1 in the file's order (default 1)")))
        ->option_text("N")
        ->check(kRecordingNumber);
    exportCmd->add_flag("--xlsx", exportOpts.xlsx,
                        Utf8(_("Write an Excel workbook of every recording instead")));
    AddFlowUnit(exportCmd, exportOpts.flowUnit,
                wxTRANSLATE("Flow unit (default: the recording's own)"));
    exportCmd->footer(
        FlowUnitsFooter() + "\n\n" +
        Utf8(
            _("Writes the bytes the program's \"Export do Excelu\" writes after opening the file.\n"
              "The flow unit only names the columns: the file's values stay as they were saved.")));

    // ---- convert
    ConvertOptions convert;
    CLI::App* convertCmd =
        app.add_subcommand("convert", Utf8(_("Rewrite a workspace file in the current format")));
    convertCmd->add_option("IN", convert.input, Utf8(_("Workspace file (.zorq) of any format")))
        ->option_text(" ")
        ->required();
    convertCmd->add_option("-o,--output", convert.output, Utf8(_("Workspace file to write")))
        ->option_text("OUT.zorq")
        ->required();
    convertCmd->footer(Utf8(_("As the program's open followed by its save, in format 480000.\n"
                              "A damaged file is not converted.")));

    // ---- live
    LiveOptions live;
    CLI::App* liveCmd =
        app.add_subcommand("live", Utf8(_("Record the logger's live flow and pressure")));
    liveCmd->add_option("-d,--duration", live.durationSeconds, Utf8(_("How long to record")))
        ->option_text("SECONDS")
        ->required()
        ->check(CLI::Range(int64_t{1}, int64_t{366} * 24 * 3600));
    liveCmd->add_option("-o,--output", live.output, Utf8(_("The workspace file to write")))
        ->option_text("FILE.zorq")
        ->required();
    AddFlowUnit(liveCmd, live.flowUnit, wxTRANSLATE("Flow unit (default: the settings file's)"));
    liveCmd->footer(
        FlowUnitsFooter() + "\n\n" +
        Utf8(_("As the program's live recording: the logger's status is read every second, or\n"
               "every sample interval when that is longer. The recording is saved when the\n"
               "duration ends, on Ctrl-C, or when the logger is lost; nothing received is lost.\n"
               "The output is checked to be writable before live logging is switched on.")));

    // ---- set-clock
    SetClockOptions setClock;
    bool now = false;
    CLI::App* setClockCmd = app.add_subcommand("set-clock", Utf8(_("Set the logger's clock")));
    setClockCmd->add_flag("--now", now, Utf8(_("To this computer's local time (the default)")));
    setClockCmd->add_option("--time", setClock.time, Utf8(_("To this local time, 2000 to 2099")))
        ->option_text("\"YYYY-MM-DD HH:MM:SS\"");
    setClockCmd->footer(Utf8(_("As the program's device settings: a logger that fixes its own flow "
                               "unit keeps\nits clock.")));

    // ---- erase
    EraseOptions erase;
    CLI::App* eraseCmd =
        app.add_subcommand("erase", Utf8(_("Erase the incidents in the logger's memory")));
    eraseCmd->add_flag("-y,--yes", erase.yes, Utf8(_("Do not ask first")));
    eraseCmd->footer(
        Utf8(_("Without --yes it asks on the terminal; without a terminal it needs --yes.")));

    // ---- settings
    SettingsOptions settingsOpts;
    double rateSeconds = 0;
    CLI::App* settingsCmd = app.add_subcommand(
        "settings", Utf8(_("Write the logger's sample interval and pressure unit")));
    CLI::Option* rateOption =
        settingsCmd
            ->add_option("--rate", rateSeconds, Utf8(_("Sample interval, 0.1 to 15.9 seconds")))
            ->option_text("SECONDS")
            ->check(CLI::Range(0.1, 15.9));
    const std::vector<std::string> loggerPressureUnits = LoggerPressureUnitOptionNames();
    std::string pressureUnitText;
    for (const std::string& name : loggerPressureUnits)
        pressureUnitText += (pressureUnitText.empty() ? "" : "|") + name;
    settingsCmd
        ->add_option_function<std::string>(
            "--pressure-unit",
            [&settingsOpts](const std::string& name) {
                settingsOpts.pressureUnit = LoggerPressureUnitFromOptionName(name);
            },
            Utf8(_("Pressure unit the logger records in (default: the logger's)")))
        ->option_text(pressureUnitText)
        ->check(CLI::IsMember(loggerPressureUnits, CLI::ignore_case));
    settingsCmd->add_flag("--force", settingsOpts.force,
                          Utf8(_("Change the interval even over recordings the logger holds")));
    settingsCmd->footer(
        Utf8(_("The logger keeps one sample interval for its whole memory: a new interval\n"
               "re-times the recordings it holds, so it is refused while it holds any unless\n"
               "--force is given (download them first). The start and stop delays of automatic\n"
               "logging are counted in samples and are written again for the new interval.")));

    // ---- summary
    SummaryOptions summary;
    bool summaryJson = false, summaryCsv = false;
    CLI::App* summaryCmd = app.add_subcommand(
        "summary", Utf8(_("Sum up every recording of workspace files, one per row")));
    summaryCmd->add_option("FILE", summary.files, Utf8(_("Workspace files (.zorq) of any format")))
        ->option_text(" ")
        ->required();
    CLI::Option* jsonFlag = summaryCmd->add_flag("--json", summaryJson,
                                                 Utf8(_("Print a JSON array instead of a table")));
    summaryCmd->add_flag("--csv", summaryCsv, Utf8(_("Print CSV instead of a table")))
        ->excludes(jsonFlag);
    summaryCmd
        ->add_option("-j,--jobs", summary.jobs,
                     Utf8(_("Files read at once (default: one per core)")))
        ->option_text("N")
        ->check(CLI::Range(1u, 1024u));
    summaryCmd->footer(Utf8(
        _("One row per recording, in the order of the files and of their recordings: file,\n"
          "recording (from 1), title, start, duration, samples, peak and mean flow, total\n"
          "volume, lowest, mean and highest pressure, with their units as each recording's flow\n"
          "unit and pressure unit name them. A file that cannot be read or\n"
          "is damaged is reported and skipped, the others are summed up, and the exit status\n"
          "is 1.")));

    // ---- flowtest
    FlowTestCliOptions flowTest;
    std::vector<std::string> residual, demand, hose;
    std::string staticSpan, flowSpan;
    CLI::App* flowTestCmd =
        app.add_subcommand("flowtest", Utf8(_("Work out a hydrant flow test from one recording")));
    flowTestCmd->add_option("FILE", flowTest.file, Utf8(_("Workspace file (.zorq)")))
        ->option_text(" ")
        ->required();
    flowTestCmd
        ->add_option("-r,--recording", flowTest.recording,
                     Utf8(_("Recording number, from 1 in the file's order (default 1)")))
        ->option_text("N")
        ->check(kRecordingNumber);
    flowTestCmd
        ->add_option("--residual", residual,
                     Utf8(_("Residual pressure for the available flow (default 20 psi)")))
        ->option_text("VALUE UNIT")
        ->expected(2);
    flowTestCmd
        ->add_option("--static-span", staticSpan,
                     Utf8(_("Static span by hand, seconds from the start")))
        ->option_text("T0:T1")
        ->check(kTimeSpan);
    flowTestCmd
        ->add_option("--flow-span", flowSpan,
                     Utf8(_("Flowing span by hand, seconds from the start")))
        ->option_text("T0:T1")
        ->check(kTimeSpan);
    flowTestCmd->add_option("--demand", demand, Utf8(_("Check a demand against the supply curve")))
        ->option_text("FLOW UNIT PRESSURE UNIT")
        ->expected(4);
    flowTestCmd
        ->add_option("--hose", hose,
                     Utf8(_("Hose allowance drawn with the demand's flow (with --demand)")))
        ->option_text("FLOW UNIT")
        ->expected(2);
    flowTestCmd->add_flag("--json", flowTest.json,
                          Utf8(_("Print one JSON object instead of text")));
    CLI::Option* flowTestPdf =
        flowTestCmd
            ->add_option("--pdf", flowTest.pdf, Utf8(_("Also write the one-page A4 report as PDF")))
            ->option_text("OUT.pdf");
    CLI::Option* flowTestHydrant =
        flowTestCmd
            ->add_option("--hydrant", flowTest.hydrant,
                         Utf8(_("The report names this register hydrant and its earlier tests")))
            ->option_text("ID")
            ->needs(flowTestPdf);
    flowTestCmd
        ->add_option("--db", flowTest.db,
                     Utf8(_("The register for --hydrant (default: the one of the settings)")))
        ->option_text("PATH|URI")
        ->needs(flowTestHydrant);
    flowTestCmd->footer(Utf8(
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

    // ---- register
    RegisterCliOptions reg;
    std::vector<std::string> regResidual;
    CLI::App* registerCmd = app.add_subcommand(
        "register", Utf8(_("The hydrant register: list, history, file a test, export, check")));
    registerCmd->require_subcommand(1);
    registerCmd->fallthrough();
    registerCmd
        ->add_option("--db", reg.db,
                     Utf8(_("The register: an SQLite file or a postgresql:// connection string "
                            "(default: the one of the settings)")))
        ->option_text("PATH|URI");
    CLI::App* regList = registerCmd->add_subcommand(
        "list", Utf8(_("Every hydrant with its last test, class and due date")));
    regList->add_flag("--json", reg.json, Utf8(_("Print JSON instead of text")));
    regList->add_flag("--due", reg.due, Utf8(_("Only the hydrants whose test is due")));
    regList->add_flag("--never-tested", reg.neverTested,
                      Utf8(_("Only the hydrants never tested")));
    CLI::App* regHistory =
        registerCmd->add_subcommand("history", Utf8(_("Every test of one hydrant")));
    regHistory->add_option("ID", reg.hydrant, Utf8(_("The hydrant's identifier")))
        ->option_text(" ")
        ->required();
    regHistory->add_flag("--json", reg.json, Utf8(_("Print JSON instead of text")));
    CLI::App* regAdd = registerCmd->add_subcommand(
        "add", Utf8(_("File the flow test of a recording under a hydrant")));
    regAdd->add_option("FILE", reg.file, Utf8(_("Workspace file (.zorq)")))
        ->option_text(" ")
        ->required();
    regAdd
        ->add_option("-r,--recording", reg.recording,
                     Utf8(_("Recording number, from 1 in the file's order (default 1)")))
        ->option_text("N")
        ->check(kRecordingNumber);
    regAdd->add_option("--hydrant", reg.hydrant, Utf8(_("The hydrant's identifier")))
        ->option_text("ID")
        ->required();
    regAdd->add_option("--lat", reg.latitude, Utf8(_("The hydrant's latitude in degrees")))
        ->option_text("L");
    regAdd->add_option("--lon", reg.longitude, Utf8(_("The hydrant's longitude in degrees")))
        ->option_text("L");
    regAdd->add_option("--label", reg.label, Utf8(_("The hydrant's label")))->option_text("TEXT");
    regAdd->add_option("--address", reg.address, Utf8(_("The hydrant's address")))
        ->option_text("TEXT");
    regAdd->add_option("--technician", reg.technician, Utf8(_("Who tested")))
        ->option_text("NAME");
    regAdd->add_option("--notes", reg.notes, Utf8(_("Notes on the test")))->option_text("TEXT");
    regAdd
        ->add_option("--residual", regResidual,
                     Utf8(_("The residual pressure wanted besides 20 psi")))
        ->expected(2)
        ->option_text("VALUE UNIT");
    regAdd->add_option("--pdf", reg.pdf, Utf8(_("Also write the filed test's report as PDF")))
        ->option_text("OUT.pdf");
    CLI::App* regReport = registerCmd->add_subcommand(
        "report", Utf8(_("The PDF report of a hydrant's filed test, with its earlier tests")));
    regReport->add_option("ID", reg.hydrant, Utf8(_("The hydrant's identifier")))
        ->option_text(" ")
        ->required();
    regReport->add_option("--test", reg.test, Utf8(_("The test's number (default: the last)")))
        ->option_text("N");
    regReport->add_option("--pdf", reg.pdf, Utf8(_("The report as PDF")))
        ->option_text("OUT.pdf")
        ->required();
    CLI::App* regExport = registerCmd->add_subcommand(
        "export", Utf8(_("Export the register as GeoJSON, CSV or xlsx")));
    regExport->add_option("--geojson", reg.geojson, Utf8(_("GeoJSON points for a map")))
        ->option_text("OUT");
    regExport->add_option("--csv", reg.csv, Utf8(_("The hydrants as a CSV table")))
        ->option_text("OUT");
    regExport->add_option("--xlsx", reg.xlsx, Utf8(_("Hydrants and tests as an xlsx workbook")))
        ->option_text("OUT");
    CLI::App* regCheck = registerCmd->add_subcommand(
        "check", Utf8(_("Check the database and analyse every test's samples again")));
    CLI::App* regMoveOld = registerCmd->add_subcommand(
        "move-old", Utf8(_("Copy the register of an earlier version to where this one keeps it")));
    registerCmd->footer(Utf8(
        _("A hydrant is due a year after its last test (pulvane-register.ini beside the settings\n"
          "file sets the interval and the database). add creates the hydrant when it is new.") +
        "\n" + DefaultRegisterText()));

    TranslateCommandHeadings(app);

    try {
        app.parse(argc, argv);
        if (app.got_subcommand(flowTestCmd)) {
            if (!residual.empty()) {
                const std::optional<double> value = ParseDecimal(residual[0]);
                const std::optional<PressureScale> unit = PressureScaleFromOptionName(residual[1]);
                if (!value || *value < 0)
                    throw CLI::ValidationError(
                        "--residual", Utf8(wxString::Format(_("\"%s\" is no pressure (0 or more)"),
                                                            wxString::FromUTF8(residual[0]))));
                if (!unit)
                    throw CLI::ValidationError(
                        "--residual",
                        Utf8(wxString::Format(_("\"%s\" is none of %s"),
                                              wxString::FromUTF8(residual[1]),
                                              wxString::FromUTF8(PressureScaleOptionNames()))));
                flowTest.residual = *value;
                flowTest.residualUnit = *unit;
            }
            if (!demand.empty())
                flowTest.demand = ParseDemand(demand, hose);
            else if (!hose.empty())
                throw CLI::ValidationError("--hose", Utf8(_("--hose goes with --demand")));
            if (!staticSpan.empty())
                flowTest.staticSpan = ParseTimeSpan(staticSpan);
            if (!flowSpan.empty())
                flowTest.flowSpan = ParseTimeSpan(flowSpan);
        }
        if (rateOption->count() > 0)
            settingsOpts.rateSeconds = rateSeconds;
        if (app.got_subcommand(registerCmd)) {
            if (registerCmd->got_subcommand(regList))
                reg.action = RegisterCliOptions::Action::List;
            else if (registerCmd->got_subcommand(regHistory))
                reg.action = RegisterCliOptions::Action::History;
            else if (registerCmd->got_subcommand(regAdd))
                reg.action = RegisterCliOptions::Action::Add;
            else if (registerCmd->got_subcommand(regExport))
                reg.action = RegisterCliOptions::Action::Export;
            else if (registerCmd->got_subcommand(regCheck))
                reg.action = RegisterCliOptions::Action::Check;
            else if (registerCmd->got_subcommand(regReport))
                reg.action = RegisterCliOptions::Action::Report;
            else if (registerCmd->got_subcommand(regMoveOld))
                reg.action = RegisterCliOptions::Action::MoveOld;
            if (reg.action == RegisterCliOptions::Action::Export && reg.geojson.empty() &&
                reg.csv.empty() && reg.xlsx.empty())
                throw CLI::ValidationError("export",
                                           Utf8(_("give --geojson, --csv or --xlsx")));
            if (!regResidual.empty()) {
                const std::optional<double> value = ParseDecimal(regResidual[0]);
                const std::optional<PressureScale> unit = PressureScaleFromOptionName(regResidual[1]);
                if (!value || *value < 0 || !unit)
                    throw CLI::ValidationError(
                        "--residual", Utf8(wxString::Format(_("\"%s %s\" is no pressure"),
                                                            wxString::FromUTF8(regResidual[0]),
                                                            wxString::FromUTF8(regResidual[1]))));
                reg.residual = *value;
                reg.residualUnit = *unit;
            }
        }
        summary.format = summaryJson  ? SummaryOptions::Format::Json
                         : summaryCsv ? SummaryOptions::Format::Csv
                                      : SummaryOptions::Format::Text;
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e, out, err);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e, out, err);
    } catch (const CLI::CallForVersion&) {
        out << "pulvane-cli " << PULVANE_VERSION << "\n";
        return kCliOk;
    } catch (const CLI::ParseError& e) {
        std::string hint = "pulvane-cli --help";
        for (const CLI::App* sub : app.get_subcommands())
            hint = "pulvane-cli " + sub->get_name() + " --help";
        std::string what = e.what();
        // CLI11 calls a misspelt command a missing one.
        if (app.get_subcommands().empty()) {
            for (int i = 1; i < argc; ++i) {
                if (argv[i][0] != '-' && (i == 1 || std::string(argv[i - 1]) != "--settings")) {
                    what = Utf8(wxString::Format(_("\"%s\" is not a command"),
                                                 wxString::FromUTF8(argv[i])));
                    break;
                }
            }
        }
        err << "pulvane-cli: "
            << Utf8(wxString::Format(_("%s (see %s)"), wxString::FromUTF8(what),
                                     wxString::FromUTF8(hint)))
            << "\n";
        return kCliUsage;
    }

    if (now && !setClock.time.empty()) {
        err << "pulvane-cli: "
            << Utf8(_("give either --now or --time (see pulvane-cli set-clock --help)")) << "\n";
        return kCliUsage;
    }

    CliContext c{out, err, env, AppSettings(), {}};
    // Nothing may escape as an exception: a failure of the libraries (memory, JSON) is one
    // more failure message.
    try {
        if (settingsPath.empty())
            settingsPath = env.settingsPath.empty() ? SettingsFilePath() : env.settingsPath;
        // A missing or short settings file leaves the program's defaults, as the program starts.
        LoadSettingsFile(settingsPath, c.settings);
        c.settingsPath = settingsPath;

        int status = kCliUsage;
        if (app.got_subcommand(infoCmd))
            status = RunInfo(c, info);
        else if (app.got_subcommand(downloadCmd))
            status = RunDownload(c, download);
        else if (app.got_subcommand(showCmd))
            status = RunShow(c, show);
        else if (app.got_subcommand(exportCmd))
            status = RunExport(c, exportOpts);
        else if (app.got_subcommand(convertCmd))
            status = RunConvert(c, convert);
        else if (app.got_subcommand(liveCmd))
            status = RunLive(c, live);
        else if (app.got_subcommand(setClockCmd))
            status = RunSetClock(c, setClock);
        else if (app.got_subcommand(settingsCmd))
            status = RunSettings(c, settingsOpts);
        else if (app.got_subcommand(eraseCmd))
            status = RunErase(c, erase);
        else if (app.got_subcommand(summaryCmd))
            status = RunSummary(c, summary);
        else if (app.got_subcommand(flowTestCmd))
            status = RunFlowTest(c, flowTest);
        else if (app.got_subcommand(registerCmd))
            status = RunRegister(c, reg);
        return CheckOutput(c, status);
    } catch (const std::exception& e) {
        return c.Fail(wxString::FromUTF8(e.what()));
    }
}
