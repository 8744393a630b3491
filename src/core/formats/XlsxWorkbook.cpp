#include "formats/XlsxWorkbook.h"

#include "i18n/Translate.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

std::string U8(const wxString& s) {
    return std::string(s.utf8_str());
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
#ifdef _WIN32
    const size_t back = path.find_last_of('\\');
    const size_t cut = slash == std::string::npos  ? back
                       : back == std::string::npos ? slash
                                                   : std::max(slash, back);
#else
    const size_t cut = slash;
#endif
    if (cut == std::string::npos)
        return ".";
    return cut == 0 ? std::string("/") : path.substr(0, cut);
}

} // namespace

XlsxWorkbook::XlsxWorkbook(std::string path) : file(std::move(path)) {}

XlsxWorkbook::~XlsxWorkbook() {
    // An unfinished workbook: its scratch files and memory go, nothing is packed; SafeFile
    // removes the temporary file.
    if (book)
        lxw_workbook_free(book);
}

void XlsxWorkbook::Fail(const std::string& why) {
    if (error.empty())
        error = why.empty() ? std::string(std::strerror(EIO)) : why;
}

bool XlsxWorkbook::Open(bool constantMemory, bool zip64) {
    if (!file.Open()) {
        Fail(file.Error());
        return false;
    }
    file.HandOver(); // the library writes the temporary file itself
    // The scratch files go where the workbook goes: a full system temporary folder (often a
    // small memory disk) does not cut the sheets, and the target's disk is the one whose room
    // counts.
    std::string scratch = FolderOf(file.TemporaryPath());
    lxw_workbook_options options = {};
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    options.tmpdir = &scratch[0];
    options.use_zip64 = zip64 ? LXW_TRUE : LXW_FALSE;
    book = workbook_new_opt(file.TemporaryPath().c_str(), &options);
    if (!book) {
        Fail(U8(_("the workbook could not be started")));
        return false;
    }
    return true;
}

lxw_format* XlsxWorkbook::AddFormat() {
    if (!Ok())
        return nullptr;
    lxw_format* format = workbook_add_format(book);
    if (!format)
        Fail(lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED));
    return format;
}

lxw_worksheet* XlsxWorkbook::AddSheet(const char* name) {
    if (!Ok())
        return nullptr;
    if (name && !Checked(workbook_validate_sheet_name(book, name)))
        return nullptr;
    lxw_worksheet* sheet = workbook_add_worksheet(book, name);
    if (!sheet) {
        // The name is a good one: what is left is a scratch file that could not be made.
        Fail(lxw_strerror(LXW_ERROR_CREATING_TMPFILE));
        return nullptr;
    }
    XlsxSheetRows rows;
    rows.name = name ? name : "Sheet" + std::to_string(sheets.size() + 1);
    sheets.emplace_back(sheet, rows);
    return sheet;
}

bool XlsxWorkbook::Write(lxw_worksheet* sheet, lxw_row_t row, lxw_error result) {
    // The seam for tests: a failing write, as a library call that failed would report it.
    if (result == LXW_NO_ERROR && SafeFile::SimulatedWriteFails(++writes)) {
        errno = EIO;
        Fail(std::strerror(EIO));
        return false;
    }
    if (result != LXW_NO_ERROR) {
        Fail(lxw_strerror(result));
        return false;
    }
    for (auto it = sheets.rbegin(); it != sheets.rend(); ++it) {
        if (it->first != sheet)
            continue;
        XlsxSheetRows& rows = it->second;
        const uint64_t number = uint64_t{row} + 1;
        if (number != rows.lastRow) {
            ++rows.rows;
            rows.lastRow = number;
        }
        break;
    }
    return true;
}

bool XlsxWorkbook::String(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col,
                          const std::string& text, lxw_format* format) {
    if (!Ok())
        return false;
    return Write(sheet, row, worksheet_write_string(sheet, row, col, text.c_str(), format));
}

bool XlsxWorkbook::Number(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, double value,
                          lxw_format* format) {
    if (!Ok())
        return false;
    return Write(sheet, row, worksheet_write_number(sheet, row, col, value, format));
}

bool XlsxWorkbook::DateTime(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, lxw_datetime* when,
                            lxw_format* format) {
    if (!Ok())
        return false;
    return Write(sheet, row, worksheet_write_datetime(sheet, row, col, when, format));
}

bool XlsxWorkbook::Checked(lxw_error result) {
    if (result != LXW_NO_ERROR)
        Fail(lxw_strerror(result));
    return Ok();
}

bool XlsxWorkbook::Commit(std::vector<XlsxSheetRows>* read) {
    if (!book) {
        Fail(U8(_("the workbook could not be started")));
        return false;
    }
    const lxw_error closed = workbook_close(book);
    book = nullptr;
    if (!Ok())
        return false;
    if (closed != LXW_NO_ERROR) {
        Fail(lxw_strerror(closed));
        return false;
    }
    std::vector<XlsxSheetRows> written;
    for (const auto& sheet : sheets)
        written.push_back(sheet.second);
    const bool committed = CommitVerifiedXlsx(file, written, read);
    if (!committed)
        Fail(file.Error());
    return committed;
}

std::string XlsxWorkbook::CellText(const std::string& s) {
    // Bytes are never fewer than characters: a cut at 32767 bytes is within the limit.
    if (s.size() <= 32767)
        return s;
    size_t cut = 32767;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
        --cut;
    return s.substr(0, cut);
}
