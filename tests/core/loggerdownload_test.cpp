// Downloading the logger's memory over the link against the virtual logger: the recordings
// equal what the logger stored, failed reads stop with the logger's error code, and hostile
// headers never make the program read outside the memory.
#include "settings/AppSettings.h"
#include "device/ArdoUSB.h"
#include "recordings/LoggerDownload.h"

#include <VirtualLogger.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The expected messages hold accented letters as UTF-8 bytes; a plain conversion to wxString would
// read them in the current locale's encoding.
wxString U8(const char* s) {
    return wxString::FromUTF8(s);
}

// The day and the hours are not padded but the month, minutes and seconds are, as in "5/06/2023
// 14:07:09".
wxString StartText(const vlog::DateTime& t) {
    return wxString::Format("%d/%02d/%d %d:%02d:%02d", t.day, t.month, t.year, t.hours, t.minutes,
                            t.seconds);
}

// The recording the program must make of samples stored under this header.
Storage Expected(const vlog::Header& h, const std::vector<vlog::Sample>& samples, int flowUnit) {
    // The reference is built by Storage itself from the raw flow and pressure counts. A match
    // therefore shows that the right samples, interval, units and calibration arrived, not that
    // Storage's own conversion is right.
    Storage s("", static_cast<int32_t>(RateWordToIntervalMs(h.rateWord)), h.litre ? 1 : 0, false,
              flowUnit, 0);
    s.SetPressureCalibration(h.pressureZero, h.pressureScale, h.pressureHundredths, h.pressureUnit);
    for (const vlog::Sample& x : samples)
        s.AddRawSample(x.flow, x.pressure);
    return s;
}

// The series are compared exactly, without a tolerance: both sides come from the same conversion,
// so equal raw samples must give equal floats.
void ExpectSameSamples(const Storage& got, const Storage& want) {
    EXPECT_EQ(got.time, want.time);
    EXPECT_EQ(got.flow, want.flow);
    EXPECT_EQ(got.pressure, want.pressure);
    EXPECT_EQ(got.volume, want.volume);
}

// Every memory read stays below 0x1FFFF and does not wrap.
void ExpectReadsInsideTheMemory() {
    // A memory request carries a 24-bit address in two places: the low 16 bits in value and the
    // top 8 in the low byte of index. The high byte of index is the length, so index (41 << 8) | 0
    // with value 0 reads 41 bytes from address 0.
    for (const vlog::Transfer& t : vlog::LogOf(vlog::kReqMemory)) {
        const uint32_t address = (static_cast<uint32_t>(t.index & 0xFF) << 16) | t.value;
        const uint32_t length = t.index >> 8;
        EXPECT_LE(length, 128u);
        // The sum is made in 32 bits, so a read that starts near the top and runs past it shows as
        // too large instead of wrapping to a small address.
        EXPECT_LE(address + length, vlog::kMemoryTop) << std::hex << address << "+" << length;
    }
}

// GoogleTest builds a new fixture for each test, so the link and the settings start fresh there.
// Inside one test they outlive a reset of the virtual logger, and tests that loop over cases must
// renew what they depend on.
class LoggerDownloadRun : public ::testing::Test {
protected:
    void SetUp() override { vlog::Reset(); }
    // Asked for on each call rather than kept, so a test that resets the virtual logger midway
    // works on the current one.
    vlog::Logger& logger() { return vlog::Device().logger(); }
    LoggerDownloadResult Run(const DownloadProgress& progress = {}) {
        return DownloadLoggerMemory(usb, settings, progress);
    }
    ArdoUSB usb;
    AppSettings settings;
};

} // namespace

