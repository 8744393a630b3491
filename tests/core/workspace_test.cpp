/*
 * Checks the text format in which workspaces of recordings are stored: what the writer puts out,
 * what the reader takes in, and how both behave on damaged, cut or unusual input. Tests mostly run
 * in memory, sending the output of FormatWorkspace or a fixture's bytes through Parse into a
 * Workspace and comparing fields, status and line number. The disk tests write into a fresh path
 * from TempPath and read it back with ReadWorkspaceFile, often beside an in-memory parse of the
 * same bytes. Expected line numbers count from 1 and depend on the fixture files, so editing a
 * fixture means updating the numbers here.
 */
#include "files/SafeFile.h"
#include "recordings/TextCodec.h"
#include "recordings/WorkspaceFile.h"

#include "TestFiles.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string Fixture(const std::string& name) {
    return ReadAll(TestDataFile(name));
}

// Passes the length along with the pointer, so a test can hand over a prefix cut at any byte and
// the end of the input is where the string ends.
WorkspaceReadResult Parse(const std::string& text, Workspace& ws) {
    return ParseWorkspace(text.data(), text.size(), ws);
}

// The file sits alone in a directory made for it, which is why tests that clean up cut the path at
// its last '/' to find the directory to remove.
std::string TempPath(const char* name) {
    return MakeTempDir("pulvane-ws") + "/" + name;
}

// The literals in this file are UTF-8. wxString's own constructor from char* converts by the
// current locale, which could garble the accented letters, so non-ASCII text goes through
// FromUTF8.
wxString U8(const char* s) {
    return wxString::FromUTF8(s);
}

// A recording whose values are each awkward for a line-based text format: leading spaces and
// hundreds of characters in the title, a line break and a tab in the text box, a character that
// needs two UTF-16 units, a negative coordinate, a negative zero, and a sample too small for six
// decimals.
Storage Full() {
    Storage s(U8("5/06/2023 14:07:09"), 500, 0, true, 0, 1);
    s.title = U8("  Měření čerpadla, a title longer than any line buffer: ") + wxString('x', 400);
    s.note = U8("Poznámka ž") + wxString('y', 300);
    s.serial = 31245;
    s.textBox = U8("Ab\nč\t") + wxString(wxUniChar(0x1F600)) + "!";
    s.textBoxX = -12;
    s.textBoxY = 340;
    s.targetFlow = 123.25f;
    s.pressureUnit = 16;
    s.AddSample(0.5f, 10.125f, 2.5f, 0.25f);
    s.AddSample(1.0f, -0.0f, 1e-7f, 123456.789f);
    return s;
}

} // namespace

// Compares the fields one by one after a write and a read. The two recordings differ in metric,
// spare flag, interval and pressure unit, so a value taken from the wrong record shows up.
TEST(WorkspaceFile, RoundTripKeepsEveryWrittenField) {
    // The second recording gets no title of its own; the constructor's last argument, 2, comes
    // back below as the title "2".
    Workspace out{Full(), Storage("", 1000, 1, false, 0, 2)};
    out[1].pressureUnit = 98;
    out[0].flowUnit = out[1].flowUnit = 2;
    Workspace in;
    WorkspaceReadResult r = Parse(FormatWorkspace(out), in);
    ASSERT_TRUE(r.Ok()) << r.description;
    EXPECT_EQ(r.format, 480000);
    ASSERT_EQ(in.size(), 2u);
    const Storage& a = out[0];
    const Storage& b = in[0];
    EXPECT_EQ(b.title, a.title);
    EXPECT_EQ(b.startText, a.startText);
    EXPECT_TRUE(b.start.IsValid());
    EXPECT_EQ(b.note, a.note);
    EXPECT_EQ(b.serial, a.serial);
    EXPECT_EQ(b.textBox, a.textBox);
    EXPECT_EQ(b.textBoxX, a.textBoxX);
    EXPECT_EQ(b.textBoxY, a.textBoxY);
    EXPECT_EQ(b.targetFlow, a.targetFlow);
    EXPECT_EQ(b.interval, a.interval);
    EXPECT_EQ(b.pressureUnit, a.pressureUnit);
    EXPECT_EQ(b.metric, 0);
    EXPECT_TRUE(b.spareFlag);
    EXPECT_EQ(b.flowUnit, 2);
    EXPECT_EQ(b.time, a.time);
    EXPECT_EQ(b.flow, a.flow);
    EXPECT_EQ(b.pressure, std::vector<float>({2.5f, 0.0f})); // "%f" keeps six decimals
    EXPECT_EQ(b.volume, a.volume);
    EXPECT_EQ(b.GetTitle(), a.GetTitle());
    EXPECT_EQ(in[1].title, "2");
    EXPECT_TRUE(in[1].startText.empty());
    EXPECT_TRUE(in[1].note.empty());
    EXPECT_EQ(in[1].GetSampleCount(), 0);
    // The settings follow the last record.
    EXPECT_TRUE(r.applySettings);
    // Full() has metric 0 and pressure unit 16, so 1 and 98 can only come from the second
    // recording.
    EXPECT_EQ(r.flowUnit, 2);
    EXPECT_EQ(r.metric, 1);
    EXPECT_EQ(r.pressureUnit, 98);
}

