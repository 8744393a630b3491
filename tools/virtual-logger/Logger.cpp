// The logger itself: its memory, clock, gauges, live logging and the whole command set.
#include "VirtualLogger.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vlog {

namespace {
// Low byte first. There is no bounds check, so both at and at + 1 must lie inside m.
uint16_t Get16(const std::vector<uint8_t>& m, uint32_t at) {
    return static_cast<uint16_t>(m[at] | (m[at + 1] << 8));
}
// A higher word means a shorter interval: 65535 gives 1 ms, 61440 gives 1 + 4095 * 8000 / 32768 =
// 1000 ms, and 0 gives 16000 ms. The largest product, 65535 * 8000, still fits in 32 bits, and the
// leading 1 keeps the result from being zero, which Accrue divides by.
uint32_t IntervalOf(uint16_t v) {
    return 1 + (65535u - v) * 8000u / 32768u;
}
// Both nibbles must be decimal digits: 0x59 passes, 0x5A does not.
bool IsBcd(uint8_t b) {
    return (b >> 4) <= 9 && (b & 0x0F) <= 9;
}
} // namespace

Logger::Logger() : memory_(kMemorySize, 0xFF) {
    MakeEmpty();
    SetClock(DefaultClock());
}

void Logger::MakeEmpty() {
    live_ = false;
    pending_.clear();
    memory_ = ImageBuilder(HeaderLength(), DefaultHeader()).Build();
}

// Replaces firmware and memory and ends live logging; the clock, battery and last error stay as
// they were.
void Logger::LoadDefaultScenario() {
    firmware_ = kDefaultFirmware;
    live_ = false;
    pending_.clear();
    memory_ = DefaultScenarioImage();
}

// ----------------------------------------------------------------------- state in bytes
namespace {
constexpr char kStateMagic[8] = {'P', 'V', 'L', 'S', 'T', 'A', 'T', '1'};
// Low byte first. The shift is done on the unsigned value, so a negative number keeps its two's
// complement bytes and GetI64 restores it.
void PutI64(std::vector<uint8_t>& out, int64_t v) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
}
bool GetI64(const std::vector<uint8_t>& in, size_t& at, int64_t& v) {
    // The position is compared first because the unsigned subtraction would wrap for one past the
    // end. On failure neither at nor v changes.
    if (at > in.size() || in.size() - at < 8)
        return false;
    uint64_t u = 0;
    for (int i = 0; i < 8; ++i)
        u |= static_cast<uint64_t>(in[at + i]) << (8 * i);
    at += 8;
    v = static_cast<int64_t>(u);
    return true;
}
} // namespace

