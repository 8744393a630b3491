#include "recordings/WorkspaceFile.h"

#include "recordings/SafeFile.h"
#include "recordings/TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include <sys/stat.h>

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

// Collects output in a block and hands full blocks to the file (or keeps everything in memory
// when there is no file). Numbers go straight into the block with std::to_chars, which gives
// the bytes printf's "%d" and "%f" give, several times faster.
class Output {
public:
    explicit Output(SafeFile* target) : file(target) { block.resize(kBlock + kMargin); }

    void Text(const std::string& s) { Bytes(s.data(), s.size()); }
    void Bytes(const char* data, size_t size) {
        if (used + size > kBlock) {
            Flush();
            if (size > kBlock) {
                Emit(data, size);
                return;
            }
        }
        std::memcpy(&block[used], data, size);
        used += size;
    }
    void Char(char c) {
        Room();
        block[used++] = c;
    }
    void Int(long long v) {
        Room();
        used = static_cast<size_t>(std::to_chars(&block[used], block.data() + block.size(), v).ptr -
                                   block.data());
    }
    // "%f" of a float, which printf receives promoted to double.
    void Fixed(float v) {
        Room();
        used =
            static_cast<size_t>(std::to_chars(&block[used], block.data() + block.size(),
                                              static_cast<double>(v), std::chars_format::fixed, 6)
                                    .ptr -
                                block.data());
    }
    void Flush() {
        Emit(block.data(), used);
        used = 0;
    }
    std::string& Kept() { return kept; }

private:
    // Room for one number: "%f" of the largest float is 46 characters.
    static constexpr size_t kBlock = 1 << 16;
    static constexpr size_t kMargin = 128;

    void Room() {
        if (used > kBlock)
            Flush();
    }
    void Emit(const char* data, size_t size) {
        if (file)
            file->Write(data, size);
        else
            kept.append(data, size);
    }

    SafeFile* file;
    std::vector<char> block;
    size_t used = 0;
    std::string kept;
};

void WriteTextBox(Output& out, const wxString& text) {
    // One number per UTF-16 code unit, then 0. A NUL inside the text would end it early and
    // shift every later field, so it is left out.
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        uint32_t c = static_cast<uint32_t>((*it).GetValue());
        if (c == 0)
            continue;
        if (c >= 0x10000 && c <= 0x10FFFF) {
            c -= 0x10000;
            out.Int(0xD800 + (c >> 10));
            out.Char(' ');
            out.Int(0xDC00 + (c & 0x3FF));
        } else {
            out.Int(c > 0xFFFF ? 0xFFFD : c);
        }
        out.Char(' ');
    }
    out.Bytes("0 \n", 3);
}

void WriteRecord(Output& out, const Storage& s, int32_t flowUnitSetting) {
    out.Text(EncodeTextField(s.title));
    out.Char('\n');
    out.Text(EncodeTextField(s.startText));
    out.Char('\n');
    out.Text(EncodeTextField(s.note));
    out.Char('\n');
    out.Int(s.serial);
    out.Char('\n');
    WriteTextBox(out, s.textBox);
    out.Int(s.textBoxX);
    out.Char(' ');
    out.Int(s.textBoxY);
    out.Char('\n');
    out.Fixed(s.targetFlow);
    out.Char('\n');
    out.Int(s.interval);
    out.Char('\n');
    out.Int(s.pressureUnit);
    out.Char('\n');
    out.Int(s.metric);
    out.Char(' ');
    out.Int(flowUnitSetting);
    out.Char('\n');
    out.Int(s.spareFlag ? 1 : 0);
    out.Char('\n');
    const int32_t count = s.GetSampleCount();
    out.Int(count);
    out.Char('\n');
    for (int32_t i = 0; i < count; ++i) {
        out.Fixed(s.time[i]);
        out.Char(' ');
        out.Fixed(s.flow[i]);
        out.Char(' ');
        out.Fixed(s.pressure[i]);
        out.Char(' ');
        out.Fixed(s.volume[i]);
        out.Char('\n');
    }
}

