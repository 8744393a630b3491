#pragma once
// The virtual logger: a software model of the Pulvane flow and pressure logger, reached
// through the libusb 0.1 API (usb_init, usb_find_busses, usb_find_devices, usb_get_busses,
// usb_open, usb_close, usb_control_msg with the real <usb.h> types).
//
// Tests link the static library `vlog_usb` in place of libusb and steer the logger through
// this interface; the shared library `libpulvane-vlog.so` runs the unmodified program against
// it through LD_PRELOAD. Nothing here sleeps: every clock of the model runs from one time
// source, which tests advance by hand.
//
// The pieces:
//   time      NowMs(), the manual clock (the default) and the host's monotonic clock
//   values    Sample, DateTime, Header (the settings block), ImageBuilder (memory images)
//   Logger    the device itself: memory, firmware word, clock, battery, error code, live
//             logging and the whole command set (Logger::Control is one control transfer)
//   the bus   VirtualDevice (a Logger on a bus with a device number, plug state and fault
//             injection), the request log and the counters of the libusb front; several
//             loggers side by side (AddLogger), each unplugged and replugged on its own
//
// Typical test:
//   vlog::Reset();                                   // one empty logger at 001/002
//   vlog::Device().logger().SetMemory(vlog::ImageBuilder().AddIncident(t, samples).Build());
//   ArdoUSB usb; usb.ReadMemory(0, 41, buf);
//   EXPECT_EQ(vlog::Log().back().index, (41 << 8) | 0);  // wIndex of the last transfer

#include "device/Requests.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vlog {

// ======================================================================= time
// Milliseconds of a monotonic clock. The logger's real-time clock and its live sampling run
// from it. After Reset() it is the manual clock at 0, moved only by AdvanceTime/SetManualTime.
int64_t NowMs();
void UseManualTime(int64_t startMs = 0);
void AdvanceTime(int64_t ms);
void SetManualTime(int64_t ms);
void UseSteadyTime(); // the host's std::chrono::steady_clock (the preloaded library uses it)
using TimeSource = std::function<int64_t()>;
void SetTimeSource(TimeSource source); // any other source; an empty one means the manual clock

// ======================================================================= wire constants
// The requests, their fields and lengths, the ids and the memory's size (kMemorySize, the
// image; bytes 0..0x1FFFE hold data, the table of contents grows down from kMemoryTop) are
// the program's own (device/Requests.h).
using namespace wire;
constexpr uint32_t kMemoryCapacity = kMemoryTop;
constexpr int kTocEntrySize = 9;
constexpr int kDefaultFirmware = 1027;
constexpr int kLongHeader = 41;  // settings block of firmware 1027
constexpr int kShortHeader = 21; // settings block of any other firmware
inline int HeaderLengthFor(int firmware) {
    return firmware == 1027 ? kLongHeader : kShortHeader;
}

// Negative transfer results, as libusb 0.1 reports them (-errno, with the platform's numbers:
// ETIMEDOUT is 110 on Linux, 138 on Windows).
constexpr int kStall = -EPIPE;         // the logger refused the request
constexpr int kTimedOut = -ETIMEDOUT;  // no answer in time
constexpr int kNoDevice = -ENODEV;     // the device went away under an open handle
constexpr int kBadHandle = -EBADF;     // a handle opened on a node that was already gone

// The logger's last error codes (request 1). Set when it refuses a request; kept until the
// next refusal or SetLastError.
enum : uint8_t {
    kErrorNone = 0,
    kErrorUnknownRequest = 1, // unknown request or wrong direction
    kErrorBadAddress = 2,     // a memory read outside 0..0x1FFFF
    kErrorBadValue = 3,       // a clock value that is no valid BCD time or date
};

