/*
 * Turns a recording into CSV text, either whole in memory or a line at a time into a file; both
 * ways share FormatCsvHeader and SampleLine, so their bytes agree. UnitsWritten chooses the units,
 * and the header's labels and the sample values both follow that choice. CsvFileWriter keeps a
 * running CRC and byte count of what it hands to SafeFile, and Commit has VerifyCsvFile compare
 * the temporary file with them. Open must succeed before the first Add, and Commit comes last;
 * WriteCsvFile runs that sequence for a recording held in memory.
 */
#include "recordings/CsvExport.h"

#include "files/CsvText.h"
#include "files/SafeFile.h"
#include "formats/Verify.h"
#include "recordings/TextCodec.h"
#include "units/UnitLabels.h"
#include "units/UnitTexts.h"

#include <zlib.h>

#include <charconv>

namespace {

// "%.2f" of a float, promoted to double as printf receives it. The largest float takes 42
// characters.
char* Fixed2(char* at, float v) {
    // to_chars ignores the locale, so the decimal sign is a point and cannot be mistaken for the
    // comma between cells. It writes no terminating zero; callers go on from the returned end.
    return std::to_chars(at, at + 64, static_cast<double>(v), std::chars_format::fixed, 2).ptr;
}

// The room one sample line takes at most: four numbers, three commas and the line break.
constexpr size_t kSampleLineRoom = 4 * 64 + 4;

// A sample line at `at`, in the units the file writes; returns its end.
char* SampleLine(char* at, const ShownUnits& shown, float t, float f, float p, float v) {
    // The arguments come in GetSample's order (time, flow, pressure, volume), but the line puts
    // volume before pressure to match the header's columns. Nothing here checks for space: the
    // caller must have kSampleLineRoom bytes free at `at`.
    at = Fixed2(at, t);
    *at++ = ',';
    at = Fixed2(at, static_cast<float>(shown.Flow(f)));
    *at++ = ',';
    at = Fixed2(at, static_cast<float>(shown.Volume(v)));
    *at++ = ',';
    at = Fixed2(at, p);
    *at++ = '\n';
    return at;
}

ShownUnits UnitsWritten(const Storage& s, std::optional<FlowUnit> flowUnit) {
    // The header and the samples must both take their units from here, or the labels would name a
    // unit the numbers are not in.
    return flowUnit ? WriteFlowIn(s.Units(), *flowUnit) : AsStored(s.Units());
}

// A text cell: guarded against a spreadsheet's formulas and quoted as RFC 4180 does, as the
// register's CSV writes its cells.
std::string CsvCell(const std::string& text) {
    return CsvTextCell(text);
}

// The flow measurement kept as the read-out showed it, in the unit the flows are written in: a
// text that is no number stays as it is.
wxString MeasurementIn(const wxString& text, const ShownUnits& shown) {
    double value = 0;
    // Without a conversion the saved text is returned untouched, so its digits are not rounded
    // again. ToCDouble expects a decimal point whatever the locale.
    if (!shown.converted || !text.ToCDouble(&value))
        return text;
    return FormatFlowReading(shown.Flow(value), shown.units.flow);
}

} // namespace

wxString ProposedCsvName(const wxString& startText) {
    wxString name = startText;
    // Replaces one character by one, so the length stays and spaces are kept: "5/06/2023 14:07:09"
    // becomes "5_06_2023 14_07_09".
    for (wxString::iterator it = name.begin(); it != name.end(); ++it) {
        const wxUniChar c = *it;
        if (c == ':' || c == '/' || c == '.' || c == ',' || c == '\'')
            *it = '_';
    }
    return name;
}

std::string FormatCsvHeader(const wxString& shownPath, const Storage& s,
                            std::optional<FlowUnit> flowUnit) {
    const ShownUnits shown = UnitsWritten(s, flowUnit);
    const CsvUnitLabels labels = CsvLabels(shown);
    const std::string flowLabel = EncodeTextField(labels.flow);
    const std::string volumeLabel = EncodeTextField(labels.volume);
    const std::string pressureLabel = EncodeTextField(labels.pressure);

    std::string out;
    out += "File Name," + CsvCell(EncodeTextField(shownPath)) + "\n";
    // Title and start text share one cell, joined by a space before CsvCell sees them, so any
    // quoting covers both.
    out += "Title," + CsvCell(EncodeTextField(s.title) + " " + EncodeTextField(s.startText)) + "\n";
    out += "Information," + CsvCell(EncodeTextField(s.note)) + "\n";
    out += "Flow Measurement," + CsvCell(EncodeTextField(MeasurementIn(s.flowMeasurement, shown))) +
           "," + flowLabel + "\n";
    out += "Pressure Measurement," + CsvCell(EncodeTextField(s.pressureMeasurement)) + "," +
           pressureLabel + "\n";
    out += "Cas (s),Prutok (" + flowLabel + "),Objem (" + volumeLabel + "),Tlak (" + pressureLabel +
           ")\n";
    return out;
}

