/*
 * Writes an xlsx workbook as a stream: the XML of each sheet passes through one buffer into a zip
 * while the cells arrive, and only the row counts are kept. Open comes first, then AddSheet
 * followed by that sheet's cells, and Commit last. Open writes the parts that need no cells,
 * AddSheet ends the sheet before it, and Commit adds the sheet list and the styles, then hands the
 * row counts to CommitVerifiedXlsx. Errors along the way are kept by Fail, so the cell methods
 * return nothing and the caller learns the outcome from Ok or Commit.
 */
#include "formats/StreamedWorkbook.h"

#include "formats/ZipWriter.h"

#include <wx/datetime.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

constexpr size_t kBuffer = 1 << 16;
// The longest case comes to 101 bytes: 26 to close one row and open the next, 24 for the
// reference, 15 for the style, 36 for the value and its tags. Recount when a cell gets another
// attribute, because the cell methods write into this room unchecked.
constexpr size_t kCellRoom = 128; // one number cell at most, its tags and reference included

const char kXmlHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const char kMain[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char kRelations[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char kPackageRelations[] = "http://schemas.openxmlformats.org/package/2006/relationships";

// "A" for column 0, "Z", "AA"...
char* ColumnName(char* at, uint32_t column) {
    char letters[8];
    int n = 0;
    // Base 26 without a zero digit, so one is taken off before each division. Column 27 starts
    // with c = 28, which gives 'B' and leaves 1, which gives 'A'; reversed, that is "AB". A 32-bit
    // column needs seven letters at most.
    for (uint32_t c = column + 1; c > 0; c = (c - 1) / 26)
        letters[n++] = static_cast<char>('A' + (c - 1) % 26);
    while (n > 0)
        *at++ = letters[--n];
    return at;
}

// The largest 64-bit number has 20 digits, so 24 bytes are enough; the caller must have them free.
// Returns the place after the last digit and writes no closing zero.
char* Unsigned(char* at, uint64_t value) {
    return std::to_chars(at, at + 24, value).ptr;
}

// Row and column count from 0 here and the row from 1 in the file: row 4, column 2 is "C5". The
// row is widened before the 1 is added, so the largest uint32_t does not wrap to 0.
std::string Reference(uint32_t row, uint32_t column) {
    char text[32];
    char* end = Unsigned(ColumnName(text, column), uint64_t{row} + 1);
    return std::string(text, end);
}

// Text for an XML attribute or element.
std::string Escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A column width in characters as Excel stores it: with the padding of its cells.
double StoredWidth(double characters) {
    // Rounded down to 1/256 of a character: 10 gives 75 / 7 = 10.714, which is stored as 2742 /
    // 256 = 10.7109375.
    return std::floor((characters * 7 + 5) / 7 * 256) / 256;
}

// to_chars gives the shortest text that reads back as the same double, with a dot for the decimal
// point whatever the locale.
std::string NumberText(double v) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, v).ptr);
}

