// pulvane-cli against the virtual logger: info, download (with and without erase), set-clock
// and erase send what the program sends and report failures with the program's messages.
#include "CliTestSupport.h"
#include "device/Codec.h"
#include "live/StatusPoll.h"
#include "recordings/Download.h"
#include "recordings/WorkspaceFile.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <sstream>
#include <sys/stat.h>

using namespace clitest;
using Json = nlohmann::json;

namespace {

// Runs single commands of the CLI against the one virtual logger and judges each run by four
// things: exit status, the text on stdout and stderr, the files left behind, and what the logger
// holds or was sent. The logger's memory, clock, faults and transfer log are shared state, so
// loops over cases reset it first, then set up the header or the fault, then run the command. A
// reset placed later would wipe the fault. The tests around erasing share one rule: the erase
// request may go out only when everything in the memory is known to be in the file, or when a flag
// says so explicitly.
vlog::Logger& logger() {
    return vlog::Device().logger();
}

// What the program's download makes of a memory image: the pure decoding of its three regions.
Workspace PureDecoding(const std::vector<uint8_t>& memory, int headerLength, int flowUnit) {
    // The plan has to be filled in this order, because each region is located by the one before
    // it: the header gives the address and length of the table, and the table gives the range of
    // the samples. Decoding needs all three, so it comes last.
    const uint8_t* m = memory.data();
    const size_t h = static_cast<size_t>(headerLength);
    DownloadPlan plan = PlanTableRead(m, h);
    PlanSampleRead(plan, m + plan.table.address, plan.table.length);
    return DecodeDownload(m, h, m + plan.table.address, plan.table.length, m + plan.samples.address,
                          plan.samples.length, flowUnit)
        .recordings;
}

// Looks through the transfer log since it was last cleared, not just the latest command. A loop
// over cases must therefore reset the logger for each case, or an erase sent by an earlier case
// would count for a later one.
bool Sent(int request) {
    return !vlog::LogOf(request).empty();
}

} // namespace

