// Time source, encodings, the settings block, memory images and the hydrant-test profile.
#include "VirtualLogger.h"
#include "device/CivilDays.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vlog {

// ----------------------------------------------------------------------- time
namespace {
// Built on first use: the preloaded library's start sets the clock from a global constructor,
// which may run before this file's own (MinGW runs them in the other order).
struct Clock {
    int64_t manualMs = 0;
    TimeSource source; // empty: the manual clock
};
Clock& TheClock() {
    static Clock clock;
    return clock;
}
} // namespace

int64_t NowMs() {
    const Clock& c = TheClock();
    return c.source ? c.source() : c.manualMs;
}
void UseManualTime(int64_t startMs) {
    TheClock().source = nullptr;
    TheClock().manualMs = startMs;
}
void AdvanceTime(int64_t ms) {
    TheClock().manualMs += ms;
}
void SetManualTime(int64_t ms) {
    TheClock().manualMs = ms;
}
void UseSteadyTime() {
    TheClock().source = [] {
        using namespace std::chrono;
        return static_cast<int64_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    };
}
void SetTimeSource(TimeSource source) {
    TheClock().source = std::move(source);
}

// ----------------------------------------------------------------------- encodings
std::array<uint8_t, 3> EncodeSample(Sample s) {
    // Masking first keeps an oversized flow from spilling into the two pressure bits that share
    // the middle byte. Flow 1500 (0x5DC) with pressure 332 (0x14C) becomes DC 45 4C, where 0x45 is
    // flow bits 0x05 plus pressure bits 1 << 6.
    uint16_t f = s.flow & 0x3FFF, p = s.pressure & 0x3FF;
    return {static_cast<uint8_t>(f & 0xFF),
            static_cast<uint8_t>(((f >> 8) & 0x3F) | ((p >> 8) << 6)),
            static_cast<uint8_t>(p & 0xFF)};
}

Sample DecodeSample(const uint8_t* b) {
    Sample s;
    s.flow = static_cast<uint16_t>(b[0] | ((b[1] & 0x3F) << 8));
    s.pressure = static_cast<uint16_t>(b[2] | ((b[1] >> 6) << 8));
    return s;
}

// Puts the tens digit in the high nibble, so 59 becomes 0x59. The result is valid BCD for 0..99,
// which is why callers reduce years with % 100.
uint8_t ToBcd(int n) {
    return static_cast<uint8_t>((n / 10) * 16 + n % 10);
}
// Does not check that the nibbles are decimal digits: 0xFF yields 165, so bytes that may be erased
// need their own range check.
int FromBcd(uint8_t b) {
    return (b >> 4) * 10 + (b & 0x0F);
}

bool DateTime::operator==(const DateTime& o) const {
    return year == o.year && month == o.month && day == o.day && hours == o.hours &&
           minutes == o.minutes && seconds == o.seconds;
}

namespace {
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<int64_t>(yoe) + era * 400 + (m <= 2));
}
constexpr int64_t kEpoch2000 = DaysFromCivil(2000, 1, 1); // known before any constructor runs
int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        return 29;
    return days[m - 1];
}
} // namespace

// Does no range check; IsValid() is the separate test for fields that come from outside.
int64_t ToSeconds(const DateTime& t) {
    int64_t days =
        DaysFromCivil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day)) -
        kEpoch2000;
    return days * 86400 + t.hours * 3600 + t.minutes * 60 + t.seconds;
}

DateTime FromSeconds(int64_t s) {
    // Rounds the day down for times before 2000 so that rest stays within 0..86399. For s = -1 the
    // day is -1 and rest is 86399, which is 1999-12-31 23:59:59.
    int64_t days = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
    int64_t rest = s - days * 86400;
    DateTime t;
    CivilFromDays(days + kEpoch2000, t.year, t.month, t.day);
    t.hours = static_cast<int>(rest / 3600);
    t.minutes = static_cast<int>(rest / 60 % 60);
    t.seconds = static_cast<int>(rest % 60);
    return t;
}

