// The Excel workbook of every recording (recordings/XlsxExport.h).
#include "formats/Formats.h"

#include "i18n/Translate.h"
#include "recordings/XlsxExport.h"

namespace {

bool Write(const RecordingExport& what, std::string* error) {
    return WriteXlsxFile(what.path, what.recordings ? *what.recordings : Workspace(), error,
                         what.samplesWritten, what.flowUnit);
}

} // namespace

extern const RecordingFormat kXlsxFormat;
const RecordingFormat kXlsxFormat = {
    "xlsx",
    ".xlsx",
    wxTRANSLATE("Excel workbook, every recording (*.xlsx)|*.xlsx"),
    RecordingFormat::Holds::EveryRecording,
    Write,
    true,               // offered by Export
    false,              // the window guesses why it failed
    ", one sheet each", // how pulvane-cli names the layout
};