TEST_F(LoggerDownloadRun, TheDefaultScenarioArrivesSampleBySample) {
    vlog::ResetToDefaultScenario();
    settings.flowUnit = 1; // L/s: flows are converted, volumes stay litres
    std::vector<DownloadPhase> phases;
    LoggerDownloadResult r = Run([&](DownloadPhase p, uint32_t) { phases.push_back(p); });
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.decoded.status, DownloadStatus::Ok);
    // Everything is read twice, yet each phase is reported once, in this order. The failure test
    // below relies on these calls to place its faults between two phases.
    EXPECT_EQ(phases,
              (std::vector<DownloadPhase>{DownloadPhase::HeaderRead, DownloadPhase::TableRead,
                                          DownloadPhase::SamplesRead, DownloadPhase::Decoded}));

    const std::vector<vlog::TocEntry> incidents = logger().Incidents();
    const vlog::Header h = logger().GetHeader();
    const size_t n = incidents.size();
    ASSERT_EQ(n, 3u);
    ASSERT_EQ(r.decoded.recordings.size(), n);
    for (size_t i = 0; i < n; ++i) {
        const Storage& got = r.decoded.recordings[i];
        // With three incidents, recording 0 is incident 2 and is titled "Pamet 3", while recording
        // 2 is incident 0, "Pamet 1".
        const size_t chronological = n - 1 - i; // newest first
        SCOPED_TRACE(i);
        EXPECT_EQ(got.GetTitle(), wxString::Format("Pamet %zu", n - i));
        EXPECT_EQ(got.GetStartText(), StartText(incidents[chronological].start));
        EXPECT_EQ(got.GetSerial(), 2317);
        EXPECT_EQ(got.GetInterval(), 1000);
        EXPECT_EQ(got.flowUnit, 1);
        const std::vector<vlog::Sample> stored = logger().IncidentSamples(chronological);
        // Guards against comparing two nearly empty series. At three bytes a sample, more than 100
        // samples also need several reads of at most 128 bytes, so joining the chunks is tested
        // too.
        ASSERT_GT(stored.size(), 100u);
        ExpectSameSamples(got, Expected(h, stored, 1));
    }

    EXPECT_EQ(settings.firmwareVersion, 1027);
    EXPECT_EQ(settings.serialNumber, 2317);
    EXPECT_EQ(settings.pressureUnit, 98);
    EXPECT_EQ(settings.metric, 1);

    // Version, header, table (with the blank entry below it), samples: nothing else is asked,
    // and each is read exactly twice to confirm it.
    std::vector<vlog::Transfer> memory = vlog::LogOf(vlog::kReqMemory);
    ASSERT_FALSE(memory.empty());
    std::vector<int> vendor;
    // Runs of the same request are folded into one and standard transfers are skipped, which
    // leaves the two passes visible: version then memory, and the same again.
    for (const vlog::Transfer& t : vlog::Log())
        if (t.requestType != vlog::kStandardOut && (vendor.empty() || vendor.back() != t.request))
            vendor.push_back(t.request);
    EXPECT_EQ(vendor, (std::vector<int>{vlog::kReqFirmware, vlog::kReqMemory, vlog::kReqFirmware,
                                        vlog::kReqMemory}));
    EXPECT_EQ(memory.front().value, 0);
    EXPECT_EQ(memory.front().index, (41 << 8) | 0);
    uint32_t bytes = 0;
    // Adds up the lengths asked for, not the replies. With n = 3 one pass is 41 bytes of header,
    // 36 of table (three entries and the blank one) and the samples from 41 up to DataEnd(); the
    // factor 2 is the confirming pass.
    for (const vlog::Transfer& t : memory)
        bytes += t.index >> 8;
    EXPECT_EQ(bytes, 2 * (41 + 9 * (n + 1) + (logger().DataEnd() - 41)));
    EXPECT_EQ(vlog::LogOf(vlog::kReqFirmware).size(), 2u);
    EXPECT_TRUE(r.verified);
    EXPECT_TRUE(r.MayErase());
    // The error code is asked for after a failed read, so a good download must not send that
    // request.
    EXPECT_TRUE(vlog::LogOf(vlog::kReqErrorCode).empty());
    ExpectReadsInsideTheMemory();
}