bool IsValid(const DateTime& t) {
    // The order of the tests matters: the month is checked before DaysInMonth() uses it as an
    // index. The year range matches the two-digit years that are stored with an implied 20xx.
    return t.year >= 2000 && t.year <= 2099 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= DaysInMonth(t.year, t.month) && t.hours >= 0 && t.hours <= 23 &&
           t.minutes >= 0 && t.minutes <= 59 && t.seconds >= 0 && t.seconds <= 59;
}

// ----------------------------------------------------------------------- settings block
namespace {
// Stores the low byte first. Going byte by byte also allows the odd offsets of the settings block,
// where a direct 16-bit access could be misaligned.
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
}
uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
} // namespace

void WriteHeader(uint8_t* m, const Header& h, int headerLength) {
    // Clears the whole block so that offsets with no field, such as 26..28 and 32, hold 0 and not
    // what the buffer had before.
    std::fill(m, m + headerLength, 0);
    Put16(m + 0, h.rateWord);
    Put16(m + 2, h.incidentCount);
    // The 0xFC mask keeps otherFlagBits from changing the litre and auto logging bits.
    m[4] = static_cast<uint8_t>((h.litre ? 1 : 0) | (h.autoLogging ? 2 : 0) |
                                (h.otherFlagBits & 0xFC));
    Put16(m + 5, h.onLevel);
    Put16(m + 7, h.onDelay);
    Put16(m + 9, h.offLevel);
    Put16(m + 11, h.offDelay);
    m[13] = h.pressureScale;
    m[14] = h.pressureZero;
    m[15] = h.pressureHundredths;
    m[16] = h.medianFilter;
    m[17] = h.flowClamp;
    m[18] = h.displayAlternation;
    m[19] = h.pressureUnit;
    m[20] = h.volumeRange;
    // In the short layout the samples begin at offset 21, so writing on would overrun the block.
    if (headerLength < kLongHeader)
        return;
    Put16(m + 21, h.serial);
    m[23] = ToBcd(h.manufactured.day);
    m[24] = ToBcd(h.manufactured.month);
    m[25] = ToBcd(h.manufactured.year % 100);
    m[29] = ToBcd(h.calibrated.day);
    m[30] = ToBcd(h.calibrated.month);
    m[31] = ToBcd(h.calibrated.year % 100);
    m[33] = h.flowUnitMarker;
    m[34] = h.flowUnitCode;
}

// Mirrors WriteHeader offset by offset; a change to one layout has to be made in both.
Header ReadHeader(const uint8_t* m, int headerLength) {
    Header h;
    h.rateWord = Get16(m + 0);
    h.incidentCount = Get16(m + 2);
    h.litre = (m[4] & 1) != 0;
    h.autoLogging = (m[4] & 2) != 0;
    h.otherFlagBits = m[4] & 0xFC;
    h.onLevel = Get16(m + 5);
    h.onDelay = Get16(m + 7);
    h.offLevel = Get16(m + 9);
    h.offDelay = Get16(m + 11);
    h.pressureScale = m[13];
    h.pressureZero = m[14];
    h.pressureHundredths = m[15];
    h.medianFilter = m[16];
    h.flowClamp = m[17];
    h.displayAlternation = m[18];
    h.pressureUnit = m[19];
    h.volumeRange = m[20];
    if (headerLength >= kLongHeader) {
        h.serial = Get16(m + 21);
        // The block holds two year digits, so the century is put back here: 0x21 reads as 2021.
        h.manufactured = {FromBcd(m[23]), FromBcd(m[24]), 2000 + FromBcd(m[25])};
        h.calibrated = {FromBcd(m[29]), FromBcd(m[30]), 2000 + FromBcd(m[31])};
        h.flowUnitMarker = m[33];
        h.flowUnitCode = m[34];
    } else {
        // Bytes from 21 on are sample data in the short layout and are not decoded. Day and month
        // 0 mark the dates as absent, and the flow unit fields keep their default of 0.
        h.serial = 0;
        h.manufactured = h.calibrated = Date{0, 0, 0};
    }
    return h;
}

