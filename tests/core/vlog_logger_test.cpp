// The virtual logger as a model of the logger: memory layout, command set, live logging,
// clock, gauges, erase, the default scenario and the preloaded library's environment.
#include "device/ArdoUSB.h"
#include "device/Codec.h"

#include "ArdoUSBTransport.h"

#include "VirtualLogger.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using vlog::DateTime;
using vlog::Sample;

// The tests drive the logger by two routes, directly through logger() and over USB requests
// through an ArdoUSB, and compare what both show. Reset() before a test matters because the
// devices, the manual time and the transfer log are global: without it, incidents, elapsed time or
// an added device would leak from one test into the next.
class VlogTest : public testing::Test {
protected:
    void SetUp() override { vlog::Reset(); }
    vlog::Logger& logger() { return vlog::Device().logger(); }
};

// Decodes the samples of one status block.
std::vector<RawSample> Status(ArdoUSB& usb) {
    // A read takes the samples it returns out of the logger, so two calls in a row do not give the
    // same ones. A failed read is reported with ADD_FAILURE because ASSERT macros need a function
    // returning void; the caller then goes on with an empty vector.
    const std::optional<StatusBlock> b = usb.ReadStatus();
    if (!b) {
        ADD_FAILURE() << "status read failed";
        return {};
    }
    // Copies out of the block, which ends with this function.
    return {b->samples, b->samples + b->sampleCount};
}

// One gauge reading.
GaugeReading Gauges(ArdoUSB& usb) {
    // A failed read is recorded as a failure and a default reading is returned, so the test runs
    // on and its later comparisons may fail as well.
    const std::optional<GaugeReading> g = usb.ReadGauges();
    if (!g)
        ADD_FAILURE() << "gauge read failed";
    return g.value_or(GaugeReading());
}

// Live samples that say their own number: n = flow | pressure << 14.
void NumberedLiveSamples(vlog::Logger& lg) {
    // The low 14 bits of the number go into the flow and the next 10 into the pressure, the widths
    // of the two fields in a stored sample. For n = 20000 the flow is 20000 - 16384 = 3616 and the
    // pressure 1. Numbers repeat from 2^24 on, far more than a run here reaches.
    lg.SetLiveSource([](uint64_t n, uint32_t) {
        return Sample{static_cast<uint16_t>(n & 0x3FFF), static_cast<uint16_t>((n >> 14) & 0x3FF)};
    });
}
uint64_t NumberOf(const RawSample& s) {
    // The inverse of the split above: 3616 | 1 << 14 gives 20000 again. The pressure is widened
    // before the shift so that the result has the type of the counters it is compared with.
    return s.flow | (uint64_t(s.pressure) << 14);
}

// ---------------------------------------------------------------- memory layout
TEST_F(VlogTest, AnEmptyLogger) {
    EXPECT_EQ(logger().Memory().size(), 0x20000u);
    EXPECT_EQ(logger().Firmware(), 1027);
    EXPECT_EQ(logger().HeaderLength(), 41);
    EXPECT_EQ(logger().IncidentCount(), 0);
    EXPECT_EQ(logger().DataEnd(), 41u);
    // Free memory is one less than the 131072 bytes of the image and does not deduct the 41 header
    // bytes; it falls by the sample bytes and by 9 for a table entry.
    EXPECT_EQ(logger().FreeMemory(), 131071u);
    EXPECT_EQ(logger().RateWord(), 0xF000);
    // By the formula worked out in the 333 ms test below, 0xF000 is 4095 below 0xFFFF, and 1 +
    // floor(4095 * 8000 / 32768) = 1000 ms.
    EXPECT_EQ(logger().IntervalMs(), 1000u);
    EXPECT_EQ(logger().Clock(), vlog::DefaultClock());
    EXPECT_FALSE(logger().LiveLogging());
}