// ======================================================================= values
// One sample record: 14-bit flow (L/min, or GPM on a gallon logger) and 10-bit pressure count.
struct Sample {
    uint16_t flow = 0;
    uint16_t pressure = 0;
    bool operator==(const Sample& o) const { return flow == o.flow && pressure == o.pressure; }
};
std::array<uint8_t, 3> EncodeSample(Sample s); // b0 flow low, b1 flow 8..13 | pressure 8..9 << 6
Sample DecodeSample(const uint8_t* b);

uint8_t ToBcd(int n); // 0..99
int FromBcd(uint8_t b);

struct DateTime {
    int year = 2000, month = 1, day = 1; // year 2000..2099
    int hours = 0, minutes = 0, seconds = 0;
    bool operator==(const DateTime& o) const;
};
int64_t ToSeconds(const DateTime& t);  // seconds since 2000-01-01 00:00:00
DateTime FromSeconds(int64_t seconds); // inverse
bool IsValid(const DateTime& t);

struct Date {
    int day = 1, month = 1, year = 2000;
};

// The settings block (logger memory from address 0), field by field as the logger lays it out.
struct Header {
    uint16_t rateWord = 0xF000;     // 0: sample period (0xF000 = 1 s)
    uint16_t incidentCount = 0;     // 2: ImageBuilder writes its own count here
    bool litre = true;              // 4 bit 0
    bool autoLogging = false;       // 4 bit 1
    uint8_t otherFlagBits = 0;      // 4 bits 2..7 (not read by the program)
    uint16_t onLevel = 50;          // 5
    uint16_t onDelay = 5;           // 7 (samples)
    uint16_t offLevel = 20;         // 9
    uint16_t offDelay = 10;         // 11 (samples)
    uint8_t pressureScale = 4;      // 13: counts per PSI, whole part
    uint8_t pressureZero = 102;     // 14: count at zero pressure
    uint8_t pressureHundredths = 9; // 15: counts per PSI, hundredths
    uint8_t medianFilter = 5;       // 16
    uint8_t flowClamp = 0;          // 17
    uint8_t displayAlternation = 1; // 18
    uint8_t pressureUnit = 98;      // 19: 98 bar, 112 PSI
    uint8_t volumeRange = 0;        // 20
    // 41-byte block only
    uint16_t serial = 0;           // 21
    Date manufactured{1, 1, 2000}; // 23..25 BCD
    Date calibrated{1, 1, 2000};   // 29..31 BCD
    uint8_t flowUnitMarker = 0;    // 33: 5 when byte 34 names the flow unit
    uint8_t flowUnitCode = 0;      // 34: 1 L/min, 2 L/s, 4 m3/h, 8 GPM
};
// Writes the header's first headerLength (21 or 41) bytes into image (which must hold them).
void WriteHeader(uint8_t* image, const Header& h, int headerLength);
Header ReadHeader(const uint8_t* image, int headerLength);
// The default scenario's header: 41 bytes, serial 2317, made 12 March 2021, calibrated
// 15 January 2024, bar, a 0..15 bar pressure sensor, litre logger, 1 s, auto logging on.
Header DefaultHeader();

// Pressure of a sample count and back, by the header's calibration (PSI = (count - zero) /
// (scale + hundredths / 100); 1 bar = 14.504 PSI). Counts are clamped to 0..1023.
uint16_t BarToCount(const Header& h, double bar);
double CountToBar(const Header& h, uint16_t count);

// One table-of-contents entry (9 bytes): the start stamp (BCD) and the exclusive end address.
struct TocEntry {
    DateTime start;
    uint32_t end = 0;
};