// Pins the layout of a 480000 record line by line. After the format and the recording count come
// title, start, note, serial, text box, its position, target flow, interval, pressure unit, metric
// with flow unit, spare flag, sample count, and one line per sample. Line numbers expected in
// other tests follow from this order.
TEST(WorkspaceFile, WritesTheExactLines) {
    Storage s(U8("5/06/2023 14:07:09"), 1000, 1, false, 0, 1);
    s.title = "Pamet 1";
    // The text box is written as character codes closed by a 0, so its line break cannot split the
    // line: A, b, line break and č become 65 98 10 269 0. An empty text box is just "0 ".
    s.textBox = U8("Ab\nč");
    s.pressureUnit = 98;
    s.AddSample(1.0f, 12.25f, 2.5f, 0.1f);
    s.flowUnit = 3;
    EXPECT_EQ(FormatWorkspace({s}), "480000\n"
                                    "1\n"
                                    "Pamet 1\n"
                                    "5/06/2023 14:07:09\n"
                                    "\n"
                                    "0\n"
                                    "65 98 10 269 0 \n"
                                    "0 0\n"
                                    "0.000000\n"
                                    "1000\n"
                                    "98\n"
                                    "1 3\n"
                                    "0\n"
                                    "1\n"
                                    "1.000000 12.250000 2.500000 0.100000\n");
}

TEST(WorkspaceFile, EmptyWorkspaceIsTwoLines) {
    EXPECT_EQ(FormatWorkspace({}), "480000\n0\n");
    // Starts with a recording in place to show that parsing replaces the old contents even when
    // the file holds none. With no record to take settings from, applySettings stays false.
    Workspace in{Full()};
    WorkspaceReadResult r = Parse("480000\n0\n", in);
    EXPECT_TRUE(r.Ok());
    EXPECT_TRUE(in.empty());
    EXPECT_FALSE(r.applySettings);
}

// Compares FormatWorkspace with text built by snprintf, so any change to the number writing must
// keep the same rounding, signs and digits. The fixed seed gives the same values on each run.
TEST(WorkspaceFile, NumbersAreTheBytesPrintfWrites) {
    std::mt19937 random(1234);
    // Picked for the edges: values near half of the sixth decimal, where rounding decides the last
    // digit, both zeros, the extremes of the float range, a denormal, infinities and NaNs.
    std::vector<float> values = {0.0f,     -0.0f,     1e-7f,     -5e-7f,  5e-7f,      0.0000005f,
                                 3.4e38f,  -3.4e38f,  1.17e-38f, 1e-45f,  16777216.f, 123.4567f,
                                 INFINITY, -INFINITY, 0.1f,      2.5e-6f, 7.5e-6f,    999999.5f,
                                 1e10f,    -1e-6f,    NAN,       -NAN};
    // Each pass adds two values, so the 22 above grow to exactly 20,000, which makes 5,000 samples
    // of four with none left over.
    while (values.size() < 20000) {
        // Random bit patterns reach the whole float range, mostly very large or very small
        // numbers. The second value of each pass lies between -1000 and 999.999, closer to
        // ordinary readings.
        uint32_t bits = random();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        values.push_back(f); // NaNs included: "nan" and "-nan" as printf writes them
        values.push_back(static_cast<float>((random() % 2000000) / 1000.0 - 1000));
    }
    Storage s("", 1000, 1, false, 0, 1);
    for (size_t i = 0; i + 3 < values.size(); i += 4)
        s.AddSample(values[i], values[i + 1], values[i + 2], values[i + 3]);
    // The header of a recording without start text or note, up to the spare flag. The third line
    // is the title "1", which comes from the constructor's last argument.
    std::string expected = "480000\n1\n1\n\n\n0\n0 \n0 0\n0.000000\n1000\n0\n1 0\n0\n";
    char line[512];
    std::snprintf(line, sizeof line, "%d\n", s.GetSampleCount());
    expected += line;
    // A NaN is written as glibc's printf writes it ("nan", "-nan") on every platform; other
    // C libraries spell it their own way.
    auto fixed = [&line](float v) -> std::string {
        if (std::isnan(v))
            return std::signbit(v) ? "-nan" : "nan";
        // The buffer is shared by all calls, so the result has to be copied out as a std::string
        // before the next call overwrites it. 512 bytes are ample: the largest float takes 39
        // digits, a sign and seven more characters.
        std::snprintf(line, sizeof line, "%f", v);
        return line;
    };
    for (int i = 0; i < s.GetSampleCount(); ++i)
        expected += fixed(s.time[i]) + ' ' + fixed(s.flow[i]) + ' ' + fixed(s.pressure[i]) + ' ' +
                    fixed(s.volume[i]) + '\n';
    // Comparing inside EXPECT_TRUE keeps a failure from printing thousands of lines of both texts.
    EXPECT_TRUE(FormatWorkspace({s}) == expected);
}

