#pragma once
// The recordings as an Excel workbook (.xlsx): one sheet per recording, its texts and units
// above a table of typed numbers (seconds, flow, volume, pressure) and the real date and time
// of every sample. A spreadsheet in any language reads it without guessing separators. A
// recording with more samples than a sheet holds goes on over further sheets, each with the
// same header.

#include "recordings/Storage.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A sheet's 1,048,576 rows less the five above the table.
constexpr size_t kXlsxSamplesPerSheet = 1048576 - 5;

// The sheet names the workbook gives the recordings: "1 title", "2 title"... within the 31
// characters a sheet name may have, without the characters it may not hold, each unique.
std::vector<std::string> XlsxSheetNames(const std::vector<Storage>& recordings);

// The name of a recording's part-th sheet (from 2 on): "1 Hydrant (2)", the sheet's name cut
// to leave room for the number within 31 characters.
std::string XlsxContinuationName(const std::string& sheetName, size_t part);

// Writes the workbook at nativePath; the previous file stays whole when anything fails, and
// nothing replaces it before it reads back whole. Returns false (and the reason in *error)
// when the file was not written; *samplesWritten is the samples its sheets hold as read back.
// With a flow unit, every recording's flows are written in it and its volumes in the one beside
// it, values and labels together (units/ShownUnits.h WriteFlowIn); without one, as saved.
bool WriteXlsxFile(const std::string& nativePath, const std::vector<Storage>& recordings,
                   std::string* error = nullptr, size_t* samplesWritten = nullptr,
                   std::optional<FlowUnit> flowUnit = std::nullopt);

// The same workbook from recordings that come one after the other with their samples, as a
// workspace file's reader streams them, holding no sample: Open with every recording's header
// (its samples need not be there; the vector stays while the writer writes) and the samples
// each will bring, then for each recording Begin and its samples, then Commit. Commit fails
// unless every recording came with the samples Open was told of.
class XlsxFileWriter {
public:
    XlsxFileWriter(const std::string& nativePath, std::optional<FlowUnit> flowUnit);
    ~XlsxFileWriter();
    XlsxFileWriter(const XlsxFileWriter&) = delete;
    XlsxFileWriter& operator=(const XlsxFileWriter&) = delete;

    bool Open(const std::vector<Storage>& recordings, const std::vector<size_t>& samples);
    void Begin();
    void Add(float time, float flow, float pressure, float volume);
    bool Commit();
    // The samples the workbook holds, as read back.
    size_t SamplesWritten() const;
    const std::string& Error() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
