// info, set-clock and erase: the logger's own requests, as the program makes them.
#include "device/UsbDriverState.h"
#include "Commands.h"
#include "i18n/Translate.h"
#include "settings/LoggerSettingsApply.h"
#include "i18n/Messages.h"
#include "device/ArdoUSB.h"
#include "device/Codec.h"
#include "device/LoggerClock.h"
#include "device/SettingsBlockRead.h"
#include "device/RateChange.h"
#include "device/Thresholds.h"
#include "units/Units.h"
#include "live/StatusPoll.h"
#include "operations/EraseOperation.h"
#include "operations/SetClockOperation.h"
#include "recordings/CsvExport.h"
#include "recordings/LoggerDownload.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <istream>
#include <iterator>
#include <optional>
#include <ostream>

namespace {

using Json = nlohmann::ordered_json;

// The failure text of info and settings when the settings block, the first thing either reads,
// does not come. Once it has been read, info reports later failures with LoggerFailureMessage
// instead.
wxString NoLoggerMessage() {
    return WithUsbDriverAdvice(_(kMsgNoUsbConnection));
}

// A BCD date of the settings block as 2021-03-12.
std::string BcdDate(uint8_t day, uint8_t month, uint8_t year) {
    // The arguments run day, month, year, as the block's fields are passed, while the text runs
    // year first. Each byte holds two decimal digits: 0x12, 0x03, 0x21 give 2021-03-12. The
    // century is fixed at 20.
    return Utf8(wxString::Format("20%02d-%02d-%02d", FromBcd(year), FromBcd(month), FromBcd(day)));
}

// Unlike BcdDate this takes plain numbers, with the year counted from 2000, so year 24 is printed
// as 2024.
std::string ClockText(const ClockReading& k) {
    return Utf8(wxString::Format("%04d-%02d-%02d %02d:%02d:%02d", 2000 + k.year, k.month, k.day,
                                 k.hours, k.minutes, k.seconds));
}

// "3 days 4 h 10 min" or "2 h 46 min".
std::string DurationText(int64_t seconds) {
    const int64_t days = seconds / 86400;
    const int hours = static_cast<int>(seconds % 86400 / 3600);
    const int minutes = static_cast<int>(seconds % 3600 / 60);
    wxString text = wxString::Format("%d h %d min", hours, minutes);
    if (days > 0)
        text = wxString::Format("%lld day%s ", static_cast<long long>(days), days == 1 ? "" : "s") +
               text;
    return Utf8(text);
}

// The word is taken from the colour of the battery bar instead of from limits of its own, so it
// follows BatteryBarColour when the limits there change. A colour other than red or orange counts
// as good.
const char* BatteryLevel(uint16_t battery) {
    const Rgb bar = BatteryBarColour(battery);
    if (bar == kBatteryRed)
        return "very low";
    if (bar == kBatteryOrange)
        return "low";
    return "good";
}

// What info has read from the logger, filled completely by RunInfo before either printer sees it.
// The printers only format it and do not talk to the logger.
struct LoggerFacts {
    int firmware = 0;
    SettingsBlock block;
    // Starts as a copy of the program's settings and is then passed through ApplySettingsBlock, so
    // it answers what block alone does not: whether the logger fixes the flow unit, and which one
    // applies.
    AppSettings applied; // the settings as the program holds them after reading the block
    GaugeReading gauges;
    ClockReading clock;
};

// The keys come out in the order they are assigned here, because Json is the ordered variant.
// Units and levels are given as the logger's own codes and numbers, without the labels that
// PrintInfoText adds.
void PrintInfoJson(std::ostream& out, const LoggerFacts& f) {
    const SettingsBlock& b = f.block;
    // The serial number and the two dates are present only in the 41-byte block. For a shorter one
    // the keys stay and hold null, so a reader of the JSON finds the same set of keys for each
    // logger.
    const bool longBlock = b.length == 41;
    const uint32_t interval = RateWordToIntervalMs(b.rateWord);
    // Uses the rate word that came with the gauges, not the one in the settings block, so that
    // free memory and rate belong to the same reading. PrintInfoText does the same.
    const int64_t remaining = RemainingRecordingSeconds(f.gauges.freeMemory, f.gauges.rateWord);
    Json j;
    j["firmwareVersion"] = f.firmware;
    // Both branches are wrapped in Json because the conditional operator needs one common type for
    // a number and a null.
    j["serialNumber"] = longBlock ? Json(b.serial) : Json(nullptr);
    j["manufactured"] = longBlock
                            ? Json(BcdDate(b.manufactureDay, b.manufactureMonth, b.manufactureYear))
                            : Json(nullptr);
    j["calibrated"] = longBlock
                          ? Json(BcdDate(b.calibrationDay, b.calibrationMonth, b.calibrationYear))
                          : Json(nullptr);
    j["sampleIntervalMs"] = interval;
    j["litreLogger"] = b.litreLogger;
    // Null means that the logger leaves the choice of flow unit to the program; the program's own
    // choice is not reported as if it were the logger's.
    j["loggerFlowUnit"] = f.applied.loggerFixesFlowUnit ? Json(f.applied.flowUnit) : Json(nullptr);
    j["pressureUnit"] = b.pressureUnit;
    j["autoLogging"] = {
        {"on", b.autoLogging},    {"onLevel", b.onLevel},          {"onDelaySamples", b.onDelay},
        {"offLevel", b.offLevel}, {"offDelaySamples", b.offDelay},
    };
    j["incidents"] = b.incidentCount;
    j["freeMemory"] = f.gauges.freeMemory;
    j["battery"] = f.gauges.battery;
    j["remainingRecordingSeconds"] = remaining;
    j["clock"] = ClockText(f.clock);
    // Indents by two spaces and leaves non-ASCII characters unescaped. With the replace handler a
    // string that is not valid UTF-8 gets replacement characters, where the default handler would
    // throw.
    out << j.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
}

void PrintInfoText(std::ostream& out, const LoggerFacts& f) {
    const SettingsBlock& b = f.block;
    const bool longBlock = b.length == 41;
    const uint32_t interval = RateWordToIntervalMs(b.rateWord);
    // The litre or gallon flag as the number the flow label functions take: 1 for litre, 0 for
    // gallon.
    const int32_t metric = b.litreLogger ? 1 : 0;
    // The start and stop levels are labelled by the logger's litre or gallon kind, not by the flow
    // unit chosen in the program's settings, since they are printed as they stand in the block,
    // without conversion.
    const std::string levelUnit = Utf8(LoggerFlowLabel(metric));
    const std::string none = "- (not in the 21-byte settings block)";
    // The version is shown in hexadecimal first and then in decimal: a value of 288 prints as "120
    // (288)". The JSON output carries the decimal number only.
    out << "Firmware version:   " << Utf8(wxString::Format("%x", f.firmware)) << " (" << f.firmware
        << ")\n";
    out << "Serial number:      " << (longBlock ? std::to_string(b.serial) : none) << "\n";
    out << "Manufactured:       "
        << (longBlock ? BcdDate(b.manufactureDay, b.manufactureMonth, b.manufactureYear) : none)
        << "\n";
    out << "Calibrated:         "
        << (longBlock ? BcdDate(b.calibrationDay, b.calibrationMonth, b.calibrationYear) : none)
        << "\n";
    out << "Sample interval:    " << interval << " ms\n";
    out << "Logger:             "
        << (b.litreLogger ? "litre (" : "gallon (")
        << Utf8(FlowUnitReportName(ReportedFlowUnit(metric, FlowUnitLitresPerMinute)))
        << (b.litreLogger ? ", litres)" : ", gallons)") << "\n";
    out << "Flow unit:          "
        << (f.applied.loggerFixesFlowUnit
                ? "fixed by the logger: " + Utf8(FlowUnitReportName(f.applied.Units().flow))
                : std::string("not fixed by the logger"))
        << "\n";
    // The cast makes the stream print the code as a number; a byte-sized integer would be written
    // as a character.
    out << "Pressure unit:      " << static_cast<int>(b.pressureUnit) << " ("
        << Utf8(PressureUnitLabel(PressureUnitOfCode(b.pressureUnit))) << ")\n";
    out << "Automatic logging:  " << (b.autoLogging ? "on" : "off") << "\n";
    // The delays are printed as sample counts, the way the logger holds them; multiplied by the
    // sample interval above they give the time.
    out << "  starts above:     " << b.onLevel << " " << levelUnit << " for " << b.onDelay
        << " samples\n";
    out << "  stops below:      " << b.offLevel << " " << levelUnit << " for " << b.offDelay
        << " samples\n";
    out << "Incidents:          " << b.incidentCount << "\n";
    out << "Free memory:        " << f.gauges.freeMemory << " bytes\n";
    out << "Battery:            " << f.gauges.battery << " (" << BatteryLevel(f.gauges.battery)
        << ")\n";
    out << "Memory full in:     "
        << DurationText(RemainingRecordingSeconds(f.gauges.freeMemory, f.gauges.rateWord)) << "\n";
    out << "Clock:              " << ClockText(f.clock) << "\n";
}

// "YYYY-MM-DD HH:MM:SS" from 2000 to 2099, the whole text and nothing else.
bool ParseClockTime(const std::string& text, wxDateTime& time) {
    wxString::const_iterator end;
    const wxString s = wxString::FromUTF8(text);
    // ParseFormat accepts text that merely begins with a time and reports in end where it stopped,
    // so end has to be compared with the end of the text: "2024-05-01 10:00:00x" is refused. Text
    // that is not valid UTF-8 becomes an empty string and fails here too.
    if (!time.ParseFormat(s, "%Y-%m-%d %H:%M:%S", &end) || end != s.end())
        return false;
    // By now time already holds the parsed value, so a year out of range changes it although false
    // is returned. The caller must not go on with it then.
    return time.GetYear() >= 2000 && time.GetYear() <= 2099;
}

// Takes its own copy of the answer to lower it. The whole answer must match, in English or Czech,
// so "YES" and "Ano" agree, while an empty line, "yes please" or a trailing space means no.
bool IsYes(std::string answer) {
    for (char& ch : answer)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return answer == "y" || answer == "yes" || answer == "a" || answer == "ano";
}

// The logger taken for one command, or the failure naming who has it.
class CliLogger : public LoggerQuestions {
public:
    CliLogger(CliContext& c, ArdoUSB& usb) : m_c(c), m_usb(usb) {}
    // HoldForCommand reports its own failure, which is why the commands return kCliFailure without
    // a further message when the outcome is LoggerBusy.
    bool TakeLogger(LoggerHold& hold) override { return HoldForCommand(m_c, m_usb, hold); }

private:
    CliContext& m_c;
    ArdoUSB& m_usb;
};

// The erase is confirmed by --yes or by the user's answer on the terminal.
class CliErase : public EraseQuestions {
public:
    // Holds a CliLogger for the taking of the logger, so erase and set-clock take it in the same
    // way and this class adds only the question.
    CliErase(CliContext& c, ArdoUSB& usb, bool yes) : m_logger(c, usb), m_c(c), m_yes(yes) {}
    bool TakeLogger(LoggerHold& hold) override { return m_logger.TakeLogger(hold); }
    // Called back from EraseLogger. It reads from env.in without testing it: RunErase lets a run
    // without --yes through only when there is an input stream and it is a terminal.
    bool ConfirmErase() override {
        if (m_yes)
            return true;
        // The prompt ends without a line break, so it is flushed to be visible before the read
        // waits. It goes to the error stream, which keeps it out of redirected output.
        m_c.err << Utf8(_("Upozornení: Vymazat data. Zvolte OK pro vymazání VŠECH dat na "
                          "zarízení KTX-2"))
                << " [y/N] " << std::flush;
        std::string answer;
        // At end of input the answer stays empty, which IsYes takes as no, so nothing is erased
        // without an explicit yes.
        std::getline(*m_c.env.in, answer);
        return IsYes(answer);
    }

private:
    CliLogger m_logger;
    CliContext& m_c;
    bool m_yes;
};

} // namespace