// Feeds number spellings that the writer does and does not produce through a whole file and
// expects the float that strtof gives, down to the last bit.
TEST(WorkspaceFile, SampleValuesReadAsScanfReadsThem) {
    std::mt19937_64 random(99);
    std::vector<std::string> tokens = {"0.000000", "-0.000000", "1.", "+2.5", "1e3", "-1.5E-2",
                                       "340282346638528859811704183484516925440", "1e-50",
                                       "0.0000000000000000000000000000000000000117549435",
                                       "9007199254740993", "16777217.000000", "0.1",
                                       // Rounded to double these land exactly between two
                                       // floats; rounded directly they do not.
                                       "1.760962426662445", "0.0007188697636593133",
                                       "0.2570868581533432", "0.00000658360499983246"};
    char text[64];
    for (int i = 0; i < 4000; ++i) {
        uint32_t bits = static_cast<uint32_t>(random());
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (std::isfinite(f)) {
            // The longest result, a sign with 39 digits, the point and six decimals, is 47
            // characters and fits the buffer.
            std::snprintf(text, sizeof text, "%f", f);
            tokens.push_back(text);
            // Nine significant digits are enough to tell any two floats apart, and %g switches to
            // exponent form for large and small values. The added 5e-10 is lost in big numbers and
            // outweighs tiny ones.
            std::snprintf(text, sizeof text, "%.9g", static_cast<double>(f) + 0.5 * 1e-9);
            tokens.push_back(text);
        }
        // Decimals of up to 19 digits, many of them close to float midpoints.
        uint64_t m = random() % 10000000000000000000ull;
        // Between 0 and 19 decimals. The point goes in only where a digit remains before it: 12345
        // with 2 decimals becomes 123.45, while with 7 it stays 12345.
        int decimals = static_cast<int>(random() % 20);
        std::string digits = std::to_string(m);
        if (decimals > 0 && static_cast<int>(digits.size()) > decimals)
            digits.insert(digits.size() - decimals, ".");
        tokens.push_back(digits);
        // At most eight digits on each side of the point, signed, as a sample line holds them.
        const int places = 1 + static_cast<int>(random() % 8);
        uint64_t scale = 1;
        for (int k = 0; k < places; ++k)
            scale *= 10;
        // The fraction is padded with zeros to the chosen number of places. With 3 places the
        // scale is 1000, and a remainder of 7 is written as 007, not as 7, which would mean seven
        // tenths.
        std::snprintf(text, sizeof text, "%s%llu.%0*llu", random() % 2 ? "-" : "",
                      static_cast<unsigned long long>(random() % 100000000), places,
                      static_cast<unsigned long long>(random() % scale));
        tokens.push_back(text);
    }
    // A sample line holds four numbers, so the list is filled up to a multiple of four; otherwise
    // the last line would be short and the count below would leave it out.
    while (tokens.size() % 4)
        tokens.push_back("1");
    std::string file = "480000\n1\nt\n\n\n0\n0 \n0 0\n0\n1000\n98\n1 0\n0\n" +
                       std::to_string(tokens.size() / 4) + "\n";
    for (size_t i = 0; i < tokens.size(); ++i)
        file += tokens[i] + (i % 4 == 3 ? "\n" : " ");
    Workspace ws;
    WorkspaceReadResult r = Parse(file, ws);
    ASSERT_TRUE(r.Ok()) << r.description << " at line " << r.line;
    const Storage& s = ws[0];
    for (size_t i = 0; i < tokens.size(); ++i) {
        // Undoes the layout of the file: token i is column i % 4 of sample i / 4. Token 6, for
        // example, is the pressure of the second sample.
        const std::vector<float>& series = i % 4 == 0   ? s.time
                                           : i % 4 == 1 ? s.flow
                                           : i % 4 == 2 ? s.pressure
                                                        : s.volume;
        const float got = series[i / 4];
        const float want = std::strtof(tokens[i].c_str(), nullptr);
        // Compares the bytes because == treats 0 and -0 as equal, and the sign of "-0.000000" has
        // to survive.
        ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0) << tokens[i];
    }
}

// Puts each token into two places that hold floats, since a rule applied to only one of them would
// let a NaN or an infinity in through the other.
TEST(WorkspaceFile, SampleAndTargetFlowFieldsTakeOnlyFiniteFloats) {
    struct Case {
        const char* token;
        bool read;
    };
    // The two 39-digit numbers stand on either side of the limit. 2^128 - 2^103 lies halfway
    // between the largest float and 2^128 and rounds up to infinity, so it is refused; the integer
    // one below it still rounds down to the largest float.
    const Case cases[] = {
        {"12.250000", true},
        {"+2.5", true},
        {"-1.5E-2", true},
        {"3.4028234e38", true},                            // the largest float
        {"340282356779733661637539395458142568447", true}, // just below the rounding to infinity
        {"1e-50", true},                                   // scanf's zero
        {"1e-45", true},                                   // the smallest denormal
        {"nan", false},
        {"-nan", false},
        {"NaN", false},
        {"nan(0x7fc)", false},
        {"inf", false},
        {"-inf", false},
        {"INF", false},
        {"Infinity", false},
        {"-infinity", false},
        {"1e39", false},
        {"-1e39", false},
        {"340282356779733661637539395458142568448", false}, // rounds to infinity
        {"1e999999", false},
    };
    // The token as target flow (line 9) and as the flow of the second sample (line 16).
    const std::string head = "480000\n1\nt\n\n\n0\n0 \n0 0\n";
    // Continues from the line after the target flow: interval, pressure unit, metric and flow
    // unit, spare flag, a count of 2, the first sample, and the time of the second. What is
    // appended next is therefore that sample's flow.
    const std::string middle = "\n1000\n98\n1 0\n0\n2\n1 1 1 1\n2.000000 ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        const float want = std::strtof(c.token, nullptr);
        Workspace ws;
        WorkspaceReadResult r = Parse(head + c.token + middle + "1 1 1\n", ws);
        EXPECT_EQ(r.status, c.read ? WorkspaceStatus::Ok : WorkspaceStatus::BadField);
        if (c.read) {
            ASSERT_EQ(ws.size(), 1u);
            EXPECT_EQ(ws[0].GetTargetFlow(), want);
        } else {
            // The file's only recording is not complete at the error, so nothing is kept, even
            // when its first sample was read in full.
            EXPECT_EQ(r.line, 9);
            EXPECT_TRUE(ws.empty());
        }
        r = Parse(head + "0" + middle + c.token + " 1 1\n", ws);
        EXPECT_EQ(r.status, c.read ? WorkspaceStatus::Ok : WorkspaceStatus::BadField);
        if (c.read) {
            ASSERT_EQ(ws.size(), 1u);
            EXPECT_EQ(ws[0].flow[1], want);
        } else {
            EXPECT_EQ(r.line, 16);
            EXPECT_TRUE(ws.empty());
        }
    }
}

