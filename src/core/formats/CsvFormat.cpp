// The CSV of one recording (recordings/CsvExport.h).
#include "formats/Formats.h"

#include "i18n/Translate.h"
#include "recordings/CsvExport.h"

namespace {

bool Write(const RecordingExport& what, std::string* error) {
    if (!what.recording) {
        if (error)
            *error = "no recording chosen";
        return false;
    }
    return WriteCsvFile(what.path, what.shownPath, *what.recording, what.flowUnit, error);
}

} // namespace

extern const RecordingFormat kCsvFormat;
const RecordingFormat kCsvFormat = {
    "csv",
    ".csv",
    wxTRANSLATE("Soubory aplikace Excel (*.csv)|*.csv"),
    RecordingFormat::Holds::OneRecording,
    Write,
    true, // offered by Export
    true, // the window guesses why it failed
    "",   // how pulvane-cli names the layout
};