// Collects all readings first and prints last, so a logger that fails halfway leaves a failure
// message and no partial report or broken JSON on the output.
int RunInfo(CliContext& c, const InfoOptions& o) {
    TakeSerial(c, o.serial);
    ArdoUSB usb;
    // Declared after usb and therefore destroyed before it, on the early returns as well.
    LoggerHold hold;
    // The true sets info apart: settings and the operations behind CliLogger leave this argument
    // at its default. The command's help says that it shows the first of several attached loggers.
    if (!HoldForCommand(c, usb, hold, true))
        return kCliFailure;
    LoggerFacts f;
    const SettingsBlockRead read = ReadSettingsBlock(usb);
    if (!read.ok)
        return c.Fail(NoLoggerMessage());
    f.firmware = read.firmware;
    f.block = read.block;
    // The copy keeps c.settings out of it: what the block changes is applied to f.applied only.
    f.applied = c.settings;
    ApplySettingsBlock(f.block, f.firmware, f.applied);
    const std::optional<GaugeReading> gauges = usb.ReadGauges();
    if (!gauges)
        return c.Fail(LoggerFailureMessage(0));
    f.gauges = *gauges;
    const std::optional<ClockReading> clock = usb.ReadClock();
    if (!clock)
        return c.Fail(LoggerFailureMessage(0));
    f.clock = *clock;
    if (o.json)
        PrintInfoJson(c.out, f);
    else
        PrintInfoText(c.out, f);
    return kCliOk;
}