TEST(WorkspaceFile, AByteOrderMarkAtTheStartIsPassedOver) {
    for (const char* name : {"workspace_480000.zorq", "workspace_nomark.zorq"}) {
        SCOPED_TRACE(name);
        const std::string text = Fixture(name);
        Workspace plain, marked;
        ASSERT_TRUE(Parse(text, plain).Ok());
        WorkspaceReadResult r = Parse("\xEF\xBB\xBF" + text, marked);
        ASSERT_TRUE(r.Ok()) << r.description;
        ASSERT_EQ(marked.size(), plain.size());
        EXPECT_EQ(marked[0].title, plain[0].title);
        EXPECT_EQ(marked[0].flow, plain[0].flow);
    }
    // Only at the very start, and only the whole mark.
    Workspace ws;
    // The literals are split after the mark because a hex escape takes in every hex digit that
    // follows it: \xBF480000 would be read as one escape.
    EXPECT_EQ(Parse("\n\xEF\xBB\xBF"
                    "480000\n0\n",
                    ws)
                  .status,
              WorkspaceStatus::BadField);
    EXPECT_EQ(Parse("\xEF\xBB"
                    "480000\n0\n",
                    ws)
                  .status,
              WorkspaceStatus::BadField);
    // The mark does not count as content, so a file holding nothing else ends before its format
    // number.
    EXPECT_EQ(Parse("\xEF\xBB\xBF", ws).status, WorkspaceStatus::EndOfFile);
}

// Reads one fixture per older layout and checks the first recording apart from the settings handed
// to the program, because the two can differ.
TEST(WorkspaceFile, ReadsTheOlderFormats) {
    struct Case {
        const char* file;
        int32_t format;
        size_t count;
        const char* title;
        const char* startText;
        const char* note;
        int32_t serial, interval, pressureUnit, storedMetric;
        bool spare;
        int samples;
        int32_t settingsFlowUnit, settingsMetric, settingsPressure;
    };
    // A file without a format number reports format 0. In the first two rows the recording has
    // metric 1 while the setting comes out as 0. In the 430000 row the first recording has
    // pressure unit 98 but the setting is 16, as the settings come from the last of its two
    // recordings.
    const Case cases[] = {
        {"workspace_nomark.zorq", 0, 1, "Run A", "", "", 0, 1000, 98, 1, false, 2, 0, 0, 98},
        {"workspace_410000.zorq", 410000, 1, "Pamet 1", "5/06/2023 14:07:09", "Hydrant 12", 0, 500,
         112, 1, false, 1, 0, 0, 112},
        {"workspace_430000.zorq", 430000, 2, "Pamet 2", "6/06/2023 8:00:00", "", 1234, 1000, 98, 1,
         false, 0, 0, 1, 16},
        {"workspace_460000.zorq", 460000, 1, "Vetev B", "7/06/2023 9:15:00", "m3/h", 4321, 1000, 98,
         1, false, 2, 2, 1, 98},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Workspace ws;
        WorkspaceReadResult r = Parse(Fixture(c.file), ws);
        ASSERT_TRUE(r.Ok()) << r.description << " at line " << r.line;
        EXPECT_EQ(r.format, c.format);
        ASSERT_EQ(ws.size(), c.count);
        const Storage& s = ws[0];
        EXPECT_EQ(s.title, c.title);
        EXPECT_EQ(s.startText, c.startText);
        EXPECT_EQ(s.note, c.note);
        EXPECT_EQ(s.serial, c.serial);
        EXPECT_EQ(s.interval, c.interval);
        EXPECT_EQ(s.pressureUnit, c.pressureUnit);
        EXPECT_EQ(s.metric, c.storedMetric);
        EXPECT_EQ(s.spareFlag, c.spare);
        EXPECT_EQ(s.flowUnit, c.settingsFlowUnit); // the unit its values were saved in
        EXPECT_EQ(s.GetSampleCount(), c.samples);
        // The older fixtures yield no text box or target flow, so these must come out empty and
        // zero.
        EXPECT_TRUE(s.textBox.empty());
        EXPECT_EQ(s.targetFlow, 0.0f);
        EXPECT_TRUE(r.applySettings);
        EXPECT_EQ(r.flowUnit, c.settingsFlowUnit);
        EXPECT_EQ(r.metric, c.settingsMetric);
        EXPECT_EQ(r.pressureUnit, c.settingsPressure);
    }
    Workspace ws;
    Parse(Fixture("workspace_430000.zorq"), ws);
    EXPECT_EQ(ws[1].title, "Pamet 1");
    EXPECT_EQ(ws[1].note, "Zkouska");
    EXPECT_TRUE(ws[1].spareFlag);
    EXPECT_EQ(ws[1].GetSampleCount(), 1);
}

// Volumes of a recording in flow unit 2 are stored already converted, so the reader must take them
// as they stand.
TEST(WorkspaceFile, CubicMetreVolumesAreNotDividedAgainOnReopening) {
    Workspace ws;
    ASSERT_TRUE(Parse(Fixture("workspace_460000.zorq"), ws).Ok());
    // A flow of 6 m3/h over one second is 6 / 3600 = 0.001667 m3, and the second sample doubles
    // it. Converting again on reading would make these far smaller.
    EXPECT_EQ(ws[0].volume, (std::vector<float>{0.001667f, 0.003333f}));
    EXPECT_EQ(ws[0].flow, (std::vector<float>{6.0f, 6.0f}));

    Storage made("5/06/2023 14:07:09", 1000, 1, false, 2, 1);
    made.SetPressureCalibration(0, 1, 0, 98);
    for (int i = 0; i < 3; ++i)
        made.AddRawSample(100, 50);
    Workspace again;
    ASSERT_TRUE(Parse(FormatWorkspace({made}), again).Ok());
    EXPECT_EQ(again[0].flowUnit, 2);
    EXPECT_EQ(again[0].flow, made.flow);
    // Six decimals round a volume by up to 0.0000005, so the volumes are compared with a
    // tolerance.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(again[0].volume[i], made.volume[i], 1e-6);
}

