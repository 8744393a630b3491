#pragma once
// JSON written value by value as it is produced, with no tree in memory: laid out exactly as
// nlohmann's dump(2) with invalid UTF-8 replaced lays out the same values (two spaces a level,
// "key": value, [] for an empty array), so that a command's output stays the same bytes.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

class JsonWriter {
public:
    explicit JsonWriter(std::ostream& out) : out(out) {}
    ~JsonWriter() { Flush(); }
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    void BeginArray() { Open('['); }
    void EndArray() { Close(']'); }
    void BeginObject() { Open('{'); }
    void EndObject() { Close('}'); }
    // The key of the next value of an object.
    void Key(std::string_view key);

    void String(std::string_view text);
    void Number(double v); // null when not finite, as nlohmann writes it
    void Integer(int64_t v);
    void Bool(bool v);
    void Null();
    void Number(const std::optional<double>& v) { v ? Number(*v) : Null(); }

    // Hands what is written so far to the stream (also when the writer goes).
    void Flush();
    // A line break, as after the last value.
    void EndLine() { buffer += '\n'; }

private:
    void BeforeValue();
    void Open(char bracket);
    void Close(char bracket);
    void Indent(size_t levels) { buffer.append(2 * levels, ' '); }
    void MaybeFlush() {
        if (buffer.size() >= 1 << 16)
            Flush();
    }

    std::ostream& out;
    std::string buffer;
    std::vector<size_t> counts; // values written so far on each open level
    bool afterKey = false;
};
