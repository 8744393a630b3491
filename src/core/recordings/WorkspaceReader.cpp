// Reading workspace files. The file is streamed through a small buffer: a long recording
// costs the memory of its samples and nothing more, and no page of a whole-file copy has to be
// faulted in, zero-filled and copied into.
#include "recordings/TextCodec.h"
#include "recordings/WorkspaceFile.h"

#include "files/ReadOnlyOpen.h"
#include "i18n/Translate.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <sys/stat.h>
#include <unistd.h>

namespace {
std::string Utf8(const wxString& text) {
    return text.utf8_string();
}

bool IsSpace(char c) {
    return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Where the reader takes its bytes from: a block in memory, or a file read piece by piece.
//
// The parser sees a window [p, end) that ends just after a white-space byte (or at the end of
// the data): a number that starts in the window also ends in it, so the hot paths never check
// for a number cut in two by the buffer's edge. Only text lines, which may hold any bytes, ask
// for more when their line break is not in the window yet.
class Source {
public:
    Source(const char* data, size_t size)
        : p(data), end(data + size), dataEnd(data + size), last(size > 0 ? data[size - 1] : '\n') {}
    explicit Source(int fd, uint64_t size) : fd(fd), fileSize(size), eof(false) {
        buffer.reset(new char[kBlock]);
        capacity = kBlock;
        p = end = dataEnd = buffer.get();
    }

    // Widens the window by at least one byte. False at the end of the data (or after a read
    // error, see Failed).
    bool More() {
        if (eof) {
            if (end == dataEnd)
                return false;
            end = dataEnd;
            return true;
        }
        const size_t window = static_cast<size_t>(end - p);
        for (;;) {
            Compact();
            ssize_t n = ::read(fd, const_cast<char*>(dataEnd), capacity - Held());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                failed = n < 0;
                eof = true;
                const bool wider = dataEnd > end;
                end = dataEnd;
                return wider;
            }
            dataEnd += n;
            last = dataEnd[-1];
            const char* q = dataEnd;
            while (q > p + window && !IsSpace(q[-1]))
                --q;
            if (q > p + window) {
                end = q;
                return true;
            }
        }
    }

    // Widens the window to every byte read so far, or reads more, whatever the bytes are:
    // for text lines, which are taken piece by piece. Realign() afterwards.
    bool MoreBytes() {
        if (end < dataEnd) {
            end = dataEnd;
            return true;
        }
        if (eof)
            return false;
        for (;;) {
            Compact();
            const ssize_t n = ::read(fd, const_cast<char*>(dataEnd), capacity - Held());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                failed = n < 0;
                eof = true;
                return false;
            }
            dataEnd += n;
            last = dataEnd[-1];
            end = dataEnd;
            return true;
        }
    }
    // Ends the window after its last white-space byte again (or at the end of the data).
    void Realign() {
        if (eof) {
            end = dataEnd;
            return;
        }
        const char* q = dataEnd;
        while (q > p && !IsSpace(q[-1]))
            --q;
        end = q;
    }

    // Bytes of the data not read yet, counting those still in the file.
    size_t Remaining() const {
        const size_t inBuffer = static_cast<size_t>(dataEnd - p);
        if (fd < 0)
            return inBuffer;
        const uint64_t at = consumed + static_cast<uint64_t>(p - buffer.get());
        const uint64_t left = fileSize > at ? fileSize - at : 0;
        return static_cast<size_t>(std::max<uint64_t>(left, inBuffer));
    }
    bool Failed() const { return failed; }
    // Whether the last byte of the data read so far is white space (true for no data): if
    // not, the data's last number ran up to its very end.
    bool EndsWithSpace() const { return IsSpace(last); }

    const char* p;   // next byte
    const char* end; // end of the window

private:
    static constexpr size_t kBlock = 1 << 17;

    size_t Held() const { return static_cast<size_t>(dataEnd - buffer.get()); }