// Lays out a memory image as the logger does: the settings block at 0, incidents' samples
// from the header end upward, table-of-contents entries growing down from 0x1FFFF (the oldest
// incident at 0x1FFFF - 9), the count at offset 2. Unwritten bytes are erased flash (0xFF).
class ImageBuilder {
public:
    explicit ImageBuilder(int headerLength = kLongHeader, const Header& header = DefaultHeader());
    Header& header() { return header_; }
    ImageBuilder& SetHeader(const Header& h);
    // An incident of samples, appended after the previous one.
    ImageBuilder& AddIncident(const DateTime& start, const std::vector<Sample>& samples);
    // An incident of raw bytes (e.g. 7 bytes: two samples and a leftover byte).
    ImageBuilder& AddIncidentBytes(const DateTime& start, const std::vector<uint8_t>& bytes);
    // A table entry with any end address (inconsistent tables); writes no samples and does
    // not move where the next incident's samples go.
    ImageBuilder& AddEntry(const DateTime& start, uint32_t endAddress);
    // Raw bytes written over the finished image (applied last, in order).
    ImageBuilder& Poke(uint32_t address, const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> Build() const; // exactly kMemorySize bytes
    uint32_t DataEnd() const { return dataEnd_; }
    int headerLength() const { return headerLength_; }

private:
    int headerLength_;
    Header header_;
    uint32_t dataEnd_;
    std::vector<uint8_t> data_; // sample bytes from the header end
    std::vector<TocEntry> entries_;
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> pokes_;
};

// A hydrant test: static pressure, the valve opens (flow step, pressure falls to the
// residual), flowing, the valve closes (a small surge), recovery to the static pressure.
struct HydrantProfile {
    double seconds = 180;     // length of one test
    double staticBar = 5.6;   // before and after
    double residualBar = 3.4; // while flowing
    double flowLpm = 1500;    // while flowing
    uint32_t seed = 1;        // noise
};
// The sample at time t (seconds) of the profile, by the header's calibration and litre flag.
Sample HydrantSample(const HydrantProfile& p, const Header& h, double t);
std::vector<Sample> HydrantSamples(const HydrantProfile& p, const Header& h, uint32_t intervalMs);

// The default scenario: three hydrant tests recorded at 1 s on 16 April, 7 May and 3 June
// 2024 under DefaultHeader(); firmware 1027.
std::vector<uint8_t> DefaultScenarioImage();
std::vector<TocEntry> DefaultScenarioIncidents(); // chronological, as laid out
DateTime DefaultClock();                          // 5 June 2024 10:00:00

// ======================================================================= the logger
// The device behind the cable. Its whole state is public through this interface.
class Logger {
public:
    Logger(); // an empty logger: DefaultHeader() with no incidents, firmware 1027
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    void MakeEmpty();           // DefaultHeader(), no incidents; firmware, clock, battery kept
    void LoadDefaultScenario(); // DefaultScenarioImage(), firmware 1027

