#pragma once
// Reading the logger's memory into recordings over a link, and erasing it, without windows:
// the whole request sequence (firmware version, header, table of contents, samples, the error
// code after a failed read) with the reads bounded by the download plan. The main window and
// a command-line tool show progress, questions and messages their own way.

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
};

struct LoggerDownloadResult {
    DownloadFailure failure = DownloadFailure::None;
    uint8_t errorCode = 0; // the logger's error code after a failed read; 0 when none or unread
    int firmware = 0;      // 0 when the version request failed
    std::vector<uint8_t> header; // the H bytes read from address 0
    // The recordings (newest first), with the plan and what was inconsistent in the logger's
    // table. Empty unless failure is None.
    DownloadResult decoded;
    bool ok() const { return failure == DownloadFailure::None; }
    // Everything the logger holds was read and its table added up: once these recordings are
    // saved, erasing the logger loses nothing.
    bool MayErase() const { return ok() && decoded.status == DownloadStatus::Ok; }
};

// Runs the download: the firmware version (stored in settings even when the rest fails; a
// version that cannot be read fails the download), the
// header (applied to settings: version, flow unit rule, litre flag, pressure unit, serial
// number), then, for a logger that holds incidents, the table and the samples as planned, and
// decodes them in the flow unit the settings hold after the header was applied. After a
// failed read it asks the logger for its error code and stops.
LoggerDownloadResult DownloadLoggerMemory(ArdoUSB& usb, AppSettings& settings,
                                          const DownloadProgress& progress = {});

// Erases the logger's memory; after a refusal asks for the error code. True when erased.
bool EraseLoggerMemory(ArdoUSB& usb, uint8_t& errorCode);

// "Chyba Ctení Kód chyby: 7" for a non-zero error code, else "Pripojení USB se nezdarilo".
wxString LoggerFailureMessage(uint8_t errorCode);