Header DefaultHeader() {
    Header h;
    // Gives a 1000 ms period: 1 + (65535 - 61440) * 8000 / 32768 = 1 + 999.
    h.rateWord = 0xF000;
    h.litre = true;
    h.autoLogging = true;
    h.onLevel = 50;
    h.onDelay = 5;
    h.offLevel = 20;
    h.offDelay = 10;
    // A 0..15 bar (0..217 PSI) sensor on a 10-bit converter: 102 counts at zero pressure,
    // 4.09 counts per PSI.
    h.pressureScale = 4;
    h.pressureZero = 102;
    h.pressureHundredths = 9;
    h.medianFilter = 5;
    h.flowClamp = 0;
    h.displayAlternation = 1;
    h.pressureUnit = 98;
    h.volumeRange = 0;
    h.serial = 2317;
    h.manufactured = {12, 3, 2021};
    h.calibrated = {15, 1, 2024};
    h.flowUnitMarker = 0;
    h.flowUnitCode = 0;
    return h;
}

namespace {
constexpr double kPsiPerBar = 14.504;
double CountsPerPsi(const Header& h) {
    double d = h.pressureScale + h.pressureHundredths / 100.0;
    // An all-zero calibration would make CountToBar divide by zero, so it falls back to one count
    // per PSI.
    return d > 0 ? d : 1.0;
}
} // namespace

uint16_t BarToCount(const Header& h, double bar) {
    // With the default calibration 5.6 bar is 81.22 PSI, or 332.2 counts above zero, and is stored
    // as 434. The clamp keeps the result within the 10 bits of a sample.
    double count = h.pressureZero + bar * kPsiPerBar * CountsPerPsi(h);
    return static_cast<uint16_t>(std::clamp(std::lround(count), 0L, 1023L));
}

// Counts below pressureZero give a negative pressure. Rounding is not undone: 434 comes back as
// about 5.597 bar under the default calibration.
double CountToBar(const Header& h, uint16_t count) {
    return (static_cast<int>(count) - h.pressureZero) / CountsPerPsi(h) / kPsiPerBar;
}

// ----------------------------------------------------------------------- images
ImageBuilder::ImageBuilder(int headerLength, const Header& header)
    : headerLength_(headerLength == kShortHeader ? kShortHeader : kLongHeader), header_(header),
      dataEnd_(static_cast<uint32_t>(headerLength_)) {}

// Replaces the field values but not the block length, which is fixed at construction because the
// sample addresses already depend on it.
ImageBuilder& ImageBuilder::SetHeader(const Header& h) {
    header_ = h;
    return *this;
}

ImageBuilder& ImageBuilder::AddIncident(const DateTime& start, const std::vector<Sample>& s) {
    std::vector<uint8_t> bytes;
    bytes.reserve(s.size() * 3);
    for (const Sample& x : s) {
        auto b = EncodeSample(x);
        bytes.insert(bytes.end(), b.begin(), b.end());
    }
    return AddIncidentBytes(start, bytes);
}

ImageBuilder& ImageBuilder::AddIncidentBytes(const DateTime& start,
                                             const std::vector<uint8_t>& bytes) {
    data_.insert(data_.end(), bytes.begin(), bytes.end());
    // The end must advance before the entry is stored, since an entry holds the exclusive end.
    // After a 41-byte header, two samples (6 bytes) give an end of 47.
    dataEnd_ += static_cast<uint32_t>(bytes.size());
    entries_.push_back({start, dataEnd_});
    return *this;
}

ImageBuilder& ImageBuilder::AddEntry(const DateTime& start, uint32_t endAddress) {
    // Leaves data_ and dataEnd_ alone, but the entry still takes a table slot and counts as an
    // incident.
    entries_.push_back({start, endAddress});
    return *this;
}

ImageBuilder& ImageBuilder::Poke(uint32_t address, const std::vector<uint8_t>& bytes) {
    pokes_.emplace_back(address, bytes);
    return *this;
}

