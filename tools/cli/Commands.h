#pragma once
// The subcommands of pulvane-cli behind the argument parser: each takes its parsed options and
// the context, writes its results and returns a CliExit value.

#include "Cli.h"
#include "analysis/FlowTest.h"
#include "device/LoggerAccess.h"
#include "settings/AppSettings.h"
#include "recordings/WorkspaceFile.h"
#include "units/UnitLabels.h"

#include <wx/string.h>

class ArdoUSB;

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

struct CliContext {
    std::ostream& out;
    std::ostream& err;
    const CliEnvironment& env;
    AppSettings settings; // as the settings file holds them; never written back
    std::string settingsPath = {}; // the register's settings file lies beside it
    // The logger asked for by its serial number (--serial), for the commands on a logger.
    std::optional<uint16_t> serial = {};

    // The one-line failure message ("pulvane-cli: ..."); returns kCliFailure.
    int Fail(const wxString& message);
    void Warn(const wxString& message);
    int64_t MonotonicMs() const;
    void WaitMs(int64_t ms) const;
    bool Interrupted() const;
    wxDateTime Now() const;
};

struct ShowOptions {
    std::string file;
    bool json = false;
};
struct ExportOptions {
    std::string file;
    std::string output;
    int recording = 1; // 1-based
    std::optional<FlowUnit> flowUnit; // nothing: the recording's
    bool xlsx = false; // an Excel workbook of every recording instead of one CSV
    std::string format; // a name of formats/Formats.h; empty: the first (CSV), or xlsx
};
struct ConvertOptions {
    std::string input;
    std::string output;
};
struct InfoOptions {
    bool json = false;
    std::optional<uint16_t> serial; // --serial after the command
};
struct DownloadOptions {
    std::string output;
    std::optional<FlowUnit> flowUnit; // nothing: the settings file's
    bool erase = false;
    // Erase also a logger that is not calibrated for pressure (after its warning).
    bool eraseUncalibrated = false;
    // Erase also after the warnings of a table that holds what cannot be true.
    bool eraseDoubtful = false;
    std::optional<uint16_t> serial;
};
struct LiveOptions {
    std::string output;
    int64_t durationSeconds = 0;
    std::optional<FlowUnit> flowUnit; // nothing: the settings file's
    bool recover = false;             // the journal of a run that did not end, not a new run
    std::optional<uint16_t> serial;
};
struct SetClockOptions {
    std::string time; // "YYYY-MM-DD HH:MM:SS"; empty means now
    std::optional<uint16_t> serial;
};
struct SettingsOptions {
    std::optional<double> rateSeconds; // 0.1 to 15.9
    std::optional<PressureUnit> pressureUnit; // nothing keeps the logger's
    bool force = false;                // change the rate over recordings the logger holds
    std::optional<uint16_t> serial;
};
struct EraseOptions {
    bool yes = false;
    std::optional<uint16_t> serial;
};
struct SummaryOptions {
    enum class Format { Text, Json, Csv };
    std::vector<std::string> files;
    Format format = Format::Text;
    unsigned jobs = 0; // files read at once; 0 means one per core
};
struct FlowTestCliOptions {
    std::string file;
    int recording = 1; // 1-based
    // The target residual pressure: 20 psi unless given.
    double residual = 20.0;
    PressureScale residualUnit = PressureScale::Psi;
    std::optional<TimeSpan> staticSpan;
    std::optional<TimeSpan> flowSpan;
    bool json = false;
    std::string pdf; // the one-page report as PDF, when given
    // The hydrant of the register the report names, with its earlier tests; db as in register.
    std::string hydrant;
    std::string db;
    // A demand to check against the supply curve: a flow needed at a pressure, and a hose
    // allowance drawn with it, each in the unit given.
    struct DemandInput {
        double flow = 0;
        FlowUnit flowUnit = FlowUnitLitresPerMinute;
        double pressure = 0;
        PressureScale pressureUnit = PressureScale::Psi;
        double hose = 0;
        FlowUnit hoseUnit = FlowUnitLitresPerMinute;
    };
    std::optional<DemandInput> demand;
    // The flowing outlets (--outlet): the flow channel of recording M (1-based) of the file,
    // or a pitot reading; none: the recording's own flow channel.
    struct OutletInput {
        int recording = 0; // 0: a pitot reading
        bool pitotRecorded = false; // recording's pressure channel is the pitot pressure
        double clockOffset = 0;     // seconds recording's clock runs ahead of the test's
        double pitot = 0;
        PressureScale pitotUnit = PressureScale::Psi;
        double diameter = 0;
        bool millimetres = false;
        double coefficient = 0.90;
    };
    std::vector<OutletInput> outlets;
    // The flow the hydrant must deliver at 0.2 MPa (--required), and the report's form.
    std::optional<double> requiredFlow;
    FlowUnit requiredUnit = FlowUnitLitresPerSecond;
    bool csnForm = false;
};