TEST_F(VlogTest, ImageBuilderLaysOutHeaderSamplesAndTable) {
    // Incidents are added oldest first. The first has two samples of 3 bytes and so ends at 21 + 6
    // = 27; the second is given as 4 raw bytes and ends at 31. An entry stores this end, and the
    // start is the end of the incident before.
    vlog::Header h = vlog::DefaultHeader();
    h.rateWord = 0x1234;
    std::vector<uint8_t> m = vlog::ImageBuilder(21, h)
                                 .AddIncident({2023, 6, 5, 14, 7, 9}, {{564, 895}, {1, 2}})
                                 .AddIncidentBytes({2023, 6, 6, 8, 0, 0}, {0x34, 0x92, 0x05, 0xAA})
                                 .Build();
    ASSERT_EQ(m.size(), 0x20000u);
    // The rate word is stored low byte first, as are the count and the end addresses in the table.
    EXPECT_EQ(m[0], 0x34);
    EXPECT_EQ(m[1], 0x12);
    EXPECT_EQ(m[2], 2); // the count at offset 2
    EXPECT_EQ(m[3], 0);
    // samples from the header end
    EXPECT_EQ(std::vector<uint8_t>(m.begin() + 21, m.begin() + 31),
              (std::vector<uint8_t>{0x34, 0xC2, 0x7F, 0x01, 0x00, 0x02, 0x34, 0x92, 0x05, 0xAA}));
    // A sample is the low flow byte, then the high 6 flow bits with the top 2 pressure bits above
    // them, then the low pressure byte. For {564, 895}, or 0x234 and 0x37F, that gives 0x34, 0x02
    // | 3 << 6 = 0xC2, and 0x7F.
    EXPECT_EQ(m[31], 0xFF); // erased
    // the oldest entry at 0x1FFFF - 9, the newest below it
    EXPECT_EQ(std::vector<uint8_t>(m.begin() + 0x1FFFF - 9, m.begin() + 0x1FFFF),
              (std::vector<uint8_t>{0x09, 0x07, 0x14, 0x05, 0x06, 0x23, 27, 0, 0}));
    // An entry holds seconds, minutes, hours, day, month and year in BCD and then a 3-byte end
    // address. The table grows downwards from 0x1FFFF, towards the samples, and the last byte of
    // the memory stays outside it.
    EXPECT_EQ(std::vector<uint8_t>(m.begin() + 0x1FFFF - 18, m.begin() + 0x1FFFF - 9),
              (std::vector<uint8_t>{0x00, 0x00, 0x08, 0x06, 0x06, 0x23, 31, 0, 0}));
    EXPECT_EQ(m[0x1FFFF], 0xFF);

    // The firmware number decides the header length, and 1026 goes with the 21 bytes built here.
    // The 41 bytes of 1027 would put the start of the samples beyond the first incident's end at
    // 27.
    logger().SetFirmware(1026);
    ASSERT_TRUE(logger().SetMemory(m));
    auto incidents = logger().Incidents();
    ASSERT_EQ(incidents.size(), 2u);
    EXPECT_EQ(incidents[0].start, (DateTime{2023, 6, 5, 14, 7, 9}));
    EXPECT_EQ(incidents[0].end, 27u);
    EXPECT_EQ(incidents[1].end, 31u);
    EXPECT_EQ(logger().IncidentSamples(0), (std::vector<Sample>{{564, 895}, {1, 2}}));
    // The 4 bytes hold one whole sample, and the odd 0xAA is dropped. 0x34, 0x92, 0x05 gives flow
    // 0x12 << 8 | 0x34 = 4660 and pressure 2 << 8 | 5 = 517.
    EXPECT_EQ(logger().IncidentSamples(1), (std::vector<Sample>{{4660, 517}}));
    // The 10 bytes are 6 of samples and the 4 raw ones, odd byte included; the 18 are two table
    // entries.
    EXPECT_EQ(logger().FreeMemory(), 131071u - 10 - 18);
}

TEST_F(VlogTest, ImageBuilderEntriesAndPokes) {
    // AddEntry writes a table entry without samples and takes the end address as given, even one
    // far outside the memory, so that tests can build inconsistent images. The poke overrides the
    // count: the image claims 7 incidents though it has one entry.
    std::vector<uint8_t> m =
        vlog::ImageBuilder().AddEntry({2024, 1, 2, 3, 4, 5}, 0x123456).Poke(2, {7, 0}).Build();
    EXPECT_EQ(m[2], 7);
    // The end address fills the last 3 bytes of the oldest entry, low byte first.
    EXPECT_EQ(std::vector<uint8_t>(m.begin() + 0x1FFFF - 3, m.begin() + 0x1FFFF),
              (std::vector<uint8_t>{0x56, 0x34, 0x12}));
    // An image of another size than the memory is refused.
    EXPECT_FALSE(logger().SetMemory(std::vector<uint8_t>(100)));
}

TEST_F(VlogTest, HeaderFieldsRoundTrip) {
    vlog::Header h = vlog::DefaultHeader();
    // The header is written by the virtual logger and decoded by the program's own
    // DecodeSettingsBlock, so the two have to agree on the offsets.
    std::vector<uint8_t> m(41);
    vlog::WriteHeader(m.data(), h, 41);
    SettingsBlock s;
    ASSERT_TRUE(DecodeSettingsBlock(m.data(), 41, s));
    EXPECT_EQ(s.rateWord, 0xF000);
    EXPECT_TRUE(s.litreLogger);
    EXPECT_EQ(s.serial, 2317);
    // The decoded dates stay in BCD as they are in memory: 0x12, 0x03, 0x21 is 12 March 2021.
    // ReadHeader below turns them into plain numbers, with the century added to the year.
    EXPECT_EQ(s.manufactureDay, 0x12);
    EXPECT_EQ(s.manufactureMonth, 0x03);
    EXPECT_EQ(s.manufactureYear, 0x21);
    EXPECT_EQ(s.calibrationDay, 0x15);
    EXPECT_EQ(s.calibrationMonth, 0x01);
    EXPECT_EQ(s.calibrationYear, 0x24);
    EXPECT_EQ(s.pressureUnit, 98);
    vlog::Header back = vlog::ReadHeader(m.data(), 41);
    EXPECT_EQ(back.serial, h.serial);
    EXPECT_EQ(back.calibrated.year, 2024);
    EXPECT_EQ(back.onLevel, h.onLevel);
}

TEST_F(VlogTest, RecordIncidentAppendsAsTheLoggerDoes) {
    ASSERT_TRUE(logger().RecordIncident({2024, 2, 29, 23, 59, 58}, {{10, 500}, {20, 510}}));
    ASSERT_TRUE(logger().RecordIncident({2024, 3, 1, 0, 0, 5}, {{30, 520}}));
    EXPECT_EQ(logger().IncidentCount(), 2);
    // Three samples of 3 bytes have been added behind the 41-byte header; the two table entries
    // count against the free memory but do not move the end of the data.
    EXPECT_EQ(logger().DataEnd(), 41u + 9);
    EXPECT_EQ(logger().FreeMemory(), 131071u - 9 - 18);
    EXPECT_EQ(logger().IncidentSamples(1), (std::vector<Sample>{{30, 520}}));
    // 50000 samples would take 150000 bytes, more than the whole memory. The incident is refused
    // as a whole, and the count below shows that no entry was left behind.
    EXPECT_FALSE(logger().RecordIncident({2024, 3, 1, 0, 0, 5}, std::vector<Sample>(50000)));
    EXPECT_EQ(logger().IncidentCount(), 2);
}

