/*
 * Pins down the CSV text of a recording byte by byte, then uses that text as the measure for the
 * files written to disk. FormatCsv is compared with literal output first; the tests that write
 * files then compare WriteCsvFile's result with FormatCsv passed through PlatformLines, so a
 * deliberate change of format starts at the literals. VerifyCsvFile is given a fingerprint
 * computed here from the same text, and must accept the whole file and refuse damaged ones. The
 * last test turns to the workspace reader and the order in which it feeds a sample sink. There is
 * no shared fixture: recordings and temporary directories are made afresh in the tests that need
 * them.
 */
#include "recordings/CsvExport.h"
#include "files/SafeFile.h"
#include "formats/Verify.h"
#include "recordings/WorkspaceFile.h"

#include "TestFiles.h"
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Needed for texts outside ASCII: a plain char pointer given to wxString is converted by the
// current locale, which could lose the č that the expected bytes hold as c4 8d.
wxString U8(const char* s) {
    return wxString::FromUTF8(s);
}

// The values are picked for their rounding at two decimals: 1000.005f is stored slightly above
// 1000.005 and prints as 1000.01, while -0.004f prints as -0.00 and keeps its sign. Several tests
// hold literals worked out from these numbers, so a change here changes them too.
Storage Small() {
    Storage s("5/06/2023 14:07:09", 500, 1, false, 0, 1);
    s.title = "Pamet 2";
    s.note = U8("Hydrant č. 12");
    s.flowMeasurement = "12.25";
    s.pressureMeasurement = "2.50";
    s.pressureUnit = 98;
    // The arguments run time, flow, pressure, volume, but the CSV columns run time, flow, volume,
    // pressure: this sample becomes 1.50,12.25,0.25,2.50.
    s.AddSample(1.5f, 12.25f, 2.5f, 0.25f);
    s.AddSample(2.0f, 1000.005f, -0.004f, 1234567.0f);
    return s;
}

} // namespace

TEST(CsvExport, WritesTheExactBytes) {
    EXPECT_EQ(FormatCsv("/home/u/run.csv", Small(), FlowUnitLitresPerMinute),
              "File Name,/home/u/run.csv\n"
              "Title,Pamet 2 5/06/2023 14:07:09\n"
              "Information,Hydrant \xc4\x8d. 12\n"
              "Flow Measurement,12.25,L/min\n"
              "Pressure Measurement,2.50,Bar\n"
              "Cas (s),Prutok (L/min),Objem (L),Tlak (Bar)\n"
              "1.50,12.25,0.25,2.50\n"
              "2.00,1000.01,1234567.00,-0.00\n");
}

// Another flow unit converts the flows, the volumes (into the volume beside that unit) and the
// flow measurement kept, with their labels; the pressures stay.
TEST(CsvExport, AnotherFlowUnitConvertsValuesAndLabelsTogether) {
    // With 3.785 litres to the gallon, 12.25 L/min is 3.236 G/min: the sample shows it with two
    // decimals as 3.24, the kept measurement with one as 3.2. The volume 0.25 L becomes 0.066,
    // shown as 0.07.
    EXPECT_EQ(FormatCsv("/home/u/run.csv", Small(), FlowUnitGallonsPerMinute),
              "File Name,/home/u/run.csv\n"
              "Title,Pamet 2 5/06/2023 14:07:09\n"
              "Information,Hydrant \xc4\x8d. 12\n"
              "Flow Measurement,3.2,G/min\n"
              "Pressure Measurement,2.50,Bar\n"
              "Cas (s),Prutok (G/min),Objem (G),Tlak (Bar)\n"
              "1.50,3.24,0.07,2.50\n"
              "2.00,264.17,326138.09,-0.00\n");
    // Asked for its own unit, or for none, a recording is written as it was saved; a kept
    // measurement that is no number stays as it is.
    EXPECT_EQ(FormatCsv("x.csv", Small(), std::nullopt),
              FormatCsv("x.csv", Small(), FlowUnitLitresPerMinute));
    Storage s = Small();
    s.flowMeasurement = "n/a";
    // The label still changes to L/s although the text before it could not be converted.
    EXPECT_NE(FormatCsv("x.csv", s, FlowUnitLitresPerSecond).find("\nFlow Measurement,n/a,L/s\n"),
              std::string::npos);
}

TEST(CsvExport, RecordingWithoutSamplesGivesSixLines) {
    Storage s("", 1000, 1, false, 0, 3);
    // The Title cell joins title and start text with a space, so an empty start leaves the space
    // at the end, inside the quotes that the comma calls for.
    s.title = "A,B";
    EXPECT_EQ(FormatCsv("x.csv", s, FlowUnitCubicMetresPerHour),
              "File Name,x.csv\n"
              "Title,\"A,B \"\n"
              "Information,\n"
              "Flow Measurement,,M\xc2\xb3/h\n"
              "Pressure Measurement,,PSI\n"
              "Cas (s),Prutok (M\xc2\xb3/h),Objem (M\xc2\xb3),Tlak (PSI)\n");
}