    // Moves the unread bytes to the front of the buffer, which grows only for a single field
    // longer than the buffer.
    void Compact() {
        const size_t keep = static_cast<size_t>(dataEnd - p);
        const size_t window = static_cast<size_t>(end - p);
        if (p != buffer.get()) {
            consumed += static_cast<uint64_t>(p - buffer.get());
            std::memmove(buffer.get(), p, keep);
        }
        if (keep == capacity) {
            std::unique_ptr<char[]> bigger(new char[capacity * 2]);
            std::memcpy(bigger.get(), buffer.get(), keep);
            buffer = std::move(bigger);
            capacity *= 2;
        }
        p = buffer.get();
        end = p + window;
        dataEnd = p + keep;
    }

    const char* dataEnd;
    int fd = -1;
    uint64_t fileSize = 0;
    uint64_t consumed = 0; // file offset of the buffer's first byte
    char last = '\n';
    bool eof = true;
    bool failed = false;
    std::unique_ptr<char[]> buffer;
    size_t capacity = 0;
};

enum class Number { Ok, Missing, NotFinite };

constexpr uint64_t kPow10Int[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

constexpr bool kLittleEndian =
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    false;
#else
    true;
#endif

// Text fields longer than this are cut when read: a title of many megabytes is damage, not a
// title, and must not cost many times its size in memory.
constexpr size_t kMaxTextField = 64 * 1024;

// Reads numbers as free-format decimals separated by white space (as scanf's "%d" and "%f"
// do) and text fields as whole lines, counting lines for the report.
class Reader {
public:
    explicit Reader(Source& source) : in(source) {}

    void SkipSpace() {
        for (;;) {
            const char* p = in.p;
            const char* end = in.end;
            while (p < end && IsSpace(*p)) {
                line += *p == '\n';
                ++p;
            }
            in.p = p;
            if (p < end || !in.More())
                return;
        }
    }
    bool AtEnd() {
        SkipSpace();
        return in.p >= in.end;
    }
    // A byte-order mark at the very start of the data is not part of the first number.
    void SkipByteOrderMark() {
        if (in.p == in.end)
            in.More();
        if (in.end - in.p >= 3 && std::memcmp(in.p, "\xEF\xBB\xBF", 3) == 0)
            in.p += 3;
    }
    // false: at the end of the data, or not a number (see AtEnd for which).
    bool Integer(long long& value) {
        SkipSpace();
        const char* q = in.p;
        const char* end = in.end;
        if (q < end && *q == '+' && q + 1 < end && q[1] != '-')
            ++q;
        auto r = std::from_chars(q, end, value);
        // Beyond 64 bits: keep going with a value no field accepts.
        if (r.ec == std::errc::result_out_of_range)
            value = *q == '-' ? std::numeric_limits<long long>::min()
                              : std::numeric_limits<long long>::max();
        else if (r.ec != std::errc())
            return false;
        in.p = r.ptr;
        return true;
    }
    // A finite float. "nan", "inf" and values beyond the range of float are no sample value
    // the program could have written; values too small for a float read as scanf reads them.
    Number Float(float& value) {
        SkipSpace();
        if (FastFloat(value))
            return Number::Ok;
        const char* q = in.p;
        const char* end = in.end;
        if (q < end && *q == '+' && q + 1 < end && q[1] != '-')
            ++q;
        auto r = std::from_chars(q, end, value);
        if (r.ec == std::errc::result_out_of_range) {
            value = ScanfOutOfRange(q, r.ptr);
            if (!std::isfinite(value))
                return Number::NotFinite;
        } else if (r.ec != std::errc()) {
            return Number::Missing;
        } else if (!std::isfinite(value)) {
            return Number::NotFinite;
        }
        in.p = r.ptr;
        return Number::Ok;
    }
    // The text line after the number just read: the rest of that number's line is passed
    // over, then the next line is taken whole.
    bool TextAfterNumber(std::string& text) {
        for (;;) {
            while (in.p < in.end && (*in.p == ' ' || *in.p == '\t' || *in.p == '\r'))
                ++in.p;
            if (in.p < in.end || !in.More())
                break;
        }
        if (in.p < in.end && *in.p == '\n') {
            ++in.p;
            ++line;
        }
        return TextLine(text);
    }
    // One whole line; its line break (LF, CR LF, or LF after several CRs) is dropped. The line
    // is streamed through the buffer: only its first kMaxTextField bytes are kept, so a huge
    // line costs no more memory than that.
    bool TextLine(std::string& text) {
        text.clear();
        if (in.p >= in.end && !in.MoreBytes())
            return false;
        bool cut = false;
        for (;;) {
            const char* eol = static_cast<const char*>(
                std::memchr(in.p, '\n', static_cast<size_t>(in.end - in.p)));
            const char* stop = eol ? eol : in.end;
            const size_t room = kMaxTextField - std::min(text.size(), kMaxTextField);
            const size_t take = std::min(room, static_cast<size_t>(stop - in.p));
            text.append(in.p, take);
            cut = cut || take < static_cast<size_t>(stop - in.p);
            if (eol) {
                in.p = eol + 1;
                ++line;
                break;
            }
            in.p = in.end;
            if (!in.MoreBytes())
                break;
        }
        in.Realign();
        if (cut) {
            // Not in the middle of a UTF-8 sequence: a last sequence cut short goes.
            const size_t n = text.size();
            size_t lead = n;
            while (lead > 0 && n - lead < 4 &&
                   (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80)
                --lead;
            if (lead > 0) {
                const unsigned char b = static_cast<unsigned char>(text[lead - 1]);
                const size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
                if (lead - 1 + length > n)
                    text.resize(lead - 1);
            }
            ++textFieldsCut;
        }
        // A text field cannot end in CR: the writer's own line break would then read as a
        // CR LF, so every CR before the line break belongs to the break.
        while (!text.empty() && text.back() == '\r')
            text.pop_back();
        return true;
    }
    int TextFieldsCut() const { return textFieldsCut; }
    int Line() const { return line; }
    size_t Remaining() const { return in.Remaining(); }
    bool EndsWithSpace() const { return in.EndsWithSpace(); }

    // Sample lines: four floats. The hot loop of reading a workspace.
    // The usual line, four numbers as "%f" writes them within the window, is read here with
    // the position kept in a register; anything else goes through Float.
    Number Sample(float v[4]) {
        const char* p = in.p;
        const char* const end = in.end;
        int k = 0;
        for (; k < 4; ++k) {
            while (p < end && IsSpace(*p)) {
                line += *p == '\n';
                ++p;
            }
            if (p == end || !WholeNumber(p, end, v[k]))
                break;
        }
        in.p = p;
        for (; k < 4; ++k) {
            const Number n = Float(v[k]);
            if (n != Number::Ok)
                return n;
        }
        return Number::Ok;
    }

private:
    // The numbers "%f" writes ([-]digits.digits, at most 19 digits in all) without the general
    // parser: m / 10^d in double is correctly rounded when m <= 2^53 and d <= 22, and rounding
    // that double to float gives the correctly rounded float unless it lies exactly halfway
    // between two floats (or outside the normal range); those go to std::from_chars.
    // A number of at most 15 bytes followed by white space, as FastFloat reads it. Its end is
    // found first, from one load of 16 bytes, so that the next number's start does not wait
    // for this one's digits: the numbers of a line are read side by side.
    static bool WholeNumber(const char*& p, const char* end, float& value) {
#if defined(__SSE2__)
        if (end - p < 32)
            return FastFloat(p, end, value);
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i control = _mm_sub_epi8(b, _mm_set1_epi8(9)); // \t..\r are 0..4
        const __m128i space =
            _mm_or_si128(_mm_cmpeq_epi8(b, _mm_set1_epi8(' ')),
                         _mm_cmpeq_epi8(_mm_min_epu8(control, _mm_set1_epi8(4)), control));
        const unsigned spaces = static_cast<unsigned>(_mm_movemask_epi8(space));
        if (spaces == 0)
            return FastFloat(p, end, value);
        const int length = __builtin_ctz(spaces);
        const unsigned within = (1u << length) - 1;
        const __m128i digit = _mm_sub_epi8(b, _mm_set1_epi8('0'));
        const unsigned digits = static_cast<unsigned>(_mm_movemask_epi8(
                                    _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit))) &
                                within;
        const unsigned dots =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, _mm_set1_epi8('.')))) &
            within;
        const int first = *p == '-' ? 1 : 0;
        // [-]digits[.digits], with a digit first, each part at most 8 digits.
        const int dot = dots ? __builtin_ctz(dots) : length;
        if ((digits | dots | static_cast<unsigned>(first)) != within || (dots & (dots - 1)) ||
            dot == first || dot - first > 8 || length - dot - 1 > 8)
            return FastFloat(p, end, value);
        const int decimals = dots ? length - dot - 1 : 0;
        const uint64_t m = EightDigits(p + first, dot - first) * kPow10Int[decimals] +
                           EightDigits(p + dot + 1, decimals);
        if (!Rounded(m, decimals, *p == '-', value))
            return FastFloat(p, end, value);
        p += length;
        return true;