void WriteAll(Output& out, const Workspace& workspace, int32_t flowUnitSetting) {
    out.Int(kWorkspaceFormat);
    out.Char('\n');
    out.Int(static_cast<long long>(workspace.size()));
    out.Char('\n');
    for (const Storage& s : workspace)
        WriteRecord(out, s, flowUnitSetting);
    out.Flush();
}

} // namespace

std::string FormatWorkspace(const Workspace& workspace, int32_t flowUnitSetting) {
    Output out(nullptr);
    WriteAll(out, workspace, flowUnitSetting);
    return std::move(out.Kept());
}

bool WriteWorkspaceFile(const std::string& path, const Workspace& workspace,
                        int32_t flowUnitSetting, std::string* error) {
    SafeFile file(path);
    bool ok = file.Open();
    if (ok) {
        Output out(&file);
        WriteAll(out, workspace, flowUnitSetting);
        ok = file.Commit();
    }
    if (!ok && error)
        *error = file.Error();
    return ok;
}

wxString AppendExtensionIfMissing(const wxString& path, const wxString& ext) {
    return path.Contains(ext) ? path : path + ext;
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

bool IsSpace(char c) {
    return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Reads numbers as free-format decimals separated by white space (as scanf's "%d" and "%f"
// do) and text fields as whole lines, counting lines for the report.
class Reader {
public:
    Reader(const char* d, size_t n) : p(d), end(d + n) {}

    void SkipSpace() {
        while (p < end && IsSpace(*p)) {
            if (*p == '\n')
                ++line;
            ++p;
        }
    }
    bool AtEnd() {
        SkipSpace();
        return p >= end;
    }
    // false: at the end of the data, or not a number (see AtEnd for which).
    bool Integer(long long& value) {
        SkipSpace();
        const char* q = p;
        if (q < end && *q == '+' && q + 1 < end && q[1] != '-')
            ++q;
        auto r = std::from_chars(q, end, value);
        // Beyond 64 bits: keep going with a value no field accepts.
        if (r.ec == std::errc::result_out_of_range)
            value = *q == '-' ? std::numeric_limits<long long>::min()
                              : std::numeric_limits<long long>::max();
        else if (r.ec != std::errc())
            return false;
        p = r.ptr;
        return true;
    }
    bool Float(float& value) {
        SkipSpace();
        if (FastFloat(value))
            return true;
        const char* q = p;
        if (q < end && *q == '+' && q + 1 < end && q[1] != '-')
            ++q;
        auto r = std::from_chars(q, end, value);
        // Out of float's range: scanf gives the infinity or the zero strtof rounds to.
        if (r.ec == std::errc::result_out_of_range)
            value = ScanfOutOfRange(q, r.ptr);
        else if (r.ec != std::errc())
            return false;
        p = r.ptr;
        return true;
    }
    // The text line after the number just read: the rest of that number's line is passed
    // over, then the next line is taken whole.
    bool TextAfterNumber(std::string& text) {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r'))
            ++p;
        if (p < end && *p == '\n') {
            ++p;
            ++line;
        }
        return TextLine(text);
    }
    // One whole line; its line break (LF or CR LF) is dropped.
    bool TextLine(std::string& text) {
        if (p >= end)
            return false;
        const char* eol = static_cast<const char*>(std::memchr(p, '\n', end - p));
        const char* stop = eol ? eol : end;
        const char* last = stop;
        if (last > p && last[-1] == '\r')
            --last;
        text.assign(p, last);
        p = eol ? eol + 1 : end;
        if (eol)
            ++line;
        return true;
    }
    int Line() const { return line; }
    size_t Remaining() const { return static_cast<size_t>(end - p); }

    // Sample lines: four floats. The hot loop of reading a workspace.
    bool Sample(float v[4]) {
        for (int k = 0; k < 4; ++k) {
            if (!Float(v[k]))
                return false;
        }
        return true;
    }

private:
    // The numbers "%f" writes ([-]digits.digits, at most 19 digits in all) without the general
    // parser: m / 10^d in double is correctly rounded when m <= 2^53 and d <= 22, and rounding
    // that double to float gives the correctly rounded float unless it lies exactly halfway
    // between two floats (or outside the normal range); those go to std::from_chars.
    bool FastFloat(float& value) {
        static const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        const char* q = p;
        const bool negative = q < end && *q == '-';
        if (negative)
            ++q;
        uint64_t m = 0;
        int digits = 0, decimals = 0;
        const char* start = q;
        while (q < end && static_cast<unsigned>(*q - '0') < 10) {
            m = m * 10 + static_cast<unsigned>(*q - '0');
            ++q, ++digits;
        }
        if (q == start)
            return false;
        if (q < end && *q == '.') {
            ++q;
            while (q < end && static_cast<unsigned>(*q - '0') < 10) {
                m = m * 10 + static_cast<unsigned>(*q - '0');
                ++q, ++digits, ++decimals;
            }
        }
        if (digits > 19 || m > (uint64_t(1) << 53) || decimals > 22)
            return false;
        if (q < end && !IsSpace(*q))
            return false; // an exponent or something else: the general parser decides
        const double d = static_cast<double>(m) / kPow10[decimals];
        if (d != 0 && (d < 1.2e-38 || d > 3.4e38))
            return false;
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        if ((bits & 0x1FFFFFFF) == 0x10000000)
            return false; // halfway between two floats
        const float f = static_cast<float>(d);
        value = negative ? -f : f;
        p = q;
        return true;
    }

    static float ScanfOutOfRange(const char* from, const char* to) {
        std::string s(from, to);
        return std::strtof(s.c_str(), nullptr);
    }

    const char* p;
    const char* end;
    int line = 1;
};

class WorkspaceParser {
public:
    WorkspaceParser(const char* data, size_t size, Workspace& ws) : in(data, size), out(ws) {}

    WorkspaceReadResult Run() {
        out.clear();
        long long first;
        if (!Int(first, "the format mark or recording count", false))
            return result;
        long long count = first;
        if (first == 480000 || first == 460000 || first == 430000 || first == 410000) {
            result.format = static_cast<int32_t>(first);
            if (!Int(count, "the recording count", false))
                return result;
        }
        if (count < 0)
            return Fail(WorkspaceStatus::BadField, "the recording count is negative");
        // The count is not trusted for any allocation: records are added as they are read.
        for (long long r = 1; r <= count; ++r) {
            record = r;
            if (!Record(static_cast<int32_t>(std::min<long long>(r, INT32_MAX))))
                return result;
        }
        return result;
    }

private:
    WorkspaceReadResult& Fail(WorkspaceStatus status, const std::string& what) {
        result.status = status;
        result.line = in.Line();
        result.description = what;
        return result;
    }

    std::string Where(const char* field, bool inRecord) const {
        std::string s = field;
        if (inRecord)
            s += " of recording " + std::to_string(record);
        return s;
    }

    bool Missing(const char* field, bool inRecord = true) {
        if (in.AtEnd())
            Fail(WorkspaceStatus::EndOfFile, "the file ends before " + Where(field, inRecord));
        else
            Fail(WorkspaceStatus::BadField, Where(field, inRecord) + " is not a number");
        return false;
    }

    bool Int(long long& v, const char* field, bool inRecord = true) {
        return in.Integer(v) || Missing(field, inRecord);
    }

    bool Int32(int32_t& v, const char* field) {
        long long x;
        if (!Int(x, field))
            return false;
        if (x < INT32_MIN || x > INT32_MAX) {
            Fail(WorkspaceStatus::BadField, Where(field, true) + " is out of range");
            return false;
        }
        v = static_cast<int32_t>(x);
        return true;
    }

    bool Text(bool afterNumber, wxString& text, const char* field) {
        std::string bytes;
        if (!(afterNumber ? in.TextAfterNumber(bytes) : in.TextLine(bytes))) {
            Fail(WorkspaceStatus::EndOfFile, "the file ends before " + Where(field, true));
            return false;
        }
        text = DecodeTextField(bytes.data(), bytes.size());
        return true;
    }

    bool TextBox(wxString& text) {
        std::vector<uint16_t> units;
        for (;;) {
            long long v;
            if (!Int(v, "the text box"))
                return false;
            if (v == 0)
                break;
            if (v < 0 || v > 0xFFFF) {
                Fail(WorkspaceStatus::BadField,
                     Where("the text box", true) + " holds a number that is no UTF-16 unit");
                return false;
            }
            units.push_back(static_cast<uint16_t>(v));
        }
        text.clear();
        for (size_t i = 0; i < units.size(); ++i) {
            uint32_t c = units[i];
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                units[i + 1] <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
                ++i;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                c = 0xFFFD; // a lone half of a pair
            }
            text += wxUniChar(c);
        }
        return true;
    }

    bool Record(int32_t number) {
        const int32_t format = result.format;
        wxString title, startText, note, textBox;
        int32_t serial = 0, textBoxX = 0, textBoxY = 0, interval, pressureUnit, metric;
        int32_t flowUnit = 0, spare, samples;
        float targetFlow = 0;

        if (!Text(true, title, "the title"))
            return false;
        if (format != 0) {
            if (!Text(false, startText, "the start text") || !Text(false, note, "the note"))
                return false;
        }
        if (format >= 430000 && !Int32(serial, "the serial number"))
            return false;
        if (format == 480000) {
            if (!TextBox(textBox) || !Int32(textBoxX, "the text box position") ||
                !Int32(textBoxY, "the text box position"))
                return false;
            if (!in.Float(targetFlow))
                return Missing("the target flow");
        }
        if (!Int32(interval, "the sample interval") || !Int32(pressureUnit, "the pressure unit") ||
            !Int32(metric, "the unit system"))
            return false;
        if (format >= 460000 && !Int32(flowUnit, "the flow unit"))
            return false;
        if (!Int32(spare, "the spare flag") || !Int32(samples, "the sample count"))
            return false;
        if (samples < 0) {
            Fail(WorkspaceStatus::BadField, Where("the sample count", true) + " is negative");
            return false;
        }

        const bool newer = format >= 460000;
        Storage s(startText, interval, newer ? metric : 1, spare != 0, 0, number);
        if (format == 480000) {
            s.textBox = textBox;
            s.textBoxX = textBoxX;
            s.textBoxY = textBoxY;
            s.targetFlow = targetFlow;
        }
        s.pressureUnit = static_cast<uint8_t>(pressureUnit);
        s.title = title;
        s.note = note;
        s.serial = serial;

        // A sample line takes at least 8 bytes ("0 0 0 0\n"): a count the rest of the file
        // cannot hold reserves no more than the file could fill.
        const size_t reserve = std::min<size_t>(static_cast<size_t>(samples), in.Remaining() / 8);
        s.time.reserve(reserve);
        s.flow.reserve(reserve);
        s.pressure.reserve(reserve);
        s.volume.reserve(reserve);
        float v[4];
        for (int32_t i = 0; i < samples; ++i) {
            if (!in.Sample(v))
                return Missing("a sample line");
            s.AddSample(v[0], v[1], v[2], v[3]);
        }

        out.push_back(std::move(s));
        result.applySettings = true;
        result.flowUnit = newer ? flowUnit : 0;
        result.metric = metric;
        result.pressureUnit = pressureUnit;
        return true;
    }

    Reader in;
    Workspace& out;
    WorkspaceReadResult result;
    long long record = 0;
};

} // namespace

WorkspaceReadResult ParseWorkspace(const char* data, size_t size, Workspace& workspace) {
    return WorkspaceParser(data, size, workspace).Run();
}

WorkspaceReadResult ReadWorkspaceFile(const std::string& path, Workspace& workspace) {
    workspace.clear();
    WorkspaceReadResult result;
    // Only a regular file: a folder opens on Linux and reports a nonsense size.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        result.status = WorkspaceStatus::OpenFailed;
        result.description = std::strerror(errno);
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.status = WorkspaceStatus::OpenFailed;
        result.description = S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        return result;
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        result.status = WorkspaceStatus::OpenFailed;
        result.description = std::strerror(errno);
        return result;
    }
    // One read into a buffer of the file's size (growing only if the file grows meanwhile).
    std::string data;
    if (st.st_size > 0 && static_cast<unsigned long long>(st.st_size) < data.max_size())
        data.resize(static_cast<size_t>(st.st_size));
    size_t got = std::fread(&data[0], 1, data.size(), f);
    data.resize(got);
    char chunk[1 << 16];
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        data.append(chunk, got);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        result.status = WorkspaceStatus::ReadFailed;
        result.description = "the file could not be read";
        return result;
    }
    return ParseWorkspace(data.data(), data.size(), workspace);
}