TEST(CsvExport, TextCellsWithSeparatorsAreQuoted) {
    // A comma, a quote, a line feed or a carriage return puts the cell in quotes, and each quote
    // inside is doubled: a lone quote becomes four, two for itself and two around it.
    struct Case {
        const char* text;
        const char* cell; // as the Information line holds it
    } cases[] = {
        {"plain text", "plain text"},
        {"", ""},
        {"A,B", "\"A,B\""},
        {"the \"big\" one", "\"the \"\"big\"\" one\""},
        {"line 1\nline 2", "\"line 1\nline 2\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"\"", "\"\"\"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Storage s = Small();
        s.note = c.text;
        const std::string csv = FormatCsv("x.csv", s, FlowUnitLitresPerMinute);
        // Taking in the line break before and the start of the next line fixes both ends of the
        // cell, so stray characters around it would fail the search.
        const std::string line = std::string("\nInformation,") + c.cell + "\nFlow Measurement,";
        EXPECT_NE(csv.find(line), std::string::npos) << csv;
    }
    // Every text cell of the header follows the same rule.
    Storage s("1/02/2024 10:00:00", 1000, 1, false, 0, 1);
    s.title = "Run \"B\"";
    s.flowMeasurement = "1,5";
    s.pressureMeasurement = "2,5";
    EXPECT_EQ(FormatCsv("/tmp/a,b.csv", s, FlowUnitLitresPerMinute), "File Name,\"/tmp/a,b.csv\"\n"
                                               "Title,\"Run \"\"B\"\" 1/02/2024 10:00:00\"\n"
                                               "Information,\n"
                                               "Flow Measurement,\"1,5\",L/min\n"
                                               "Pressure Measurement,\"2,5\",PSI\n"
                                               "Cas (s),Prutok (L/min),Objem (L),Tlak (PSI)\n");
}

TEST(CsvExport, FileNameProposalAndExtension) {
    EXPECT_EQ(ProposedCsvName("5/06/2023 14:07:09"), "5_06_2023 14_07_09");
    EXPECT_EQ(ProposedCsvName("a.b,c'd:e/f"), "a_b_c_d_e_f");
    // The match is case-sensitive, so .CSV does not count as .csv; the next line shows that the
    // extension counts even when it is not at the end of the name.
    EXPECT_EQ(AppendExtensionIfMissing("data.CSV", ".csv"), "data.CSV.csv");
    EXPECT_EQ(AppendExtensionIfMissing("run.csv.bak", ".csv"), "run.csv.bak");
    EXPECT_EQ(AppendExtensionIfMissing("run", ".csv"), "run.csv");
}

TEST(CsvExport, FailedWriteLeavesTheExistingFileWhole) {
    const std::string dir = MakeTempDir("pulvane-csv");
    const std::string path = dir + "/run.csv";
    std::string error;
    ASSERT_TRUE(WriteCsvFile(path, "run.csv", Small(), FlowUnitLitresPerMinute, &error)) << error;
    const std::string before = ReadAll(path);
    EXPECT_EQ(before, PlatformLines(FormatCsv("run.csv", Small(), FlowUnitLitresPerMinute)));

    // The limit is far below the length of the text, so the write fails partway. The other flow
    // unit makes the new text differ from the old, so anything that reached the existing file
    // would show.
    SafeFile::SimulateFullDiskAfter(50);
    EXPECT_FALSE(WriteCsvFile(path, "run.csv", Small(), FlowUnitCubicMetresPerHour, &error));
    // Lifted before the checks, as the limit is not tied to this test's objects and would
    // otherwise reach later writes.
    SafeFile::SimulateFullDiskAfter(-1);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_FALSE(WriteCsvFile("/nonexistent-dir/run.csv", "run.csv", Small(), FlowUnitLitresPerMinute));
    std::remove(path.c_str());
    ::rmdir(dir.c_str());
}

// The file written a line at a time holds FormatCsv's bytes: texts a spreadsheet would take
// for formulas, quoted cells with line breaks, values in another unit, and a recording of many
// blocks of lines.
TEST(CsvExport, StreamedFileHoldsFormatCsvBytes) {
    const std::string dir = MakeTempDir("pulvane-csv-stream");
    ASSERT_FALSE(dir.empty());
    Storage formulas = Small();
    formulas.title = "=SUM(A1:A9)";
    formulas.note = "+1,\"-2\"\r\n@three";
    formulas.flowMeasurement = "=1+1";
    formulas.pressureMeasurement = "-3";
    Storage many("1/02/2024 10:00:00", 100, 1, false, 0, 1);
    for (int i = 0; i < 20000; ++i)
        many.AddSample(i * 0.1f, 1000.0f / (1 + i % 97), -0.005f * i, 12345.678f + i);
    const Storage none("1/02/2024 10:00:00", 100, 1, false, 0, 1);
    const struct {
        const char* name;
        // Held by reference, so the large recording is not copied; the recordings above must
        // outlive the table.
        const Storage& recording;
        std::optional<FlowUnit> unit;
    } cases[] = {
        {"formula-like texts", formulas, std::nullopt},
        {"in GPM", formulas, FlowUnitGallonsPerMinute},
        {"no samples", none, std::nullopt},
        {"many blocks", many, FlowUnitCubicMetresPerHour},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Storage& s = c.recording;
        const std::string path = dir + "/out.csv";
        std::string error;
        ASSERT_TRUE(WriteCsvFile(path, "out.csv", s, c.unit, &error)) << error;
        EXPECT_EQ(ReadAll(path), PlatformLines(FormatCsv("out.csv", s, c.unit)));
    }
}

// The check of a file written a line at a time refuses one cut at a line end, one cut inside a
// line and one with a digit changed.
TEST(CsvExport, StreamedCheckRefusesAFileNotAsWritten) {
    const std::string dir = MakeTempDir("pulvane-csv-check");
    ASSERT_FALSE(dir.empty());
    Storage s = Small();
    s.note = "two\nlines";
    const std::string text = FormatCsv("x.csv", s, std::nullopt);
    CsvFingerprint written;
    // crc32 with a null buffer returns the starting value, which the next call carries on from.
    written.crc = static_cast<uint32_t>(crc32(0L, Z_NULL, 0));
    written.crc = static_cast<uint32_t>(
        crc32_z(written.crc, reinterpret_cast<const Bytef*>(text.data()), text.size()));
    written.bytes = text.size();
    // Six header records and two samples. The note's line break lies inside a quoted cell, so it
    // adds a line to the text but no record.
    written.records = 8;
    std::string why;
    WriteAll(dir + "/whole.csv", PlatformLines(text));
    EXPECT_TRUE(VerifyCsvFile(dir + "/whole.csv", written, why)) << why;
    // The search starts before the final line break, so it finds the one that ends the previous
    // line; one past it is the first character of the last sample, the 2 of 2.00.
    const size_t lastLine = text.rfind('\n', text.size() - 2) + 1;
    std::string changed = text;
    // Length and record count stay the same, so only the checksum can tell this file from the
    // whole one.
    changed[lastLine] = '3';
    const struct {
        const char* name;
        std::string bytes;
    } faults[] = {
        {"cut at a line end", text.substr(0, lastLine)},
        {"cut inside a line", text.substr(0, text.size() - 3)},
        {"a digit changed", changed},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.name);
        WriteAll(dir + "/bad.csv", PlatformLines(f.bytes));
        EXPECT_FALSE(VerifyCsvFile(dir + "/bad.csv", written, why));
        EXPECT_NE(why.find("does not read back whole"), std::string::npos) << why;
    }
}