TEST_F(LoggerDownloadRun, AnEmptyLoggerGivesNoRecordingsAndReadsOnlyItsHeaderAndFirstEntry) {
    LoggerDownloadResult r = Run();
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.decoded.recordings.empty());
    EXPECT_EQ(r.decoded.status, DownloadStatus::Ok);
    // The first entry is read even though the header counts no incidents: that is how an incident
    // hidden by a zero count is noticed, as a later test checks.
    EXPECT_EQ(vlog::LogOf(vlog::kReqMemory).size(), 4u); // header and first entry, twice each
    EXPECT_FALSE(r.MayErase()); // nothing read that an erase would destroy
}

TEST_F(LoggerDownloadRun, AShortHeaderFromOtherFirmware) {
    logger().SetFirmware(1026);
    vlog::ImageBuilder image(vlog::kShortHeader);
    image.AddIncidentBytes({2023, 6, 5, 14, 7, 9}, {0x34, 0x92, 0x05, 1, 2, 3, 4}); // H + 7
    ASSERT_TRUE(logger().SetMemory(image.Build()));
    // Set beforehand so that the download has to clear it; a short header does not fix the flow
    // unit.
    settings.loggerFixesFlowUnit = true;
    LoggerDownloadResult r = Run();
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.decoded.recordings.size(), 1u);
    const Storage& s = r.decoded.recordings[0];
    EXPECT_EQ(s.GetStartText(), "5/06/2023 14:07:09");
    EXPECT_EQ(s.GetTitle(), "Pamet 1");
    EXPECT_EQ(s.GetSerial(), 0);
    ASSERT_EQ(s.GetSampleCount(), 2); // the seventh byte is a leftover
    // The flow takes the first byte and the low six bits of the second: 0x34 and 0x92 & 0x3F =
    // 0x12 give 0x1234 = 4660. Flow unit 0 leaves it unconverted.
    EXPECT_EQ(s.flow[0], 4660.0f);
    EXPECT_EQ(vlog::LogOf(vlog::kReqMemory).front().index, (21 << 8) | 0);
    EXPECT_EQ(settings.firmwareVersion, 1026);
    EXPECT_FALSE(settings.loggerFixesFlowUnit);
}

TEST_F(LoggerDownloadRun, AFailedReadStopsWithTheLoggersErrorCode) {
    struct Case {
        DownloadFailure at;
        // The last case uses code 0: the failure must be known from the read itself, not from a
        // nonzero code.
        uint8_t code;
    } cases[] = {
        {DownloadFailure::Header, 7},
        {DownloadFailure::Table, 2},
        {DownloadFailure::Samples, 9},
        {DownloadFailure::Samples, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.at));
        vlog::ResetToDefaultScenario();
        logger().SetLastError(c.code);
        // The fixture's settings live through the whole loop, so each case starts them anew. The
        // pressure unit 112 differs from the 98 in the logger's header, so a header applied too
        // early would show.
        settings = AppSettings();
        settings.pressureUnit = 112;
        // The failing read is the one after the phase before it.
        auto failNextRead = [] { vlog::Device().FailNext(vlog::kReqMemory, 1); };
        if (c.at == DownloadFailure::Header)
            failNextRead();
        // The callback runs between phases, so a fault armed there hits the first read of the next
        // one. A single failed transfer is enough to end the download, unlike a reply that arrives
        // but disagrees, which is read again.
        LoggerDownloadResult r = Run([&](DownloadPhase p, uint32_t) {
            if ((p == DownloadPhase::HeaderRead && c.at == DownloadFailure::Table) ||
                (p == DownloadPhase::TableRead && c.at == DownloadFailure::Samples))
                failNextRead();
        });
        EXPECT_EQ(r.failure, c.at);
        EXPECT_EQ(r.errorCode, c.code);
        EXPECT_TRUE(r.decoded.recordings.empty());
        EXPECT_EQ(vlog::LogOf(vlog::kReqErrorCode).size(), 1u);
        // Nothing of a download that was not confirmed enters the settings.
        EXPECT_EQ(settings.firmwareVersion, AppSettings().firmwareVersion);
        EXPECT_EQ(settings.pressureUnit, 112);
        EXPECT_FALSE(r.MayErase());
    }
}

