#pragma once
// An Excel workbook written cell by cell straight into its zip file (ZipWriter), for sheets of
// a million rows: nothing of a sheet is held but the block being deflated, the numbers are
// written in the shortest text that reads back as them, and the parts deflate on several
// threads. The file goes through SafeFile and is proven like every xlsx file
// (VerifyXlsxFile: each part whole and well-formed, each sheet with the rows written) before it
// replaces the target.
//
// Cells come row by row, rows in ascending order, and in a row column by column; a row
// without cells is not written.

#include "files/SafeFile.h"
#include "formats/Verify.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ZipWriter;

class StreamedWorkbook {
public:
    explicit StreamedWorkbook(std::string path);
    ~StreamedWorkbook();
    StreamedWorkbook(const StreamedWorkbook&) = delete;
    StreamedWorkbook& operator=(const StreamedWorkbook&) = delete;

    // Starts the file of a workbook of `sheets` sheets (at least one), as many as AddSheet
    // will add.
    bool Open(size_t sheets);
    // A look of cells, bold or with a number format ("0.00", "yyyy-mm-dd hh:mm:ss"); 0 is the
    // plain one.
    int AddStyle(bool bold, const std::string& numberFormat = std::string());

    struct Sheet {
        std::string name;
        std::vector<double> widths; // of the first columns, in characters
        uint32_t frozenRows = 0;    // kept in view at the top
        uint32_t lastRow = 0;       // the last row and column a cell will be in, from 0
        uint32_t lastColumn = 0;
    };
    // Ends the sheet before, if any, and starts this one.
    void AddSheet(const Sheet& sheet);

    // A text (cut at the 32767 characters a cell holds).
    void Text(uint32_t row, uint32_t column, const std::string& text, int style = 0);
    // A number, in the shortest text that reads back as it; one that is no finite number
    // becomes Excel's #NUM! error.
    void Number(uint32_t row, uint32_t column, double value, int style = 0);
    // A single-precision measurement, in its shortest text ("1.67", not "1.669999957084656"):
    // the digits it has, read back as the same float.
    void Measurement(uint32_t row, uint32_t column, float value, int style = 0);

    // Writes the rest of the workbook, syncs the file, reads it back and only then renames it
    // over the target; the rows each sheet holds, as read back, are in *read. False leaves the
    // target as it was.
    bool Commit(std::vector<XlsxSheetRows>* read = nullptr);
    bool Ok() const;
    // The first failure: the workbook's own, or the file's (the errno text).
    const std::string& Error() const { return error.empty() ? file.Error() : error; }

private:
    void Cell(uint32_t row, uint32_t column, int style);
    void EndSheet();
    void Put(const char* text, size_t size);
    void Put(const std::string& text) { Put(text.data(), text.size()); }
    char* Room(size_t size);
    void Flush();
    void Fail(const std::string& why);

    SafeFile file;
    std::unique_ptr<ZipWriter> zip;
    size_t sheetsPromised = 0;
    std::vector<XlsxSheetRows> sheets; // what was written
    bool inSheet = false, inRow = false;
    uint32_t row = 0;
    struct Style {
        bool bold;
        std::string numberFormat;
    };
    std::vector<Style> styles{Style{false, std::string()}};
    std::vector<char> buffer;
    size_t used = 0;
    std::string error;
};