    // --- memory (0x20000 bytes)
    const std::vector<uint8_t>& Memory() const { return memory_; }
    bool SetMemory(const std::vector<uint8_t>& image); // false unless exactly kMemorySize
    void Poke(uint32_t address, const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> Peek(uint32_t address, uint32_t length) const;
    int HeaderLength() const { return HeaderLengthFor(firmware_); }
    Header GetHeader() const;
    void SetHeader(const Header& h); // writes HeaderLength() bytes; the count too
    uint16_t IncidentCount() const;
    std::vector<TocEntry> Incidents() const; // chronological (oldest first)
    std::vector<Sample> IncidentSamples(size_t chronologicalIndex) const;
    uint32_t DataEnd() const;    // end of all sample data (the newest entry's end, else H)
    uint32_t FreeMemory() const; // 131071 - sample bytes - table bytes, never below 0
    // Records an incident as the logger does by itself (samples after the last one, a new
    // table entry, the count). False, and nothing changed, when it does not fit.
    bool RecordIncident(const DateTime& start, const std::vector<Sample>& samples);

    // --- settings block fields the commands change
    uint16_t RateWord() const;
    uint32_t IntervalMs() const; // 1 + floor((65535 - v) * 8000 / 32768)
    uint8_t PressureUnit() const;
    bool AutoLogging() const;

    // --- identity, clock, battery, error code
    int Firmware() const { return firmware_; }
    void SetFirmware(int version) { firmware_ = version; }
    void SetClock(const DateTime& t); // runs on from now
    DateTime Clock() const;
    // The logger's own time runs `rate` times as fast as the time source from now on (1.3: its
    // crystal is fast): its clock and its live sampling both. 1 after Reset; not part of
    // SaveState.
    void SetClockRate(double rate);
    double ClockRate() const { return rate_; }
    int64_t OwnMs() const; // the time source's milliseconds as the logger's own clock runs
    std::array<uint8_t, 8> ClockBytes() const; // the reply of request 26
    uint8_t ClockByte3() const { return clockByte3_; }
    void SetClockByte3(uint8_t b) { clockByte3_ = b; }
    uint16_t ClockConfig() const { return clockConfig_; } // last wValue of request 29
    uint16_t Battery() const { return battery_; }
    void SetBattery(uint16_t reading) { battery_ = reading; }
    uint8_t LastError() const { return lastError_; }
    void SetLastError(uint8_t code) { lastError_ = code; }

    // --- live logging (request 5 on, status reads 21)
    // The live samples: sample n (0, 1, ... since logging was switched on) at interval I.
    // Empty = a hydrant test that repeats every 180 s (HydrantSample with DefaultHeader's
    // profile and this logger's calibration).
    using LiveSource = std::function<Sample(uint64_t n, uint32_t intervalMs)>;
    void SetLiveSource(LiveSource source) { liveSource_ = std::move(source); }
    bool LiveLogging() const { return live_; }
    uint64_t LiveProduced(); // samples accrued since switched on (brings those due by now)
    uint64_t LiveDelivered() const { return liveDelivered_; }
    size_t LivePending(); // accrued but not yet read (brings those due by now)
    // The logger lost its power for a moment: live logging is off and its unread samples are
    // gone; memory, clock and settings are kept.
    void PowerCycle();
    static constexpr size_t kLiveBufferLimit = 1 << 20; // accruing stops while this many wait

    // --- the whole state in bytes (memory, firmware, clock, battery, error code, live
    // logging and its waiting samples), for a logger shared by several processes. LoadState
    // returns false, and changes nothing, on bytes SaveState did not write.
    std::vector<uint8_t> SaveState() const;
    bool LoadState(const std::vector<uint8_t>& state);

    // --- the wire: one control transfer as it arrives at the logger. data is the data stage
    // (length bytes). Returns the bytes moved (a reply may be shorter than asked) or kStall.
    int Control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                uint16_t length);

private:
    int Refuse(uint8_t code);
    void Accrue(); // brings the live samples due by now into the pending queue
    void RebaseLive();
    Sample LiveSample(uint64_t n) const;
    void SetU16(uint32_t at, uint16_t v);

    std::vector<uint8_t> memory_;
    int firmware_ = kDefaultFirmware;
    double rate_ = 1.0;
    int64_t rateBase_ = 0;    // OwnMs() at rateAnchor_
    int64_t rateAnchor_ = 0;  // NowMs() when the rate was set
    int64_t clockBase_ = 0;   // seconds since 2000 at clockAnchor_
    int64_t clockAnchor_ = 0; // NowMs() when the clock was set
    uint8_t clockByte3_ = 1;
    uint16_t clockConfig_ = 0;
    uint16_t battery_ = 200;
    uint8_t lastError_ = kErrorNone;