TEST_F(LoggerDownloadRun, NoLogger) {
    vlog::RemoveAllDevices();
    // Set to a real version first, so that overwriting it with the 0 reported in r.firmware would
    // show.
    settings.firmwareVersion = 1027;
    LoggerDownloadResult r = Run();
    EXPECT_EQ(r.failure, DownloadFailure::Version);
    EXPECT_EQ(r.errorCode, 0);
    EXPECT_EQ(r.firmware, 0);
    EXPECT_EQ(settings.firmwareVersion, 1027); // nothing was learnt
    // Code 0 gives the connection message; a nonzero code is put into the read error's text, as
    // the erase test shows.
    EXPECT_EQ(LoggerFailureMessage(r.errorCode), U8("Pripojení USB se nezdarilo"));
}

TEST_F(LoggerDownloadRun, HostileHeadersReadNothingOutsideTheMemory) {
    // An incident count of 65535: the table would reach far below the header.
    vlog::ResetToDefaultScenario();
    // The count is the two bytes at offset 2. At 9 bytes an entry, 65535 entries would need 589815
    // bytes, more than the whole memory.
    logger().Poke(2, {0xFF, 0xFF});
    LoggerDownloadResult r = Run();
    // The download counts as ok because its transfers succeeded and were confirmed; what is wrong
    // with the contents is told by the decoded status.
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.decoded.status, DownloadStatus::TableTooLarge);
    EXPECT_FALSE(r.decoded.description.empty());
    ExpectReadsInsideTheMemory();

    // The newest incident ends at 0xFFFFFF: the sample read stops below the table.
    vlog::ResetToDefaultScenario();
    // The table grows down from the top of the memory, 9 bytes an entry, so the third and newest
    // entry starts 27 bytes below it. Its last three bytes, from offset 6, hold the incident's end
    // address.
    const uint32_t newest = vlog::kMemoryTop - 9 * 3;
    logger().Poke(newest + 6, {0xFF, 0xFF, 0xFF});
    r = Run();
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.decoded.status, DownloadStatus::SamplesBeyondTable);
    ExpectReadsInsideTheMemory();
    // One bad entry must not cost the others: all three recordings are there, the newest one empty
    // and the oldest, at index 2, with its samples intact.
    ASSERT_EQ(r.decoded.recordings.size(), 3u);
    EXPECT_EQ(r.decoded.recordings[0].GetSampleCount(), 0); // the newest: no samples
    const vlog::Header h = logger().GetHeader();
    ExpectSameSamples(r.decoded.recordings[2], Expected(h, logger().IncidentSamples(0), 0));
}

