#include "recordings/XlsxExport.h"

#include "formats/XlsxWorkbook.h"
#include "units/ShownUnits.h"
#include "units/UnitLabels.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

std::string Utf8(const wxString& s) {
    return std::string(s.utf8_str());
}

// Cuts a UTF-8 text to at most `bytes` bytes without splitting a character; then to at most
// `chars` characters.
std::string CutUtf8(const std::string& text, size_t chars) {
    size_t count = 0, i = 0;
    while (i < text.size() && count < chars) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        if (i + len > text.size())
            break;
        i += len;
        ++count;
    }
    return text.substr(0, i);
}

lxw_datetime SampleTime(const wxDateTime& start, double seconds) {
    const wxDateTime at = start + wxTimeSpan::Milliseconds(static_cast<wxLongLong_t>(seconds * 1000.0 + 0.5));
    // One conversion into local time for all the fields: each Get* would convert again.
    const wxDateTime::Tm tm = at.GetTm();
    lxw_datetime d;
    d.year = tm.year;
    d.month = tm.mon + 1;
    d.day = tm.mday;
    d.hour = tm.hour;
    d.min = tm.min;
    d.sec = tm.sec + tm.msec / 1000.0;
    return d;
}

} // namespace

std::vector<std::string> XlsxSheetNames(const std::vector<Storage>& recordings) {
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (size_t i = 0; i < recordings.size(); ++i) {
        std::string title = Utf8(recordings[i].GetTitle());
        for (char& c : title) {
            if (std::strchr("[]:*?/\\'", c) || static_cast<unsigned char>(c) < 0x20)
                c = ' ';
        }
        std::string name = std::to_string(i + 1);
        if (!title.empty())
            name += " " + title;
        name = CutUtf8(name, 31);
        // Sheet names compare without case; a cut title can meet another.
        auto key = [](std::string s) {
            for (char& c : s)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return s;
        };
        if (taken.count(key(name)))
            name = std::to_string(i + 1);
        taken.insert(key(name));
        names.push_back(name);
    }
    return names;
}

std::string XlsxContinuationName(const std::string& sheetName, size_t part) {
    const std::string suffix = " (" + std::to_string(part) + ")";
    return CutUtf8(sheetName, 31 - suffix.size()) + suffix;
}

namespace {

// What the header rows and the table of one sheet hold; rows 0-2 and 4 above the samples.
constexpr lxw_row_t kHead = 4;

bool WriteSheet(XlsxWorkbook& book, const char* name, const Storage& s, const ShownUnits& shown,
                size_t first, size_t count, lxw_format* bold, lxw_format* when,
                lxw_format* seconds) {
    lxw_worksheet* sheet = book.AddSheet(name);
    if (!sheet)
        return false;
    const CsvUnitLabels labels = CsvLabels(shown);
    book.String(sheet, 0, 0, "Title", bold);
    book.String(sheet, 0, 1, XlsxWorkbook::CellText(Utf8(s.GetTitle())));
    book.String(sheet, 1, 0, "Start", bold);
    const bool dated = s.start.IsValid();
    if (dated) {
        lxw_datetime start = SampleTime(s.start, 0);
        book.DateTime(sheet, 1, 1, &start, when);
    } else {
        book.String(sheet, 1, 1, XlsxWorkbook::CellText(Utf8(s.GetStartText())));
    }
    book.String(sheet, 2, 0, "Information", bold);
    book.String(sheet, 2, 1, XlsxWorkbook::CellText(Utf8(s.note)));
    const std::string columns[] = {"Time (s)", "Date and time", "Flow (" + Utf8(labels.flow) + ")",
                                   "Volume (" + Utf8(labels.volume) + ")",
                                   "Pressure (" + Utf8(labels.pressure) + ")"};
    for (lxw_col_t c = 0; c < 5; ++c)
        book.String(sheet, kHead, c, columns[c], bold);
    book.Checked(worksheet_set_column(sheet, 0, 0, 10, nullptr));
    book.Checked(worksheet_set_column(sheet, 1, 1, 20, nullptr));
    book.Checked(worksheet_set_column(sheet, 2, 4, 16, nullptr));
    worksheet_freeze_panes(sheet, kHead + 1, 0);
    for (size_t k = 0; k < count && book.Ok(); ++k) {
        float t, f, p, v;
        s.GetSample(static_cast<int32_t>(first + k), t, f, p, v);
        const lxw_row_t row = kHead + 1 + static_cast<lxw_row_t>(k);
        book.Number(sheet, row, 0, t, seconds);
        if (dated) {
            lxw_datetime at = SampleTime(s.start, t);
            book.DateTime(sheet, row, 1, &at, when);
        }
        book.Number(sheet, row, 2, shown.Flow(f));
        book.Number(sheet, row, 3, shown.Volume(v));
        book.Number(sheet, row, 4, p);
    }
    return book.Ok();
}

} // namespace

bool WriteXlsxFile(const std::string& nativePath, const std::vector<Storage>& recordings,
                   std::string* error, size_t* samplesWritten, std::optional<FlowUnit> flowUnit) {
    if (samplesWritten)
        *samplesWritten = 0;
    XlsxWorkbook book(nativePath);
    auto fail = [&] {
        if (error)
            *error = book.Error();
        return false;
    };
    size_t total = 0;
    for (const Storage& s : recordings)
        total += static_cast<size_t>(s.GetSampleCount());
    // Rows go to the disk as they are written (a sheet's rows in order, one sheet after the
    // other), so that memory stays the same for any number of samples; zip64 where the parts
    // may pass what a plain zip file can hold.
    const bool zip64 = total > (size_t{1} << 24) || recordings.size() > 10000;
    if (!book.Open(true, zip64))
        return fail();
    lxw_format* bold = book.AddFormat();
    lxw_format* when = book.AddFormat();
    lxw_format* seconds = book.AddFormat();
    if (!book.Ok())
        return fail();
    format_set_bold(bold);
    format_set_num_format(when, "yyyy-mm-dd hh:mm:ss");
    format_set_num_format(seconds, "0.00");

    const std::vector<std::string> names = XlsxSheetNames(recordings);
    for (size_t i = 0; i < recordings.size(); ++i) {
        const Storage& s = recordings[i];
        const ShownUnits shown = flowUnit ? WriteFlowIn(s.Units(), *flowUnit) : AsStored(s.Units());
        const size_t samples = static_cast<size_t>(s.GetSampleCount());
        size_t part = 1, first = 0;
        do {
            const size_t count = std::min(samples - first, kXlsxSamplesPerSheet);
            const std::string name = part == 1 ? names[i] : XlsxContinuationName(names[i], part);
            if (!WriteSheet(book, name.c_str(), s, shown, first, count, bold, when, seconds))
                return fail();
            first += count;
            ++part;
        } while (first < samples);
    }
    if (recordings.empty() && !book.AddSheet(nullptr))
        return fail();
    std::vector<XlsxSheetRows> read;
    if (!book.Commit(&read))
        return fail();
    // The samples are the rows below the table's header, as the file holds them.
    if (samplesWritten && !recordings.empty())
        for (const XlsxSheetRows& sheet : read)
            *samplesWritten += sheet.lastRow > kHead + 1 ? sheet.lastRow - (kHead + 1) : 0;
    return true;
}