// Each record's flow-unit field names the unit of that recording's values: it is kept with the
// recording and written back, so a file nobody changed is saved as the same bytes.
TEST(WorkspaceFile, EachRecordingKeepsTheFlowUnitOfItsRecord) {
    // Builds a one-sample record in the 480000 layout. The unit is the second number of the line
    // that starts with the metric, here 1.
    auto record = [](const char* title, const char* unit, const char* sample) {
        return std::string(title) + "\n1/01/2024 10:00:00\n\n0\n0 \n0 0\n0.000000\n1000\n98\n1 " +
               unit + "\n0\n1\n" + sample + "\n";
    };
    const std::string text = "480000\n3\n" +
                             record("A", "2", "1.000000 6.000000 3.000000 0.500000") +
                             record("B", "0", "1.000000 100.000000 3.000000 1.666667") +
                             record("C", "44", "1.000000 7.000000 3.000000 2.000000");
    Workspace ws;
    const WorkspaceReadResult r = Parse(text, ws);
    ASSERT_TRUE(r.Ok()) << r.description;
    ASSERT_EQ(ws.size(), 3u);
    EXPECT_EQ(ws[0].flowUnit, 2);
    EXPECT_EQ(ws[1].flowUnit, 0);
    // 44 is kept as read and not replaced by a default, or the save below would change the file.
    EXPECT_EQ(ws[2].flowUnit, 44);
    EXPECT_EQ(ws[0].flow, std::vector<float>{6.0f});
    EXPECT_EQ(ws[0].volume, std::vector<float>{0.5f});
    EXPECT_EQ(r.flowUnit, 44); // the program's setting still follows the last record
    EXPECT_EQ(FormatWorkspace(ws), text);

    const std::string fixture = Fixture("workspace_480000.zorq");
    ASSERT_TRUE(Parse(fixture, ws).Ok());
    EXPECT_EQ(FormatWorkspace(ws), fixture);
}

// An older version saved a smoothed recording's averages as its samples. The file holds no
// mark of it: the numbers open as they stand and save again byte for byte.
TEST(WorkspaceFile, SmoothedValuesSavedByAnOlderVersionOpenAsTheyAre) {
    // Each number already has six decimals, so writing the float nearest to it gives the same
    // digits back: 0.333333 is read and written as 0.333333.
    const std::string text = "480000\n1\n1\n\n\n0\n0 \n0 0\n0.000000\n1000\n98\n1 0\n0\n4\n"
                             "1.000000 0.000000 0.000000 0.000000\n"
                             "2.000000 1.000000 1.000000 1.000000\n"
                             "3.000000 0.333333 0.333333 0.333333\n"
                             "4.000000 0.000000 0.000000 0.000000\n";
    Workspace in;
    ASSERT_TRUE(Parse(text, in).Ok());
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(in[0].flow, (std::vector<float>{0, 1, 0.333333f, 0}));
    EXPECT_EQ(in[0].pressure, (std::vector<float>{0, 1, 0.333333f, 0}));
    EXPECT_EQ(FormatWorkspace(in), text);
}

// The fixture is in code page 1250 with CR LF line ends. A carriage return left on a text field
// would make these exact comparisons fail.
TEST(WorkspaceFile, WindowsTextFieldsAndCrLfLinesRead) {
    Workspace ws;
    WorkspaceReadResult r = Parse(Fixture("workspace_cp1250.zorq"), ws);
    ASSERT_TRUE(r.Ok()) << r.description;
    ASSERT_EQ(ws.size(), 1u);
    EXPECT_EQ(ws[0].title, U8("Měření čerpadla"));
    EXPECT_EQ(ws[0].note, U8("Poznámka: tlak žádný"));
    EXPECT_EQ(ws[0].startText, "5/06/2023 14:07:09");
    EXPECT_EQ(ws[0].GetSampleCount(), 1);
}

TEST(WorkspaceFile, CarriageReturnsBeforeALineBreakAreNotText) {
    Workspace ws;
    // In format 410000 the interval follows the note directly, with no lines for serial number,
    // text box or target flow. Only the carriage returns directly before the line break go; the
    // space at the end of "note " is part of the text and stays.
    ASSERT_TRUE(
        Parse("410000\n1\nPamet 1\r\r\nstart\r\nnote \r\r\r\n1000\n98\n1\n0\n0\n", ws).Ok());
    EXPECT_EQ(ws[0].title, "Pamet 1");
    EXPECT_EQ(ws[0].startText, "start");
    EXPECT_EQ(ws[0].note, "note ");
    // What was read is written and read back the same.
    Workspace again;
    ASSERT_TRUE(Parse(FormatWorkspace(ws), again).Ok());
    EXPECT_EQ(again[0].title, ws[0].title);
    EXPECT_EQ(again[0].note, ws[0].note);
}