// The time is settled and checked before a logger is looked for, so a bad --time fails even with
// none attached. A malformed --time returns kCliUsage; what goes wrong later returns kCliFailure
// or fails through c.Fail.
int RunSetClock(CliContext& c, const SetClockOptions& o) {
    TakeSerial(c, o.serial);
    // The present time stands unless --time was given, which is why RunSetClock needs no notice of
    // --now.
    wxDateTime time = c.Now();
    if (!o.time.empty() && !ParseClockTime(o.time, time)) {
        c.err << "pulvane-cli: "
              << Utf8(wxString::Format(_("--time \"%s\" is not a time \"YYYY-MM-DD HH:MM:SS\" "
                                         "from 2000 to 2099 (see pulvane-cli set-clock --help)"),
                                       wxString::FromUTF8(o.time)))
              << "\n";
        return kCliUsage;
    }
    // Repeats the range for the sake of c.Now(): a computer whose clock is set outside 2000 to
    // 2099 has not passed through ParseClockTime.
    if (!time.IsValid() || time.GetYear() < 2000 || time.GetYear() > 2099)
        return c.Fail(_("The logger's clock runs from 2000 to 2099"));

    // The program's device settings: read the settings block and the clock, configure the
    // clock, then write the time and the date.
    ArdoUSB usb;
    CliLogger answers(c, usb);
    // Takes the logger by calling answers.TakeLogger, so no hold is declared here.
    const SetClockResult r = SetLoggerClock(usb, answers, c.settings, time);
    if (r.outcome == SetClockOutcome::LoggerBusy)
        return kCliFailure;
    if (r.outcome != SetClockOutcome::Set)
        return c.Fail(r.message);
    // Prints the reading returned in r.now, not the time that was asked for. It may be
    // dereferenced only here, after the outcome was found to be Set.
    c.out << "The logger's clock now reads " << ClockText(*r.now) << "\n";
    return kCliOk;
}