struct RegisterCliOptions {
    enum class Action {
        List,
        History,
        Add,
        Export,
        Check,
        Verify,
        Report,
        MoveOld,
        Edit,
        DeleteTest,
        Delete,
        Audit
    };
    Action action = Action::List;
    std::string db; // empty: the register of the settings
    bool json = false;
    bool due = false;
    bool neverTested = false;
    std::string hydrant; // the utility's identifier
    std::string file;
    int recording = 1;
    std::string label, address, technician, notes;
    std::string witness, calibrated;    // add: who witnessed the test, the gauges' calibration date
    std::optional<double> requiredFlow; // add: the flow required at 0.2 MPa, in requiredUnit
    FlowUnit requiredUnit = FlowUnitLitresPerSecond;
    bool csnForm = false; // add: the report in the ČSN form
    std::optional<double> latitude, longitude;
    double residual = 20.0;
    PressureScale residualUnit = PressureScale::Psi;
    std::map<std::string, std::string> exportTo; // export: the file of each format's option
    std::string pdf;             // add, report: the filed test's report
    std::optional<int64_t> test; // report: this test of the hydrant, not its last
    // edit: the values given replace the register's (notes and technician the test's with
    // --test, the notes the hydrant's without); edit, delete-test, delete: why.
    struct Edits {
        std::optional<std::string> label, address, notes, technician;
    } edit;
    std::string reason;
};

int RunShow(CliContext& c, const ShowOptions& o);
int RunExport(CliContext& c, const ExportOptions& o);
int RunConvert(CliContext& c, const ConvertOptions& o);
int RunInfo(CliContext& c, const InfoOptions& o);
int RunDownload(CliContext& c, const DownloadOptions& o);
int RunLive(CliContext& c, const LiveOptions& o);
int RunSetClock(CliContext& c, const SetClockOptions& o);
int RunErase(CliContext& c, const EraseOptions& o);
int RunSettings(CliContext& c, const SettingsOptions& o);
int RunSummary(CliContext& c, const SummaryOptions& o);
int RunFlowTest(CliContext& c, const FlowTestCliOptions& o);
int RunRegister(CliContext& c, const RegisterCliOptions& o);

// ---- shared by the commands

// Takes the logger for this command (see device/LoggerAccess.h). False, after the failure
// message naming who has it, when another program holds it. Where several loggers are
// attached it takes the one of --serial and keeps to it; without --serial a command that
// only reads (`readOnly`) takes the first one and says so, the others refuse.
bool HoldForCommand(CliContext& c, ArdoUSB& usb, LoggerHold& hold, bool readOnly = false);
// --serial given after a command wins over one given before it.
void TakeSerial(CliContext& c, const std::optional<uint16_t>& serial);

// Text for the terminal and JSON: UTF-8 bytes.
inline std::string Utf8(const wxString& s) {
    return std::string(s.utf8_str());
}
// True, after the failure message, when `output` is the file `input` (a link or another
// spelling of it): writing it would destroy what is read.
bool OutputIsInput(CliContext& c, const std::string& input, const std::string& output);
// "cannot write the standard output: <why>", for a command whose results did not arrive.
wxString StandardOutputFailure(const CliContext& c);
// A path given on the command line as text for messages and the CSV's first line.
wxString PathText(const std::string& nativePath);
// The path made absolute and tidied, as a file dialog would report it.
std::string AbsolutePath(const std::string& nativePath);
// The shortest decimal text that reads back as the same float ("0.1", "1500").
std::string FloatText(float v);
// Line breaks and tabs of a text written out as \n, \r, \t, so that it stays on one line.
std::string OneLine(const std::string& text);
// The JSON number of that text (so 0.1f prints as 0.1, not 0.10000000149011612).
double FloatForJson(float v);

// A workspace file as the program's open reads it. False, after the failure message, when
// nothing could be read or, unless acceptDamaged, when the file is damaged.
struct LoadedWorkspace {
    Workspace recordings;
    WorkspaceReadResult result;
    // The program's flow-unit setting after the open: the file's, when it carries one.
    FlowUnit flowUnit = FlowUnitLitresPerMinute;
};
bool LoadWorkspace(CliContext& c, const std::string& path, bool acceptDamaged,
                   LoadedWorkspace& loaded);
// Recording `number` (from 1) of what was loaded from `file`; null, after the failure message,
// when there is no such recording.
const Storage* PickRecording(CliContext& c, const std::string& file, const LoadedWorkspace& loaded,
                             int number);
// The same without writing anything: the failure message, or nothing when the file opened. It
// touches nothing shared, so several files can be opened at once on several threads.
std::optional<wxString> OpenWorkspace(const std::string& path, bool acceptDamaged,
                                      FlowUnit settingsFlowUnit, LoadedWorkspace& loaded);
wxString DamageText(const std::string& path, const WorkspaceReadResult& result);
// The warning that a file's huge text fields were cut when read; nothing when none was.
void WarnOfCutTexts(CliContext& c, const std::string& path, const WorkspaceReadResult& result);
// The failure message of a file the program's open would not open (it could not be opened or
// read, or no recording was complete), given how many recordings were read; nothing otherwise.
std::optional<wxString> NotOpenedText(const std::string& path, const WorkspaceReadResult& result,
                                      size_t recordingsRead);
