// The streaming JSON writer gives the bytes nlohmann's dump(2) gives for the same values, which
// the list's output was before it streamed.
#include "JsonWriter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>

namespace {

using Json = nlohmann::ordered_json;

// The expected text: an indent of two spaces, UTF-8 left unescaped, and U+FFFD in place of invalid
// bytes, where the default handler would throw. The added newline is the counterpart of the
// writer's EndLine().
std::string Dumped(const Json& j) {
    return j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

TEST(JsonWriter, WritesTheBytesOfTheTreeNlohmannWouldDump) {
    // The string with the NUL is given its length, 4, since it would otherwise end at its first
    // byte. From "cut" to "past" the bytes are invalid UTF-8: C0 AF is an overlong "/", and F4 90
    // 80 80 would be U+110000, one beyond the last code point. The final entry is a valid U+FFFD,
    // which has to pass unchanged.
    const std::string texts[] = {"",
                                 "PRG-1",
                                 "J. Novák",
                                 "quote \" and \\ back",
                                 "\b\f\n\r\t",
                                 std::string("\0\x01\x1f\x7f", 4),
                                 "Praha 1 – Staré Město",
                                 "emoji \xF0\x9F\x9A\x92",
                                 "cut \xC3",
                                 "lone \x80 byte",
                                 "overlong \xC0\xAF",
                                 "surrogate \xED\xA0\x80",
                                 "past \xF4\x90\x80\x80",
                                 "\xEF\xBF\xBD"};
    // JSON has no NaN or infinity, and nlohmann dumps both as null, so Number() has to do the
    // same.
    std::vector<double> numbers = {0.0,
                                   -0.0,
                                   1500.0,
                                   0.1,
                                   49.0001,
                                   1e-5,
                                   1.5e20,
                                   1e15,
                                   1e16,
                                   123456789012345678.0,
                                   -3.785,
                                   1.0 / 3,
                                   std::numeric_limits<double>::quiet_NaN(),
                                   std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::denorm_min(),
                                   std::numeric_limits<double>::max()};
    // A fixed seed gives the same values in every run, so a failure can be repeated.
    std::mt19937_64 random(5);
    for (int i = 0; i < 2000; ++i) {
        uint64_t bits = random();
        double v;
        // Copying random bits reaches the whole range of exponents, and NaNs too, which random
        // decimal values would hardly touch.
        std::memcpy(&v, &bits, sizeof v);
        numbers.push_back(v);
        // Short decimals from 0 to 99.999: a remainder of 49001 becomes 49.001.
        numbers.push_back(static_cast<double>(random() % 100000) / 1000.0);
    }

    Json tree = Json::array();
    std::ostringstream out;
    {
        // The inner scope destroys the writer before the stream is read, so the comparison does
        // not depend on when it passes on its last bytes.
        JsonWriter w(out);
        w.BeginArray();
        for (const std::string& text : texts) {
            // ordered_json keeps keys in the order they were added, so these assignments and the
            // Key() calls below have to follow the same sequence.
            Json j;
            j["text"] = text;
            j["empty"] = Json::array();
            j["none"] = nullptr;
            j["yes"] = true;
            j["no"] = false;
            j["count"] = -42;
            tree.push_back(j);
            w.BeginObject();
            w.Key("text");
            w.String(text);
            w.Key("empty");
            w.BeginArray();
            w.EndArray();
            w.Key("none");
            w.Null();
            w.Key("yes");
            w.Bool(true);
            w.Key("no");
            w.Bool(false);
            w.Key("count");
            w.Integer(-42);
            w.EndObject();
        }
        Json list = Json::array();
        w.BeginArray();
        for (double v : numbers) {
            list.push_back(v);
            w.Number(v);
        }
        w.EndArray();
        tree.push_back(list);
        w.EndArray();
        w.EndLine();
    }
    EXPECT_EQ(out.str(), Dumped(tree));

    // Deeper than the indent the writer keeps at hand.
    Json deep = "bottom";
    std::ostringstream nested;
    {
        JsonWriter w(nested);
        // With two spaces a level, the innermost members are indented by 80.
        const int depth = 40;
        for (int i = 0; i < depth; ++i) {
            w.BeginObject();
            w.Key("level");
            w.Integer(i);
            // The key is left open: the next round's object is its value, and after the last round
            // the string "bottom" is.
            w.Key("inner");
        }
        w.String("bottom");
        // The writer goes from the outside in, but the tree can only be wrapped from the inside
        // out. Counting down from 39 to 0 gives each level the number the writer gave it.
        for (int i = depth - 1; i >= 0; --i) {
            w.EndObject();
            Json level;
            level["level"] = i;
            level["inner"] = deep;
            deep = level;
        }
        w.EndLine();
    }
    EXPECT_EQ(nested.str(), Dumped(deep));

    // An empty array as the whole document, with no enclosing level, has to come out as "[]" and a
    // newline.
    std::ostringstream empty;
    {
        JsonWriter w(empty);
        w.BeginArray();
        w.EndArray();
        w.EndLine();
    }
    EXPECT_EQ(empty.str(), Dumped(Json::array()));
}

} // namespace