// The choice is made for the whole field: one invalid sequence anywhere makes every byte of it
// read as Windows-1250. A decoder that accepted overlong forms, surrogates or values above
// U+10FFFF would turn such fields into different text.
TEST(WorkspaceFile, TextFieldsAreUtf8ElseWindows1250) {
    struct Case {
        const char* bytes;
        bool utf8;
        const char* text; // as UTF-8
    };
    const Case cases[] = {
        {"Pamet 1", true, "Pamet 1"},
        {"M\xc4\x9b\xc5\x99"
         "en\xc3\xad",
         true, "Měření"},
        {"\xf0\x9f\x98\x80", true, "\xf0\x9f\x98\x80"},
        {"M\xec\xf8"
         "en\xed",
         false, "Měření"},
        {"\x8a\x8d\x8e\x9a\x9d\x9e\xe8\xf9", false, "ŠŤŽšťžčů"},
        {"\x80\x81\x84", false, "€\xef\xbf\xbd„"}, // 0x81 is undefined
        {"\xc0\xaf", false, "ŔŻ"},                 // overlong UTF-8
        {"\xed\xa0\x80", false,
         "í\xc2\xa0"
         "€"},                                          // a UTF-16 surrogate
        {"\xf4\x90\x80\x80", false, "ô\xef\xbf\xbd€€"}, // above U+10FFFF
        {"ok\xc4", false, "okÄ"},                       // cut short
    };
    for (const Case& c : cases) {
        const size_t n = std::strlen(c.bytes);
        EXPECT_EQ(IsValidUtf8(c.bytes, n), c.utf8) << c.text;
        EXPECT_EQ(DecodeTextField(c.bytes, n), U8(c.text));
    }
    // Writing has no such choice: text goes out as UTF-8 whichever way it was read, so č becomes
    // the two bytes C4 8D.
    EXPECT_EQ(EncodeTextField(U8("čerpadlo")), "\xc4\x8d"
                                               "erpadlo");
}

// Cut the file after each of its lines: the complete recordings before the cut are kept and
// the reader says it stopped at the line after the cut.
TEST(WorkspaceFile, TruncatedFilesKeepCompleteRecordsAndReportTheLine) {
    const std::string text = Fixture("workspace_480000.zorq");
    // Lines at which each record of the fixture is complete.
    const int recordEnds[] = {16, 28, 41};
    int lines = 0;
    // Steps from line start to line start, beginning with an empty prefix. The fixture has to end
    // with a line break: without one, find would return npos, npos + 1 wraps to 0, and the loop
    // would start over.
    for (size_t pos = 0; pos < text.size(); pos = text.find('\n', pos) + 1) {
        const std::string prefix = text.substr(0, pos);
        size_t complete = 0;
        for (int end : recordEnds)
            complete += lines >= end;
        Workspace ws;
        WorkspaceReadResult r = Parse(prefix, ws);
        SCOPED_TRACE("cut after line " + std::to_string(lines));
        EXPECT_EQ(r.status, WorkspaceStatus::EndOfFile);
        EXPECT_EQ(r.line, lines + 1);
        EXPECT_FALSE(r.description.empty());
        EXPECT_EQ(ws.size(), complete);
        // Settings come from the last complete recording, so one is enough to apply them even
        // though the file ends early.
        EXPECT_EQ(r.applySettings, complete > 0);
        ++lines;
    }
    EXPECT_EQ(lines, 41);
    Workspace ws;
    EXPECT_TRUE(Parse(text, ws).Ok());
    EXPECT_EQ(ws.size(), 3u);
}

// Breaks one field at a time and checks that the error names the line of that field and that only
// the recordings completed before it are kept.
TEST(WorkspaceFile, DamagedFieldsStopTheReadingWhereTheyAre) {
    struct Case {
        const char* from;
        const char* to;
        int line;
        size_t kept;
    };
    const Case cases[] = {
        {"112\n1 0\n1\n0\n", "112\n1 0\n1\nnull\n", 28, 1},     // sample count of record 2
        {"2.000000 22.000000", "2.000000 x22.0", 16, 0},        // a sample value
        {"12 -4", "12 99999999999", 8, 0},                      // out of int32
        {"65 98 10 269 0", "65 -98 10 269 0", 7, 0},            // no UTF-16 unit
        {"\n3\n", "\n-3\n", 2, 0},                              // negative count
        {"2000\n98\n0 0\n0\n1", "2000\n98\n0 0\n0\n-1", 40, 2}, // negative sample count
    };
    const std::string text = Fixture("workspace_480000.zorq");
    for (const Case& c : cases) {
        std::string damaged = text;
        // Takes the first match, so each pattern has to be long enough to hit the intended record.
        // The assertion catches a fixture edited so that a pattern no longer occurs.
        size_t at = damaged.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        damaged.replace(at, std::strlen(c.from), c.to);
        Workspace ws;
        WorkspaceReadResult r = Parse(damaged, ws);
        SCOPED_TRACE(c.to);
        EXPECT_EQ(r.status, WorkspaceStatus::BadField);
        EXPECT_EQ(r.line, c.line);
        EXPECT_EQ(ws.size(), c.kept);
    }
}

