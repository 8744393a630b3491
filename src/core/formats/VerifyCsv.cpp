// A CSV file read back as RFC 4180 records and compared, cell by cell, with the text that was
// written: the number of lines (a line per sample or hydrant) and every value in them.
#include "formats/Verify.h"

#include "i18n/Translate.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

std::string U8(const wxString& s) {
    return std::string(s.utf8_str());
}

// Reads one record from text at pos into cells; false at the end of the text or where a
// quoted cell never closes. A line ends in LF or CR LF; inside a quoted cell CR LF counts as
// LF, as a file with the platform's line ends holds it.
bool NextRecord(const std::string& text, size_t& pos, std::vector<std::string>& cells,
                bool& broken) {
    cells.clear();
    if (pos >= text.size())
        return false;
    cells.emplace_back();
    bool quoted = false;
    while (pos < text.size()) {
        const char c = text[pos++];
        if (quoted) {
            if (c == '"') {
                if (pos < text.size() && text[pos] == '"') {
                    cells.back() += '"';
                    ++pos;
                } else {
                    quoted = false;
                }
            } else if (!(c == '\r' && pos < text.size() && text[pos] == '\n')) {
                cells.back() += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            cells.emplace_back();
        } else if (c == '\n') {
            return true;
        } else if (c == '\r' && pos < text.size() && text[pos] == '\n') {
            ++pos;
            return true;
        } else {
            cells.back() += c;
        }
    }
    // The last line ends without a line break, or inside a quoted cell.
    broken = quoted;
    return !quoted;
}

// Whether SafeFile writes each "\n" of a text file as CR LF.
#ifdef _WIN32
constexpr bool kCrLf = true;
#else
constexpr bool kCrLf = false;
#endif

size_t CountRecords(const std::string& text) {
    size_t pos = 0, count = 0;
    bool broken = false;
    std::vector<std::string> cells;
    while (NextRecord(text, pos, cells, broken))
        ++count;
    return count;
}

} // namespace

bool VerifyCsvFile(const std::string& path, const std::string& written, size_t records,
                   std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = ReadBackFailure(U8(wxString::Format(_("it cannot be opened: %s"),
                                                  wxString::FromUTF8(std::strerror(errno)))));
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        why = ReadBackFailure(U8(wxString::Format(_("it cannot be opened: %s"),
                                                  wxString::FromUTF8(std::strerror(EIO)))));
        return false;
    }
    size_t filePos = 0, writtenPos = 0, line = 0;
    bool broken = false;
    std::vector<std::string> found, expected;
    while (true) {
        const bool inFile = NextRecord(text, filePos, found, broken);
        const bool inWritten = NextRecord(written, writtenPos, expected, broken);
        if (!inFile || !inWritten) {
            if (inFile == inWritten && !broken && line == records)
                return true;
            const size_t lines = inFile ? line + 1 + CountRecords(text.substr(filePos)) : line;
            why = ReadBackFailure(
                U8(wxString::Format(_("it holds %zu lines, %zu were written"), lines, records)));
            return false;
        }
        ++line;
        if (found != expected) {
            why = ReadBackFailure(
                U8(wxString::Format(_("line %zu differs from what was written"), line)));
            return false;
        }
    }
}

bool VerifyCsvFile(const std::string& path, const CsvFingerprint& written, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = ReadBackFailure(U8(wxString::Format(_("it cannot be opened: %s"),
                                                  wxString::FromUTF8(std::strerror(errno)))));
        return false;
    }
    CsvFingerprint found;
    found.crc = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
    std::vector<char> block(1 << 16), bytes;
    bytes.reserve(block.size());
    bool quoted = false, carriageReturn = false, lineOpen = false;
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const size_t n = static_cast<size_t>(in.gcount());
        bytes.clear();
        // CR LF as the platform's line end is the LF written; a CR before anything else stays.
        for (size_t i = 0; i < n; ++i) {
            const char c = block[i];
            if (kCrLf) {
                if (carriageReturn && c != '\n')
                    bytes.push_back('\r');
                carriageReturn = c == '\r';
                if (carriageReturn)
                    continue;
            }
            bytes.push_back(c);
            if (c == '"') {
                quoted = !quoted; // a doubled quote inside a cell turns it twice
            } else if (c == '\n' && !quoted) {
                ++found.records;
                lineOpen = false;
                continue;
            }
            lineOpen = true;
        }
        found.crc = static_cast<uint32_t>(
            crc32_z(found.crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
        found.bytes += bytes.size();
    }
    if (in.bad()) {
        why = ReadBackFailure(U8(wxString::Format(_("it cannot be opened: %s"),
                                                  wxString::FromUTF8(std::strerror(EIO)))));
        return false;
    }
    if (carriageReturn) {
        found.crc =
            static_cast<uint32_t>(crc32_z(found.crc, reinterpret_cast<const Bytef*>("\r"), 1));
        ++found.bytes;
        lineOpen = true;
    }
    // A last line without its line break counts, as a spreadsheet would read it.
    const size_t lines = found.records + (lineOpen ? 1 : 0);
    if (lines != written.records) {
        why = ReadBackFailure(U8(
            wxString::Format(_("it holds %zu lines, %zu were written"), lines, written.records)));
        return false;
    }
    if (found.bytes != written.bytes || found.crc != written.crc) {
        why = ReadBackFailure(U8(_("its lines differ from what was written")));
        return false;
    }
    return true;
}
