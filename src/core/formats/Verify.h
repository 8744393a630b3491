#pragma once
// What a file just written must read back as before it replaces the file the user named. Every
// writer hands its synced temporary file to its format's check here (through SafeFile's
// Commit), so that a full disk, a write a library failed without saying so, or a part cut
// short never reaches the target. A new format adds its check to this header and a
// Verify<Format>.cpp beside it.
//
// Each check returns false with the reason, in the user's language (UTF-8), in why.

#include "recordings/WorkspaceFile.h"

class SafeFile;

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The workspace file reads back through the program's reader and, written again, gives the
// bytes the writer wrote: every recording, every sample, every value.
bool VerifyWorkspaceFile(const std::string& path, const WorkspaceFingerprint& written,
                         std::string& why);

// A CSV file reads back as records (RFC 4180) that are those of the text written, `records`
// of them: the recording's six header lines and a line per sample, or the register's header
// and a line per hydrant.
bool VerifyCsvFile(const std::string& path, const std::string& written, size_t records,
                   std::string& why);

// What a CSV writer that holds no text wrote: the count and CRC-32 of its bytes (before the
// platform's line ends) and the number of its records.
struct CsvFingerprint {
    uint64_t bytes = 0;
    uint32_t crc = 0;
    size_t records = 0;
};
// The same check against the fingerprint: the file, read back a block at a time with its line
// ends as written, has those records and those bytes.
bool VerifyCsvFile(const std::string& path, const CsvFingerprint& written, std::string& why);

// A GeoJSON FeatureCollection of `features` features.
bool VerifyGeoJsonFile(const std::string& path, size_t features, std::string& why);

// A workbook's sheet as the writer wrote it: its name, how many rows hold a cell and the
// number of the last of them (1 for the first row; 0 for a sheet without rows).
struct XlsxSheetRows {
    std::string name;
    uint64_t rows = 0;
    uint64_t lastRow = 0;
    bool operator==(const XlsxSheetRows& o) const {
        return name == o.name && rows == o.rows && lastRow == o.lastRow;
    }
};
// The workbook is a whole zip file (every part inflates to its size and CRC), every part is
// well-formed XML, and its sheets are these, in this order, with these rows.
bool VerifyXlsxFile(const std::string& path, const std::vector<XlsxSheetRows>& sheets,
                    std::string& why);
// Puts a written workbook in place once VerifyXlsxFile has found in it the sheets written;
// `read`, when given, receives them. False where the check or the commit failed: the file's
// Error() says why.
bool CommitVerifiedXlsx(SafeFile& file, const std::vector<XlsxSheetRows>& written,
                        std::vector<XlsxSheetRows>* read);
// What a workbook holds: its sheets in order with their rows; false, and why, where it is no
// whole workbook.
bool ReadXlsxSheets(const std::string& path, std::vector<XlsxSheetRows>& sheets, std::string& why);

// A complete PDF document of `pages` pages.
bool VerifyPdfFile(const std::string& path, int pages, std::string& why);

// Pictures of width × height pixels: a PNG whose chunks are whole and whose pixels inflate to
// that size, a Windows bitmap of that size, an SVG document that is well-formed XML.
bool VerifyPngFile(const std::string& path, int width, int height, std::string& why);
bool VerifyBmpFile(const std::string& path, int width, int height, std::string& why);
bool VerifySvgFile(const std::string& path, std::string& why);

// The checks' shared reason: "the file written does not read back whole: <detail>".
std::string ReadBackFailure(const std::string& detail);
// The whole file read back into bytes; false with the reason in why when it cannot be read.
bool ReadBackWhole(const std::string& path, std::string& bytes, std::string& why);