// The end of a file is damage too when the writer cannot have put it there: a last sample line
// cut inside its last number, or anything after the last recording. Both in memory and on
// disk (where the reader streams through a buffer).
TEST(WorkspaceFile, ACutEndOrDataAfterTheLastRecordIsDamage) {
    const std::string text = Fixture("workspace_480000.zorq");
    // The cuts below count bytes from the end, so the last nine are pinned first. Removing four
    // leaves "0.233", still a readable number: only the missing line break shows that it was cut.
    ASSERT_EQ(text.substr(text.size() - 9), "0.233333\n");
    struct Case {
        const char* name;
        std::string bytes;
        WorkspaceStatus status;
        int line;
        size_t kept;
    };
    const Case cases[] = {
        {"whole", text, WorkspaceStatus::Ok, 0, 3},
        // The writer ends every line: "0.233333" may as well be the start of "0.2333335".
        {"without its last line break", text.substr(0, text.size() - 1), WorkspaceStatus::EndOfFile,
         41, 2},
        {"with spaces at the end", text + "  \n\n", WorkspaceStatus::Ok, 0, 3},
        {"cut in its last number", text.substr(0, text.size() - 4), WorkspaceStatus::EndOfFile, 41,
         2},
        {"with a line after it", text + "Pamet 0\n", WorkspaceStatus::BadField, 42, 3},
        {"with another recording count", text + "\n7\n", WorkspaceStatus::BadField, 43, 3},
    };
    const std::string path = TempPath("end.zorq");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Workspace ws;
        WorkspaceReadResult r = Parse(c.bytes, ws);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.line, c.line) << r.description;
        EXPECT_EQ(ws.size(), c.kept);
        WriteAll(path, c.bytes);
        r = ReadWorkspaceFile(path, ws);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.line, c.line) << r.description;
        EXPECT_EQ(ws.size(), c.kept);
    }
}

// A text field of megabytes is kept only to 64 KiB (on a character's boundary) and streamed
// past, and the fields after it read as they stand.
TEST(WorkspaceFile, HugeTextFieldsAreCutWhenRead) {
    std::string title;
    for (int i = 0; i < 600000; ++i)
        title += "\xC4\x8D"; // č, two bytes
    std::string text = Fixture("workspace_480000.zorq");
    text.replace(text.find("Pamet 3"), 7, title);
    const std::string path = TempPath("huge.zorq");
    WriteAll(path, text);
    Workspace ws;
    const WorkspaceReadResult r = ReadWorkspaceFile(path, ws);
    ASSERT_TRUE(r.Ok()) << r.line << " " << r.description;
    EXPECT_EQ(r.textFieldsCut, 1);
    ASSERT_EQ(ws.size(), 3u);
    // 64 KiB is 65,536 bytes, which at two bytes per letter is 32,768 letters of the 600,000.
    EXPECT_EQ(ws[0].title, wxString(wxUniChar(0x10D), 32768));
    EXPECT_EQ(ws[0].GetStartText(), "8/06/2023 10:00:00");
    EXPECT_EQ(ws[0].GetSampleCount(), 2);
    EXPECT_EQ(ws[2].title, "Pamet 1");
    // The in-memory reader applies the same limit, so a file does not read differently by the way
    // it is opened.
    EXPECT_EQ(Parse(text, ws).textFieldsCut, 1);
    EXPECT_EQ(ws[0].title.size(), 32768u);
}

// The count fits an int32 and is no error in itself; the file simply ends too soon. Reserving room
// on its word would take 32 GB for two billion samples of four floats.
TEST(WorkspaceFile, HugeCountsAllocateNothingUpFront) {
    Workspace ws;
    WorkspaceReadResult r = Parse("480000\n2000000000\n", ws);
    EXPECT_EQ(r.status, WorkspaceStatus::EndOfFile);
    EXPECT_TRUE(ws.empty());

    std::string text = Fixture("workspace_480000.zorq");
    // Replaces the sample count of the third recording, whose one sample starts with 2.000000. The
    // two recordings before it are complete and stay.
    text.replace(text.find("0\n1\n2.000000"), 4, "0\n2000000000\n");
    r = Parse(text, ws);
    EXPECT_EQ(r.status, WorkspaceStatus::EndOfFile);
    EXPECT_EQ(ws.size(), 2u);
}

// A file of many empty recordings costs only their records: none holds room for samples.
TEST(WorkspaceFile, EmptyRecordingsHoldNoRoomForSamples) {
    const std::string path = TempPath("empty.zorq");
    std::string text = "480000\n3\n";
    for (int i = 0; i < 3; ++i)
        text += "R\n\n\n0\n0 \n0 0\n0.000000\n1000\n98\n1 0\n0\n0\n";
    WriteAll(path, text);
    int seen = 0;
    // This overload hands over each recording as it is completed instead of filling a Workspace,
    // so the vectors can be looked at as the reader left them.
    const WorkspaceReadResult r = ReadWorkspaceFile(path, [&seen](Storage&& s) {
        ++seen;
        EXPECT_EQ(s.GetSampleCount(), 0);
        for (const std::vector<float>* v : {&s.time, &s.flow, &s.pressure, &s.volume})
            EXPECT_EQ(v->capacity(), 0u);
    });
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(seen, 3);
}

TEST(WorkspaceFile, FilesOnDisk) {
    const std::string path = TempPath("run.zorq");
    Workspace out{Full()};
    std::string error;
    ASSERT_TRUE(WriteWorkspaceFile(path, out, &error)) << error;
    EXPECT_EQ(ReadAll(path), PlatformLines(FormatWorkspace(out)));
    // Holds two recordings before the read and one after it, which shows that the file replaces
    // the contents and is not appended to them.
    Workspace in{Full(), Full()};
    WorkspaceReadResult r = ReadWorkspaceFile(path, in);
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(in.size(), 1u);

    r = ReadWorkspaceFile(path + ".missing", in);
    EXPECT_EQ(r.status, WorkspaceStatus::OpenFailed);
    // A failed open also empties the workspace, so a caller that wants to keep its old recordings
    // has to read into another one.
    EXPECT_TRUE(in.empty());

    // A full disk leaves the previous file whole and says so.
    const std::string before = ReadAll(path);
    // The limit of 100 lies well inside the first recording's title, so the write fails partway
    // through. It is set on the class, not on an object, and so is put back straight after the
    // write, before another write can run into it.
    SafeFile::SimulateFullDiskAfter(100);
    Workspace bigger{Full(), Full(), Full()};
    EXPECT_FALSE(WriteWorkspaceFile(path, bigger, &error));
    SafeFile::SimulateFullDiskAfter(-1);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_FALSE(WriteWorkspaceFile("/nonexistent-dir/x.zorq", out, &error));
    // The file goes first because rmdir removes only an empty directory.
    std::remove(path.c_str());
    ::rmdir(path.substr(0, path.rfind('/')).c_str());
}