int RunErase(CliContext& c, const EraseOptions& o) {
    TakeSerial(c, o.serial);
    // Refused before any USB access: without --yes somebody must be there to answer. Both
    // conditions are needed, as ConfirmErase dereferences env.in.
    if (!o.yes && (!c.env.stdinIsTerminal || !c.env.in)) {
        c.err << "pulvane-cli: "
              << Utf8(_("erase asks before erasing: run it from a terminal or give --yes "
                        "(see pulvane-cli erase --help)"))
              << "\n";
        return kCliUsage;
    }
    ArdoUSB usb;
    CliErase answers(c, usb, o.yes);
    const EraseOperationResult r = EraseLogger(usb, answers);
    // Declined and Failed print their message here, while LoggerBusy was already reported when the
    // logger was taken.
    switch (r.outcome) {
    case EraseOutcome::Declined:
        return c.Fail(_("Nothing was erased"));
    case EraseOutcome::LoggerBusy:
        return kCliFailure;
    case EraseOutcome::Failed:
        return c.Fail(r.message);
    case EraseOutcome::Erased:
        break;
    }
    c.out << "The logger's memory was erased.\n";
    return kCliOk;
}

// Reads the block, decides everything, and only then writes. The refusals that say nothing was
// changed all stand before the first write, and a new check with that message has to stay there
// too.
int RunSettings(CliContext& c, const SettingsOptions& o) {
    TakeSerial(c, o.serial);
    ArdoUSB usb;
    LoggerHold hold;
    if (!HoldForCommand(c, usb, hold))
        return kCliFailure;
    const SettingsBlockRead read = ReadSettingsBlock(usb);
    if (!read.ok)
        return c.Fail(NoLoggerMessage());
    const SettingsBlock& held = read.block;
    // Limited to 15.9 s, the longest interval --rate accepts. This value serves for display and
    // for the delay arithmetic; the word written back without --rate is not limited.
    const int heldTenths = std::min(RateWordToTenths(held.rateWord), 159);
    // The interval is counted in tenths of a second: 2.5 s becomes 25. Rounding keeps a product
    // that falls just short of a whole tenth from losing it; 0.25 s becomes 3, that is 0.3 s.
    const int tenths =
        o.rateSeconds ? static_cast<int>(std::lround(*o.rateSeconds * 10)) : heldTenths;
    // Without --rate the logger's own word is written back unchanged, off the grid or not.
    const uint16_t rateWord = o.rateSeconds ? TenthsToRateWord(tenths) : held.rateWord;
    // The pressure unit is written together with the rate, so without --pressure-unit the logger's
    // present one has to be sent again to keep it.
    const PressureUnit pressureUnit = o.pressureUnit.value_or(PressureUnitOfCode(held.pressureUnit));

    // Compares the words the logger stores, not the seconds typed, and takes the number of
    // recordings into account. --force skips the refusal but not the planning of the delays below.
    if (RateChangeRetimesRecordings(held.incidentCount, held.rateWord, rateWord) && !o.force) {
        return c.Fail(wxString::Format(
            wxPLURAL("the logger holds %d recording taken every %.1f s; the logger keeps one "
                     "interval for its whole memory, so %.1f s would re-time it. Download it "
                     "first (pulvane-cli download), or give --force: nothing was changed",
                     "the logger holds %d recordings taken every %.1f s; the logger keeps one "
                     "interval for its whole memory, so %.1f s would re-time them. Download them "
                     "first (pulvane-cli download), or give --force: nothing was changed",
                     held.incidentCount),
            static_cast<int>(held.incidentCount), RateWordToIntervalMs(held.rateWord) / 1000.0,
            RateWordToIntervalMs(rateWord) / 1000.0));
    }

    // The delays are counted in samples: a new rate needs them again, as near as whole samples
    // come to the seconds they lasted.
    std::optional<ThresholdPlan> plan;
    // When the word stays the same, as with --pressure-unit alone or a --rate equal to the present
    // one, plan stays empty and the thresholds are not written at all.
    if (rateWord != held.rateWord) {
        // PlanThresholds takes its fields as text in this order: start level, stop level, start
        // delay, stop delay. The delays are turned into seconds at the old interval first, since
        // the same sample count lasts longer or shorter at the new one.
        const std::string texts[kThresholdFieldCount] = {
            std::to_string(held.onLevel), std::to_string(held.offLevel),
            std::to_string(DelaySecondsShown(held.onDelay, heldTenths)),
            std::to_string(DelaySecondsShown(held.offDelay, heldTenths))};
        // Passes the new interval together with the old one and the old sample counts. A start
        // delay of 20 samples at 0.5 s lasts 10 s, which takes 5 samples at 2.0 s.
        plan = PlanThresholds(texts, tenths, {heldTenths, held.onDelay, held.offDelay});
        if (plan->verdict != ThresholdVerdict::Ok) {
            return c.Fail(wxString::Format(_("the logger's start and stop delays (%d s, %d s) "
                                             "cannot be kept at %.1f s: nothing was changed"),
                                           DelaySecondsShown(held.onDelay, heldTenths),
                                           DelaySecondsShown(held.offDelay, heldTenths),
                                           tenths / 10.0));
        }
    }

    // Announced before the write, so the output shows what was being sent even if the logger then
    // fails. The line is built in pieces, the delays being added only when they change.
    c.out << "Writing: sample interval " << Utf8(wxString::Format("%.1f", tenths / 10.0))
          << " s, pressure unit "
          << LoggerPressureUnitOptionName(pressureUnit);
    if (plan) {
        c.out << ", start delay " << plan->onDelayShown << " s (" << plan->onDelay
              << " samples, was " << DelaySecondsShown(held.onDelay, heldTenths)
              << " s), stop delay " << plan->offDelayShown << " s (" << plan->offDelay
              << " samples, was " << DelaySecondsShown(held.offDelay, heldTenths) << " s)";
    }
    c.out << "\n";
    if (!usb.WriteSettings(rateWord, pressureUnit))
        return c.Fail(_("Download nastavení selhal: Odpojte USB a znovu vložte"));
    // The new interval is written first and the delays planned for it follow. The levels go back
    // unchanged, because each threshold call takes level and delay together; the stop threshold is
    // sent only after the start threshold succeeded.
    if (plan) {
        if (!usb.SetFlowOnThreshold(held.onLevel, plan->onDelay) ||
            !usb.SetFlowOffThreshold(held.offLevel, plan->offDelay))
            return c.Fail(_("Zmena prahového prutoku se nezdarila"));
    }
    c.out << "The logger's settings were written.\n";
    return kCliOk;
}