// The expected file is not stored but computed: PureDecoding turns the logger's memory into
// recordings, FormatWorkspace turns those into text, and the downloaded file must match that text
// exactly.
TEST_F(CliTest, DownloadWritesWhatTheProgramsDownloadAndSaveWrite) {
    // The rows rank the sources of the flow unit. Without an option the settings file decides (1
    // gives 1), an option beats the settings file (m3h over 0 gives 2), and a unit fixed by the
    // logger beats both: device code 8 gives unit 3 although lmin was asked for. Device codes and
    // the program's unit numbers are different scales.
    struct Case {
        const char* name;
        int settingsFlowUnit;
        const char* option;
        uint8_t loggerFlowUnitCode; // 0: the logger does not fix its flow unit
        int fileFlowUnit;
        const char* warning;
    } cases[] = {
        {"settings file", 1, nullptr, 0, 1, nullptr},
        {"option", 0, "m3h", 0, 2, nullptr},
        {"logger fixes GPM", 0, "lmin", 8, 3,
         "The logger fixes its flow unit: the recordings are in "
         "US gal/min"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vlog::ResetToDefaultScenario();
        if (c.loggerFlowUnitCode) {
            vlog::Header h = logger().GetHeader();
            h.flowUnitMarker = 5;
            h.flowUnitCode = c.loggerFlowUnitCode;
            logger().SetHeader(h);
        }
        // The settings file is written before the run, since the command takes its flow unit from
        // it, and its text is kept at once so that the last check of the case compares with the
        // state before the command.
        settings = SettingsFileWithFlowUnit(dir, c.settingsFlowUnit);
        const std::string settingsBefore = ReadAll(settings);
        const std::string out = Path("download.zorq");
        std::vector<std::string> args{"download", "-o", out};
        if (c.option)
            args.insert(args.end(), {"--flow-unit", c.option});
        const CliRun r = Cli(args);
        ASSERT_EQ(r.status, 0) << r.err;
        // The whole of stderr is compared, not searched, so a surplus warning fails the case as
        // surely as a missing one.
        EXPECT_EQ(r.err, c.warning ? "pulvane-cli: " + std::string(c.warning) + "\n" : "");

        // The memory is read after the run. That is still what was downloaded, because a download
        // without --erase leaves it alone. 41 is the header length handed to the decoder.
        const Workspace want = PureDecoding(logger().Memory(), 41, c.fileFlowUnit);
        EXPECT_EQ(ReadAll(out), FormatWorkspace(want));

        // The program's reader gets the logger's incidents back, newest first.
        Workspace read;
        const WorkspaceReadResult result = ReadWorkspaceFile(out, read);
        ASSERT_TRUE(result.Ok());
        EXPECT_EQ(result.flowUnit, c.fileFlowUnit);
        const size_t n = logger().Incidents().size();
        ASSERT_EQ(read.size(), n);
        // File and logger count in opposite directions. With three incidents, i = 0 is "Pamet 3"
        // and has the samples of incident 2, while i = 2 is "Pamet 1" with those of incident 0.
        for (size_t i = 0; i < n; ++i) {
            EXPECT_EQ(read[i].title, wxString::Format("Pamet %zu", n - i));
            EXPECT_EQ(read[i].GetSampleCount(),
                      static_cast<int32_t>(logger().IncidentSamples(n - 1 - i).size()));
        }
        EXPECT_EQ(logger().IncidentCount(), n) << "erased without --erase";
        // The logger's settings block changed the settings in memory only.
        EXPECT_EQ(ReadAll(settings), settingsBefore);
    }
}

// The same download runs twice, with stderr declared a terminal and then with the fixture's plain
// environment. In the first run the last four characters must be a carriage return and the three
// of the erase-line sequence, so that a following message starts on an empty line.
TEST_F(CliTest, DownloadShowsAProgressBarOnATerminalOnly) {
    vlog::ResetToDefaultScenario();
    CliEnvironment env = Env();
    env.stderrIsTerminal = true;
    const CliRun r = RunWith({"download", "-o", Path("d.zorq")}, env);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("] 100% done"), std::string::npos) << r.err;
    // The bar's line is cleared before anything else is written.
    EXPECT_EQ(r.err.substr(r.err.size() - 4), "\r\033[K");
    // Without a terminal stderr must stay completely empty: bar characters and escape sequences
    // would otherwise end up in logs and pipes.
    EXPECT_EQ(Cli({"download", "-o", Path("d.zorq")}).err, "");
}