TEST_F(LoggerDownloadRun, EraseSendsOneRequestAndReportsARefusal) {
    vlog::ResetToDefaultScenario();
    // A value the call must replace, so the 0 expected below is one it wrote.
    uint8_t code = 99;
    EXPECT_TRUE(EraseLoggerMemory(usb, code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(vlog::LogOf(vlog::kReqErase).size(), 1u);
    EXPECT_EQ(logger().IncidentCount(), 0);

    logger().SetLastError(7);
    vlog::Device().FailNext(vlog::kReqErase, -1);
    EXPECT_FALSE(EraseLoggerMemory(usb, code));
    EXPECT_EQ(code, 7);
    EXPECT_EQ(LoggerFailureMessage(code), U8("Chyba Ctení Kód chyby: 7"));
}

// ---------------------------------------------------------------- verification
namespace {

// The transfers of one clean pass (version, header, table, samples) of the default scenario.
int TransfersOfOnePass() {
    // Measured instead of written as a number, so the fault positions in the next test follow the
    // scenario's size. It leaves a used virtual logger behind, and callers must reset it before
    // they count transfers again.
    vlog::ResetToDefaultScenario();
    ArdoUSB usb;
    AppSettings settings;
    EXPECT_TRUE(DownloadLoggerMemory(usb, settings).ok());
    return static_cast<int>(vlog::Device().Transfers() - 1) / 2; // less the search's reconfiguration
}

} // namespace

TEST_F(LoggerDownloadRun, OneBadReplyIsReadAgainAndTwoDisagreementsFail) {
    const int pass = TransfersOfOnePass();
    ASSERT_GT(pass, 30);
    // Transfer 1 is the search's reconfiguration, 2 the first version read.
    struct Case {
        const char* name;
        struct Fault {
            int k;
            vlog::FaultKind kind;
            int bit = 0; // of a bit flip
        };
        std::vector<Fault> faults; // one transfer each
        bool ok;
        const char* region; // of a failure
    } cases[] = {
        {"version 1027 read as 1026", {{2, vlog::FaultKind::BitFlip}}, true, ""},
        {"stale header reply", {{3, vlog::FaultKind::Repeat}}, true, ""},
        {"incident count 3 read as 2", {{3, vlog::FaultKind::BitFlip, 16}}, true, ""},
        {"confirming pass, stale sample chunk", {{2 + pass + 10, vlog::FaultKind::Repeat}}, true,
         ""},
        {"both attempts disagree on the version",
         {{2, vlog::FaultKind::BitFlip}, {2 + 2 * pass, vlog::FaultKind::BitFlip}},
         false,
         "firmware version"},
        {"both attempts disagree on the samples",
         {{2 + 20, vlog::FaultKind::BitFlip}, {2 + 3 * pass + 20, vlog::FaultKind::BitFlip}},
         false,
         "samples"},
        // The same wrong chunk in both passes of the second attempt: it agrees with itself,
        // but with neither pass of the first.
        {"the second attempt agrees only with itself",
         {{2 + 20, vlog::FaultKind::BitFlip},
          {2 + 2 * pass + 20, vlog::FaultKind::BitFlip, 3},
          {2 + 3 * pass + 20, vlog::FaultKind::BitFlip, 3}},
         false,
         "samples"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vlog::ResetToDefaultScenario();
        ArdoUSB link;
        AppSettings fresh;
        for (const Case::Fault& f : c.faults)
            vlog::Device().FaultAt(f.k, f.kind, 1, f.bit);
        LoggerDownloadResult r = DownloadLoggerMemory(link, fresh);
        if (c.ok) {
            ASSERT_TRUE(r.ok()) << r.FailureMessage();
            EXPECT_TRUE(r.verified);
            EXPECT_TRUE(r.MayErase());
            ASSERT_EQ(r.decoded.recordings.size(), 3u);
            ExpectSameSamples(r.decoded.recordings[2],
                              Expected(logger().GetHeader(), logger().IncidentSamples(0), 0));
            EXPECT_EQ(fresh.firmwareVersion, 1027);
        } else {
            EXPECT_EQ(r.failure, DownloadFailure::Unverified);
            EXPECT_STREQ(r.unverified, c.region);
            EXPECT_FALSE(r.MayErase());
            EXPECT_TRUE(r.decoded.recordings.empty());
            EXPECT_EQ(fresh.firmwareVersion, AppSettings().firmwareVersion);
            EXPECT_NE(r.FailureMessage().Find("nothing was erased"), wxNOT_FOUND);
        }
    }
}

// The firmware word is compared on its own: a wrong one that names a header of the same
// length (any but 1027 names 21 bytes) reads the same bytes after it.
TEST_F(LoggerDownloadRun, AVersionReadWrongOnceIsReadAgainThoughItsHeaderLengthIsTheSame) {
    logger().SetFirmware(1026);
    vlog::ImageBuilder image(vlog::kShortHeader);
    image.AddIncidentBytes({2023, 6, 5, 14, 7, 9}, {0x34, 0x92, 0x05, 1, 2, 3});
    ASSERT_TRUE(logger().SetMemory(image.Build()));
    vlog::Device().FaultAt(2, vlog::FaultKind::BitFlip, 1, 1); // the first version read: 1024
    LoggerDownloadResult r = Run();
    ASSERT_TRUE(r.ok()) << r.FailureMessage();
    EXPECT_TRUE(r.verified);
    EXPECT_EQ(r.firmware, 1026);
    EXPECT_EQ(settings.firmwareVersion, 1026);
    EXPECT_EQ(vlog::LogOf(vlog::kReqFirmware).size(), 4u);
}

TEST_F(LoggerDownloadRun, WhatTheLoggerHoldsButDoesNotAddUpIsKeptAndNeverErased) {
    struct Case {
        const char* name;
        // Run after the reset, which would otherwise undo the damage.
        std::function<void()> damage;
        DownloadStatus status;
        size_t recordings;
    } cases[] = {
        // The header counts two of the three incidents: the newest is in the table but hidden.
        {"count lowered", [&] { logger().Poke(2, {2, 0}); }, DownloadStatus::HiddenEntries, 2},
        {"count zero", [&] { logger().Poke(2, {0, 0}); }, DownloadStatus::HiddenEntries, 0},
        {"blank rate word", [&] { logger().Poke(0, {0xFF, 0xFF}); },
         DownloadStatus::DoubtfulHeader, 3},
        {"firmware word of blank flash", [&] { logger().SetFirmware(0xFFFF); },
         DownloadStatus::DoubtfulHeader, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vlog::ResetToDefaultScenario();
        c.damage();
        LoggerDownloadResult r = Run();
        ASSERT_TRUE(r.ok());
        // Both passes agree here, so the doubt comes from the contents alone. MayErase() must
        // therefore ask for more than a verified read, while the recordings that could be decoded
        // are still handed over.
        EXPECT_TRUE(r.verified);
        EXPECT_EQ(r.decoded.status, c.status) << r.decoded.description;
        EXPECT_FALSE(r.decoded.description.empty());
        EXPECT_EQ(r.decoded.recordings.size(), c.recordings);
        EXPECT_FALSE(r.MayErase());
    }
    // The entry below the newest one is blank in an honest logger.
    vlog::ResetToDefaultScenario();
    // The undamaged counterpart of the cases above. With the count at 3, the extra entry read is
    // blank; with the count lowered to 2, that place holds the newest incident, which gives
    // HiddenEntries.
    LoggerDownloadResult r = Run();
    EXPECT_EQ(r.decoded.status, DownloadStatus::Ok) << r.decoded.description;
}

// A table entry whose start is no date is downloaded with a doubt: the result may be erased
// only with the user's word after the warning.
TEST_F(LoggerDownloadRun, ATableThatCannotBeTrueIsErasedOnlyAfterConfirmation) {
    vlog::ResetToDefaultScenario();
    // The newest incident's entry is the lowest in the table; its first bytes are the start.
    logger().Poke(vlog::kMemoryTop - 3 * vlog::kTocEntrySize, {0, 0, 0, 0, 0, 0});
    LoggerDownloadResult r = Run();
    ASSERT_TRUE(r.ok());
    ASSERT_TRUE(r.doubtful());
    EXPECT_TRUE(r.MayEraseOnceConfirmed());
    EXPECT_FALSE(r.MayErase());
    r.doubtfulEraseConfirmed = true;
    EXPECT_TRUE(r.MayErase());
}

TEST_F(LoggerDownloadRun, AnUncalibratedLoggerIsErasedOnlyAfterConfirmation) {
    // Bytes 13 to 15 of the header: the pressure scale's whole part, the pressure at zero,
    // the scale's hundredths. Only a scale of 0.00 is no calibration, whatever the zero.
    const struct {
        const char* name;
        uint8_t whole, zero, hundredths;
        bool uncalibrated;
    } cases[] = {
        {"all three zero", 0, 0, 0, true},
        {"scale 0.00 with a zero of 102", 0, 102, 0, true},
        {"scale 0.09", 0, 102, 9, false},
        {"scale 4.00", 4, 102, 0, false},
        {"scale 4.09", 4, 102, 9, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vlog::ResetToDefaultScenario();
        logger().Poke(13, {c.whole, c.zero, c.hundredths});
        LoggerDownloadResult r = Run();
        ASSERT_TRUE(r.ok());
        EXPECT_TRUE(r.consistent());
        EXPECT_EQ(r.pressureUncalibrated, c.uncalibrated);
        EXPECT_TRUE(r.MayEraseOnceConfirmed());
        EXPECT_EQ(r.MayErase(), !c.uncalibrated);
        r.uncalibratedEraseConfirmed = true;
        EXPECT_TRUE(r.MayErase());
    }
}
