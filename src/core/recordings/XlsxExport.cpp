#include "recordings/XlsxExport.h"

#include "device/CivilDays.h"
#include "formats/StreamedWorkbook.h"
#include "units/ShownUnits.h"
#include "units/UnitLabels.h"

#include <algorithm>
#include <cerrno>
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
        // The lead byte gives the length of the character. For é (0xC3 0xA9), 0xC3 >> 5 is 6, so i
        // moves by 2 bytes and count by 1.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        // A character cut short at the end of the text is dropped whole rather than copied in
        // part.
        if (i + len > text.size())
            break;
        i += len;
        ++count;
    }
    return text.substr(0, i);
}

// The local date and time `seconds` after start as Excel counts it: days since 1899-12-30 and
// the fraction of the day, with the 29 February 1900 that Excel believes in.
double SampleTime(const wxDateTime& start, double seconds) {
    const wxDateTime at =
        start + wxTimeSpan::Milliseconds(static_cast<wxLongLong_t>(seconds * 1000.0 + 0.5));
    // One conversion into local time for all the fields: each Get* would convert again.
    const wxDateTime::Tm tm = at.GetTm();
    int64_t days = DaysFromCivil(tm.year, static_cast<unsigned>(tm.mon) + 1, tm.mday) -
                   DaysFromCivil(1899, 12, 30);
    if (days < 61)
        --days;
    const double second = tm.sec + tm.msec / 1000.0;
    return static_cast<double>(days) +
           (tm.hour * 60 * 60 + tm.min * 60 + second) / (24 * 60 * 60.0);
}

} // namespace