TEST_F(CliTest, DownloadErasesOnlyOnceTheFileIsWritten) {
    vlog::ResetToDefaultScenario();
    // The folder "no" does not exist, so writing the file fails after --erase was already asked
    // for. The failure must stop the command before the erase.
    const CliRun failed = Cli({"download", "-o", Path("no/folder.zorq"), "--erase"});
    ExpectOneLineFailure(failed, kCliFailure, "Cannot write File " + Path("no/folder.zorq"));
    // This check has to stand before the second run, which does send the erase into the same
    // transfer log.
    EXPECT_FALSE(Sent(vlog::kReqErase));
    EXPECT_EQ(logger().IncidentCount(), 3);

    const CliRun r = Cli({"download", "-o", Path("d.zorq"), "--erase"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("The logger's memory was erased."), std::string::npos);
    EXPECT_EQ(logger().IncidentCount(), 0);
    // With the logger now empty, the file is the one place the recordings are left, so it is read
    // back and must hold all three.
    Workspace read;
    ASSERT_TRUE(ReadWorkspaceFile(Path("d.zorq"), read).Ok());
    EXPECT_EQ(read.size(), 3u);
}

// The erase destroys the only other copy: a file written but not made safe on the disk (its
// folder cannot be opened to be synced) keeps the logger's memory as it was.
TEST_F(CliTest, DownloadErasesOnlyOnceTheFileIsSafeOnTheDisk) {
    vlog::ResetToDefaultScenario();
    const std::string folder = Path("unlisted");
    const std::string file = folder + "/d.zorq";
    // 0711 lets another user pass through the test directory to the folder inside it. The folder's
    // own 0333 allows creating a file there but not opening the folder for reading, which is what
    // makes the sync fail with EACCES.
    ASSERT_EQ(::chmod(dir.c_str(), 0711), 0);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0333), 0); // written into, not listed
    CliRun r;
    {
        // Permission bits do not stop root, so the download runs as an ordinary user. The inner
        // scope limits this to the one command; the result is declared outside it because the
        // checks come later.
        AsOrdinaryUser user;
        if (!user.Active())
            GTEST_SKIP() << "cannot check permissions as an ordinary user";
        r = Cli({"download", "-o", file, "--erase"});
    }
    ::chmod(folder.c_str(), 0700);
    // The run counts as failed although the file is complete, as the read at the end of the test
    // shows: an erase was asked for and did not happen, and a script must be able to tell.
    EXPECT_EQ(r.status, kCliFailure);
    EXPECT_NE(r.err.find("The logger's memory was not erased: " + file +
                         " could not be made safe on the disk: " + std::strerror(EACCES)),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(Sent(vlog::kReqErase));
    EXPECT_EQ(logger().IncidentCount(), 3);
    Workspace read;
    ASSERT_TRUE(ReadWorkspaceFile(file, read).Ok());
    EXPECT_EQ(read.size(), 3u);
}

TEST_F(CliTest, DownloadDoesNotEraseWhatItCouldNotDecode) {
    // The newest entry ends beyond the sample area: its samples are cut short.
    vlog::ImageBuilder image;
    // The first incident is whole, with both of its samples. The second is a table entry alone,
    // with a start address but no samples stored for it, so the table promises more than the
    // memory can give.
    image.AddIncident({2024, 4, 16, 9, 0, 0}, {{100, 500}, {120, 510}});
    image.AddEntry({2024, 5, 7, 9, 0, 0}, 0x1FFF0);
    logger().SetMemory(image.Build());

    const CliRun r = Cli({"download", "-o", Path("d.zorq"), "--erase"});
    EXPECT_EQ(r.status, kCliFailure);
    EXPECT_NE(r.err.find("The logger's table of recordings is inconsistent"), std::string::npos);
    EXPECT_NE(r.err.find("The logger's memory was not erased"), std::string::npos);
    // What could be decoded is still written. Only the erase is withheld, and both entries stay in
    // the logger.
    EXPECT_TRUE(Exists(Path("d.zorq")));
    EXPECT_FALSE(Sent(vlog::kReqErase));
    EXPECT_EQ(logger().IncidentCount(), 2);
}

TEST_F(CliTest, AnEmptyLoggerNeverReplacesAFile) {
    logger().MakeEmpty();
    // The comment line in the file makes a rewrite visible: a freshly written empty workspace
    // would not contain it, so the later comparison would fail.
    WriteAll(Path("site.zorq"), "480000\n0\n# kept\n");
    // Both forms of the command must end alike. Asking for an erase does not turn an empty logger
    // into a success, and no erase request is sent for it either.
    for (const char* erase : {"", "--erase"}) {
        SCOPED_TRACE(erase);
        std::vector<std::string> args{"download", "-o", Path("site.zorq")};
        if (*erase)
            args.push_back(erase);
        const CliRun r = Cli(args);
        ExpectOneLineFailure(r, kCliFailure, "The logger holds no recordings: " +
                                                 Path("site.zorq") + " was left as it was");
        EXPECT_EQ(ReadAll(Path("site.zorq")), "480000\n0\n# kept\n");
        EXPECT_FALSE(Sent(vlog::kReqErase));
    }
}