// ---------------------------------------------------------------- gauges and erase
TEST_F(VlogTest, GaugesFollowWhatIsStored) {
    ArdoUSB usb;
    GaugeReading g = Gauges(usb);
    EXPECT_EQ(g.freeMemory, 131071u);
    EXPECT_EQ(g.battery, 200);
    EXPECT_EQ(g.rateWord, 0xF000);

    vlog::ResetToDefaultScenario();
    ArdoUSB usb2;
    g = Gauges(usb2);
    // The end of the last incident less the header is the sample bytes of the whole scenario, to
    // which come three entries of 9 bytes. With its 420 + 600 + 360 samples that is 4140 + 27 =
    // 4167 bytes.
    const uint32_t stored = (vlog::DefaultScenarioIncidents().back().end - 41) + 27;
    EXPECT_EQ(g.freeMemory, 131071u - stored);
    // Samples take 3 bytes and entries 9, so a remainder would mean that a sample was stored in
    // part.
    EXPECT_EQ(stored % 3, 0u);

    vlog::Device().logger().SetBattery(58);
    g = Gauges(usb2);
    EXPECT_EQ(g.battery, 58);
}

TEST_F(VlogTest, EraseEmptiesTheTableAndRestoresFreeMemory) {
    vlog::ResetToDefaultScenario();
    ASSERT_EQ(logger().IncidentCount(), 3);
    // Kept from before the erase to compare with afterwards. The copy is needed because the erase
    // changes the count in the header itself.
    const std::vector<uint8_t> header = logger().Peek(0, 41);
    ArdoUSB usb;
    ASSERT_TRUE(usb.EraseMemory());
    EXPECT_EQ(logger().IncidentCount(), 0);
    EXPECT_EQ(logger().FreeMemory(), 131071u);
    GaugeReading g = Gauges(usb);
    EXPECT_EQ(g.freeMemory, 131071u);
    std::vector<uint8_t> h = logger().Peek(0, 41);
    EXPECT_EQ(h[2], 0);
    EXPECT_EQ(h[3], 0);
    // Puts the old count back so that the headers can be compared whole. The high byte needs no
    // such step, as a count of 3 leaves it 0 before the erase too.
    h[2] = header[2];
    EXPECT_EQ(h, header); // the rest of the header stays
    // The 27 bytes held the three entries. Erased memory reads 0xFF, so a zeroed table would fail
    // here.
    std::vector<uint8_t> table = logger().Peek(0x1FFFF - 27, 27);
    EXPECT_TRUE(std::all_of(table.begin(), table.end(), [](uint8_t b) { return b == 0xFF; }));
}