// The layout is the magic, fourteen 8-byte numbers, the whole memory, then 3 bytes for each
// pending sample. LoadState reads the numbers by position, so the order here and the indexes there
// must change together. Samples due but not yet accrued need no place of their own: the anchor,
// interval and base let a later Accrue work them out.
std::vector<uint8_t> Logger::SaveState() const {
    std::vector<uint8_t> out(kStateMagic, kStateMagic + sizeof kStateMagic);
    for (int64_t v : {int64_t{firmware_}, clockBase_, clockAnchor_, int64_t{clockByte3_},
                      int64_t{clockConfig_}, int64_t{battery_}, int64_t{lastError_},
                      int64_t{live_ ? 1 : 0}, liveAnchor_, int64_t{liveInterval_},
                      static_cast<int64_t>(liveBase_), static_cast<int64_t>(liveProduced_),
                      static_cast<int64_t>(liveDelivered_), static_cast<int64_t>(pending_.size())})
        PutI64(out, v);
    out.insert(out.end(), memory_.begin(), memory_.end());
    for (const Sample& p : pending_) {
        const auto b = EncodeSample(p);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

// Everything is checked before the first member is assigned, so a false return leaves the logger
// as it was.
bool Logger::LoadState(const std::vector<uint8_t>& in) {
    if (in.size() < sizeof kStateMagic ||
        !std::equal(kStateMagic, kStateMagic + sizeof kStateMagic, in.begin()))
        return false;
    size_t at = sizeof kStateMagic;
    int64_t v[14];
    for (int64_t& x : v)
        if (!GetI64(in, at, x))
            return false;
    const uint64_t pending = static_cast<uint64_t>(v[13]);
    // The limit is tested before the multiplication, so a negative count, which turns into a huge
    // unsigned one, fails here and 3 * pending cannot overflow. The length must match exactly;
    // trailing bytes are refused too.
    if (pending > kLiveBufferLimit || in.size() - at != kMemorySize + 3 * pending)
        return false;
    firmware_ = static_cast<int>(v[0]);
    clockBase_ = v[1];
    clockAnchor_ = v[2];
    clockByte3_ = static_cast<uint8_t>(v[3]);
    clockConfig_ = static_cast<uint16_t>(v[4]);
    battery_ = static_cast<uint16_t>(v[5]);
    lastError_ = static_cast<uint8_t>(v[6]);
    live_ = v[7] != 0;
    liveAnchor_ = v[8];
    liveInterval_ = static_cast<uint32_t>(v[9]);
    liveBase_ = static_cast<uint64_t>(v[10]);
    liveProduced_ = static_cast<uint64_t>(v[11]);
    liveDelivered_ = static_cast<uint64_t>(v[12]);
    memory_.assign(in.begin() + static_cast<std::ptrdiff_t>(at),
                   in.begin() + static_cast<std::ptrdiff_t>(at + kMemorySize));
    at += kMemorySize;
    pending_.clear();
    for (uint64_t i = 0; i < pending; ++i, at += 3)
        pending_.push_back(DecodeSample(&in[at]));
    return true;
}

// ----------------------------------------------------------------------- memory
bool Logger::SetMemory(const std::vector<uint8_t>& image) {
    if (image.size() != kMemorySize)
        return false;
    // Samples already due are made now, under the old interval and header, since both are read
    // from the memory about to be replaced. The new interval is taken from the image afterwards.
    if (live_)
        RebaseLive();
    memory_ = image;
    if (live_)
        liveInterval_ = IntervalMs();
    return true;
}

// Bytes that would fall past the end of memory are dropped. The write may touch the rate word, so
// live logging is rebased before it and the interval read again after it.
void Logger::Poke(uint32_t address, const std::vector<uint8_t>& bytes) {
    if (live_)
        RebaseLive();
    for (size_t i = 0; i < bytes.size() && address + i < kMemorySize; ++i)
        memory_[address + i] = bytes[i];
    if (live_)
        liveInterval_ = IntervalMs();
}

// The result is shorter than length where the range runs past the end, and empty when address is
// already outside.
std::vector<uint8_t> Logger::Peek(uint32_t address, uint32_t length) const {
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < length && address + i < kMemorySize; ++i)
        out.push_back(memory_[address + i]);
    return out;
}

Header Logger::GetHeader() const {
    return ReadHeader(memory_.data(), HeaderLength());
}

void Logger::SetHeader(const Header& h) {
    if (live_)
        RebaseLive();
    WriteHeader(memory_.data(), h, HeaderLength());
    if (live_)
        liveInterval_ = IntervalMs();
}

uint16_t Logger::IncidentCount() const {
    // A count that would put the table below the header is nonsense; it reads as the most
    // entries that fit.
    uint16_t n = Get16(memory_, 2);
    // The table grows down from kMemoryTop, so only the space between there and the header can
    // hold entries. DataEnd and the loops over the table rely on this cap to stay inside memory.
    uint32_t fit = (kMemoryTop - HeaderLength()) / kTocEntrySize;
    return static_cast<uint16_t>(std::min<uint32_t>(n, fit));
}

std::vector<TocEntry> Logger::Incidents() const {
    std::vector<TocEntry> out;
    const uint16_t n = IncidentCount();
    for (uint32_t k = 0; k < n; ++k) {
        // Entry 0 sits directly under kMemoryTop and each later one lies below it, so the newest
        // has the lowest address.
        const uint8_t* p = memory_.data() + kMemoryTop - kTocEntrySize * (k + 1);
        TocEntry e;
        e.start.seconds = FromBcd(p[0]);
        e.start.minutes = FromBcd(p[1]);
        e.start.hours = FromBcd(p[2]);
        e.start.day = FromBcd(p[3]);
        e.start.month = FromBcd(p[4]);
        e.start.year = 2000 + FromBcd(p[5]);
        // The end is a 24-bit address, low byte first, of the byte after the incident's last
        // sample.
        e.end = static_cast<uint32_t>(p[6] | (p[7] << 8) | (p[8] << 16));
        out.push_back(e);
    }
    return out;
}

std::vector<Sample> Logger::IncidentSamples(size_t i) const {
    std::vector<TocEntry> entries = Incidents();
    std::vector<Sample> out;
    if (i >= entries.size())
        return out;
    // An entry holds no start address: an incident begins where the one before it ended, the first
    // right after the header. With a previous end of 400 and an own end of 412, the samples lie at
    // 400, 403, 406 and 409.
    uint32_t start = i == 0 ? static_cast<uint32_t>(HeaderLength()) : entries[i - 1].end;
    uint32_t end = std::min(entries[i].end, kMemoryTop);
    // An incomplete sample at the end is left out, and an end at or before the start gives no
    // samples.
    for (uint32_t a = start; a + 3 <= end; a += 3)
        out.push_back(DecodeSample(memory_.data() + a));
    return out;
}

uint32_t Logger::DataEnd() const {
    const uint32_t h = static_cast<uint32_t>(HeaderLength());
    const uint16_t n = IncidentCount();
    if (n == 0)
        return h;
    const uint8_t* p = memory_.data() + kMemoryTop - kTocEntrySize * n;
    uint32_t end = static_cast<uint32_t>(p[6] | (p[7] << 8) | (p[8] << 16));
    // A stored end may be any 24-bit value, so it is held between the header and the bottom of the
    // table. The cap in IncidentCount keeps the lower bound from exceeding the upper one, which
    // std::clamp requires.
    return std::clamp(end, h, kMemoryTop - kTocEntrySize * n);
}

// Each incident costs its samples and its table entry. The comparison returns 0 where the unsigned
// subtraction would otherwise wrap.
uint32_t Logger::FreeMemory() const {
    uint32_t used = (DataEnd() - HeaderLength()) + kTocEntrySize * IncidentCount();
    return used >= kMemoryCapacity ? 0 : kMemoryCapacity - used;
}

bool Logger::RecordIncident(const DateTime& start, const std::vector<Sample>& samples) {
    const uint32_t n = IncidentCount();
    const uint32_t from = DataEnd();
    // Computed in 64 bits so that a very long sample list cannot wrap and seem to fit.
    const uint64_t end = from + 3ull * samples.size();
    const uint32_t entryAt = kMemoryTop - kTocEntrySize * (n + 1);
    // The samples may end exactly where the new entry begins, but not beyond. This is decided
    // before anything is written, so a refused incident leaves memory untouched.
    if (end > entryAt || n + 1 > 0xFFFF)
        return false;
    uint32_t a = from;
    for (const Sample& s : samples) {
        auto b = EncodeSample(s);
        std::copy(b.begin(), b.end(), memory_.begin() + a);
        a += 3;
    }
    uint8_t* p = memory_.data() + entryAt;
    p[0] = ToBcd(start.seconds);
    p[1] = ToBcd(start.minutes);
    p[2] = ToBcd(start.hours);
    p[3] = ToBcd(start.day);
    p[4] = ToBcd(start.month);
    p[5] = ToBcd(start.year % 100);
    p[6] = static_cast<uint8_t>(end & 0xFF);
    p[7] = static_cast<uint8_t>((end >> 8) & 0xFF);
    p[8] = static_cast<uint8_t>((end >> 16) & 0xFF);
    // The count goes last: it is what makes the new entry part of the table for IncidentCount and
    // DataEnd.
    SetU16(2, static_cast<uint16_t>(n + 1));
    return true;
}

void Logger::SetU16(uint32_t at, uint16_t v) {
    memory_[at] = static_cast<uint8_t>(v & 0xFF);
    memory_[at + 1] = static_cast<uint8_t>(v >> 8);
}

uint16_t Logger::RateWord() const {
    return Get16(memory_, 0);
}
uint32_t Logger::IntervalMs() const {
    return IntervalOf(RateWord());
}
uint8_t Logger::PressureUnit() const {
    return memory_[19];
}
bool Logger::AutoLogging() const {
    return (memory_[4] & 2) != 0;
}

// ----------------------------------------------------------------------- clock
int64_t Logger::OwnMs() const {
    const int64_t elapsed = NowMs() - rateAnchor_;
    // At normal speed the sum stays in whole milliseconds, without a detour through floating
    // point. At a rate of 60, 1500 ms of elapsed time count as 90000.
    if (rate_ == 1.0)
        return rateBase_ + elapsed;
    return rateBase_ + static_cast<int64_t>(std::floor(static_cast<double>(elapsed) * rate_));
}

void Logger::SetClockRate(double rate) {
    // Written as a negation so that NaN is refused along with zero and negative rates.
    if (!(rate > 0))
        return;
    // The time reached so far is fixed under the old rate before the anchor and rate change; in
    // another order the logger's time would jump. If it stands at 10 s when the rate becomes 60,
    // one second later it reads 70 s.
    rateBase_ = OwnMs();
    rateAnchor_ = NowMs();
    rate_ = rate;
}

// Anchored to the logger's own time, so the clock follows SetClockRate, and a full second passes
// before it next advances.
void Logger::SetClock(const DateTime& t) {
    clockBase_ = ToSeconds(t);
    clockAnchor_ = OwnMs();
}

DateTime Logger::Clock() const {
    int64_t elapsed = OwnMs() - clockAnchor_;
    // Rounds down for negative elapsed times as well: -1 ms gives -1 s, where plain division would
    // give 0.
    int64_t s = elapsed >= 0 ? elapsed / 1000 : -((-elapsed + 999) / 1000);
    DateTime t = FromSeconds(clockBase_ + s);
    if (t.year > 2099) // the two BCD digits of the year wrap
        t.year = 2000 + (t.year - 2000) % 100;
    return t;
}

std::array<uint8_t, 8> Logger::ClockBytes() const {
    DateTime t = Clock();
    return {ToBcd(t.seconds), ToBcd(t.minutes), ToBcd(t.hours),      clockByte3_,
            ToBcd(t.day),     ToBcd(t.month),   ToBcd(t.year % 100), 0};
}

// ----------------------------------------------------------------------- live logging
// Sample n (counted from 0 since logging was switched on) is due at the end of its interval.
// The number due is computed from the elapsed time each time, never accumulated, so that
// rounding neither stalls nor skips; a rate change re-anchors at the last sample produced.
void Logger::Accrue() {
    // An interval of zero can come in through LoadState and would divide by zero below.
    if (!live_ || liveInterval_ == 0)
        return;
    const int64_t elapsed = OwnMs() - liveAnchor_;
    if (elapsed < 0)
        return;
    // With a base of 10, an interval of 1000 ms and 3500 ms elapsed, 13 samples are due in all, so
    // those numbered 10, 11 and 12 are made.
    const uint64_t due = liveBase_ + static_cast<uint64_t>(elapsed) / liveInterval_;
    while (liveProduced_ < due) {
        if (pending_.size() >= kLiveBufferLimit) {
            // The dropped samples still count as produced, so numbers keep in step with time and
            // the samples made after the buffer is read do not lag behind.
            liveProduced_ = due; // the buffer is full: the logger drops the rest
            break;
        }
        pending_.push_back(LiveSample(liveProduced_));
        ++liveProduced_;
    }
}

// Call it before the interval changes. The anchor moves by whole intervals, not to the present, so
// the part of an interval already waited is kept: with an anchor of 0 and 1000 ms per sample, a
// call at 3500 moves it to 3000, and a new interval of 2000 makes the next sample due at 5000.
void Logger::RebaseLive() {
    Accrue();
    liveAnchor_ += static_cast<int64_t>(liveProduced_ - liveBase_) * liveInterval_;
    liveBase_ = liveProduced_;
}

uint64_t Logger::LiveProduced() {
    Accrue();
    return liveProduced_;
}

size_t Logger::LivePending() {
    Accrue();
    return pending_.size();
}

void Logger::PowerCycle() {
    live_ = false;
    pending_.clear();
}

Sample Logger::LiveSample(uint64_t n) const {
    if (liveSource_)
        return liveSource_(n, liveInterval_);
    // The time passed on is the end of the sample's interval, hence n + 1: at 1000 ms, sample 0 is
    // taken at 1.0 s.
    HydrantProfile p; // a test every three minutes
    return HydrantSample(p, GetHeader(), static_cast<double>(n + 1) * liveInterval_ / 1000.0);
}

// ----------------------------------------------------------------------- the wire
int Logger::Refuse(uint8_t code) {
    // The code stays until another refusal replaces it; neither a successful request here nor
    // reading it with kReqErrorCode clears it.
    lastError_ = code;
    return kStall;
}

int Logger::Control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                    uint8_t* data, uint16_t length) {
    auto reply = [&](const uint8_t* bytes, size_t n) {
        // A reply is cut to the length asked for, and with nothing to copy data is not touched.
        size_t k = std::min<size_t>(n, length);
        if (k)
            std::memcpy(data, bytes, k);
        return static_cast<int>(k);
    };

    if (requestType == kStandardOut) {
        if (request == kReqSetConfiguration && value == kConfiguration)
            return 0; // the logger has one configuration
        return Refuse(kErrorUnknownRequest);
    }

    if (requestType == kVendorIn) {
        switch (request) {
        case kReqErrorCode:
            return reply(&lastError_, 1);
        case kReqStatus: {
            Accrue();
            uint8_t block[kStatusBlockLength] = {};
            // One byte is set aside for the count, and only whole samples fit: a length of 8
            // leaves room for (8 - 1) / 3 = 2. Zero is handled apart because the unsigned
            // subtraction would wrap.
            size_t fit = length > 0 ? (std::min<size_t>(length, kStatusBlockLength) - 1) / 3 : 0;
            size_t k = std::min({pending_.size(), static_cast<size_t>(kMaxStatusSamples), fit});
            block[0] = static_cast<uint8_t>(3 * k);
            // Samples leave the queue as they are sent, so just those the host has room for are
            // taken and the rest wait for the next status request. This works after live logging
            // is switched off too.
            for (size_t i = 0; i < k; ++i) {
                auto b = EncodeSample(pending_.front());
                pending_.pop_front();
                std::copy(b.begin(), b.end(), block + 1 + 3 * i);
            }
            liveDelivered_ += k;
            return reply(block, kStatusBlockLength);
        }
        case kReqMemory: {
            const uint32_t address = MemoryAddress(value, index);
            const uint32_t chunk = std::min<uint32_t>(MemoryChunk(index), length);
            // A range that runs past the end is refused whole, not shortened.
            if (address + chunk > kMemorySize)
                return Refuse(kErrorBadAddress);
            return reply(memory_.data() + address, chunk);
        }
        case kReqClockRead: {
            auto b = ClockBytes();
            return reply(b.data(), b.size());
        }
        case kReqGauges: {
            uint32_t f = FreeMemory();
            uint16_t v = RateWord();
            uint8_t g[7] = {static_cast<uint8_t>(f & 0xFF),
                            static_cast<uint8_t>((f >> 8) & 0xFF),
                            static_cast<uint8_t>((f >> 16) & 0xFF),
                            static_cast<uint8_t>(battery_ & 0xFF),
                            static_cast<uint8_t>(battery_ >> 8),
                            static_cast<uint8_t>(v & 0xFF),
                            static_cast<uint8_t>(v >> 8)};
            return reply(g, sizeof g);
        }
        case kReqFirmware: {
            uint8_t w[2] = {static_cast<uint8_t>(firmware_ & 0xFF),
                            static_cast<uint8_t>((firmware_ >> 8) & 0xFF)};
            return reply(w, 2);
        }
        default:
            return Refuse(kErrorUnknownRequest);
        }
    }

    if (requestType == kVendorOut) {
        switch (request) {
        case kReqAutoLogging:
            // Changes bit 1 alone, the one AutoLogging reads: switching on turns 0x05 into 0x07.
            memory_[4] =
                static_cast<uint8_t>((memory_[4] & ~2) | ((value & kAutoLoggingOn) ? 2 : 0));
            return length;
        case kReqRate:
            if (live_)
                RebaseLive();
            SetU16(0, value);
            if (live_)
                liveInterval_ = IntervalMs();
            return length;
        case kReqLiveLogging:
            if (value & kLiveLoggingOn) {
                // Switching on while already live changes nothing, so the queue and the sample
                // numbers run on.
                if (!live_) {
                    live_ = true;
                    pending_.clear();
                    liveAnchor_ = OwnMs();
                    liveInterval_ = IntervalMs();
                    liveBase_ = liveProduced_ = liveDelivered_ = 0;
                }
            } else if (live_) {
                // Must come before live_ is cleared, since Accrue does nothing once it is.
                Accrue(); // what accrued until now can still be read
                live_ = false;
            }
            return length;
        case kReqPressureUnit:
            memory_[19] = static_cast<uint8_t>(value & 0xFF);
            return length;
        case kReqErase: {
            const uint32_t h = static_cast<uint32_t>(HeaderLength());
            // Clears samples and table together; the header with its settings stays, so the count
            // in it is zeroed separately.
            std::fill(memory_.begin() + h, memory_.end(), 0xFF);
            SetU16(2, 0);
            return length;
        }
        case kReqClockTime: {
            // For example, value 0x3015 and index 0x0412 set 12:30:15, with the high byte of
            // index, 0x04, kept for ClockBytes to return.
            uint8_t s = value & 0x7F, m = (value >> 8) & 0x7F, hr = index & 0x3F;
            if (!IsBcd(s) || !IsBcd(m) || !IsBcd(hr))
                return Refuse(kErrorBadValue);
            // The date is carried over from the running clock. Both checks come before any change,
            // so a refused time leaves the clock and its extra byte alone.
            DateTime t = Clock();
            t.seconds = FromBcd(s);
            t.minutes = FromBcd(m);
            t.hours = FromBcd(hr);
            if (!IsValid(t))
                return Refuse(kErrorBadValue);
            clockByte3_ = static_cast<uint8_t>(index >> 8);
            SetClock(t);
            return length;
        }
        case kReqClockDate: {
            // For example, value 0x1231 and index 0x26 mean 31 December 2026. The time of day is
            // carried over from the running clock.
            uint8_t d = value & 0xFF, mo = value >> 8, y = index & 0xFF;
            if (!IsBcd(d) || !IsBcd(mo) || !IsBcd(y))
                return Refuse(kErrorBadValue);
            DateTime t = Clock();
            t.day = FromBcd(d);
            t.month = FromBcd(mo);
            t.year = 2000 + FromBcd(y);
            if (!IsValid(t))
                return Refuse(kErrorBadValue);
            SetClock(t);
            return length;
        }
        case kReqClockConfig:
            clockConfig_ = value;
            return length;
        case kReqFlowOn:
            SetU16(5, value);
            SetU16(7, index);
            return length;
        case kReqFlowOff:
            SetU16(9, value);
            SetU16(11, index);
            return length;
        default:
            return Refuse(kErrorUnknownRequest);
        }
    }
    return Refuse(kErrorUnknownRequest);
}

} // namespace vlog