TEST_F(CliTest, AnUncalibratedLoggerIsErasedOnlyWithTheExplicitFlag) {
    vlog::ResetToDefaultScenario();
    // Zeroing these three header bytes removes the pressure scale but leaves the incidents in
    // place, so the download can still write a file. The doubt is about the pressure values, and
    // that is enough to hold back a plain --erase.
    logger().Poke(13, {0, 0, 0}); // no pressure scale
    CliRun r = Cli({"download", "-o", Path("d.zorq"), "--erase"});
    EXPECT_EQ(r.status, kCliFailure);
    EXPECT_NE(r.err.find("not calibrated for pressure"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--erase-uncalibrated"), std::string::npos) << r.err;
    EXPECT_TRUE(Exists(Path("d.zorq")));
    EXPECT_FALSE(Sent(vlog::kReqErase));
    EXPECT_EQ(logger().IncidentCount(), 3);

    // The longer flag is given in place of --erase, not in addition to it. It permits the erase
    // but does not silence the warning, which must appear in this run too.
    r = Cli({"download", "-o", Path("d.zorq"), "--erase-uncalibrated"});
    ASSERT_EQ(r.status, kCliOk) << r.err;
    EXPECT_NE(r.err.find("not calibrated for pressure"), std::string::npos) << r.err;
    EXPECT_EQ(logger().IncidentCount(), 0);
}

TEST_F(CliTest, RecordingsTheHeaderDoesNotCountAreNeverErased) {
    vlog::ResetToDefaultScenario();
    // The two bytes form a count of 2, low byte first. The table itself is untouched and still
    // lists three.
    logger().Poke(2, {2, 0}); // three incidents in the table, two counted
    // The copy is taken after the change to the count, so the comparison at the end shows what the
    // command did and not what the test did.
    const std::vector<uint8_t> before = logger().Memory();
    const CliRun r = Cli({"download", "-o", Path("d.zorq"), "--erase"});
    EXPECT_EQ(r.status, kCliFailure);
    EXPECT_NE(r.err.find("past the 2 the header counts"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("The logger's memory was not erased"), std::string::npos) << r.err;
    Workspace read;
    ASSERT_TRUE(ReadWorkspaceFile(Path("d.zorq"), read).Ok());
    // The file gets the two counted recordings. The third then exists in the logger alone, which
    // is why an erase here would lose data.
    EXPECT_EQ(read.size(), 2u);
    EXPECT_FALSE(Sent(vlog::kReqErase));
    EXPECT_EQ(logger().Memory(), before);
}

// One loop covers several commands, because the promise is the same for all: one line on stderr
// with the program's own message, nothing on stdout, and an existing file unchanged.
TEST_F(CliTest, LoggerFailuresGiveTheProgramsMessagesAndLeaveTheFileWhole) {
    const std::string out = Path("kept.zorq");
    struct Case {
        const char* name;
        std::function<void()> fault;
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {"no logger",
         [] { vlog::RemoveAllDevices(); },
         {"download", "-o", out},
         "Pripojení USB se nezdarilo"},
        {"memory refused",
         [] {
             // The error code is set first and then the next memory request is made to fail, so
             // the 7 in the expected message shows that the command asked the logger for its last
             // error. The refused erase does the same with 5.
             logger().SetLastError(7);
             vlog::Device().FailNext(vlog::kReqMemory, -1);
         },
         {"download", "-o", out},
         "Chyba Ctení Kód chyby: 7"},
        {"erase refused",
         [] {
             logger().SetLastError(5);
             vlog::Device().FailNext(vlog::kReqErase, -1);
         },
         {"erase", "--yes"},
         "Chyba Ctení Kód chyby: 5"},
        {"erase without logger",
         [] { vlog::RemoveAllDevices(); },
         {"erase", "--yes"},
         "Pripojení USB se nezdarilo"},
        {"info without logger",
         [] { vlog::RemoveAllDevices(); },
         {"info"},
         "Nebylo zjišteno žádné pripojení USB: Znovu vložte kabel USB"},
        {"set-clock without logger",
         [] { vlog::RemoveAllDevices(); },
         {"set-clock"},
         "Nebylo zjišteno žádné pripojení USB: Znovu vložte kabel USB"},
        {"clock refused",
         [] { vlog::Device().FailNext(vlog::kReqClockTime, 1); },
         {"set-clock"},
         "Zmena Casu se nezdarila"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vlog::ResetToDefaultScenario();
        WriteAll(out, "480000\n0\n");
        // The fault goes in after the reset, which would undo it, and directly before the command,
        // so that the command's own request is the one it hits.
        c.fault();
        const CliRun r = Cli(c.args);
        ExpectOneLineFailure(r, kCliFailure, c.message);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(ReadAll(out), "480000\n0\n");
    }
}

TEST_F(CliTest, InfoShowsTheLoggersFactsAndChangesNothing) {
    vlog::ResetToDefaultScenario();
    const CliRun r = Cli({"info", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json j = Json::parse(r.out);
    EXPECT_EQ(j["firmwareVersion"], 1027);
    EXPECT_EQ(j["serialNumber"], 2317);
    EXPECT_EQ(j["manufactured"], "2021-03-12");
    EXPECT_EQ(j["calibrated"], "2024-01-15");
    EXPECT_EQ(j["sampleIntervalMs"], 1000);
    EXPECT_EQ(j["litreLogger"], true);
    EXPECT_EQ(j["loggerFlowUnit"], nullptr);
    EXPECT_EQ(j["pressureUnit"], 98);
    // Both sides are parsed JSON values, so the order of the keys and the spacing in the output do
    // not matter.
    EXPECT_EQ(j["autoLogging"],
              Json::parse(R"({"on":true,"onLevel":50,"onDelaySamples":5,"offLevel":20,)"
                          R"("offDelaySamples":10})"));
    EXPECT_EQ(j["incidents"], 3);
    EXPECT_EQ(j["freeMemory"], logger().FreeMemory());
    EXPECT_EQ(j["battery"], 200);
    // The expected time comes from the program's own calculation, fed with the logger's free
    // memory and 0xF000, the rate word for the 1000 ms interval checked above.
    EXPECT_EQ(j["remainingRecordingSeconds"],
              RemainingRecordingSeconds(logger().FreeMemory(), 0xF000));
    EXPECT_EQ(j["clock"], "2024-06-05 10:00:00");
    // The whole log is checked for the outgoing direction instead of for particular requests, so a
    // write added to this command later would fail here whatever it sends.
    for (const vlog::Transfer& t : vlog::Log())
        EXPECT_NE(t.requestType, vlog::kVendorOut) << "request " << int(t.request);

    const CliRun text = Cli({"info"});
    ASSERT_EQ(text.status, 0);
    // The text form shows the firmware number in hexadecimal with the decimal value beside it:
    // 1027 is 4 * 256 + 3, hence 403.
    for (const char* line :
         {"Firmware version:   403 (1027)\n", "Serial number:      2317\n",
          "Automatic logging:  on\n", "  starts above:     50 L/min for 5 samples\n",
          "Battery:            200 (good)\n", "Clock:              2024-06-05 10:00:00\n"})
        EXPECT_NE(text.out.find(line), std::string::npos) << line << "\nin:\n" << text.out;
}

TEST_F(CliTest, InfoOfAShortHeaderAndOfALoggerThatFixesItsFlowUnit) {
    // Firmware 1026 has the 21-byte settings block, which ends before the serial number and the
    // dates. They must come out as null in JSON and as a dash with the reason in text, not as
    // zeros.
    logger().SetFirmware(1026);
    Json j = Json::parse(Cli({"info", "--json"}).out);
    EXPECT_EQ(j["firmwareVersion"], 1026);
    EXPECT_EQ(j["serialNumber"], nullptr);
    EXPECT_EQ(j["manufactured"], nullptr);
    EXPECT_EQ(j["loggerFlowUnit"], nullptr);
    EXPECT_NE(Cli({"info"}).out.find("Serial number:      - (not in the 21-byte settings block)"),
              std::string::npos);

    vlog::Reset();
    vlog::Header h = logger().GetHeader();
    h.flowUnitMarker = 5;
    h.flowUnitCode = 4;
    logger().SetHeader(h);
    j = Json::parse(Cli({"info", "--json"}).out);
    // Device code 4 becomes the program's unit 2, the same number the m3h option leads to in the
    // download test.
    EXPECT_EQ(j["loggerFlowUnit"], 2);
}

TEST_F(CliTest, SetClockWritesTimeAndDateAsTheDeviceSettingsDo) {
    struct Case {
        std::vector<std::string> args;
        vlog::DateTime want;
    } cases[] = {
        {{"set-clock"}, {2024, 2, 29, 13, 5, 9}}, // the environment's "now"
        {{"set-clock", "--now"}, {2024, 2, 29, 13, 5, 9}},
        {{"set-clock", "--time", "2031-12-31 23:59:58"}, {2031, 12, 31, 23, 59, 58}},
    };
    for (const Case& c : cases) {
        vlog::Reset();
        // An arbitrary value that the set-clock command has no other way of knowing. Finding it in
        // the upper half of the request's index shows that it was read from the logger and sent
        // back.
        logger().SetClockByte3(0x42);
        const CliRun r = Cli(c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(logger().Clock(), c.want);
        EXPECT_EQ(logger().ClockConfig(), 171 * 256);
        // Fatal on purpose, since the next check takes the first entry of this list. The size also
        // shows that the time was sent once, without a retry.
        ASSERT_EQ(vlog::LogOf(vlog::kReqClockTime).size(), 1u);
        EXPECT_EQ(vlog::LogOf(vlog::kReqClockTime)[0].index >> 8, 0x42); // byte 3 passed back
        ASSERT_EQ(vlog::LogOf(vlog::kReqClockDate).size(), 1u);
    }
}

TEST_F(CliTest, SetClockRefusals) {
    // 2024 is a leap year, but February still ends at 29. The next two values lie one second
    // outside the years 2000 to 2099 on either side. The rest are incomplete, followed by a stray
    // space, or no date at all.
    for (const char* time : {"2024-02-30 10:00:00", "1999-12-31 23:59:59", "2100-01-01 00:00:00",
                             "2024-01-01", "2024-01-01 10:00:00 ", "tomorrow"}) {
        SCOPED_TRACE(time);
        ExpectOneLineFailure(Cli({"set-clock", "--time", time}), kCliUsage, "--time");
        // A bad time is a usage error found while reading the arguments, so no transfer may have
        // taken place.
        EXPECT_TRUE(vlog::Log().empty());
    }
    ExpectOneLineFailure(Cli({"set-clock", "--now", "--time", "2024-01-01 10:00:00"}), kCliUsage,
                         "either --now or --time");

    // The program locks its clock controls for a logger that fixes its flow unit.
    vlog::Header h = logger().GetHeader();
    h.flowUnitMarker = 5;
    h.flowUnitCode = 1;
    logger().SetHeader(h);
    // This is a failure and not a usage error, because the command line is valid and it is the
    // logger's header that forbids the change. Reading that header is allowed, so only the two
    // clock requests are required to be absent.
    ExpectOneLineFailure(Cli({"set-clock"}), kCliFailure, "does not set its clock");
    EXPECT_FALSE(Sent(vlog::kReqClockTime));
    EXPECT_FALSE(Sent(vlog::kReqClockDate));
}

TEST_F(CliTest, EraseAsksUnlessToldYes) {
    // The second row is the strict one: a "y" waits on stdin, but stdin is no terminal, so a piped
    // answer does not count and the command asks for --yes. On a terminal, input that ends without
    // an answer counts as no.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool terminal;
        const char* answer;
        int status;
        bool erased;
    } cases[] = {
        {"--yes", {"erase", "--yes"}, false, "", kCliOk, true},
        {"no terminal", {"erase"}, false, "y\n", kCliUsage, false},
        {"answered no", {"erase"}, true, "n\n", kCliFailure, false},
        {"answered nothing", {"erase"}, true, "", kCliFailure, false},
        {"answered ano", {"erase"}, true, "ano\n", kCliOk, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vlog::ResetToDefaultScenario();
        std::istringstream in(c.answer);
        CliEnvironment env = Env();
        env.stdinIsTerminal = c.terminal;
        // The environment holds a pointer to this stream, so the stream must live until the
        // command has returned.
        env.in = &in;
        const CliRun r = RunWith(c.args, env);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(logger().IncidentCount(), c.erased ? 0 : 3);
        // The incident count shows the effect and the log shows the request, so a refused erase
        // must not even have been sent.
        EXPECT_EQ(Sent(vlog::kReqErase), c.erased);
        if (c.terminal) {
            EXPECT_NE(r.err.find("Zvolte OK pro vymazání VŠECH dat na zarízení KTX-2"),
                      std::string::npos);
        }
    }
}

// The logger keeps one rate for its whole memory: a new rate over recordings re-times them, so
// it is refused unless forced; the delays in samples follow the rate so that they keep their
// length in seconds as nearly as whole samples allow.
TEST_F(CliTest, SettingsRefuseARateChangeOverRecordingsUnlessForced) {
    // The new delay is the old length in seconds divided by the new interval and rounded to whole
    // samples. At 3 s, 5 s gives 1.67, so 2 samples or 6 s, and 10 s gives 3.33, so 3 samples or 9
    // s. At 1.2 s, 5 s gives 4 samples, really 4.8 s and printed as 5 s, and 10 s gives 8.
    struct Case {
        const char* name;
        bool recordings;
        std::vector<std::string> args;
        int status;
        uint16_t rateWord; // what the logger holds afterwards
        int onDelay, offDelay; // samples afterwards (5 and 10 at 1 s before)
        const char* said;      // in stdout on success, in the failure line otherwise
    } cases[] = {
        {"over recordings", true, {"settings", "--rate", "3"}, kCliFailure, 0xF000, 5, 10,
         "holds 3 recordings taken every 1.0 s"},
        {"forced", true, {"settings", "--rate", "3", "--force"}, kCliOk, TenthsToRateWord(30), 2,
         3, "start delay 6 s (2 samples, was 5 s), stop delay 9 s (3 samples, was 10 s)"},
        {"empty logger", false, {"settings", "--rate", "1.2"}, kCliOk, TenthsToRateWord(12), 4, 8,
         "start delay 5 s (4 samples, was 5 s)"},
        {"same rate", true, {"settings", "--rate", "1.0", "--pressure-unit", "PSI"}, kCliOk,
         0xF000, 5, 10, "pressure unit psi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vlog::ResetToDefaultScenario();
        if (!c.recordings)
            logger().MakeEmpty();
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == kCliOk)
            EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
        else
            ExpectOneLineFailure(r, c.status, c.said);
        // These three checks run for the refused case as well, where they show that the header was
        // left at its old rate and delays.
        EXPECT_EQ(logger().GetHeader().rateWord, c.rateWord);
        EXPECT_EQ(logger().GetHeader().onDelay, c.onDelay);
        EXPECT_EQ(logger().GetHeader().offDelay, c.offDelay);
    }
    // This reads what the last case of the loop left in the logger, so the row that sets the
    // pressure unit must stay last. It also shows that naming the unchanged rate needs no --force
    // over recordings.
    EXPECT_EQ(logger().GetHeader().pressureUnit, 112);
}