// ---------------------------------------------------------------- the default scenario
TEST_F(VlogTest, TheDefaultScenarioReadsBackAsStored) {
    vlog::ResetToDefaultScenario();
    ArdoUSB usb;
    // Read as the download does.
    const std::optional<uint16_t> v = usb.ReadFirmwareVersion();
    ASSERT_TRUE(v);
    const int firmware = *v;
    EXPECT_EQ(firmware, 1027);
    // The reads depend on one another: the version gives the header length, the header the number
    // of incidents, that number the size of the table, and the newest entry the end of the
    // samples.
    const int H = SettingsBlockLength(firmware);
    std::vector<uint8_t> header(H);
    ASSERT_TRUE(usb.ReadMemory(0, H, header.data()));
    SettingsBlock s;
    ASSERT_TRUE(DecodeSettingsBlock(header.data(), header.size(), s));
    EXPECT_EQ(s.incidentCount, 3);
    EXPECT_EQ(s.serial, 2317);
    EXPECT_EQ(s.pressureUnit, 98);
    EXPECT_TRUE(s.litreLogger);
    EXPECT_EQ(RateWordToIntervalMs(s.rateWord), 1000u);
    EXPECT_EQ(s.manufactureYear, 0x21);
    EXPECT_EQ(s.calibrationYear, 0x24);

    const uint32_t n = s.incidentCount;
    std::vector<uint8_t> toc(9 * n);
    // The newest entry has the lowest address, so one read upwards from the table's start meets it
    // first, and the oldest of three stands at offset 18.
    ASSERT_TRUE(usb.ReadMemory(TocAddress(n), 9 * n, toc.data()));
    // reading order: newest first
    const IncidentEntry newest = DecodeIncidentEntry(toc.data());
    const IncidentEntry oldest = DecodeIncidentEntry(toc.data() + 18);
    // The fields are BCD: this incident began on 16 April 2024 at 09:12:30.
    EXPECT_EQ(oldest.day, 0x16);
    EXPECT_EQ(oldest.month, 0x04);
    EXPECT_EQ(oldest.year, 0x24);
    EXPECT_EQ(oldest.hours, 0x09);
    EXPECT_EQ(oldest.minutes, 0x12);
    EXPECT_EQ(oldest.seconds, 0x30);
    EXPECT_EQ(newest.day, 0x03);
    EXPECT_EQ(newest.month, 0x06);

    // Incidents lie one behind the other, so the newest end closes the samples of all three, and
    // one read from the header's end fetches them together.
    std::vector<uint8_t> samples(newest.end - H);
    ASSERT_TRUE(usb.ReadMemory(H, newest.end - H, samples.data()));
    EXPECT_EQ(samples, logger().Peek(H, newest.end - H));

    const auto expected = vlog::DefaultScenarioIncidents();
    ASSERT_EQ(expected.size(), 3u);
    const int lengths[] = {420, 600, 360};
    // An entry has no start address. The first incident starts at the header's end and a later one
    // where its predecessor ends, so start moves along with the loop.
    uint32_t start = H;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The table runs newest first and the expected incidents oldest first, hence the reversed
        // index: i = 0 reads offset 18.
        const IncidentEntry e = DecodeIncidentEntry(toc.data() + 9 * (2 - i));
        EXPECT_EQ(e.end, expected[i].end);
        EXPECT_EQ((e.end - start) / 3, static_cast<uint32_t>(lengths[i]));
        std::vector<Sample> stored = logger().IncidentSamples(i);
        ASSERT_EQ(stored.size(), static_cast<size_t>(lengths[i]));
        // A hydrant test: no flow at the start and the end, a flow step, the pressure falls
        // while flowing and recovers.
        double maxFlow = 0, minBar = 99, firstBar = 0, lastBar = 0;
        vlog::Header hd = logger().GetHeader();
        for (size_t k = 0; k < stored.size(); ++k) {
            // The samples were read from address H on, so an address becomes an index by taking H
            // off. The second incident starts at 41 + 420 * 3 = 1301, which is index 1260.
            RawSample r = DecodeSample(samples.data() + (start - H) + 3 * k);
            EXPECT_EQ(r.flow, stored[k].flow);
            EXPECT_EQ(r.pressure, stored[k].pressure);
            maxFlow = std::max<double>(maxFlow, r.flow);
            double bar = vlog::CountToBar(hd, r.pressure);
            minBar = std::min(minBar, bar);
            if (k == 0)
                firstBar = bar;
            lastBar = bar;
        }
        EXPECT_EQ(stored.front().flow, 0);
        EXPECT_EQ(stored.back().flow, 0);
        EXPECT_GT(maxFlow, 900);
        EXPECT_GT(firstBar, 5.0);
        EXPECT_LT(minBar, firstBar - 0.8);
        EXPECT_NEAR(lastBar, firstBar, 0.4);
        // Moved on after the inner loop, which still needs the old start to find its samples.
        start = e.end;
    }
}

// ---------------------------------------------------------------- settings writes
TEST_F(VlogTest, WritesChangeTheSettingsBlock) {
    ArdoUSB usb;
    // The four writes go to different fields, and the block is read back once at the end, so a
    // write that spoiled the field of an earlier one would show.
    ASSERT_TRUE(usb.WriteSettings(0xFE67, 112));
    ASSERT_TRUE(usb.SetFlowOnThreshold(1200, 7));
    ASSERT_TRUE(usb.SetFlowOffThreshold(300, 12));
    ASSERT_TRUE(usb.SetAutoLogging(false));
    std::vector<uint8_t> b(41);
    ASSERT_TRUE(usb.ReadMemory(0, 41, b.data()));
    SettingsBlock s;
    ASSERT_TRUE(DecodeSettingsBlock(b.data(), 41, s));
    EXPECT_EQ(s.rateWord, 0xFE67);
    EXPECT_EQ(s.pressureUnit, 112);
    EXPECT_EQ(s.onLevel, 1200);
    EXPECT_EQ(s.onDelay, 7);
    EXPECT_EQ(s.offLevel, 300);
    EXPECT_EQ(s.offDelay, 12);
    EXPECT_FALSE(s.autoLogging);
    EXPECT_TRUE(s.litreLogger); // bit 0 untouched
    ASSERT_TRUE(usb.SetAutoLogging(true));
    EXPECT_TRUE(logger().AutoLogging());
    GaugeReading g = Gauges(usb);
    // The rate word is also part of the gauge reply, which has to follow the write as the settings
    // block does.
    EXPECT_EQ(g.rateWord, 0xFE67);
}

TEST_F(VlogTest, UnknownRequestsAndWrongDirectionsAreRefused) {
    ArdoUSB usb;
    // The transport sends a request of any number, which the methods of ArdoUSB do not offer.
    EXPECT_EQ(ArdoUSBTransport(usb).ControlIn(99, 0, 0, 1, 500), UsbRetryFailed);
    EXPECT_EQ(usb.ReadErrorCode(), vlog::kErrorUnknownRequest);
    EXPECT_EQ(ArdoUSBTransport(usb).ControlOut(21, 0, 0, 1, 500),
              UsbRetryFailed); // an IN request sent OUT
    // Clears the code left by the refused requests, so that the one read below comes from the bad
    // address.
    logger().SetLastError(0);
    uint8_t b[4];
    // Two of the four bytes, 0x1FFFE and 0x1FFFF, exist. A read that runs over the end is refused
    // as a whole and not shortened.
    EXPECT_FALSE(usb.ReadMemory(0x1FFFE, 4, b)); // past the end
    EXPECT_EQ(usb.ReadErrorCode(), vlog::kErrorBadAddress);
}