// Writes in layers: settings block, samples, table, then pokes, with a later layer winning where
// they overlap. The builder is unchanged, so it can be extended and built again.
std::vector<uint8_t> ImageBuilder::Build() const {
    std::vector<uint8_t> m(kMemorySize, 0xFF);
    Header h = header_;
    // Overrides whatever count the caller's header had, working on a copy; a poke at offset 2 can
    // still change it.
    h.incidentCount = static_cast<uint16_t>(entries_.size());
    WriteHeader(m.data(), h, headerLength_);
    for (size_t i = 0; i < data_.size() && headerLength_ + i < kMemoryTop; ++i)
        m[headerLength_ + i] = data_[i];
    for (size_t k = 0; k < entries_.size(); ++k) {
        // Signed arithmetic lets a table that is too long go below the header length, or even
        // below zero, and be caught by the next test. Entry 0 sits at 0x1FFF6 and entry 1 at
        // 0x1FFED.
        int64_t at = static_cast<int64_t>(kMemoryTop) - kTocEntrySize * static_cast<int64_t>(k + 1);
        if (at < headerLength_)
            break;
        const TocEntry& e = entries_[k];
        uint8_t* p = m.data() + at;
        p[0] = ToBcd(e.start.seconds);
        p[1] = ToBcd(e.start.minutes);
        p[2] = ToBcd(e.start.hours);
        p[3] = ToBcd(e.start.day);
        p[4] = ToBcd(e.start.month);
        p[5] = ToBcd(e.start.year % 100);
        // Addresses go up to 0x1FFFF, which needs 17 bits, so the end takes three bytes, low byte
        // first.
        p[6] = static_cast<uint8_t>(e.end & 0xFF);
        p[7] = static_cast<uint8_t>((e.end >> 8) & 0xFF);
        p[8] = static_cast<uint8_t>((e.end >> 16) & 0xFF);
    }
    for (const auto& [address, bytes] : pokes_)
        for (size_t i = 0; i < bytes.size() && address + i < kMemorySize; ++i)
            m[address + i] = bytes[i];
    return m;
}

// ----------------------------------------------------------------------- hydrant profile
namespace {
// A deterministic noise value in [-1, 1] for (seed, n).
double Noise(uint32_t seed, uint64_t n) {
    // The value depends on seed and n alone, with no running state, so samples can be computed in
    // any order and still repeat exactly.
    uint64_t x = n * 0x9E3779B97F4A7C15ull ^ (static_cast<uint64_t>(seed) << 32 | seed);
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    // Keeps the top 53 bits, which a double holds exactly, scales them to [0, 1) and stretches
    // that to [-1, 1).
    return static_cast<double>(x >> 11) / static_cast<double>(1ull << 53) * 2.0 - 1.0;
}
// An S-curve from 0 to 1 with zero slope at both ends, so valve movements start and stop without a
// kink. Inputs outside 0..1 are clamped.
double Smooth(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3 - 2 * x);
}
} // namespace

Sample HydrantSample(const HydrantProfile& p, const Header& h, double t) {
    const double L = p.seconds > 0 ? p.seconds : 180;
    // Wrapping the time makes the test repeat every L seconds; negative times count as 0.
    const double tc = std::fmod(std::max(t, 0.0), L);
    // Phase limits as shares of the length. For 180 s the valve opens from 27 to 36 s, flow holds
    // until 126 s, and the valve is closed at 135 s.
    const double a = 0.15 * L, b = 0.20 * L, c = 0.70 * L, d = 0.75 * L;
    // Uses the unwrapped time, so the noise differs from one repetition of the test to the next.
    const uint64_t tick = static_cast<uint64_t>(std::llround(t * 1000));
    // The shifted seed gives pressure its own noise, so it does not move in step with the flow
    // noise.
    const double n1 = Noise(p.seed, tick), n2 = Noise(p.seed + 7919, tick);
    const double surge = 0.5;
    double flow = 0, bar = p.staticBar;
    if (tc < a) {
        bar = p.staticBar + 0.02 * n2;
    } else if (tc < b) {
        double s = Smooth((tc - a) / (b - a));
        flow = p.flowLpm * s;
        bar = p.staticBar - (p.staticBar - p.residualBar) * s + 0.03 * n2;
    } else if (tc < c) {
        double x = (tc - b) / (c - b);
        // Flow sags by 2% and pressure rises by 0.1 bar over this phase. The closing phase starts
        // from the same 0.98 and + 0.1, so these constants must change together or the curve
        // jumps.
        flow = p.flowLpm * (1.0 - 0.02 * x + 0.01 * n1);
        bar = p.residualBar + 0.1 * x + 0.05 * n2;
    } else if (tc < d) {
        double s = Smooth((tc - c) / (d - c));
        flow = p.flowLpm * 0.98 * (1.0 - s);
        // Runs from residual + 0.1 at s = 0 to static + surge at s = 1, which is where the decay
        // in the last phase begins.
        bar = p.residualBar + 0.1 + (p.staticBar + surge - p.residualBar - 0.1) * s + 0.03 * n2;
    } else {
        // The surge fades over 6.25 time constants to about 0.001 bar by the end of the test, so
        // the wrap to the next one leaves no visible step.
        bar = p.staticBar + surge * std::exp(-(tc - d) / (0.04 * L)) + 0.02 * n2;
    }
    if (!h.litre)
        flow /= 3.785411784; // a gallon logger measures US gallons per minute
    Sample s;
    // Limits the flow to the 14 bits of a sample record, and noise cannot take it below 0.
    s.flow = static_cast<uint16_t>(std::clamp(std::lround(flow), 0L, 16383L));
    s.pressure = BarToCount(h, bar);
    return s;
}