    bool live_ = false;
    int64_t liveAnchor_ = 0;    // time of sample 0's period start
    uint32_t liveInterval_ = 0; // interval since the anchor
    uint64_t liveBase_ = 0;     // samples produced before the anchor
    uint64_t liveProduced_ = 0;
    uint64_t liveDelivered_ = 0;
    std::deque<Sample> pending_;
    LiveSource liveSource_;
};

// ======================================================================= the bus
// One control transfer as the program made it, in the order made.
struct Transfer {
    std::string bus, device;   // "001", "002"
    uint8_t requestType = 0;   // bmRequestType
    uint8_t request = 0;       // bRequest
    uint16_t value = 0;        // wValue
    uint16_t index = 0;        // wIndex
    uint16_t length = 0;       // wLength
    int timeout = 0;           // ms
    std::vector<uint8_t> data; // OUT: the bytes sent; IN: the bytes returned (result of them)
    int result = 0;            // usb_control_msg's return value
};

// What a fault does to a matching transfer.
enum class FaultKind {
    Fail,   // the transfer fails with the given error; the logger never sees it
    Short,  // the logger answers, but only the first `bytes` bytes arrive
    Garble, // the logger answers, and the reply bytes arrive scrambled
    BitFlip, // the logger answers, and one bit of the reply (bit `param` mod its bits) flips
    Repeat,  // the previous reply arrives again in place of this one, as long as asked
    Long,    // the reply arrives whole, but `param` more bytes than asked are reported
    Delay,   // the reply comes `param` ms late (the clock moves on); at or past the
             // transfer's timeout the host sees a timeout though the logger acted on it
};
constexpr int kAnyRequest = -1;

// A logger on a bus: its address, plug state and faults. The libusb front and the umockdev
// end-to-end handler both pass every transfer through Transfer().
class VirtualDevice {
public:
    VirtualDevice(int bus, int number, uint16_t vendor, uint16_t product);
    Logger& logger() { return *logger_; }
    const Logger& logger() const { return *logger_; }
    int BusNumber() const { return bus_; }
    int Number() const { return number_; }
    std::string BusName() const;    // "001"
    std::string DeviceName() const; // "002"
    uint16_t VendorId() const { return vendor_; }
    uint16_t ProductId() const { return product_; }

    bool Plugged() const; // brings back a vanished device whose time away is over
    uint64_t Generation() const { return generation_; } // grows at every plug-in
    void Unplug();
    void Replug(int number = 0); // 0: the same device number

    // Faults, applied to the next matching transfers in the order given. count < 0: until
    // ClearFaults(). request kAnyRequest matches every request.
    void FailNext(int request, int count = 1, int error = kStall);
    void FailReconfiguration(int count = 1, int error = kStall); // SET_CONFIGURATION
    void ShortNext(int request, int count, int bytes);
    void GarbleNext(int request, int count = 1);
    // A fault on the k-th transfer from now (1 = the next one, whatever its request) and the
    // count - 1 after it (count < 0: every one from there on). param: the error of Fail, the
    // bytes that arrive of Short, the bit of BitFlip, the extra bytes of Long, the ms of Delay.
    void FaultAt(int k, FaultKind kind, int count, int param = kStall);
    uint64_t Transfers() const { return transfers_; } // transfers that reached this device
    void FailNextOpens(int count = 1);                // usb_open returns NULL
    void UnplugAtNextOpen(); // gone as it is opened: usb_open still returns a
                             // handle (as Debian's does), its transfers fail -9
    void ClearFaults();
    // The logger vanishes from the cable at the k-th transfer from now (that transfer fails
    // as on an unplugged device) and is back, as a new plug-in, once `awayMs` have passed on
    // the time source. A logger that `losesPower` comes back with live logging off and its
    // unread live samples gone; otherwise it kept logging all along. `returnAs` (2..127) is
    // the device number it comes back as; 0 keeps its own.
    void VanishAt(int k, int64_t awayMs, bool losesPower = false, int returnAs = 0);

    // One transfer over the cable: fault injection, the logger, the request log. Returns
    // usb_control_msg's result (kNoDevice when unplugged).
    int Transfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                 uint8_t* data, uint16_t length, int timeout);