// A cut at 32767 bytes is within the limit: bytes are never fewer than characters.
size_t CellTextLength(const std::string& s) {
    if (s.size() <= 32767)
        return s.size();
    // The cut steps back over UTF-8 continuation bytes (10xxxxxx) so that no character is split.
    // If s[32767] is the second byte of a two-byte character, the cut moves to 32766 and the whole
    // character is dropped.
    size_t cut = 32767;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

StreamedWorkbook::StreamedWorkbook(std::string path) : file(std::move(path)) {}

StreamedWorkbook::~StreamedWorkbook() = default;

bool StreamedWorkbook::Ok() const {
    return error.empty() && file.Ok();
}

void StreamedWorkbook::Fail(const std::string& why) {
    // The first reason stays, since later ones are often its consequence. An empty reason is
    // replaced by the system's text for EIO, because Ok reads an empty error as success.
    if (error.empty())
        error = why.empty() ? std::string(std::strerror(EIO)) : why;
}

bool StreamedWorkbook::Open(size_t sheetCount) {
    if (!file.Open()) {
        Fail(file.Error());
        return false;
    }
    zip = std::make_unique<ZipWriter>(file);
    buffer.resize(kBuffer + kCellRoom);
    // A workbook needs at least one sheet, so 0 counts as 1; Commit adds the empty sheet that
    // keeps this promise.
    sheetsPromised = std::max<size_t>(sheetCount, 1);

    // The parts that do not depend on the cells go first, the content types at the very
    // front, where tools that tell files apart look for them.
    zip->Begin("[Content_Types].xml");
    Put(kXmlHead);
    Put("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/docProps/core.xml\" "
        "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+"
        "xml\"/>"
        "<Override PartName=\"/xl/styles.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>");
    // The content types name every sheet but go out before the first cell, so the number is fixed
    // from here on. AddSheet refuses a sheet beyond it, and Commit fails when there are fewer.
    for (size_t i = 1; i <= sheetsPromised; ++i)
        Put("<Override PartName=\"/xl/worksheets/sheet" + std::to_string(i) +
            ".xml\" ContentType=\"application/"
            "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>");
    Put("</Types>");
    // Every part is flushed before its End; bytes left in the buffer would land in the next part.
    Flush();
    zip->End();

    zip->Begin("_rels/.rels");
    Put(kXmlHead);
    Put(std::string("<Relationships xmlns=\"") + kPackageRelations +
        "\"><Relationship Id=\"rId1\" Type=\"" + kRelations +
        "/officeDocument\" Target=\"xl/workbook.xml\"/><Relationship Id=\"rId2\" Type=\"" +
        kPackageRelations +
        "/metadata/core-properties\" Target=\"docProps/core.xml\"/></Relationships>");
    Flush();
    zip->End();

    // Formatted in UTC, which the closing Z states.
    const std::string now =
        std::string(wxDateTime::Now().Format("%Y-%m-%dT%H:%M:%SZ", wxDateTime::UTC).utf8_str());
    zip->Begin("docProps/core.xml");
    Put(kXmlHead);
    Put("<cp:coreProperties "
        "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
        "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
        "<dcterms:created xsi:type=\"dcterms:W3CDTF\">" +
        now + "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + now +
        "</dcterms:modified></cp:coreProperties>");
    Flush();
    zip->End();
    return Ok();
}

int StreamedWorkbook::AddStyle(bool bold, const std::string& numberFormat) {
    // The number returned is the style's place in the cellXfs list that Commit writes, so the
    // order must not change and a style may still be added after cells were written. Equal styles
    // are not merged. Cells with style 0 carry no style attribute, which the format reads as entry
    // 0.
    styles.push_back(Style{bold, numberFormat});
    return static_cast<int>(styles.size() - 1);
}

void StreamedWorkbook::Flush() {
    if (used > 0 && zip)
        zip->Write(buffer.data(), used);
    used = 0;
}

// Returns where the next size bytes may go, without counting them: the caller writes them and then
// moves used itself. size must fit the whole buffer, and the pointer is stale after the next Flush
// or Put.
char* StreamedWorkbook::Room(size_t size) {
    if (used + size > buffer.size())
        Flush();
    return buffer.data() + used;
}

void StreamedWorkbook::Put(const char* text, size_t size) {
    if (used + size > buffer.size())
        Flush();
    // Larger than the whole buffer: it goes straight to the zip. The test above has flushed by
    // then, so the bytes keep their order.
    if (size > buffer.size()) {
        zip->Write(text, size);
        return;
    }
    std::memcpy(buffer.data() + used, text, size);
    used += size;
}

void StreamedWorkbook::AddSheet(const Sheet& s) {
    if (!zip)
        return;
    EndSheet();
    const size_t number = sheets.size() + 1;
    XlsxSheetRows rows;
    rows.name = s.name;
    sheets.push_back(rows);
    // A sheet too many is listed but not begun. inSheet stays false, so its cells are dropped, and
    // the error set here makes Commit fail.
    if (number > sheetsPromised) {
        Fail(std::strerror(EINVAL));
        return;
    }
    zip->Begin("xl/worksheets/sheet" + std::to_string(number) + ".xml");
    inSheet = true;
    inRow = false;
    std::string head = kXmlHead;
    head += std::string("<worksheet xmlns=\"") + kMain + "\" xmlns:r=\"" + kRelations +
            "\"><dimension ref=\"A1";
    // The extent stands before the cells, so the caller has to know it in advance. Both values
    // count from 0: row 9 and column 2 give "A1:C10".
    if (s.lastRow > 0 || s.lastColumn > 0)
        head += ":" + Reference(s.lastRow, s.lastColumn);
    head += "\"/><sheetViews><sheetView ";
    if (number == 1)
        head += "tabSelected=\"1\" ";
    head += "workbookViewId=\"0\"";
    if (s.frozenRows > 0) {
        // The row after the frozen ones is the first that scrolls: with one frozen row that is
        // Reference(1, 0), "A2".
        head += "><pane ySplit=\"" + std::to_string(s.frozenRows) + "\" topLeftCell=\"" +
                Reference(s.frozenRows, 0) +
                "\" activePane=\"bottomLeft\" state=\"frozen\"/><selection "
                "pane=\"bottomLeft\"/></sheetView>";
    } else {
        head += "/>";
    }
    head += "</sheetViews><sheetFormatPr defaultRowHeight=\"15\"/>";
    if (!s.widths.empty()) {
        head += "<cols>";
        // Neighbours of the same width share one element: widths 12, 12, 8 give columns 1 to 2 and
        // then column 3.
        for (size_t first = 0; first < s.widths.size();) {
            size_t last = first;
            while (last + 1 < s.widths.size() && s.widths[last + 1] == s.widths[first])
                ++last;
            head += "<col min=\"" + std::to_string(first + 1) + "\" max=\"" +
                    std::to_string(last + 1) + "\" width=\"" +
                    NumberText(StoredWidth(s.widths[first])) + "\" customWidth=\"1\"/>";
            first = last + 1;
        }
        head += "</cols>";
    }
    head += "<sheetData>";
    Put(head);
}

void StreamedWorkbook::EndSheet() {
    // Nothing to do without an open sheet, so AddSheet and Commit call this without asking first.
    if (!inSheet)
        return;
    if (inRow)
        Put("</row>", 6);
    Put("</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
        "header=\"0.3\" footer=\"0.3\"/></worksheet>");
    Flush();
    zip->End();
    inSheet = inRow = false;
}

// Opens the cell's tag up to where its type or its value follows.
void StreamedWorkbook::Cell(uint32_t r, uint32_t column, int style) {
    // This one request covers a whole number cell, so Number and Measurement write their value
    // behind the tag without asking again. Nothing may flush in between.
    char* at = Room(kCellRoom);
    // Cells must come row by row. Returning to an earlier row would open a second element with the
    // same number and count that row twice.
    if (!inRow || r != row) {
        if (inRow) {
            std::memcpy(at, "</row>", 6);
            at += 6;
        }
        std::memcpy(at, "<row r=\"", 8);
        at = Unsigned(at + 8, uint64_t{r} + 1);
        *at++ = '"';
        *at++ = '>';
        inRow = true;
        row = r;
        XlsxSheetRows& rows = sheets.back();
        // rows counts the rows that hold a cell, lastRow is the number of the latest one, from 1:
        // cells in rows 0 and 4 give 2 and 5.
        ++rows.rows;
        rows.lastRow = uint64_t{r} + 1;
    }
    std::memcpy(at, "<c r=\"", 6);
    at = Unsigned(ColumnName(at + 6, column), uint64_t{r} + 1);
    *at++ = '"';
    if (style > 0) {
        std::memcpy(at, " s=\"", 4);
        at = Unsigned(at + 4, static_cast<uint64_t>(style));
        *at++ = '"';
    }
    used = static_cast<size_t>(at - buffer.data());
}

void StreamedWorkbook::Number(uint32_t r, uint32_t column, double value, int style) {
    if (!inSheet)
        return;
    Cell(r, column, style);
    char* at = buffer.data() + used;
    // A number cell cannot hold infinity or NaN, so an error cell showing #NUM! takes its place.
    if (std::isfinite(value)) {
        std::memcpy(at, "><v>", 4);
        at = std::to_chars(at + 4, at + 40, value).ptr;
    } else {
        std::memcpy(at, " t=\"e\"><v>#NUM!", 15);
        at += 15;
    }
    std::memcpy(at, "</v></c>", 8);
    used = static_cast<size_t>(at + 8 - buffer.data());
}

// Written at float precision: 0.1f comes out as 0.1, where the same value widened to double would
// read 0.10000000149011612. Only infinity and NaN go through Number, which writes no digits for
// them.
void StreamedWorkbook::Measurement(uint32_t r, uint32_t column, float value, int style) {
    if (!inSheet)
        return;
    if (!std::isfinite(value)) {
        Number(r, column, value, style);
        return;
    }
    Cell(r, column, style);
    char* at = buffer.data() + used;
    std::memcpy(at, "><v>", 4);
    at = std::to_chars(at + 4, at + 40, value).ptr;
    std::memcpy(at, "</v></c>", 8);
    used = static_cast<size_t>(at + 8 - buffer.data());
}

void StreamedWorkbook::Text(uint32_t r, uint32_t column, const std::string& text, int style) {
    if (!inSheet)
        return;
    const size_t length = CellTextLength(text);
    // An empty text is a blank cell, which only a look makes worth writing.
    if (length == 0) {
        if (style > 0) {
            Cell(r, column, style);
            Put("/>", 2);
        }
        return;
    }
    // Cell's room is for the tag only; the text may be longer and goes through Put, which flushes
    // as needed.
    Cell(r, column, style);
    // Spaces at either end stay only where the text says so.
    const bool spaced = (std::strchr(" \t\n\r", text[0]) != nullptr ||
                         std::strchr(" \t\n\r", text[length - 1]) != nullptr);
    Put(spaced ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">" : " t=\"inlineStr\"><is><t>");
    // start is the first byte not yet written. Unchanged stretches go out in one piece when a
    // replacement is due: "a<b" is put as "a", "&lt;" and "b".
    size_t start = 0;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const char* replacement = nullptr;
        char escape[8];
        if (c == '&')
            replacement = "&amp;";
        else if (c == '<')
            replacement = "&lt;";
        else if (c == '>')
            replacement = "&gt;";
        else if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') ||
                 (c == '_' && i + 6 < length && text[i + 1] == 'x' && IsHex(text[i + 2]) &&
                  IsHex(text[i + 3]) && IsHex(text[i + 4]) && IsHex(text[i + 5]) &&
                  text[i + 6] == '_')) {
            // What XML cannot hold, and a text that would read as such an escape, as
            // spreadsheets escape them: _xHHHH_.
            std::snprintf(escape, sizeof escape, "_x%04X_", c);
            replacement = escape;
        }
        if (!replacement)
            continue;
        Put(text.data() + start, i - start);
        Put(replacement, std::strlen(replacement));
        start = i + 1;
    }
    Put(text.data() + start, length - start);
    Put("</t></is></c>");
}