// ---------------------------------------------------------------- clock
TEST_F(VlogTest, TheClockRunsFromTheTimeSource) {
    ArdoUSB usb;
    std::optional<ClockReading> c = usb.ReadClock();
    ASSERT_TRUE(c);
    // The clock starts at 10:00:00 on 5 June 2024. The raw bytes are BCD in the order seconds,
    // minutes, hours, byte 3, day, month, year.
    EXPECT_EQ(std::vector<uint8_t>(c->raw, c->raw + 8),
              (std::vector<uint8_t>{0x00, 0x00, 0x10, 0x01, 0x05, 0x06, 0x24, 0x00}));
    // 61999 ms is 1 minute, 1 second and 999 ms. The clock shows whole seconds, cut off and not
    // rounded, so it reads 10:01:01.
    vlog::AdvanceTime(61999);
    c = usb.ReadClock();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->raw[0], 0x01);
    EXPECT_EQ(c->raw[1], 0x01);
    // 10:01:01 plus 14 hours is 00:01:01 on the next day, so the hour returns to 0 and the day
    // becomes 6.
    vlog::AdvanceTime(14 * 3600 * 1000); // past midnight
    c = usb.ReadClock();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->raw[2], 0x00);
    EXPECT_EQ(c->raw[4], 0x06);
}

TEST_F(VlogTest, SettingTheClock) {
    ArdoUSB usb;
    // 14:05:09 on 28 February 2019, byte 3 passed back
    ASSERT_TRUE(usb.SetClockTime(0x09, 0x05, 0x14, 0x04));
    ASSERT_TRUE(usb.SetClockDate(0x28, 0x02, 0x19));
    const std::optional<ClockReading> c = usb.ReadClock();
    ASSERT_TRUE(c);
    EXPECT_EQ(std::vector<uint8_t>(c->raw, c->raw + 8),
              (std::vector<uint8_t>{0x09, 0x05, 0x14, 0x04, 0x28, 0x02, 0x19, 0x00}));
    // The reading carries the hour decoded beside its raw BCD byte 0x14.
    EXPECT_EQ(c->hours, 14);
    // 14:05:09 plus 9:54:51 is exactly 24:00:00. 2019 is no leap year, so the day after 28
    // February is 1 March.
    vlog::AdvanceTime((9 * 3600 + 54 * 60 + 51) * 1000); // to midnight: 1 March
    EXPECT_EQ(logger().Clock(), (DateTime{2019, 3, 1, 0, 0, 0}));
    // The spare bits of the seconds and hours are ignored.
    ASSERT_TRUE(usb.SetClockTime(0x80 | 0x30, 0x10, 0xC0 | 0x08, 0));
    // The masked bytes are 0x30 and 0x08, giving 08:10:30. Setting the time leaves the date alone.
    EXPECT_EQ(logger().Clock(), (DateTime{2019, 3, 1, 8, 10, 30}));
    // Nonsense is refused with an error code.
    EXPECT_FALSE(usb.SetClockTime(0x60, 0, 0, 0));
    EXPECT_EQ(usb.ReadErrorCode(), vlog::kErrorBadValue);
    // The refusals cover 60 seconds above, then 30 February, hour 24 and a digit that is not BCD.
    // The clock is compared afterwards because a refused write must not change a part of it.
    EXPECT_FALSE(usb.SetClockDate(0x30, 0x02, 0x19));
    EXPECT_FALSE(usb.SetClockTime(0x00, 0x00, 0x24, 0));
    EXPECT_FALSE(usb.SetClockDate(0x1A, 0x01, 0x19));
    EXPECT_EQ(logger().Clock(), (DateTime{2019, 3, 1, 8, 10, 30}));
    ASSERT_TRUE(usb.WriteClockConfig(0, 171));
    // The second argument lands in the high byte: 171 * 256 = 43776.
    EXPECT_EQ(logger().ClockConfig(), 171 * 256);
}

// ---------------------------------------------------------------- live logging
TEST_F(VlogTest, NoSamplesWhileLiveLoggingIsOff) {
    ArdoUSB usb;
    vlog::AdvanceTime(10000);
    EXPECT_TRUE(Status(usb).empty());
    ASSERT_TRUE(usb.ReadStatus());
    EXPECT_EQ(vlog::Log().back().data[0], 0); // the count byte
}

TEST_F(VlogTest, SamplesAccrueAtTheIntervalOfTheRateWord) {
    NumberedLiveSamples(logger());
    ArdoUSB usb;
    ASSERT_TRUE(usb.SetLogging(true)); // at 1 s
    // Samples fall due at whole multiples of the interval since logging was switched on, however
    // the reads fall. The reads at 999, 1000, 3500 and 4000 ms find 0, 1, 2 and 1 new samples; the
    // half second left at 3500 is not lost.
    vlog::AdvanceTime(999);
    EXPECT_EQ(Status(usb).size(), 0u);
    vlog::AdvanceTime(1);
    EXPECT_EQ(Status(usb).size(), 1u);
    vlog::AdvanceTime(2500);
    EXPECT_EQ(Status(usb).size(), 2u);
    vlog::AdvanceTime(500);
    EXPECT_EQ(Status(usb).size(), 1u);
}

TEST_F(VlogTest, AStatusBlockHoldsAtMost74AndKeepsTheRest) {
    NumberedLiveSamples(logger());
    ArdoUSB usb;
    ASSERT_TRUE(usb.WriteSettings(0xFE67, 98)); // 100 ms
    ASSERT_TRUE(usb.SetLogging(true));
    // 100 samples are due, and one block takes 74. The count byte counts bytes, 74 * 3 = 222, not
    // samples. The other 26, numbers 74 to 99, wait for the next read.
    vlog::AdvanceTime(10000);
    const std::optional<StatusBlock> b = usb.ReadStatus();
    ASSERT_TRUE(b);
    EXPECT_EQ(vlog::Log().back().data[0], 222); // the count byte
    EXPECT_EQ(b->sampleCount, 74);
    std::vector<RawSample> second = Status(usb);
    ASSERT_EQ(second.size(), 26u);
    EXPECT_EQ(NumberOf(second.front()), 74u);
    EXPECT_EQ(NumberOf(second.back()), 99u);
    EXPECT_TRUE(Status(usb).empty());
}