// A record's texts and units reach a sample sink before its samples, as the whole reading
// has them: what a writer of the samples' file needs first.
TEST(CsvExport, WorkspaceHeadersComeBeforeTheirSamples) {
    const std::string file = std::string(PULVANE_TEST_DATA) + "/reference/dl.zorq";
    Workspace whole;
    ASSERT_TRUE(ReadWorkspaceFile(file, whole).Ok());
    ASSERT_GE(whole.size(), 2u);
    struct Sink : WorkspaceSampleSink {
        void Header(const Storage& h, int32_t n) override {
            headers.push_back(h);
            announced.push_back(n);
            EXPECT_EQ(h.GetSampleCount(), 0);
        }
        // Holds only if one Start follows each Header before the next Header comes.
        void Start() override { EXPECT_EQ(announced.size(), ++starts); }
        // Counts the sample for the latest header. A sample before any header makes the index wrap
        // to a huge value, and at() throws instead of writing outside the vector; so would a file
        // with more than 64 records.
        void Add(float, float, float, float) override { ++added.at(announced.size() - 1); }
        std::vector<Storage> headers;
        std::vector<int32_t> announced;
        std::vector<int32_t> added = std::vector<int32_t>(64);
        size_t starts = 0;
    } sink;
    const WorkspaceRecordSink none = [](Storage&&) {};
    ASSERT_TRUE(ReadWorkspaceFile(file, none, sink).Ok());
    // Guards the indexing below, which walks both readings side by side.
    ASSERT_EQ(sink.headers.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sink.headers[i].title, whole[i].title);
        EXPECT_EQ(sink.headers[i].note, whole[i].note);
        EXPECT_EQ(sink.headers[i].flowUnit, whole[i].flowUnit);
        EXPECT_EQ(sink.announced[i], whole[i].GetSampleCount());
        EXPECT_EQ(sink.added[i], whole[i].GetSampleCount());
    }
}