bool StreamedWorkbook::Commit(std::vector<XlsxSheetRows>* read) {
    // zip is null before a successful Open and again once a Commit has finished the zip, so a
    // second Commit fails here and writes nothing.
    if (!zip) {
        Fail(file.Error());
        return false;
    }
    if (sheets.empty())
        AddSheet(Sheet{"Sheet1", {}, 0, 0, 0});
    EndSheet();
    // A file that failed is the cause, whatever its writer left out after it (the sheets not
    // begun once it had failed, which depends on when its blocks reached it).
    if (!file.Ok()) {
        Fail(file.Error());
        return false;
    }
    if (sheets.size() != sheetsPromised)
        Fail(std::strerror(EINVAL));
    if (!Ok()) {
        Fail(file.Error());
        return false;
    }

    zip->Begin("xl/workbook.xml");
    Put(kXmlHead);
    Put(std::string("<workbook xmlns=\"") + kMain + "\" xmlns:r=\"" + kRelations +
        "\"><workbookPr/><bookViews><workbookView/></bookViews><sheets>");
    // The place in sheets sets the sheet id, the relation id and the part's name alike; the
    // relations below must use the same numbers. The styles take the next id, rId3 with two
    // sheets.
    for (size_t i = 0; i < sheets.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        Put("<sheet name=\"" + Escaped(sheets[i].name) + "\" sheetId=\"" + n + "\" r:id=\"rId" + n +
            "\"/>");
    }
    Put("</sheets></workbook>");
    Flush();
    zip->End();

    zip->Begin("xl/_rels/workbook.xml.rels");
    Put(kXmlHead);
    Put(std::string("<Relationships xmlns=\"") + kPackageRelations + "\">");
    for (size_t i = 0; i < sheets.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        Put("<Relationship Id=\"rId" + n + "\" Type=\"" + kRelations +
            "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>");
    }
    Put("<Relationship Id=\"rId" + std::to_string(sheets.size() + 1) + "\" Type=\"" + kRelations +
        "/styles\" Target=\"styles.xml\"/></Relationships>");
    Flush();
    zip->End();

    // Number formats of our own are numbered from 164 on, after Excel's built-in ones.
    std::map<std::string, int> formats;
    std::string formatList;
    for (const Style& s : styles) {
        // Each distinct format gets one number: "0.0", "0.00" and "0.0" again give 164, 165 and
        // 164.
        if (s.numberFormat.empty() || formats.count(s.numberFormat))
            continue;
        const int id = 164 + static_cast<int>(formats.size());
        formats[s.numberFormat] = id;
        formatList += "<numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"" +
                      Escaped(s.numberFormat) + "\"/>";
    }
    zip->Begin("xl/styles.xml");
    Put(kXmlHead);
    Put(std::string("<styleSheet xmlns=\"") + kMain + "\">");
    if (!formats.empty())
        Put("<numFmts count=\"" + std::to_string(formats.size()) + "\">" + formatList +
            "</numFmts>");
    // Font 0 is plain and font 1 bold; the fontId values below depend on that order.
    Put("<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/>"
        "</font><font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
        "</fonts><fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill><fill>"
        "<patternFill patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border>"
        "<left/><right/><top/><bottom/><diagonal/></border></borders><cellStyleXfs "
        "count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
        "</cellStyleXfs>");
    Put("<cellXfs count=\"" + std::to_string(styles.size()) + "\">");
    for (const Style& s : styles) {
        // The loop above has entered every format that is not empty, so this lookup finds it and
        // adds none. 0 is the general format.
        const int format = s.numberFormat.empty() ? 0 : formats[s.numberFormat];
        Put("<xf numFmtId=\"" + std::to_string(format) + "\" fontId=\"" + (s.bold ? "1" : "0") +
            "\" fillId=\"0\" borderId=\"0\" xfId=\"0\"" + (s.bold ? " applyFont=\"1\"" : "") +
            (format ? " applyNumberFormat=\"1\"" : "") + "/>");
    }
    Put("</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
        "builtinId=\"0\"/></cellStyles></styleSheet>");
    Flush();
    zip->End();

    if (!zip->Finish()) {
        // The zip's own reason goes first; the file's is used when the zip has none.
        Fail(!zip->Error().empty() ? zip->Error() : file.Error());
        return false;
    }
    zip.reset(); // its threads end before the file is read back
    const std::vector<XlsxSheetRows> written = sheets;
    const bool committed = CommitVerifiedXlsx(file, written, read);
    if (!committed)
        Fail(file.Error());
    return committed;
}
