/*
 * Appends JSON text to a buffer that goes to the stream once it is large, on Flush or on
 * destruction. Each value first passes through BeforeValue, which uses the per-level counts to
 * place commas, line breaks and indents. A key goes out as a string and sets afterKey, so the
 * value behind it stays on the same line. Callers must pair every Begin with its End and give a
 * Key before each object value.
 */
#include "JsonWriter.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

namespace {

// Well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF): what
// nlohmann's decoder accepts.
bool WellFormedUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            continue;
        }
        int more;
        unsigned char low = 0x80, high = 0xBF;
        // C0 and C1 could only start overlong forms, so two-byte sequences begin at C2.
        if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            if (b == 0xE0)
                low = 0xA0;
            else if (b == 0xED)
                high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            if (b == 0xF0)
                low = 0x90;
            else if (b == 0xF4)
                high = 0x8F;
        } else {
            return false;
        }
        // The lead byte and its followers need more + 1 bytes: with more = 2 and two bytes left,
        // the sequence is cut off.
        if (end - p <= more)
            return false;
        // Only the second byte has a narrowed range: E0 needs A0 or above, ED 9F or below.
        if (p[1] < low || p[1] > high)
            return false;
        for (int k = 2; k <= more; ++k)
            if (p[k] < 0x80 || p[k] > 0xBF)
                return false;
        p += more + 1;
    }
    return true;
}

} // namespace

void JsonWriter::BeforeValue() {
    // The key already wrote the separator and was counted, so a key and its value count as one
    // member.
    if (afterKey) {
        afterKey = false;
        return;
    }
    if (counts.empty())
        return;
    // The comma, the line break and the indent in one go: the list writes them for every
    // field of every hydrant.
    static constexpr char kBreak[] = ",\n                                                    "
                                     "            ";
    const bool first = counts.back()++ == 0;
    const size_t indent = 2 * counts.size();
    // Besides the spaces, kBreak holds a comma, a newline and the terminating NUL, hence the 3. A
    // second value on level one has indent 2 and appends four characters; a first value skips the
    // comma and appends three.
    if (indent <= sizeof kBreak - 3) {
        buffer.append(kBreak + (first ? 1 : 0), (first ? 1 : 2) + indent);
        return;
    }
    buffer += first ? "\n" : ",\n";
    Indent(counts.size());
}

void JsonWriter::Open(char bracket) {
    BeforeValue();
    buffer += bracket;
    counts.push_back(0);
}

void JsonWriter::Close(char bracket) {
    const size_t written = counts.back();
    counts.pop_back();
    // An empty container closes right behind its opening bracket, giving [] or {}.
    if (written > 0) {
        buffer += '\n';
        Indent(counts.size());
    }
    buffer += bracket;
    // The size is tested only here, so scalars in an open container gather in the buffer until
    // something closes.
    MaybeFlush();
}

void JsonWriter::Key(std::string_view key) {
    String(key);
    buffer.append(": ", 2);
    afterKey = true;
}

namespace {

// True when the text goes into JSON as it is: ASCII without control characters, quotes or
// backslashes, as most identifiers, dates and labels are.
bool Plain(std::string_view text) {
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80)
            return false;
    }
    return true;
}

} // namespace

void JsonWriter::String(std::string_view text) {
    BeforeValue();
    if (Plain(text)) {
        buffer += '"';
        buffer.append(text);
        buffer += '"';
        return;
    }
    // The separator is already written, so only the quoted string may be added here.
    if (!WellFormedUtf8(text)) {
        // What the replacement of the broken bytes gives is nlohmann's own to decide.
        buffer += nlohmann::json(std::string(text))
                      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
    }
    buffer += '"';
    size_t plain = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Bytes from 0x80 up are copied unchanged, as the text is known to be well formed here.
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        // Copies the pending run before the escape. For a"b, i = 1 writes a, plain becomes 2, and
        // the append after the loop writes b.
        buffer.append(text.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
        case '"':
            buffer += "\\\"";
            break;
        case '\\':
            buffer += "\\\\";
            break;
        case '\b':
            buffer += "\\b";
            break;
        case '\f':
            buffer += "\\f";
            break;
        case '\n':
            buffer += "\\n";
            break;
        case '\r':
            buffer += "\\r";
            break;
        case '\t':
            buffer += "\\t";
            break;
        default: {
            static const char hex[] = "0123456789abcdef";
            const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            buffer.append(escaped, sizeof escaped);
        }
        }
    }
    buffer.append(text.data() + plain, text.size() - plain);
    buffer += '"';
}

void JsonWriter::Number(double v) {
    // Must precede BeforeValue, since Null calls it too and the value would be counted twice.
    if (!std::isfinite(v)) {
        Null();
        return;
    }
    BeforeValue();
    char text[64];
    // The library's own conversion keeps the digits equal to its dump, with 1.0 staying 1.0; it
    // adds no NUL, so end marks the length.
    char* end = nlohmann::detail::to_chars(text, text + sizeof text, v);
    buffer.append(text, end);
}

void JsonWriter::Integer(int64_t v) {
    BeforeValue();
    // The longest int64_t, the minimum, takes 20 characters with its sign.
    char text[24];
    const auto r = std::to_chars(text, text + sizeof text, v);
    buffer.append(text, r.ptr);
}

void JsonWriter::Bool(bool v) {
    BeforeValue();
    buffer += v ? "true" : "false";
}

void JsonWriter::Null() {
    BeforeValue();
    buffer += "null";
}

void JsonWriter::Flush() {
    if (buffer.empty())
        return;
    // Counts and afterKey stay untouched, so flushing in the middle of a document is fine.
    out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    buffer.clear();
}