// A live run at 10 samples a second over a few hundred simulated seconds delivers every
// sample exactly once across many status reads at uneven times.
TEST_F(VlogTest, ALiveRunDeliversEverySampleExactlyOnce) {
    NumberedLiveSamples(logger());
    ArdoUSB usb;
    ASSERT_TRUE(usb.WriteSettings(TenthsToRateWord(1), 98));
    ASSERT_EQ(logger().IntervalMs(), 100u);
    ASSERT_TRUE(usb.SetLogging(true));
    // The gaps mix reads with nothing new, reads just around a second and one of 10000 ms, whose
    // 100 samples overfill a block. One round is 12 reads and 24631 ms, so 400 seconds take some
    // 16 rounds, enough for the two bounds at the end.
    const int64_t gaps[] = {1000, 1000, 7300, 1, 999, 1001, 250, 10000, 3, 1000, 1000, 1077};
    // The number expected next, which is also how many samples have been received so far.
    uint64_t next = 0;
    int reads = 0, full = 0;
    while (vlog::NowMs() < 400000) {
        vlog::AdvanceTime(gaps[reads % (sizeof gaps / sizeof gaps[0])]);
        // Holds because logging was switched on at time 0. The samples due but not yet received
        // are due - next, and a read gives at most 74 of them.
        const uint64_t due = static_cast<uint64_t>(vlog::NowMs()) / 100;
        std::vector<RawSample> got = Status(usb);
        ++reads;
        EXPECT_EQ(got.size(), std::min<uint64_t>(74, due - next)) << "at " << vlog::NowMs();
        full += got.size() == 74;
        for (const RawSample& s : got)
            ASSERT_EQ(NumberOf(s), next++) << "read " << reads;
    }
    ASSERT_TRUE(usb.SetLogging(false));
    // Has to be taken before the time moves on, as logging is already off and the next minute must
    // add nothing.
    const uint64_t total = static_cast<uint64_t>(vlog::NowMs()) / 100;
    vlog::AdvanceTime(60000); // nothing more accrues once off
    // Switching off keeps the samples still waiting, so the rest is read until a block comes back
    // empty.
    for (std::vector<RawSample> got = Status(usb); !got.empty(); got = Status(usb))
        for (const RawSample& s : got)
            ASSERT_EQ(NumberOf(s), next++);
    EXPECT_EQ(next, total);
    EXPECT_EQ(logger().LiveDelivered(), total);
    EXPECT_GT(reads, 150);
    EXPECT_GT(full, 10); // the long gaps left more than one block waiting
}

TEST_F(VlogTest, AnIntervalThatDoesNotDivideASecondNeitherStallsNorSkips) {
    NumberedLiveSamples(logger());
    ArdoUSB usb;
    ASSERT_TRUE(usb.WriteSettings(64175, 98)); // 1 + floor(1360 * 8000 / 32768) = 333 ms
    ASSERT_EQ(logger().IntervalMs(), 333u);
    ASSERT_TRUE(usb.SetLogging(true));
    uint64_t next = 0;
    for (int i = 1; i <= 1000; ++i) {
        vlog::AdvanceTime(1000);
        std::vector<RawSample> got = Status(usb);
        // After i seconds floor(1000 * i / 333) samples are due. That is 3 a second, and a fourth
        // at i = 333, when the leftover milliseconds add up to one interval. Restarting the
        // interval at a read would lose that one.
        ASSERT_EQ(got.size(), static_cast<uint64_t>(i) * 1000 / 333 - next) << i;
        for (const RawSample& s : got)
            ASSERT_EQ(NumberOf(s), next++);
    }
    EXPECT_EQ(next, 1000000u / 333);
}

TEST_F(VlogTest, ARateChangeDuringLiveLoggingKeepsTheCount) {
    NumberedLiveSamples(logger());
    ArdoUSB usb;
    ASSERT_TRUE(usb.SetLogging(true)); // 1 s
    // Ten samples are due by now, the last at 10000 ms. The new interval counts from there, so at
    // 11000 ms another 1000 / 100 = 10 have come, 20 in all. Counted from the moment of the write,
    // it would be 15.
    vlog::AdvanceTime(10500);
    ASSERT_TRUE(usb.WriteSettings(TenthsToRateWord(1), 98)); // 100 ms from the 10th sample
    vlog::AdvanceTime(500);
    std::vector<RawSample> got = Status(usb);
    ASSERT_EQ(got.size(), 20u);
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(NumberOf(got[i]), i);
}

TEST_F(VlogTest, SwitchingOnAgainStartsAFreshRun) {
    NumberedLiveSamples(logger());
    ArdoUSB usb;
    ASSERT_TRUE(usb.SetLogging(true));
    vlog::AdvanceTime(3000);
    ASSERT_TRUE(usb.SetLogging(false));
    // Switching on drops the three samples still waiting from the first run and numbers from 0
    // again, while switching off alone keeps them.
    ASSERT_TRUE(usb.SetLogging(true));
    vlog::AdvanceTime(2000);
    std::vector<RawSample> got = Status(usb);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(NumberOf(got[0]), 0u);
}