// ---- Options: info, set-clock, erase and settings on the command line

#include "Subcommand.h"

CliCommand AddInfoCommand(CLI::App& app) {
    // Shared, because the parser fills the options after this function has returned and the run
    // lambda reads them later still. The other Add functions do the same.
    auto info = std::make_shared<InfoOptions>();
    CLI::App* cmd = app.add_subcommand(
        "info", Utf8(_("Show the logger's identity, settings, memory, battery and clock")));
    cmd->add_flag("--json", info->json, Utf8(_("Print one JSON object instead of text")));
    AddSerial(cmd, info->serial);
    cmd->footer(Utf8(_("Reads the logger only; nothing is changed on it.")) + "\n" +
                Utf8(_("Where several loggers are attached, it shows the first one and says so;\n"
                       "--serial N chooses another.")));
    return {cmd, {}, [info](CliContext& c) { return RunInfo(c, *info); }};
}

CliCommand AddSetClockCommand(CLI::App& app) {
    struct Given {
        SetClockOptions options;
        // Kept outside the options as it serves only the check for a conflict with --time; leaving
        // out --time already means now.
        bool now = false;
    };
    auto given = std::make_shared<Given>();
    CLI::App* cmd = app.add_subcommand("set-clock", Utf8(_("Set the logger's clock")));
    cmd->add_flag("--now", given->now, Utf8(_("To this computer's local time (the default)")));
    cmd->add_option("--time", given->options.time, Utf8(_("To this local time, 2000 to 2099")))
        ->option_text("\"YYYY-MM-DD HH:MM:SS\"");
    AddSerial(cmd, given->options.serial);
    cmd->footer(Utf8(_("As the program's device settings: a logger that fixes its own flow "
                       "unit keeps\nits clock.")));
    auto check = [given] {
        // Tests the text and not whether the option was used, so --now with an empty --time passes
        // and sets the present time.
        if (given->now && !given->options.time.empty())
            throw CliUsageError(
                Utf8(_("give either --now or --time (see pulvane-cli set-clock --help)")));
    };
    return {cmd, check, [given](CliContext& c) { return RunSetClock(c, given->options); }};
}