    // Used by the libusb front.
    bool TakeOpenFault();
    bool TakeUnplugAtOpen();

private:
    struct Fault {
        int request;
        FaultKind kind;
        int remaining;
        int param;
        uint64_t from = 0; // the first transfer (by number) it may take
    };
    int bus_, number_;
    uint16_t vendor_, product_;
    bool plugged_ = true;
    uint64_t generation_ = 1;
    std::unique_ptr<Logger> logger_;
    std::vector<Fault> faults_;
    uint64_t transfers_ = 0;
    std::vector<uint8_t> lastReply_; // the reply the host received last (for Repeat)
    int openFaults_ = 0;
    bool unplugAtOpen_ = false;
    uint64_t vanishAt_ = 0; // transfer number of a pending vanish (0: none)
    int64_t vanishAwayMs_ = 0;
    bool vanishLosesPower_ = false;
    mutable int64_t returnAtMs_ = -1; // when a vanished device is back (-1: not away)
    mutable bool returnLosesPower_ = false;
    int vanishReturnAs_ = 0;
    mutable int returnAs_ = 0;
};

// --- the world
// One empty logger at bus 001 device 002 (plus a root hub, 1D6B:0002, as device 001 of each
// bus), the manual clock at 0 with the logger's clock at DefaultClock(), no faults, an empty
// log and zeroed counters. The libusb front forgets its records (a new enumeration builds
// them). This is also the state before the first call.
void Reset();
void ResetToDefaultScenario();       // Reset() with the default scenario in the logger
VirtualDevice& Device(size_t i = 0); // in the order added; std::out_of_range if none
size_t DeviceCount();
// Another device (a logger unless vendor/product say otherwise) on bus `bus` as `number`
// (2..127). Busses appear in number order, devices in number order within a bus.
VirtualDevice& AddDevice(int bus, int number, uint16_t vendor = kVendorId,
                         uint16_t product = kProductId);
void RemoveAllDevices(); // no device at all but the root hub of bus 001 (AddDevice adds)
// One more logger, each with its own memory and clock: an empty one whose settings block
// carries `serial`, on `bus` as the next device number free there (after the highest one).
VirtualDevice& AddLogger(uint16_t serial, int bus = 1);

// --- the request log: the last transfers, as many as the limit (a long run does not grow
// without end; 0 keeps none, for benchmarks). The limit stays across Reset().
constexpr size_t kDefaultLogLimit = 100000;
const std::vector<Transfer>& Log();
std::vector<Transfer> LogOf(int request); // only those with this bRequest
void ClearLog();
void SetLogLimit(size_t transfers);

// --- what the libusb front saw
struct Counters {
    int busScans = 0;        // usb_find_busses calls
    int enumerations = 0;    // usb_find_devices calls
    int opens = 0;           // usb_open calls that returned a handle
    int failedOpens = 0;     // usb_open calls that returned NULL
    int closes = 0;          // usb_close calls
    int staleRecordUses = 0; // usb_open on a record freed by an enumeration (a bug)
    int recordsFreed = 0;    // records of vanished devices freed by enumerations
};
Counters Stats();
int OpenHandles(); // handles not closed yet

// --- the preloaded library's scenario
// The default scenario with the clock at the host's local time, then PULVANE_VLOG_IMAGE (a
// raw memory image of exactly 131072 bytes) and PULVANE_VLOG_FIRMWARE (decimal, default
// 1027). Returns false with a message when a variable is refused (the default scenario stays).
bool LoadScenarioFromEnvironment(std::string& message);

// --- several processes, one logger
// Shared mode: the first logger's state lives in `stateFile`, so that two programs, each
// with the preloaded library, talk to the same logger. Every transfer takes an exclusive
// flock on the file, loads the state, runs, and writes the state back; a missing or empty
// file is filled from this process's logger. PULVANE_VLOG_SHARED sets it in the preloaded
// library. Returns false with a message when the file cannot be opened.
bool ShareStateThrough(const std::string& stateFile, std::string& message);
// Tests of two processes: at this process's transfer number `k` (from 1) the logger writes
// one byte to `readyFd` and waits for one byte on `goFd` before it answers, so that a test
// knows the program is in the middle of its command. PULVANE_VLOG_PAUSE="K:READY:GO" sets it
// in the preloaded library.
void PauseAtTransfer(uint64_t k, int readyFd, int goFd);
// Both from the environment (the preloaded library's start).
bool LoadSharingFromEnvironment(std::string& message);

} // namespace vlog