// The file is read through a buffer far smaller than this file: numbers and lines cut by the
// buffer's edge, a title longer than the buffer, a number of thousands of digits and every
// cut of the file's end read as the same bytes in memory do.
TEST(WorkspaceFile, FilesReadInPiecesAsInMemory) {
    std::mt19937 random(5);
    Storage s("5/06/2023 14:07:09", 1000, 1, false, 0, 1);
    s.title = wxString('t', 300000);
    s.note = U8("poznámka");
    // Enough samples to put many buffer edges inside numbers, between them and at line ends.
    for (int i = 0; i < 60000; ++i)
        s.AddSample(i * 0.1f, static_cast<float>(random() % 100000) / 7.0f, 1.5f,
                    static_cast<float>(random()));
    Storage t("", 500, 1, true, 0, 2);
    t.AddSample(1, 2, 3, 4);
    std::string text = FormatWorkspace({s, t});
    // A serial number written with 200,000 leading zeros.
    const std::string serialLine = "\n0\n0 \n";
    // Replaces the first recording's serial number 0 with 200,000 zeros. The value is unchanged,
    // but a reader that holds a whole number in a fixed buffer would fail here.
    text.replace(text.find(serialLine), 2, "\n" + std::string(200000, '0'));
    const std::string path = TempPath("pieces.zorq");
    // Reads the same bytes from disk and from memory and expects the same status, line,
    // description and recordings, whether or not the bytes are a valid file. Returns the number of
    // recordings read.
    auto same = [&](const std::string& bytes) -> size_t {
        {
            // The inner block closes the stream, so its data is written out before the file is
            // read. Binary mode keeps the bytes exactly as given.
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file << bytes;
        }
        Workspace fromFile, fromMemory;
        const WorkspaceReadResult a = ReadWorkspaceFile(path, fromFile);
        const WorkspaceReadResult b = Parse(bytes, fromMemory);
        EXPECT_EQ(a.status, b.status);
        EXPECT_EQ(a.line, b.line);
        EXPECT_EQ(a.description, b.description);
        EXPECT_EQ(fromFile.size(), fromMemory.size());
        // A difference in size is reported above without ending the test, so the loop stops at the
        // shorter list to stay in range.
        for (size_t i = 0; i < std::min(fromFile.size(), fromMemory.size()); ++i) {
            EXPECT_EQ(fromFile[i].title, fromMemory[i].title);
            EXPECT_EQ(fromFile[i].note, fromMemory[i].note);
            EXPECT_EQ(fromFile[i].time, fromMemory[i].time);
            EXPECT_EQ(fromFile[i].flow, fromMemory[i].flow);
            EXPECT_EQ(fromFile[i].volume, fromMemory[i].volume);
        }
        return fromFile.size();
    };
    EXPECT_EQ(same(text), 2u);
    // The title starts at byte 9 and its line break is byte 300009, so the first two cuts fall
    // inside the title, 300010 right after its line and 400000 among the zeros of the serial
    // number. Half the size lands in the samples, 30 bytes from the end in the last sample line,
    // and the last cut drops only the final line break.
    for (size_t cut : {size_t(1000), size_t(150000), size_t(300010), size_t(400000),
                       text.size() / 2, text.size() - 30, text.size() - 1})
        same(text.substr(0, cut));
    std::remove(path.c_str());
    ::rmdir(path.substr(0, path.rfind('/')).c_str());
}

// The extension counts as present wherever it occurs in the path, not just at the end, and the
// match is case-sensitive: "data.CSV" does not contain ".csv" and gets it appended.
TEST(WorkspaceFile, ExtensionIsAppendedUnlessContained) {
    EXPECT_EQ(AppendExtensionIfMissing("run1", ".zorq"), "run1.zorq");
    EXPECT_EQ(AppendExtensionIfMissing("run.zorq.old", ".zorq"), "run.zorq.old");
    EXPECT_EQ(AppendExtensionIfMissing("/a/b.zorq", ".zorq"), "/a/b.zorq");
    EXPECT_EQ(AppendExtensionIfMissing("data.CSV", ".csv"), "data.CSV.csv");
    EXPECT_EQ(AppendExtensionIfMissing("data.csv", ".csv"), "data.csv");
}

// On Linux a directory can be opened for reading and fails only when read, so the kind of file has
// to be checked for this to count as a failed open.
TEST(WorkspaceFileOpen, AFolderIsRefusedNotRead) {
    const std::string dir = MakeTempDir("pulvane-ws-dir");
    Workspace ws;
    WorkspaceReadResult r = ReadWorkspaceFile(dir, ws);
    EXPECT_EQ(r.status, WorkspaceStatus::OpenFailed);
    EXPECT_TRUE(ws.empty());

#ifndef _WIN32
    // A FIFO with no writer is refused at once, not waited for.
    const std::string fifo = dir + "/fifo.zorq";
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here,
    // so a reader that waited would hang the whole test run.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    r = ReadWorkspaceFile(fifo, ws);
    EXPECT_EQ(r.status, WorkspaceStatus::OpenFailed);
    EXPECT_EQ(r.description, "not a regular file");
    ::unlink(fifo.c_str());
#endif
    ::rmdir(dir.c_str());
}
