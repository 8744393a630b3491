// The world of the virtual logger: devices on busses, fault injection, the request log, the
// counters of the libusb front, and the scenario of the preloaded library.
#include "WorldInternal.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <set>

namespace vlog {

namespace {
void (*g_frontReset)() = nullptr;

struct World {
    std::vector<std::unique_ptr<VirtualDevice>> devices;
    std::vector<Transfer> log;
    size_t logLimit = kDefaultLogLimit; // kept across Init: a benchmark sets it once
    Counters counters;
    World() { Init(); }
    void Init() {
        devices.clear();
        devices.push_back(std::make_unique<VirtualDevice>(1, 2, kVendorId, kProductId));
        log.clear();
        counters = Counters();
    }
};

World& TheWorld() {
    static World world;
    return world;
}

std::string Number3(int n) {
    char s[8];
    std::snprintf(s, sizeof s, "%03d", n);
    return s;
}
} // namespace

namespace detail {
std::recursive_mutex& Mutex() {
    static std::recursive_mutex m;
    return m;
}
Counters& MutableStats() {
    return TheWorld().counters;
}
void AppendLog(Transfer t) {
    // The oldest half goes at twice the limit, so that appending stays cheap; Log() trims the
    // rest.
    World& w = TheWorld();
    if (w.logLimit == 0)
        return;
    if (w.log.size() >= 2 * w.logLimit)
        w.log.erase(w.log.begin(), w.log.end() - static_cast<std::ptrdiff_t>(w.logLimit - 1));
    w.log.push_back(std::move(t));
}
VirtualDevice* FindDevice(int bus, int number) {
    for (auto& d : TheWorld().devices)
        if (d->BusNumber() == bus && d->Number() == number)
            return d.get();
    return nullptr;
}
std::vector<int> BusNumbers() {
    std::set<int> busses{1};
    for (auto& d : TheWorld().devices)
        busses.insert(d->BusNumber());
    return {busses.begin(), busses.end()};
}
void SetFrontReset(void (*reset)()) {
    g_frontReset = reset;
}
} // namespace detail

// ----------------------------------------------------------------------- VirtualDevice
VirtualDevice::VirtualDevice(int bus, int number, uint16_t vendor, uint16_t product)
    : bus_(bus), number_(number), vendor_(vendor), product_(product),
      logger_(std::make_unique<Logger>()) {}

std::string VirtualDevice::BusName() const {
    return Number3(bus_);
}
std::string VirtualDevice::DeviceName() const {
    return Number3(number_);
}

void VirtualDevice::Unplug() {
    plugged_ = false;
    returnAtMs_ = -1;
}

bool VirtualDevice::Plugged() const {
    if (!plugged_ && returnAtMs_ >= 0 && NowMs() >= returnAtMs_) {
        // Back from a vanish: the same logger as a new plug-in.
        auto* self = const_cast<VirtualDevice*>(this);
        self->plugged_ = true;
        ++self->generation_;
        if (returnLosesPower_)
            self->logger_->PowerCycle();
        if (returnAs_ >= 2 && returnAs_ <= 127)
            self->number_ = returnAs_;
        returnAtMs_ = -1;
    }
    return plugged_;
}

void VirtualDevice::VanishAt(int k, int64_t awayMs, bool losesPower, int returnAs) {
    vanishAt_ = transfers_ + static_cast<uint64_t>(std::max(k, 1));
    vanishAwayMs_ = std::max<int64_t>(awayMs, 0);
    vanishLosesPower_ = losesPower;
    vanishReturnAs_ = returnAs;
}

void VirtualDevice::Replug(int number) {
    returnAtMs_ = -1;
    if (number >= 2 && number <= 127)
        number_ = number;
    plugged_ = true;
    ++generation_;
}

void VirtualDevice::FailNext(int request, int count, int error) {
    faults_.push_back({request, FaultKind::Fail, count, error < 0 ? error : kStall});
}
void VirtualDevice::FailReconfiguration(int count, int error) {
    FailNext(kReqSetConfiguration, count, error);
}
void VirtualDevice::ShortNext(int request, int count, int bytes) {
    faults_.push_back({request, FaultKind::Short, count, std::max(bytes, 0)});
}
void VirtualDevice::GarbleNext(int request, int count) {
    faults_.push_back({request, FaultKind::Garble, count, 0});
}
void VirtualDevice::FaultAt(int k, FaultKind kind, int count, int param) {
    if (kind == FaultKind::Fail && param >= 0)
        param = kStall;
    if (kind != FaultKind::Fail)
        param = std::max(param, 0);
    faults_.push_back(
        {kAnyRequest, kind, count, param, transfers_ + static_cast<uint64_t>(std::max(k, 1))});
}

void VirtualDevice::FailNextOpens(int count) {
    openFaults_ = count;
}
void VirtualDevice::UnplugAtNextOpen() {
    unplugAtOpen_ = true;
}
void VirtualDevice::ClearFaults() {
    faults_.clear();
    openFaults_ = 0;
    unplugAtOpen_ = false;
    vanishAt_ = 0;
}

bool VirtualDevice::TakeOpenFault() {
    if (openFaults_ == 0)
        return false;
    if (openFaults_ > 0)
        --openFaults_;
    return true;
}

bool VirtualDevice::TakeUnplugAtOpen() {
    bool take = unplugAtOpen_;
    unplugAtOpen_ = false;
    return take;
}

int VirtualDevice::Transfer(uint8_t requestType, uint8_t request, uint16_t value, uint16_t index,
                            uint8_t* data, uint16_t length, int timeout) {
    std::lock_guard<std::recursive_mutex> lock(detail::Mutex());
    vlog::Transfer t;
    t.bus = BusName();
    t.device = DeviceName();
    t.requestType = requestType;
    t.request = request;
    t.value = value;
    t.index = index;
    t.length = length;
    t.timeout = timeout;
    const bool in = (requestType & kDeviceToHost) != 0;
    if (!in && data)
        t.data.assign(data, data + length);

    ++transfers_;
    if (vanishAt_ != 0 && transfers_ >= vanishAt_) {
        vanishAt_ = 0;
        plugged_ = false;
        returnAtMs_ = NowMs() + vanishAwayMs_;
        returnLosesPower_ = vanishLosesPower_;
        returnAs_ = vanishReturnAs_;
    }
    Fault* fault = nullptr;
    for (Fault& f : faults_)
        if (f.remaining != 0 && transfers_ >= f.from &&
            (f.request == kAnyRequest || f.request == request)) {
            fault = &f;
            break;
        }
    if (fault && fault->remaining > 0)
        --fault->remaining;

    int result;
    const FaultKind kind = fault ? fault->kind : FaultKind::Fail;
    if (!Plugged()) {
        result = kNoDevice;
    } else if (fault && kind == FaultKind::Fail) {
        result = fault->param;
    } else {
        std::vector<uint8_t> stage(data ? data : nullptr, data ? data + length : nullptr);
        stage.resize(length);
        result = logger_->Control(requestType, request, value, index, stage.data(), length);
        if (fault && kind == FaultKind::Delay) {
            AdvanceTime(fault->param);
            if (fault->param >= timeout)
                result = kTimedOut;
        }
        if (result > 0 && in) {
            if (fault && kind == FaultKind::Short)
                result = std::min(result, fault->param);
            if (fault && kind == FaultKind::Garble)
                for (int i = 0; i < result; ++i) {
                    uint8_t x = static_cast<uint8_t>(0xA7 + 0x3D * i);
                    stage[i] ^= x ? x : 0xFF;
                }
            if (fault && kind == FaultKind::BitFlip) {
                const int bit = fault->param % (result * 8);
                stage[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
            }
            if (fault && kind == FaultKind::Repeat) {
                std::fill(stage.begin(), stage.end(), 0);
                std::copy_n(lastReply_.begin(), std::min(lastReply_.size(), stage.size()),
                            stage.begin());
                result = length;
            }
            std::copy(stage.begin(), stage.begin() + result, data);
            lastReply_.assign(stage.begin(), stage.begin() + result);
            if (fault && kind == FaultKind::Long)
                result += std::max(fault->param, 1);
        }
    }
    if (in && result > 0)
        t.data.assign(data, data + std::min<int>(result, length));
    t.result = result;
    faults_.erase(std::remove_if(faults_.begin(), faults_.end(),
                                 [](const Fault& f) { return f.remaining == 0; }),
                  faults_.end());
    detail::AppendLog(std::move(t));
    return result;
}

// ----------------------------------------------------------------------- the world
void Reset() {
    std::lock_guard<std::recursive_mutex> lock(detail::Mutex());
    UseManualTime(0);
    TheWorld().Init();
    TheWorld().devices[0]->logger().SetClock(DefaultClock());
    if (g_frontReset)
        g_frontReset();
}

void ResetToDefaultScenario() {
    Reset();
    Device().logger().LoadDefaultScenario();
}

VirtualDevice& Device(size_t i) {
    return *TheWorld().devices.at(i);
}

size_t DeviceCount() {
    return TheWorld().devices.size();
}

VirtualDevice& AddDevice(int bus, int number, uint16_t vendor, uint16_t product) {
    std::lock_guard<std::recursive_mutex> lock(detail::Mutex());
    bus = std::clamp(bus, 1, 127);
    number = std::clamp(number, 2, 127);
    auto d = std::make_unique<VirtualDevice>(bus, number, vendor, product);
    d->logger().SetClock(DefaultClock());
    TheWorld().devices.push_back(std::move(d));
    return *TheWorld().devices.back();
}

VirtualDevice& AddLogger(uint16_t serial, int bus) {
    std::lock_guard<std::recursive_mutex> lock(detail::Mutex());
    int number = 1;
    for (const auto& d : TheWorld().devices)
        if (d->BusNumber() == bus)
            number = std::max(number, d->Number());
    VirtualDevice& device = AddDevice(bus, number + 1);
    Header h = device.logger().GetHeader();
    h.serial = serial;
    device.logger().SetHeader(h);
    return device;
}

void RemoveAllDevices() {
    std::lock_guard<std::recursive_mutex> lock(detail::Mutex());
    TheWorld().devices.clear();
}

const std::vector<Transfer>& Log() {
    World& w = TheWorld();
    if (w.log.size() > w.logLimit)
        w.log.erase(w.log.begin(), w.log.end() - static_cast<std::ptrdiff_t>(w.logLimit));
    return w.log;
}

std::vector<Transfer> LogOf(int request) {
    std::vector<Transfer> out;
    for (const Transfer& t : Log())
        if (t.request == request)
            out.push_back(t);
    return out;
}

void ClearLog() {
    TheWorld().log.clear();
}

void SetLogLimit(size_t transfers) {
    TheWorld().logLimit = transfers;
    Log();
}

Counters Stats() {
    return TheWorld().counters;
}

// ----------------------------------------------------------------------- environment
bool LoadScenarioFromEnvironment(std::string& message) {
    std::lock_guard<std::recursive_mutex> lock(detail::Mutex());
    message.clear();
    bool ok = true;
    Logger& logger = Device().logger();
    logger.LoadDefaultScenario();
    std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    if (localtime_s(&local, &now) == 0) {
#else
    if (localtime_r(&now, &local)) {
#endif
        DateTime t{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                   local.tm_hour,        local.tm_min,     std::min(local.tm_sec, 59)};
        if (IsValid(t))
            logger.SetClock(t);
    }

    if (const char* path = std::getenv("PULVANE_VLOG_IMAGE"); path && *path) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            message += std::string("virtual logger: cannot read PULVANE_VLOG_IMAGE '") + path +
                       "': " + std::strerror(errno) + "; using the default scenario\n";
            ok = false;
        } else {
            std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
            if (image.size() != kMemorySize) {
                message += std::string("virtual logger: PULVANE_VLOG_IMAGE '") + path + "' holds " +
                           std::to_string(image.size()) +
                           " bytes; a logger memory image holds exactly 131072 bytes; using "
                           "the default scenario\n";
                ok = false;
            } else {
                logger.SetMemory(image);
            }
        }
    }

    if (const char* fw = std::getenv("PULVANE_VLOG_FIRMWARE"); fw && *fw) {
        char* end = nullptr;
        errno = 0;
        long v = std::strtol(fw, &end, 10);
        if (errno != 0 || *end != '\0' || v < 0 || v > 0xFFFF) {
            message += std::string("virtual logger: PULVANE_VLOG_FIRMWARE '") + fw +
                       "' is no decimal number from 0 to 65535; using 1027\n";
            ok = false;
        } else {
            logger.SetFirmware(static_cast<int>(v));
        }
    }

    // More loggers beside the first, by their serial numbers ("4410,4411"): each with the
    // default scenario under its own serial, for a first look at the choice between loggers.
    if (const char* more = std::getenv("PULVANE_VLOG_MORE_LOGGERS"); more && *more) {
        std::string list = more;
        size_t from = 0;
        while (from <= list.size()) {
            const size_t comma = std::min(list.find(',', from), list.size());
            const std::string item = list.substr(from, comma - from);
            char* end = nullptr;
            errno = 0;
            const long v = std::strtol(item.c_str(), &end, 10);
            if (item.empty() || errno != 0 || *end != '\0' || v < 0 || v > 0xFFFF) {
                message += "virtual logger: PULVANE_VLOG_MORE_LOGGERS '" + item +
                           "' is no serial number from 0 to 65535; left out\n";
                ok = false;
            } else {
                VirtualDevice& added = AddLogger(static_cast<uint16_t>(v));
                added.logger().LoadDefaultScenario();
                Header h = added.logger().GetHeader();
                h.serial = static_cast<uint16_t>(v);
                added.logger().SetHeader(h);
                added.logger().SetClock(logger.Clock());
            }
            from = comma + 1;
        }
    }
    return ok;
}

} // namespace vlog