TEST_F(VlogTest, TheDefaultLiveProfileIsAHydrantTest) {
    ArdoUSB usb;
    ASSERT_TRUE(usb.SetLogging(true));
    const vlog::Header h = logger().GetHeader();
    // The extremes start beyond the expected range, so a run without samples fails the bounds
    // below.
    double maxFlow = 0, minBar = 99, maxBar = 0;
    for (int i = 0; i < 180; ++i) {
        vlog::AdvanceTime(1000);
        for (const RawSample& s : Status(usb)) {
            maxFlow = std::max<double>(maxFlow, s.flow);
            minBar = std::min(minBar, vlog::CountToBar(h, s.pressure));
            maxBar = std::max(maxBar, vlog::CountToBar(h, s.pressure));
            EXPECT_LT(s.pressure, 1024);
        }
    }
    EXPECT_GT(maxFlow, 1000);
    EXPECT_LT(maxFlow, 2000);
    EXPECT_GT(maxBar, 5.0);
    EXPECT_LT(maxBar, 7.0);
    EXPECT_LT(minBar, 4.0);
    EXPECT_GT(minBar, 2.5);
}

// ---------------------------------------------------------------- faults and devices
TEST_F(VlogTest, GarbledAndShortReplies) {
    ArdoUSB usb;
    // The garbled reply has its full length, so the read succeeds with a wrong number. The fault
    // is used up by one reply, and the next read is right again.
    vlog::Device().GarbleNext(41);
    std::optional<uint16_t> v = usb.ReadFirmwareVersion();
    ASSERT_TRUE(v);
    EXPECT_NE(*v, 1027);
    v = usb.ReadFirmwareVersion();
    EXPECT_EQ(v, 1027);
    vlog::Device().ShortNext(23, 1, 5);
    uint8_t b[41] = {};
    EXPECT_FALSE(usb.ReadMemory(0, 41, b)); // a chunk cut short is a failed read
    // The log shows what really arrived, 5 bytes, though the caller is told only that the read
    // failed.
    EXPECT_EQ(vlog::LogOf(23).back().result, 5);
    EXPECT_EQ(vlog::LogOf(23).back().data.size(), 5u);
}

TEST_F(VlogTest, EachDeviceIsALoggerOfItsOwn) {
    vlog::VirtualDevice& second = vlog::AddDevice(2, 3);
    second.logger().SetFirmware(1026);
    second.logger().LoadDefaultScenario();
    EXPECT_EQ(second.logger().IncidentCount(), 3);
    EXPECT_EQ(vlog::Device(0).logger().IncidentCount(), 0);
    EXPECT_EQ(vlog::DeviceCount(), 2u);
    EXPECT_EQ(second.BusName(), "002");
    EXPECT_EQ(second.DeviceName(), "003");
    // With the first logger gone, the ArdoUSB opened next finds the second. The count of 3 in byte
    // 2 tells them apart, since the first logger is empty.
    vlog::Device(0).Unplug();
    ArdoUSB usb;
    uint8_t b[4];
    ASSERT_TRUE(usb.ReadMemory(0, 4, b));
    EXPECT_EQ(b[2], 3);
    EXPECT_EQ(vlog::Log().back().bus, "002");
}

// Loggers side by side, each with its serial number, memory and clock; one that is unplugged
// comes back at the same device number or at another, after a vanish too.
TEST_F(VlogTest, SeveralLoggersEachWithItsSerialMemoryAndClock) {
    // An added logger takes the next device number.
    vlog::VirtualDevice& second = vlog::AddLogger(4410);
    vlog::VirtualDevice& third = vlog::AddLogger(5120);
    EXPECT_EQ(second.DeviceName(), "003");
    EXPECT_EQ(third.DeviceName(), "004");
    EXPECT_EQ(vlog::Device(0).logger().GetHeader().serial, 2317);
    EXPECT_EQ(second.logger().GetHeader().serial, 4410);
    second.logger().SetClock({2030, 1, 1, 0, 0, 0});
    second.logger().RecordIncident({2030, 1, 1, 0, 0, 0}, {{1, 2}});
    EXPECT_EQ(vlog::Device(0).logger().Clock(), vlog::DefaultClock());
    EXPECT_EQ(vlog::Device(0).logger().IncidentCount(), 0);
    EXPECT_EQ(second.logger().IncidentCount(), 1);

    ArdoUSB usb;
    // The list is a snapshot, so it is fetched anew after an unplug or a replug.
    std::vector<UsbPlace> places = usb.Loggers();
    ASSERT_EQ(places.size(), 3u);
    second.Unplug();
    EXPECT_EQ(usb.Loggers().size(), 2u);
    second.Replug(9);
    places = usb.Loggers();
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places.back().device, "009");
    // The logger drops out at the read below, which therefore fails, and is back 500 ms later
    // under device number 12. places[1] is this logger because the second one now stands last, as
    // 009.
    third.VanishAt(1, 500, false, 12);
    usb.UsePlace(places[1]); // 004
    EXPECT_FALSE(usb.ReadFirmwareVersion());
    vlog::AdvanceTime(500);
    EXPECT_EQ(usb.Loggers().back().device, "012");
}