std::vector<Sample> HydrantSamples(const HydrantProfile& p, const Header& h, uint32_t intervalMs) {
    std::vector<Sample> out;
    if (intervalMs == 0)
        return out;
    // A trailing partial interval is dropped: 420 s at 1000 ms gives 420 samples, while 2.5 s
    // gives 2.
    const uint64_t n = static_cast<uint64_t>(p.seconds * 1000.0 / intervalMs);
    out.reserve(n);
    // Sample i is taken at the end of its period. When the interval divides the length evenly, the
    // last one falls on t = L, which wraps to the start of the test and reads static pressure.
    for (uint64_t i = 1; i <= n; ++i)
        out.push_back(HydrantSample(p, h, i * static_cast<double>(intervalMs) / 1000.0));
    return out;
}

// ----------------------------------------------------------------------- default scenario
namespace {
struct ScenarioIncident {
    DateTime start;
    HydrantProfile profile;
};
constexpr ScenarioIncident kScenario[] = {
    {{2024, 4, 16, 9, 12, 30}, {420, 5.8, 3.9, 1450, 11}},
    {{2024, 5, 7, 13, 45, 5}, {600, 6.1, 2.7, 2100, 23}},
    {{2024, 6, 3, 10, 20, 40}, {360, 5.2, 4.1, 950, 37}},
};
} // namespace

std::vector<uint8_t> DefaultScenarioImage() {
    ImageBuilder b(kLongHeader, DefaultHeader());
    // The period in ms that the header's rate word stands for, 1000 here, so the samples agree
    // with the settings block stored beside them.
    const uint32_t interval = 1 + (65535u - DefaultHeader().rateWord) * 8000u / 32768u;
    for (const ScenarioIncident& inc : kScenario)
        b.AddIncident(inc.start, HydrantSamples(inc.profile, DefaultHeader(), interval));
    return b.Build();
}

// Recomputes the layout without reading the image, so it has to use the same header, interval and
// order as DefaultScenarioImage(). The ends come to 1301, 3101 and 4181: 41 plus 3 bytes for each
// of 420, 600 and 360 samples.
std::vector<TocEntry> DefaultScenarioIncidents() {
    std::vector<TocEntry> out;
    uint32_t end = kLongHeader;
    const uint32_t interval = 1 + (65535u - DefaultHeader().rateWord) * 8000u / 32768u;
    for (const ScenarioIncident& inc : kScenario) {
        end += static_cast<uint32_t>(HydrantSamples(inc.profile, DefaultHeader(), interval).size() *
                                     3);
        out.push_back({inc.start, end});
    }
    return out;
}

// Later than the last incident in kScenario, so the recorded tests lie in the past on the logger's
// clock.
DateTime DefaultClock() {
    return {2024, 6, 5, 10, 0, 0};
}

} // namespace vlog
