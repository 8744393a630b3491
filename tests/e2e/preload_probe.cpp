// Runs ArdoUSB, linked against the real libusb 0.1, with libpulvane-vlog.so preloaded in
// front of it (as scripts/run.sh runs the program), and checks what the virtual logger says.
//
//   preload_probe default   the default scenario: firmware 1027, three incidents, a clock
//   preload_probe image     writes a 131072-byte image, runs itself again with
//                           PULVANE_VLOG_IMAGE and PULVANE_VLOG_FIRMWARE=1026, checks it
//   preload_probe refused   (PULVANE_VLOG_IMAGE names a file of another size) the default
//                           scenario is used; the message on stderr is checked by CTest
#include "device/ArdoUSB.h"
#include "device/Codec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
int failures = 0;
#define CHECK(cond)                                                                                \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);          \
            ++failures;                                                                            \
        }                                                                                          \
    } while (0)

// Reads the memory as the download does; returns the incident count (or -1).
int ReadIncidents(ArdoUSB& usb, int& firmware, std::vector<IncidentEntry>& entries) {
    firmware = usb.ReadFirmwareVersion().value_or(0);
    const int h = SettingsBlockLength(firmware);
    std::vector<uint8_t> header(h);
    if (!usb.ReadMemory(0, h, header.data()))
        return -1;
    SettingsBlock s;
    DecodeSettingsBlock(header.data(), header.size(), s);
    std::vector<uint8_t> toc(9u * s.incidentCount);
    if (!usb.ReadMemory(TocAddress(s.incidentCount), toc.size(), toc.data()))
        return -1;
    for (int i = 0; i < s.incidentCount; ++i)
        entries.push_back(DecodeIncidentEntry(toc.data() + 9 * i));
    return s.incidentCount;
}

int Default() {
    ArdoUSB usb;
    CHECK(usb.FindDevice());
    int firmware = 0;
    std::vector<IncidentEntry> entries;
    CHECK(ReadIncidents(usb, firmware, entries) == 3);
    CHECK(firmware == 1027);
    if (entries.size() == 3) {
        CHECK(entries[2].day == 0x16 && entries[2].month == 0x04 && entries[2].year == 0x24);
        CHECK(entries[0].day == 0x03 && entries[0].month == 0x06);
    }
    const GaugeReading g = usb.ReadGauges().value_or(GaugeReading());
    CHECK(g.freeMemory < 131071 && g.freeMemory > 120000);
    const std::optional<ClockReading> c = usb.ReadClock();
    CHECK(c.has_value());
    CHECK(c && c->year >= 24 && c->month >= 1 && c->month <= 12); // the host's local time
    // live logging runs from the real clock: switch on, the block is readable
    CHECK(usb.SetLogging(true));
    CHECK(usb.ReadStatus().has_value());
    CHECK(usb.SetLogging(false));
    std::printf("default scenario: firmware %d, %zu incidents, free %u\n", firmware, entries.size(),
                g.freeMemory);
    return failures;
}

int Image(const char* self) {
    std::vector<uint8_t> m(0x20000, 0xFF);
    std::memset(m.data(), 0, 21);
    m[0] = 0x00;
    m[1] = 0xF0; // 1 s
    m[2] = 1;    // one incident
    m[4] = 1;
    m[19] = 112;
    const uint8_t samples[6] = {0x34, 0xC2, 0x7F, 0x34, 0x92, 0x05};
    std::memcpy(m.data() + 21, samples, 6);
    const uint8_t entry[9] = {0x09, 0x07, 0x14, 0x05, 0x06, 0x23, 27, 0, 0};
    std::memcpy(m.data() + 0x1FFFF - 9, entry, 9);
    char path[] = "/tmp/pulvane-vlog-probe-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0 || write(fd, m.data(), m.size()) != static_cast<ssize_t>(m.size()))
        return 1;
    close(fd);
    std::string cmd = std::string("PULVANE_VLOG_IMAGE=") + path + " PULVANE_VLOG_FIRMWARE=1026 '" +
                      self + "' check-image";
    int rc = std::system(cmd.c_str());
    unlink(path);
    return rc == 0 ? 0 : 1;
}

int CheckImage() {
    ArdoUSB usb;
    int firmware = 0;
    std::vector<IncidentEntry> entries;
    CHECK(ReadIncidents(usb, firmware, entries) == 1);
    CHECK(firmware == 1026);
    if (entries.size() == 1)
        CHECK(entries[0].end == 27 && entries[0].day == 0x05);
    uint8_t s[6];
    CHECK(usb.ReadMemory(21, 6, s));
    RawSample a = DecodeSample(s), b = DecodeSample(s + 3);
    CHECK(a.flow == 564 && a.pressure == 895);
    CHECK(b.flow == 4660 && b.pressure == 517);
    std::printf("image scenario: firmware %d, %zu incident\n", firmware, entries.size());
    return failures;
}
} // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "default";
    int rc = 2;
    if (mode == "default" || mode == "refused")
        rc = Default();
    else if (mode == "image")
        rc = Image(argv[0]);
    else if (mode == "check-image")
        rc = CheckImage();
    std::printf("%s: %s\n", mode.c_str(), rc == 0 ? "ok" : "FAILED");
    return rc;
}
