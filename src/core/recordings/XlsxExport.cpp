#include "recordings/XlsxExport.h"

#include "files/SafeFile.h"
#include "units/UnitLabels.h"

#include <xlsxwriter.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <unistd.h>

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
    lxw_datetime d;
    d.year = at.GetYear();
    d.month = at.GetMonth() + 1;
    d.day = at.GetDay();
    d.hour = at.GetHour();
    d.min = at.GetMinute();
    d.sec = at.GetSecond() + at.GetMillisecond() / 1000.0;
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

bool WriteXlsxFile(const std::string& nativePath, const std::vector<Storage>& recordings,
                   std::string* error, std::optional<FlowUnit> flowUnit) {
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    // The library writes a path of its own: a private temporary file, copied through SafeFile
    // onto the target so that a failure never leaves half a workbook there.
#ifdef _WIN32
    // The user's temporary folder ("/tmp" would be a folder at the root of the current drive).
    std::error_code noTemp;
    const std::string tmpdir = std::filesystem::temp_directory_path(noTemp).u8string();
    if (noTemp)
        return fail(noTemp.message());
    std::string temp = tmpdir + "/pulvane-xlsx-XXXXXX";
#else
    const char* tmpdir = std::getenv("TMPDIR");
    std::string temp = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/pulvane-xlsx-XXXXXX";
#endif
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return fail(std::strerror(errno));
    close(fd);
    struct Remove {
        std::string path;
        ~Remove() { std::remove(path.c_str()); }
    } removeTemp{temp};

    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = nullptr;
    lxw_workbook* book = workbook_new_opt(temp.c_str(), &options);
    if (!book)
        return fail("the workbook could not be started");
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* when = workbook_add_format(book);
    format_set_num_format(when, "yyyy-mm-dd hh:mm:ss");
    lxw_format* seconds = workbook_add_format(book);
    format_set_num_format(seconds, "0.00");

    const std::vector<std::string> names = XlsxSheetNames(recordings);
    for (size_t i = 0; i < recordings.size(); ++i) {
        const Storage& s = recordings[i];
        lxw_worksheet* sheet = workbook_add_worksheet(book, names[i].c_str());
        if (!sheet) {
            workbook_close(book);
            return fail("a sheet could not be added");
        }
        const ShownUnits shown = flowUnit ? WriteFlowIn(s.Units(), *flowUnit) : AsStored(s.Units());
        const CsvUnitLabels labels = CsvLabels(shown);
        worksheet_write_string(sheet, 0, 0, "Title", bold);
        worksheet_write_string(sheet, 0, 1, Utf8(s.GetTitle()).c_str(), nullptr);
        worksheet_write_string(sheet, 1, 0, "Start", bold);
        const bool dated = s.start.IsValid();
        if (dated) {
            lxw_datetime start = SampleTime(s.start, 0);
            worksheet_write_datetime(sheet, 1, 1, &start, when);
        } else {
            worksheet_write_string(sheet, 1, 1, Utf8(s.GetStartText()).c_str(), nullptr);
        }
        worksheet_write_string(sheet, 2, 0, "Information", bold);
        worksheet_write_string(sheet, 2, 1, Utf8(s.note).c_str(), nullptr);
        const lxw_row_t head = 4;
        const std::string columns[] = {"Time (s)", "Date and time",
                                       "Flow (" + Utf8(labels.flow) + ")",
                                       "Volume (" + Utf8(labels.volume) + ")",
                                       "Pressure (" + Utf8(labels.pressure) + ")"};
        for (lxw_col_t c = 0; c < 5; ++c)
            worksheet_write_string(sheet, head, c, columns[c].c_str(), bold);
        worksheet_set_column(sheet, 0, 0, 10, nullptr);
        worksheet_set_column(sheet, 1, 1, 20, nullptr);
        worksheet_set_column(sheet, 2, 4, 16, nullptr);
        worksheet_freeze_panes(sheet, head + 1, 0);
        for (int32_t k = 0; k < s.GetSampleCount(); ++k) {
            float t, f, p, v;
            s.GetSample(k, t, f, p, v);
            const lxw_row_t row = head + 1 + static_cast<lxw_row_t>(k);
            if (row >= LXW_ROW_MAX)
                break;
            worksheet_write_number(sheet, row, 0, t, seconds);
            if (dated) {
                lxw_datetime at = SampleTime(s.start, t);
                worksheet_write_datetime(sheet, row, 1, &at, when);
            }
            worksheet_write_number(sheet, row, 2, shown.Flow(f), nullptr);
            worksheet_write_number(sheet, row, 3, shown.Volume(v), nullptr);
            worksheet_write_number(sheet, row, 4, p, nullptr);
        }
    }
    if (recordings.empty())
        workbook_add_worksheet(book, nullptr);
    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR)
        return fail(lxw_strerror(closed));

    std::ifstream in(temp, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof())
        return fail("the workbook could not be read back");
    SafeFile file(nativePath);
    if (!file.Open())
        return fail(file.Error());
    file.Write(bytes);
    if (!file.Commit())
        return fail(file.Error());
    return true;
}
