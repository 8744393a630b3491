#pragma once
// An Excel workbook written through libxlsxwriter and proven before it replaces the target:
// the library writes a temporary file beside the target (its parts' scratch files go to the
// target's folder too), every call's result is checked, and Commit syncs the file, reads it
// back (VerifyXlsxFile: each part whole and well-formed, each sheet with the rows written)
// and only then renames it. Both xlsx exports, the recordings' and the register's, write here.

#include "files/SafeFile.h"
#include "formats/Verify.h"

#include <xlsxwriter.h>

#include <string>
#include <vector>

class XlsxWorkbook {
public:
    explicit XlsxWorkbook(std::string path);
    ~XlsxWorkbook();
    XlsxWorkbook(const XlsxWorkbook&) = delete;
    XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

    // constantMemory keeps a sheet's rows on the disk as they are written (they must then come
    // in order); zip64 lets the file pass 4 GiB.
    bool Open(bool constantMemory, bool zip64 = false);
    lxw_format* AddFormat(); // null once anything failed
    // A sheet of that name (null: the library's "Sheet1"); null once anything failed.
    lxw_worksheet* AddSheet(const char* name);

    // Each remembers the first failure (the library's reason); false once anything failed.
    bool String(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const std::string& text,
                lxw_format* format = nullptr);
    bool Number(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, double value,
                lxw_format* format = nullptr);
    bool DateTime(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, lxw_datetime* when,
                  lxw_format* format);
    // A call that sets up a sheet (columns, panes): its result.
    bool Checked(lxw_error result);

    // Closes the workbook and proves it; the rows each sheet holds, as read back, are in
    // *read. False leaves the target as it was.
    bool Commit(std::vector<XlsxSheetRows>* read = nullptr);
    bool Ok() const { return error.empty(); }
    const std::string& Error() const { return error; }

    // A cell holds at most 32767 characters: the text cut there, on a character's boundary.
    static std::string CellText(const std::string& text);

private:
    bool Write(lxw_worksheet* sheet, lxw_row_t row, lxw_error result);
    void Fail(const std::string& why);

    SafeFile file;
    lxw_workbook* book = nullptr;
    std::vector<std::pair<lxw_worksheet*, XlsxSheetRows>> sheets; // what was written
    long writes = 0;
    std::string error;
};
