#pragma once
// Reading the logger's memory into recordings over a link, and erasing it, without windows:
// the whole request sequence (firmware version, header, table of contents, samples, the error
// code after a failed read) with the reads bounded by the download plan. The main window and
// a command-line tool show progress, questions and messages their own way.
//
// Everything is read twice, in two whole passes, and must arrive the same both times: one
// flipped bit or one stale reply in the version word or the header would misplace every
// sample, and the logger is erased afterwards. A disagreement is read again (two more
// passes) once; a second disagreement fails the download.

#include "device/DeviceResult.h"
#include "recordings/Download.h"

#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <vector>

class ArdoUSB;
struct AppSettings;

// Where a download stands when the progress callback is called.
enum class DownloadPhase {
    HeaderRead,  // the header was read and applied; `count` is the incident count it gives
    TableRead,   // the table of contents was read
    SamplesRead, // the sample area was read
    Decoded,     // the recordings are built
};
using DownloadProgress = std::function<void(DownloadPhase phase, uint32_t count)>;

enum class DownloadFailure {
    None,
    Version, // the firmware version could not be read: nothing was taken
    Header,  // reading the header failed: only the firmware version was taken
    Table,   // reading the table of contents failed
    Samples, // reading the sample area failed
    Unverified, // a region read three times gave three different answers
};

struct LoggerDownloadResult {
    DownloadFailure failure = DownloadFailure::None;
    uint8_t errorCode = 0; // the logger's error code after a failed read; 0 when none or unread
    int firmware = 0;      // 0 when the version request failed
    std::vector<uint8_t> header; // the H bytes read from address 0
    // The recordings (newest first), with the plan and what was inconsistent in the logger's
    // table or doubtful in its header. Empty unless failure is None.
    DownloadResult decoded;
    DeviceFailure usbFailure;     // why the failed read failed
    const char* unverified = ""; // the region whose reads disagreed: "firmware version", ...
    // Every read was confirmed by a second one that gave the same bytes.
    bool verified = false;
    // The header's pressure scale is zero: the logger was never calibrated for pressure, and
    // every pressure of the recordings is 0, not a measurement.
    bool pressureUncalibrated = false;
    // Set by the caller once the user, warned that pressure is unavailable, still asked for
    // the erase.
    bool uncalibratedEraseConfirmed = false;
    // Set by the caller once the user, warned of what cannot be true in the table (see
    // DownloadDoubts), still asked for the erase.
    bool doubtfulEraseConfirmed = false;

    bool ok() const { return failure == DownloadFailure::None; }
    bool consistent() const { return decoded.status == DownloadStatus::Ok; }
    bool doubtful() const { return decoded.doubts.Any(); }
    // The whole rule for erasing the logger after this download (and after its recordings
    // were saved): every read verified, the table consistent, the logger calibrated and the
    // table beyond doubt or the erase confirmed after each warning, and something read that
    // the erase would destroy.
    bool MayErase() const;
    // The same rule with the calibration and the doubts left to the user's confirmation.
    bool MayEraseOnceConfirmed() const;
    // The error message of a failed download, for the user.
    wxString FailureMessage() const;
};

// Runs the download: the firmware version (a version that cannot be read fails the
// download), the header, then, for a logger that holds incidents, the table and the samples
// as planned; all of it twice. Once confirmed, the header is applied to settings (version,
// flow unit rule, litre flag, pressure unit, serial number) and the recordings are decoded in
// the flow unit the settings then hold. After a failed read it asks the logger for its error
// code and stops; a failed or unconfirmed download changes no setting.
LoggerDownloadResult DownloadLoggerMemory(ArdoUSB& usb, AppSettings& settings,
                                          const DownloadProgress& progress = {});

// Whether a firmware word or a rate word is one a logger can send. Blank flash (0xFFFF) and a
// zeroed reply are not; nor is a period shorter than the 0.1 s the program can set.
bool PlausibleFirmware(uint16_t word);
bool PlausibleRateWord(uint16_t word);

// Erases the logger's memory; after a refusal asks for the error code. True when erased.
bool EraseLoggerMemory(ArdoUSB& usb, uint8_t& errorCode);

// "Chyba Ctení Kód chyby: 7" for a non-zero error code, else "Pripojení USB se nezdarilo".
wxString LoggerFailureMessage(uint8_t errorCode);