std::vector<std::string> XlsxSheetNames(const std::vector<Storage>& recordings) {
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (size_t i = 0; i < recordings.size(); ++i) {
        std::string title = Utf8(recordings[i].GetTitle());
        for (char& c : title) {
            // Bytes of multi-byte UTF-8 characters are 0x80 or above, so replacing single bytes
            // here cannot break such a character.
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
constexpr uint32_t kHead = 4;

// The sheets a recording of that many samples takes.
size_t SheetsOf(size_t samples) {
    return samples == 0 ? 1 : (samples + kXlsxSamplesPerSheet - 1) / kXlsxSamplesPerSheet;
}

} // namespace

struct XlsxFileWriter::Impl {
    Impl(const std::string& path, std::optional<FlowUnit> unit) : book(path), flowUnit(unit) {}

    StreamedWorkbook book;
    std::optional<FlowUnit> flowUnit;
    const std::vector<Storage>* recordings = nullptr;
    std::vector<size_t> samples;
    std::vector<std::string> names;
    int bold = 0, when = 0, seconds = 0;
    // The recording being written: its index, its units, the samples it has brought.
    size_t current = 0;
    bool begun = false;
    ShownUnits shown{RecordingUnits{}};
    bool dated = false;
    size_t added = 0;
    size_t begins = 0;   // recordings begun
    bool unlike = false; // a recording with other samples than announced
    std::string error;
    size_t samplesWritten = 0;

    // A sheet of the current recording from its sample `first` on, with its header rows.
    void StartSheet(size_t first) {
        const Storage& s = (*recordings)[current];
        const size_t part = first / kXlsxSamplesPerSheet + 1;
        const size_t count = std::min(samples[current] - first, kXlsxSamplesPerSheet);
        StreamedWorkbook::Sheet sheet;
        sheet.name = part == 1 ? names[current] : XlsxContinuationName(names[current], part);
        sheet.widths = {10, 20, 16, 16, 16};
        sheet.frozenRows = kHead + 1;
        sheet.lastRow = kHead + static_cast<uint32_t>(count);
        sheet.lastColumn = 4;
        book.AddSheet(sheet);
        const CsvUnitLabels labels = CsvLabels(shown);
        book.Text(0, 0, "Title", bold);
        book.Text(0, 1, Utf8(s.GetTitle()));
        book.Text(1, 0, "Start", bold);
        if (dated)
            book.Number(1, 1, SampleTime(s.start, 0), when);
        else
            book.Text(1, 1, Utf8(s.GetStartText()));
        book.Text(2, 0, "Information", bold);
        book.Text(2, 1, Utf8(s.note));
        const std::string columns[] = {
            "Time (s)", "Date and time", "Flow (" + Utf8(labels.flow) + ")",
            "Volume (" + Utf8(labels.volume) + ")", "Pressure (" + Utf8(labels.pressure) + ")"};
        for (uint32_t c = 0; c < 5; ++c)
            book.Text(kHead, c, columns[c], bold);
    }
};

XlsxFileWriter::XlsxFileWriter(const std::string& nativePath, std::optional<FlowUnit> flowUnit)
    : impl(std::make_unique<Impl>(nativePath, flowUnit)) {}

XlsxFileWriter::~XlsxFileWriter() = default;

bool XlsxFileWriter::Open(const std::vector<Storage>& recordings,
                          const std::vector<size_t>& samples) {
    Impl& d = *impl;
    d.recordings = &recordings;
    d.samples = samples;
    d.samples.resize(recordings.size());
    size_t sheets = 0;
    for (size_t n : d.samples)
        sheets += SheetsOf(n);
    if (!d.book.Open(sheets))
        return false;
    d.bold = d.book.AddStyle(true);
    d.when = d.book.AddStyle(false, "yyyy-mm-dd hh:mm:ss");
    d.seconds = d.book.AddStyle(false, "0.00");
    d.names = XlsxSheetNames(recordings);
    return d.book.Ok();
}

void XlsxFileWriter::Begin() {
    Impl& d = *impl;
    if (d.begun) {
        d.unlike = d.unlike || d.current >= d.samples.size() || d.added != d.samples[d.current];
        ++d.current;
    }
    d.begun = true;
    ++d.begins;
    d.added = 0;
    if (d.current >= d.samples.size() || !d.book.Ok())
        return;
    const Storage& s = (*d.recordings)[d.current];
    d.shown = d.flowUnit ? WriteFlowIn(s.Units(), *d.flowUnit) : AsStored(s.Units());
    d.dated = s.start.IsValid();
    d.StartSheet(0);
}

void XlsxFileWriter::Add(float t, float f, float p, float v) {
    Impl& d = *impl;
    if (!d.begun || d.current >= d.samples.size() || d.added >= d.samples[d.current]) {
        d.unlike = true; // more than Open was told of
        return;
    }
    const size_t k = d.added % kXlsxSamplesPerSheet;
    if (k == 0 && d.added > 0)
        d.StartSheet(d.added);
    ++d.added;
    StreamedWorkbook& book = d.book;
    const uint32_t row = kHead + 1 + static_cast<uint32_t>(k);
    book.Measurement(row, 0, t, d.seconds);
    if (d.dated)
        book.Number(row, 1, SampleTime((*d.recordings)[d.current].start, t), d.when);
    // A converted value keeps the measurement's precision, as the CSV's does.
    book.Measurement(row, 2, static_cast<float>(d.shown.Flow(f)));
    book.Measurement(row, 3, static_cast<float>(d.shown.Volume(v)));
    book.Measurement(row, 4, p);
}

bool XlsxFileWriter::Commit() {
    Impl& d = *impl;
    d.samplesWritten = 0;
    if (d.begun)
        d.unlike = d.unlike || d.current >= d.samples.size() || d.added != d.samples[d.current];
    if (d.unlike || d.begins != d.samples.size()) {
        d.error = std::strerror(EINVAL);
        return false;
    }
    std::vector<XlsxSheetRows> read;
    if (!d.book.Commit(&read))
        return false;
    // The samples are the rows below the table's header, as the file holds them.
    if (!d.samples.empty())
        for (const XlsxSheetRows& sheet : read)
            d.samplesWritten += sheet.lastRow > kHead + 1 ? sheet.lastRow - (kHead + 1) : 0;
    return true;
}

size_t XlsxFileWriter::SamplesWritten() const {
    return impl->samplesWritten;
}

const std::string& XlsxFileWriter::Error() const {
    return impl->error.empty() ? impl->book.Error() : impl->error;
}

bool WriteXlsxFile(const std::string& nativePath, const std::vector<Storage>& recordings,
                   std::string* error, size_t* samplesWritten, std::optional<FlowUnit> flowUnit) {
    if (samplesWritten)
        *samplesWritten = 0;
    XlsxFileWriter writer(nativePath, flowUnit);
    std::vector<size_t> samples;
    for (const Storage& s : recordings)
        samples.push_back(static_cast<size_t>(s.GetSampleCount()));
    bool ok = writer.Open(recordings, samples);
    for (size_t i = 0; i < recordings.size() && ok; ++i) {
        const Storage& s = recordings[i];
        writer.Begin();
        for (size_t k = 0; k < samples[i]; ++k)
            writer.Add(s.time[k], s.flow[k], s.pressure[k], s.volume[k]);
    }
    ok = ok && writer.Commit();
    if (!ok && error)
        *error = writer.Error();
    if (ok && samplesWritten)
        *samplesWritten = writer.SamplesWritten();
    return ok;
}
