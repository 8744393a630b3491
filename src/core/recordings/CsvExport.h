#pragma once
// One recording as a comma-separated text file for a spreadsheet: six header lines with its
// name, texts and units, then one line per sample (time, flow, volume, pressure). A text cell
// holding a comma, a double quote or a line break is quoted as RFC 4180 does, and one a
// spreadsheet would take for a formula starts with a single quote (files/CsvText.h).

#include "recordings/Storage.h"

#include "units/ShownUnits.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// The start text with ":", "/", ".", "," and "'" replaced by "_".
wxString ProposedCsvName(const wxString& startText);

// The file's bytes; shownPath is the path written on the first line. flowUnit is the unit the
// flows are written in, the volumes in the one beside it, values and labels converted together
// (units/ShownUnits.h WriteFlowIn); nothing, or the unit the values are in, writes them as
// they were saved.
std::string FormatCsv(const wxString& shownPath, const Storage& recording,
                      std::optional<FlowUnit> flowUnit);
// The six header lines of the file, each ending in "\n" (the samples are not looked at).
std::string FormatCsvHeader(const wxString& shownPath, const Storage& recording,
                            std::optional<FlowUnit> flowUnit);

// The file written a line at a time, for a recording too large to hold (the command line
// streams it from the workspace file): Open with the recording's texts and units (its samples
// are not looked at), Add each sample, then Commit. The target is replaced only by a Commit that
// succeeds, after the file read back has the count and CRC-32 of the lines written. The bytes
// are FormatCsv's.
class CsvFileWriter {
public:
    CsvFileWriter(const std::string& nativePath, const wxString& shownPath,
                  std::optional<FlowUnit> flowUnit);
    ~CsvFileWriter();
    CsvFileWriter(const CsvFileWriter&) = delete;
    CsvFileWriter& operator=(const CsvFileWriter&) = delete;
    bool Open(const Storage& header);
    void Add(float time, float flow, float pressure, float volume);
    bool Commit();
    // Why Open or Commit failed.
    const std::string& Error() const;
    size_t SamplesWritten() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

// Writes the file at nativePath through a temporary file that replaces it only when all was
// written and it reads back as written. Returns false (and the reason in *error) when the
// file was not written.
bool WriteCsvFile(const std::string& nativePath, const wxString& shownPath,
                  const Storage& recording, std::optional<FlowUnit> flowUnit,
                  std::string* error = nullptr);