CliCommand AddEraseCommand(CLI::App& app) {
    auto erase = std::make_shared<EraseOptions>();
    CLI::App* cmd =
        app.add_subcommand("erase", Utf8(_("Erase the incidents in the logger's memory")));
    cmd->add_flag("-y,--yes", erase->yes, Utf8(_("Do not ask first")));
    AddSerial(cmd, erase->serial);
    cmd->footer(
        Utf8(_("Without --yes it asks on the terminal; without a terminal it needs --yes.")));
    return {cmd, {}, [erase](CliContext& c) { return RunErase(c, *erase); }};
}

CliCommand AddSettingsCommand(CLI::App& app) {
    struct Given {
        SettingsOptions options;
        // The parser needs a plain number to write to, while the options hold an optional one. The
        // check below carries it over, so that the 0 standing here is never taken for a given
        // rate.
        double rateSeconds = 0;
    };
    auto given = std::make_shared<Given>();
    CLI::App* cmd = app.add_subcommand(
        "settings", Utf8(_("Write the logger's sample interval and pressure unit")));
    CLI::Option* rateOption = cmd->add_option("--rate", given->rateSeconds,
                                              Utf8(_("Sample interval, 0.1 to 15.9 seconds")))
                                  ->option_text("SECONDS")
                                  ->check(CLI::Range(0.1, 15.9));
    // One list feeds both the help text and the membership check, so a name added there is shown
    // and accepted alike.
    const std::vector<std::string> loggerPressureUnits = LoggerPressureUnitOptionNames();
    std::string pressureUnitText;
    for (const std::string& name : loggerPressureUnits)
        pressureUnitText += (pressureUnitText.empty() ? "" : "|") + name;
    // A callback, because the name has to be converted before it is stored; it does not run
    // without the option, which leaves pressureUnit unset and the logger's own unit in force. The
    // membership check comes first and turns any letter case into the listed spelling.
    cmd->add_option_function<std::string>(
           "--pressure-unit",
           [given](const std::string& name) {
               given->options.pressureUnit = LoggerPressureUnitFromOptionName(name);
           },
           Utf8(_("Pressure unit the logger records in (default: the logger's)")))
        ->option_text(pressureUnitText)
        ->check(CLI::IsMember(loggerPressureUnits, CLI::ignore_case));
    cmd->add_flag("--force", given->options.force,
                  Utf8(_("Change the interval even over recordings the logger holds")));
    AddSerial(cmd, given->options.serial);
    cmd->footer(
        Utf8(_("The logger keeps one sample interval for its whole memory: a new interval\n"
               "re-times the recordings it holds, so it is refused while it holds any unless\n"
               "--force is given (download them first). The start and stop delays of automatic\n"
               "logging are counted in samples and are written again for the new interval.")));
    // Completes the options rather than refusing anything: without this step a given --rate would
    // not reach RunSettings. rateOption belongs to the CLI app, which must still exist when this
    // runs.
    auto check = [given, rateOption] {
        if (rateOption->count() > 0)
            given->options.rateSeconds = given->rateSeconds;
    };
    return {cmd, check, [given](CliContext& c) { return RunSettings(c, given->options); }};
}