// A logger whose crystal runs fast: its clock and its live sampling both run ahead.
TEST_F(VlogTest, ALoggersOwnClockMayRunFasterThanTheTimeSource) {
    NumberedLiveSamples(logger());
    logger().SetClockRate(1.3);
    ArdoUSB usb;
    ASSERT_TRUE(usb.SetLogging(true)); // at 1 s of the logger's clock
    // Ten seconds of the time source are 13 of the logger's, so the clock and the samples are both
    // 13 on.
    vlog::AdvanceTime(10000);
    EXPECT_EQ(logger().Clock(), (DateTime{2024, 6, 5, 10, 0, 13}));
    EXPECT_EQ(Status(usb).size(), 13u);
    // A new rate counts from this moment on. The clock goes from 13 to 23 seconds and does not
    // fall back to 20, as it would if the new rate were applied to the time already past.
    logger().SetClockRate(1.0);
    vlog::AdvanceTime(10000);
    EXPECT_EQ(logger().Clock(), (DateTime{2024, 6, 5, 10, 0, 23}));
    EXPECT_EQ(Status(usb).size(), 10u);
}

TEST_F(VlogTest, TheLogRecordsTheDataStage) {
    ArdoUSB usb;
    ASSERT_TRUE(usb.ReadGauges());
    const vlog::Transfer& t = vlog::Log().back();
    EXPECT_EQ(t.request, 34);
    EXPECT_EQ(t.result, 7);
    ASSERT_EQ(t.data.size(), 7u);
    // The first 3 bytes of the 7-byte reply are the free memory, low byte first.
    EXPECT_EQ(ReadU24(t.data.data()), 131071u);
    ASSERT_TRUE(usb.SetFlowOnThreshold(5, 6));
    // The write adds an entry of its own, so the log is asked again for its last one.
    EXPECT_EQ(vlog::Log().back().data.size(), 4u);
}

// ---------------------------------------------------------------- the preloaded scenario
class VlogEnvironmentTest : public VlogTest {
protected:
    // The variables belong to the process and would reach the tests that follow. TearDown also
    // runs after a failed ASSERT, which clearing them at the end of a test would not.
    void TearDown() override {
        unsetenv("PULVANE_VLOG_IMAGE");
        unsetenv("PULVANE_VLOG_FIRMWARE");
        for (const std::string& f : files)
            std::remove(f.c_str());
    }
    // Writes the bytes to a new file, notes it for removal in TearDown and returns its path.
    std::string Write(const std::vector<uint8_t>& bytes) {
        const std::string dir = MakeTempDir("vlog-image");
        EXPECT_FALSE(dir.empty());
        const std::string name = dir + "/image.bin";
        WriteAll(name, std::string(bytes.begin(), bytes.end()));
        files.push_back(name);
        return name;
    }
    std::vector<std::string> files;
};

TEST_F(VlogEnvironmentTest, WithoutVariablesTheDefaultScenario) {
    std::string message;
    EXPECT_TRUE(vlog::LoadScenarioFromEnvironment(message));
    EXPECT_TRUE(message.empty());
    // Loading without variables has to leave the same bytes as the built-in scenario image.
    EXPECT_EQ(logger().Memory(), vlog::DefaultScenarioImage());
    EXPECT_EQ(logger().Firmware(), 1027);
}

TEST_F(VlogEnvironmentTest, AnImageOfTheRightSize) {
    std::vector<uint8_t> image =
        vlog::ImageBuilder(21).AddIncident({2024, 1, 1, 0, 0, 0}, {{1, 2}}).Build();
    // setenv copies its value, so the temporary string may end with the statement.
    setenv("PULVANE_VLOG_IMAGE", Write(image).c_str(), 1);
    // An image does not tell its firmware. The 21-byte header built here needs 1026 set beside it.
    setenv("PULVANE_VLOG_FIRMWARE", "1026", 1);
    std::string message;
    EXPECT_TRUE(vlog::LoadScenarioFromEnvironment(message)) << message;
    EXPECT_EQ(logger().Memory(), image);
    EXPECT_EQ(logger().Firmware(), 1026);
    EXPECT_EQ(logger().IncidentCount(), 1);
}

TEST_F(VlogEnvironmentTest, AnImageOfTheWrongSizeIsRefused) {
    // One byte short of the 131072 required, the closest wrong size.
    setenv("PULVANE_VLOG_IMAGE", Write(std::vector<uint8_t>(131071, 0)).c_str(), 1);
    std::string message;
    EXPECT_FALSE(vlog::LoadScenarioFromEnvironment(message));
    EXPECT_NE(message.find("131071 bytes"), std::string::npos) << message;
    EXPECT_NE(message.find("exactly 131072"), std::string::npos) << message;
    // A refused image still leaves a usable logger, the one with the default scenario.
    EXPECT_EQ(logger().Memory(), vlog::DefaultScenarioImage());
}

TEST_F(VlogEnvironmentTest, AMissingImageOrABadFirmwareIsRefused) {
    setenv("PULVANE_VLOG_IMAGE", "/nonexistent/image.bin", 1);
    // Digits followed by a letter must be refused whole and not read as 10.
    setenv("PULVANE_VLOG_FIRMWARE", "10x", 1);
    std::string message;
    EXPECT_FALSE(vlog::LoadScenarioFromEnvironment(message));
    // Both variables are wrong, and one message has to name both, so loading does not stop at the
    // first problem.
    EXPECT_NE(message.find("/nonexistent/image.bin"), std::string::npos) << message;
    EXPECT_NE(message.find("PULVANE_VLOG_FIRMWARE"), std::string::npos) << message;
    EXPECT_EQ(logger().Firmware(), 1027);
}

} // namespace