std::string FormatCsv(const wxString& shownPath, const Storage& s,
                      std::optional<FlowUnit> flowUnit) {
    const ShownUnits shown = UnitsWritten(s, flowUnit);
    std::string out = FormatCsvHeader(shownPath, s, flowUnit);
    const size_t header = out.size();
    // Makes room for the longest possible lines first, so that SampleLine can write through a bare
    // pointer without the string moving: 1000 samples take 260,000 bytes after the header. The
    // resize after the loop cuts off what was not used.
    out.resize(header + static_cast<size_t>(s.GetSampleCount()) * kSampleLineRoom);
    char* at = out.data() + header;
    for (int32_t i = 0; i < s.GetSampleCount(); ++i) {
        float t, f, p, v;
        s.GetSample(i, t, f, p, v);
        at = SampleLine(at, shown, t, f, p, v);
    }
    out.resize(static_cast<size_t>(at - out.data()));
    return out;
}

struct CsvFileWriter::Impl {
    // The units set here are a placeholder until Open takes the real ones from the recording.
    Impl(const std::string& nativePath, const wxString& shown, std::optional<FlowUnit> unit)
        : file(nativePath, SafeFile::Lines::Platform), shownPath(shown), flowUnit(unit),
          units(RecordingUnits{}) {}

    // Lines gather in a block that goes to the file, and into the CRC, when it fills.
    void Emit(const char* data, size_t size) {
        // The CRC and the byte count cover exactly the bytes passed to file.Write, in the same
        // order; a write that went round Emit would make the check in Commit fail.
        fingerprint.crc = static_cast<uint32_t>(
            crc32_z(fingerprint.crc, reinterpret_cast<const Bytef*>(data), size));
        fingerprint.bytes += size;
        file.Write(data, size);
    }
    void Flush() {
        Emit(block.data(), used);
        used = 0;
    }

    static constexpr size_t kBlock = 1 << 16;
    SafeFile file;
    wxString shownPath;
    std::optional<FlowUnit> flowUnit;
    ShownUnits units;
    // The extra line's room lets a line start anywhere below kBlock: one begun at 65,535 still
    // ends within the 65,796 bytes.
    std::vector<char> block = std::vector<char>(kBlock + kSampleLineRoom);
    size_t used = 0;
    size_t samples = 0;
    bool opened = false;
    CsvFingerprint fingerprint;
    std::string error;
};

CsvFileWriter::CsvFileWriter(const std::string& nativePath, const wxString& shownPath,
                             std::optional<FlowUnit> flowUnit)
    : impl(std::make_unique<Impl>(nativePath, shownPath, flowUnit)) {}

CsvFileWriter::~CsvFileWriter() = default;

bool CsvFileWriter::Open(const Storage& header) {
    Impl& w = *impl;
    if (!w.file.Open()) {
        w.error = w.file.Error();
        return false;
    }
    w.opened = true;
    w.units = UnitsWritten(header, w.flowUnit);
    // With a null buffer crc32 returns the starting value for a new checksum.
    w.fingerprint.crc = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
    const std::string lines = FormatCsvHeader(w.shownPath, header, w.flowUnit);
    // The header goes out directly, not through the block. That keeps it ahead of the samples
    // because the block is still empty at this point.
    w.Emit(lines.data(), lines.size());
    return true;
}

void CsvFileWriter::Add(float time, float flow, float pressure, float volume) {
    Impl& w = *impl;
    char* at = w.block.data() + w.used;
    w.used =
        static_cast<size_t>(SampleLine(at, w.units, time, flow, pressure, volume) - w.block.data());
    ++w.samples;
    // Flushing as soon as the block reaches kBlock keeps `used` below it at the start of the next
    // Add, which the spare room relies on.
    if (w.used >= Impl::kBlock)
        w.Flush();
}

bool CsvFileWriter::Commit() {
    Impl& w = *impl;
    if (!w.opened) {
        w.error = "the file was not opened";
        return false;
    }
    // The last, partly filled block has to go out before the fingerprint is copied, or its lines
    // would be missing from the file and the CRC.
    w.Flush();
    // Six header lines and a line per sample, as written.
    w.fingerprint.records = 6 + w.samples;
    const CsvFingerprint written = w.fingerprint;
    if (!w.file.Commit([written](const std::string& temporary, std::string& why) {
            return VerifyCsvFile(temporary, written, why);
        })) {
        w.error = w.file.Error();
        return false;
    }
    return true;
}

const std::string& CsvFileWriter::Error() const {
    return impl->error;
}

size_t CsvFileWriter::SamplesWritten() const {
    // Counts the lines given to Add, including those still waiting in the block.
    return impl->samples;
}

bool WriteCsvFile(const std::string& nativePath, const wxString& shownPath,
                  const Storage& recording, std::optional<FlowUnit> flowUnit, std::string* error) {
    CsvFileWriter writer(nativePath, shownPath, flowUnit);
    bool ok = writer.Open(recording);
    if (ok) {
        for (int32_t i = 0; i < recording.GetSampleCount(); ++i) {
            float t, f, p, v;
            recording.GetSample(i, t, f, p, v);
            writer.Add(t, f, p, v);
        }
        ok = writer.Commit();
    }
    // Whichever step failed, Open or Commit, has left its reason in the writer; on success *error
    // is not touched.
    if (!ok && error)
        *error = writer.Error();
    return ok;
}