#else
        return FastFloat(p, end, value);
#endif
    }

    bool FastFloat(float& value) {
        return FastFloat(in.p, in.end, value);
    }
    // At p, which it moves past the number read.
    static bool FastFloat(const char*& p, const char* end, float& value) {
        const char* q = p;
        const bool negative = q < end && *q == '-';
        if (negative)
            ++q;
        uint64_t m = 0;
        int digits = 0, decimals = 0;
        const char* start = q;
        q = Digits(q, end, m, digits);
        if (q == start)
            return false;
        if (q < end && *q == '.') {
            const int before = digits;
            q = Digits(q + 1, end, m, digits);
            decimals = digits - before;
        }
        if (digits > 19 || decimals > 22)
            return false;
        if (q < end && !IsSpace(*q))
            return false; // an exponent or something else: the general parser decides
        if (!Rounded(m, decimals, negative, value))
            return false;
        p = q;
        return true;
    }

    // m / 10^decimals as a float, unless it needs the general parser.
    static bool Rounded(uint64_t m, int decimals, bool negative, float& value) {
        static const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        static const double kInversePow10[] = {
            1e0,   1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,  1e-8,  1e-9,  1e-10, 1e-11,
            1e-12, 1e-13, 1e-14, 1e-15, 1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};
        if (m > (uint64_t(1) << 53))
            return false;
        // A product for the quotient is within two units of the double's last place: a float
        // more than four units from a halfway point rounds from it as from the quotient. Near
        // one the quotient decides, and exactly on one the general parser.
        double d = static_cast<double>(m) * kInversePow10[decimals];
        if (d != 0 && (d < 1.2e-38 || d > 3.4e38))
            return false;
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        if (((bits & 0x1FFFFFFF) - 0x10000000 + 4) <= 8) {
            d = static_cast<double>(m) / kPow10[decimals];
            std::memcpy(&bits, &d, sizeof bits);
            if ((bits & 0x1FFFFFFF) == 0x10000000)
                return false; // halfway between two floats
        }
        const float f = static_cast<float>(d);
        value = negative ? -f : f;
        return true;
    }

    // The first n (0 to 8) bytes at q, all digits, as a number; the 8 bytes must be readable.
    static uint64_t EightDigits(const char* q, int n) {
        if (n == 0)
            return 0;
        uint64_t v;
        std::memcpy(&v, q, 8);
        if (!kLittleEndian)
            v = __builtin_bswap64(v);
        return JoinDigits((v - 0x3030303030303030ull) << (8 * (8 - n)));
    }
    // Eight digit values, the first in the lowest byte, joined in pairs, fours and eights.
    static uint64_t JoinDigits(uint64_t d) {
        d = d * 10 + (d >> 8);
        return (((d & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
                (((d >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
               32;
    }

    // Appends the run of decimal digits at q to m (digits counts them; past 19 m is of no
    // use, and the caller gives up). Eight bytes at a time where the window holds them: a sample
    // line is mostly digits.
    static const char* Digits(const char* q, const char* end, uint64_t& m, int& digits) {
        while (end - q >= 8) {
            uint64_t v;
            std::memcpy(&v, q, 8);
            if (!kLittleEndian)
                v = __builtin_bswap64(v);
            // A byte is a digit when its high nibble is 3 and adding 6 leaves it so. Bytes
            // before the first other byte are digits and carry nothing into it.
            const uint64_t high = 0xF0F0F0F0F0F0F0F0ull, threes = 0x3030303030303030ull;
            const uint64_t other =
                ((v & high) ^ threes) | (((v + 0x0606060606060606ull) & high) ^ threes);
            const uint64_t flags =
                (((other & 0x7F7F7F7F7F7F7F7Full) + 0x7F7F7F7F7F7F7F7Full) | other) &
                0x8080808080808080ull;
            const int n = flags ? __builtin_ctzll(flags) / 8 : 8;
            if (n == 0)
                return q;
            // The n digits as a number: the first digit is the lowest byte, so they move to
            // the top (zeros in front), then pairs, fours and eights are joined.
            m = m * kPow10Int[n] + JoinDigits((v - threes) << (8 * (8 - n)));
            digits += n;
            q += n;
            if (n < 8 || digits > 19)
                return q;
        }
        while (q < end && static_cast<unsigned>(*q - '0') < 10) {
            m = m * 10 + static_cast<unsigned>(*q - '0');
            ++q, ++digits;
        }
        return q;
    }

    // Out of float's range: scanf gives the infinity or the zero (or denormal) strtof
    // rounds to.
    static float ScanfOutOfRange(const char* from, const char* to) {
        std::string s(from, to);
        return std::strtof(s.c_str(), nullptr);
    }

    Source& in;
    int line = 1;
    int textFieldsCut = 0;
};

class WorkspaceParser {
public:
    WorkspaceParser(Source& source, const WorkspaceRecordSink& sink,
                    WorkspaceSampleSink* samples = nullptr)
        : in(source), out(sink), sampleSink(samples) {}

    WorkspaceReadResult Run() {
        in.SkipByteOrderMark();
        long long first = 0;
        if (!Int(first, wxTRANSLATE("the format mark or recording count"), false))
            return result;
        long long count = first;
        if (first == 480000 || first == 460000 || first == 430000 || first == 410000) {
            result.format = static_cast<int32_t>(first);
            if (!Int(count, wxTRANSLATE("the recording count"), false))
                return result;
        }
        if (count < 0)
            return Fail(WorkspaceStatus::BadField, Utf8(_("the recording count is negative")));
        // The count is not trusted for any allocation: records are added as they are read.
        for (long long r = 1; r <= count; ++r) {
            record = r;
            if (!Record(static_cast<int32_t>(std::min<long long>(r, INT32_MAX)))) {
                Deliver();
                return result;
            }
        }
        // The writer ends every line with a line break: a last sample line that ends in the
        // middle of its last number was cut, and that number may be a part of the one written.
        if (pending && pending->GetSampleCount() > 0 && in.AtEnd() && !in.EndsWithSpace()) {
            pending.reset();
            return Fail(
                WorkspaceStatus::EndOfFile,
                Utf8(wxString::Format(
                    _("the file ends in the middle of a sample line of recording %lld"), record)));
        }
        Deliver();
        if (!in.AtEnd())
            return Fail(WorkspaceStatus::BadField,
                        Utf8(_("there is more after the last recording")));
        result.textFieldsCut = in.TextFieldsCut() + textBoxesCut;
        return result;
    }

private:
    // A record is handed on only once the next one starts or the end of the file is seen to
    // be whole: the last record of a cut file is not complete.
    struct Pending {
        Storage recording;
        int32_t flowUnit, metric, pressureUnit;
        int32_t samples; // read, whether kept in the recording or streamed
        int GetSampleCount() const { return samples; }
    };
    void Deliver() {
        if (!pending)
            return;
        out(std::move(pending->recording));
        result.applySettings = true;
        result.flowUnit = pending->flowUnit;
        result.metric = pending->metric;
        result.pressureUnit = pending->pressureUnit;
        pending.reset();
    }

    WorkspaceReadResult& Fail(WorkspaceStatus status, const std::string& what) {
        result.textFieldsCut = in.TextFieldsCut() + textBoxesCut;
        result.status = status;
        result.line = in.Line();
        result.description = what;
        return result;
    }

    // The field's name (a message id) in the user's language, with its recording's number.
    wxString Where(const char* field, bool inRecord) const {
        if (!inRecord)
            return wxGetTranslation(field);
        // TRANSLATORS: a field of the workspace file and the number of its recording.
        return wxString::Format(_("%s of recording %lld"), wxGetTranslation(field), record);
    }
    static std::string Says(const wxString& format, const wxString& where) {
        return Utf8(wxString::Format(format, where));
    }

    bool Missing(const char* field, bool inRecord = true) {
        if (in.AtEnd())
            Fail(WorkspaceStatus::EndOfFile,
                 Says(_("the file ends before %s"), Where(field, inRecord)));
        else
            Fail(WorkspaceStatus::BadField, Says(_("%s is not a number"), Where(field, inRecord)));
        return false;
    }

    bool NumberFailed(Number n, const char* field) {
        if (n == Number::NotFinite) {
            Fail(WorkspaceStatus::BadField,
                 Says(_("%s is not a finite number"), Where(field, true)));
            return false;
        }
        return Missing(field);
    }

    bool Int(long long& v, const char* field, bool inRecord = true) {
        return in.Integer(v) || Missing(field, inRecord);
    }

    bool Int32(int32_t& v, const char* field) {
        long long x = 0;
        if (!Int(x, field))
            return false;
        if (x < INT32_MIN || x > INT32_MAX) {
            Fail(WorkspaceStatus::BadField, Says(_("%s is out of range"), Where(field, true)));
            return false;
        }
        v = static_cast<int32_t>(x);
        return true;
    }

    bool Text(bool afterNumber, wxString& text, const char* field) {
        if (!(afterNumber ? in.TextAfterNumber(bytes) : in.TextLine(bytes))) {
            Fail(WorkspaceStatus::EndOfFile,
                 Says(_("the file ends before %s"), Where(field, true)));
            return false;
        }
        text = DecodeTextField(bytes.data(), bytes.size());
        return true;
    }

    bool TextBox(wxString& text) {
        units.clear();
        bool textBoxCut = false;
        for (;;) {
            long long v = 0;
            if (!Int(v, wxTRANSLATE("the text box")))
                return false;
            if (v == 0)
                break;
            if (v < 0 || v > 0xFFFF) {
                Fail(WorkspaceStatus::BadField, Says(_("%s holds a number that is no UTF-16 unit"),
                                                     Where(wxTRANSLATE("the text box"), true)));
                return false;
            }
            if (units.size() < kMaxTextField)
                units.push_back(static_cast<uint16_t>(v));
            else
                textBoxCut = true;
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
        textBoxesCut += textBoxCut ? 1 : 0;
        return true;
    }

    bool Record(int32_t number) {
        const int32_t format = result.format;
        wxString title, startText, note, textBox;
        int32_t serial = 0, textBoxX = 0, textBoxY = 0, interval, pressureUnit, metric;
        int32_t flowUnit = 0, spare, samples;
        float targetFlow = 0;

        if (!Text(true, title, wxTRANSLATE("the title")))
            return false;
        if (format != 0) {
            if (!Text(false, startText, wxTRANSLATE("the start text")) ||
                !Text(false, note, wxTRANSLATE("the note")))
                return false;
        }
        if (format >= 430000 && !Int32(serial, wxTRANSLATE("the serial number")))
            return false;
        if (format == 480000) {
            if (!TextBox(textBox) || !Int32(textBoxX, wxTRANSLATE("the text box position")) ||
                !Int32(textBoxY, wxTRANSLATE("the text box position")))
                return false;
            const Number n = in.Float(targetFlow);
            if (n != Number::Ok)
                return NumberFailed(n, wxTRANSLATE("the target flow"));
        }
        if (!Int32(interval, wxTRANSLATE("the sample interval")) ||
            !Int32(pressureUnit, wxTRANSLATE("the pressure unit")) ||
            !Int32(metric, wxTRANSLATE("the unit system")))
            return false;
        if (format >= 460000 && !Int32(flowUnit, wxTRANSLATE("the flow unit")))
            return false;
        if (!Int32(spare, wxTRANSLATE("the spare flag")) ||
            !Int32(samples, wxTRANSLATE("the sample count")))
            return false;
        if (samples < 0) {
            Fail(WorkspaceStatus::BadField,
                 Says(_("%s is negative"), Where(wxTRANSLATE("the sample count"), true)));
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

        if (sampleSink) {
            // No sample goes into s: it may name its unit now, for the header.
            s.flowUnit = newer ? flowUnit : 0;
            sampleSink->Header(s, samples);
            sampleSink->Start();
            float v[4];
            for (int32_t i = 0; i < samples; ++i) {
                const Number n = in.Sample(v);
                if (n != Number::Ok)
                    return NumberFailed(n, "a sample line");
                sampleSink->Add(v[0], v[1], v[2], v[3]);
            }
        } else if (samples > 0) {
            // A sample line takes at least 8 bytes ("0 0 0 0\n"): a count the rest of the file
            // cannot hold reserves no more than the file could fill.
            const size_t reserve =
                std::min<size_t>(static_cast<size_t>(samples), in.Remaining() / 8);
            s.time.reserve(reserve);
            s.flow.reserve(reserve);
            s.pressure.reserve(reserve);
            s.volume.reserve(reserve);
            // The samples go in as the file holds them: s is in L/min until its unit is set
            // below, in which AddSample would keep every value as it is.
            float v[4];
            for (int32_t i = 0; i < samples; ++i) {
                const Number n = in.Sample(v);
                if (n != Number::Ok)
                    return NumberFailed(n, wxTRANSLATE("a sample line"));
                s.time.push_back(v[0]);
                s.flow.push_back(v[1]);
                s.pressure.push_back(v[2]);
                s.volume.push_back(v[3]);
            }
        }

        // The samples went in unconverted (flow unit 0); they are in the record's flow unit.
        s.flowUnit = newer ? flowUnit : 0;
        Deliver();
        pending.reset(
            new Pending{std::move(s), newer ? flowUnit : 0, metric, pressureUnit, samples});
        return true;
    }

    Reader in;
    const WorkspaceRecordSink& out;
    WorkspaceSampleSink* sampleSink;
    WorkspaceReadResult result;
    long long record = 0;
    std::unique_ptr<Pending> pending;
    int textBoxesCut = 0;
    std::string bytes;           // a text line, kept between records
    std::vector<uint16_t> units; // a text box, kept between records
};

WorkspaceReadResult OpenFailed(const char* why) {
    WorkspaceReadResult result;
    result.status = WorkspaceStatus::OpenFailed;
    result.description = why;
    return result;
}

} // namespace

WorkspaceReadResult ParseWorkspace(const char* data, size_t size, Workspace& workspace) {
    workspace.clear();
    Source source(data, size);
    const WorkspaceRecordSink keep = [&](Storage&& s) { workspace.push_back(std::move(s)); };
    return WorkspaceParser(source, keep).Run();
}

namespace {
WorkspaceReadResult ReadFile(const std::string& path, const WorkspaceRecordSink& sink,
                             WorkspaceSampleSink* samples) {
    // A FIFO is not waited for (it is refused below).
    const int fd = OpenForReading(path);
    if (fd < 0)
        return OpenFailed(std::strerror(errno));
    // Only a regular file: a folder opens on Linux and cannot be read.
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return OpenFailed(std::strerror(error));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return OpenFailed(S_ISDIR(st.st_mode) ? std::strerror(EISDIR)
                                              : Utf8(_("not a regular file")).c_str());
    }
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    Source source(fd, static_cast<uint64_t>(st.st_size));
    WorkspaceReadResult result = WorkspaceParser(source, sink, samples).Run();
    ::close(fd);
    if (source.Failed()) {
        result = WorkspaceReadResult();
        result.status = WorkspaceStatus::ReadFailed;
        result.description = Utf8(_("the file could not be read"));
    }
    return result;
}
} // namespace

WorkspaceReadResult ReadWorkspaceFile(const std::string& path, const WorkspaceRecordSink& sink) {
    return ReadFile(path, sink, nullptr);
}

WorkspaceReadResult ReadWorkspaceFile(const std::string& path, const WorkspaceRecordSink& sink,
                                      WorkspaceSampleSink& samples) {
    return ReadFile(path, sink, &samples);
}

WorkspaceReadResult ReadWorkspaceFile(const std::string& path, Workspace& workspace) {
    workspace.clear();
    const WorkspaceRecordSink keep = [&](Storage&& s) { workspace.push_back(std::move(s)); };
    WorkspaceReadResult result = ReadWorkspaceFile(path, keep);
    if (result.status == WorkspaceStatus::ReadFailed)
        workspace.clear();
    return result;
}
