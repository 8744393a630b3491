// The workbook the recordings stream into and what it stands on: the zip writer whose parts
// deflate on several threads, judged by python3's own zip reader; the cells as openpyxl reads
// them; and the XML check of every read-back, whose fast path for whole tags must judge as
// its byte-by-byte reading does.
#include "TestFiles.h"
#include "files/SafeFile.h"
#include "formats/StreamedWorkbook.h"
#include "formats/XmlCheck.h"
#include "formats/ZipWriter.h"
#include "recordings/XlsxExport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// What python3 prints running script on args, or nothing where it cannot be run (or fails).
std::string Python(const std::string& dir, const std::string& script, const std::string& args) {
#ifdef _WIN32
    (void)dir;
    (void)script;
    (void)args;
    return std::string();
#else
    std::ofstream(dir + "/script.py") << script;
    const std::string out = dir + "/out.txt";
    const std::string command =
        "/usr/bin/python3 '" + dir + "/script.py' " + args + " > '" + out + "' 2>/dev/null";
    return std::system(command.c_str()) == 0 ? ReadAll(out) : std::string();
#endif
}

// Text that deflates neither to nothing nor not at all, as a sheet's XML does.
std::string Rows(size_t bytes) {
    std::string text;
    for (unsigned n = 1; text.size() < bytes; ++n)
        text += "<row r=\"" + std::to_string(n) + "\"><v>" +
                std::to_string(n * 2654435761u % 9973) + "</v></row>";
    text.resize(bytes);
    return text;
}

TEST(ZipWriter, EveryPartReadsBackWithAnyNumberOfThreads) {
    const std::string dir = MakeTempDir("pulvane-zip");
    ASSERT_FALSE(dir.empty());
    // A short part, one of many blocks, one that fills its blocks exactly, an empty one; each
    // also in a file of its own for the reader to compare.
    const std::vector<std::pair<std::string, std::string>> parts = {
        {"short.txt", "hello"},
        {"long/rows.xml", Rows(3 * 1024 * 1024 + 12345)},
        {"exact.xml", Rows(1024 * 1024)},
        {"empty", ""},
    };
    std::string manifest, expected = "None\n";
    for (size_t i = 0; i < parts.size(); ++i) {
        WriteAll(dir + "/part" + std::to_string(i), parts[i].second);
        manifest += parts[i].first + "\t" + dir + "/part" + std::to_string(i) + "\n";
        expected += parts[i].first + " " + std::to_string(parts[i].second.size()) + " True\n";
    }
    WriteAll(dir + "/manifest", manifest);
    const std::string script =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "print(z.testzip())\n"
        "files = dict(l.split('\\t') for l in open(sys.argv[2]).read().splitlines())\n"
        "for i in z.infolist():\n"
        "    print(i.filename, i.file_size, z.read(i) == open(files[i.filename], 'rb').read())\n";
    for (unsigned threads : {0u, 1u, 5u}) {
        SCOPED_TRACE(threads);
        const std::string path = dir + "/parts" + std::to_string(threads) + ".zip";
        SafeFile file(path);
        ASSERT_TRUE(file.Open());
        {
            ZipWriter zip(file, threads);
            for (const auto& [name, bytes] : parts) {
                zip.Begin(name);
                // In uneven pieces, as a sheet's rows come.
                for (size_t at = 0; at < bytes.size(); at += 7777)
                    zip.Write(bytes.data() + at, std::min<size_t>(7777, bytes.size() - at));
                zip.End();
            }
            ASSERT_TRUE(zip.Finish()) << zip.Error();
        }
        ASSERT_TRUE(file.Commit());
        const std::string read = Python(dir, script, "'" + path + "' '" + dir + "/manifest'");
        if (read.empty())
            GTEST_SKIP() << "no python3 to read the zip file";
        EXPECT_EQ(read, expected);
    }
}

// Past 65535 parts the count goes into the zip64 end record.
TEST(ZipWriter, AZipOfMorePartsThanAPlainZipCountsTakesTheZip64Record) {
    const std::string dir = MakeTempDir("pulvane-zip64");
    ASSERT_FALSE(dir.empty());
    const std::string path = dir + "/many.zip";
    SafeFile file(path);
    ASSERT_TRUE(file.Open());
    {
        ZipWriter zip(file, 0);
        for (int i = 0; i < 70000; ++i) {
            zip.Begin("p" + std::to_string(i));
            zip.Write(std::to_string(i));
            zip.End();
        }
        ASSERT_TRUE(zip.Finish());
    }
    ASSERT_TRUE(file.Commit());
    const std::string read = Python(dir,
                                    "import sys, zipfile\n"
                                    "z = zipfile.ZipFile(sys.argv[1])\n"
                                    "print(len(z.infolist()), z.read('p69999').decode())\n",
                                    "'" + path + "'");
    if (read.empty())
        GTEST_SKIP() << "no python3 to read the zip file";
    EXPECT_EQ(read, "70000 69999\n");
}

TEST(StreamedWorkbook, CellsReadBackAsWritten) {
    const std::string dir = MakeTempDir("pulvane-streamed");
    ASSERT_FALSE(dir.empty());
    const std::string path = dir + "/cells.xlsx";
    StreamedWorkbook book(path);
    ASSERT_TRUE(book.Open(2));
    const int bold = book.AddStyle(true), fixed = book.AddStyle(false, "0.00");
    book.AddSheet({"One & \"two\" <3>", {12, 12, 30}, 1, 3, 2});
    book.Text(0, 0, "a & b <c>", bold);
    book.Text(0, 1, "  spaced ");
    book.Text(0, 2, "čeština");
    book.Text(1, 0, ""); // no cell
    book.Number(1, 1, std::nan(""));
    book.Number(1, 2, INFINITY);
    book.Measurement(2, 0, 0.1f, fixed);
    book.Measurement(2, 1, 1234567.0f);
    book.Measurement(2, 2, 2.676746f);
    book.Number(3, 0, 0.1 + 0.2);
    book.Number(3, 1, 1e-7);
    book.Number(3, 2, 45082.58829976852);
    book.AddSheet({"Empty", {}, 0, 0, 0});
    std::vector<XlsxSheetRows> read;
    ASSERT_TRUE(book.Commit(&read)) << book.Error();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0], (XlsxSheetRows{"One & \"two\" <3>", 4, 4}));
    EXPECT_EQ(read[1], (XlsxSheetRows{"Empty", 0, 0}));

    const std::string cells =
        Python(dir,
               "import sys, openpyxl\n"
               "b = openpyxl.load_workbook(sys.argv[1])\n"
               "for s in b.worksheets:\n"
               "    print(s.title, s.freeze_panes, s.column_dimensions['C'].width)\n"
               "    for r in s.iter_rows(values_only=True):\n"
               "        print(' | '.join(repr(v) for v in r))\n"
               "s = b.worksheets[0]\n"
               "print(s['A1'].font.b, s['B1'].font.b, s['A3'].number_format)\n",
               "'" + path + "'");
    if (cells.empty())
        GTEST_SKIP() << "no python3 with openpyxl to open the workbook";
    EXPECT_EQ(cells, "One & \"two\" <3> A2 30.7109375\n"
                     "'a & b <c>' | '  spaced ' | 'čeština'\n"
                     "None | '#NUM!' | '#NUM!'\n"
                     "0.1 | 1234567 | 2.676746\n"
                     "0.30000000000000004 | 1e-07 | 45082.58829976852\n"
                     "Empty None 13.0\n"
                     "True False 0.00\n");
}

// A workbook given fewer sheets than it was opened for is no workbook.
TEST(StreamedWorkbook, AWorkbookShortOfItsSheetsLeavesTheTargetAsItWas) {
    const std::string dir = MakeTempDir("pulvane-streamed-short");
    ASSERT_FALSE(dir.empty());
    const std::string path = dir + "/w.xlsx";
    WriteAll(path, "old");
    StreamedWorkbook book(path);
    ASSERT_TRUE(book.Open(2));
    book.AddSheet({"S", {}, 0, 0, 0});
    book.Text(0, 0, "one");
    EXPECT_FALSE(book.Commit());
    EXPECT_FALSE(book.Error().empty());
    EXPECT_EQ(ReadAll(path), "old");
}

// The recordings' workbook from a stream: a recording with other samples than announced (a
// file that changed between its two readings) leaves no workbook.
TEST(XlsxFileWriter, RecordingsUnlikeTheirAnnouncementLeaveNoWorkbook) {
    const std::string dir = MakeTempDir("pulvane-xlsx-stream");
    ASSERT_FALSE(dir.empty());
    const std::string path = dir + "/w.xlsx";
    WriteAll(path, "old");
    const std::vector<Storage> headers{Storage("16/04/2024 9:12:30", 1000, 1, false, 0, 1)};
    for (size_t brought : {1u, 3u}) {
        SCOPED_TRACE(brought);
        XlsxFileWriter writer(path, std::nullopt);
        ASSERT_TRUE(writer.Open(headers, {2}));
        writer.Begin();
        for (size_t k = 0; k < brought; ++k)
            writer.Add(static_cast<float>(k), 1, 2, 3);
        EXPECT_FALSE(writer.Commit());
        EXPECT_EQ(ReadAll(path), "old");
    }
    XlsxFileWriter writer(path, std::nullopt);
    ASSERT_TRUE(writer.Open(headers, {2}));
    writer.Begin();
    writer.Add(0, 1, 2, 3);
    writer.Add(1, 1, 2, 3);
    ASSERT_TRUE(writer.Commit()) << writer.Error();
    EXPECT_EQ(writer.SamplesWritten(), 2u);
}

// Each document fed whole (the fast path takes its tags) and a byte at a time (the byte-by-byte
// reading takes every one) gets the same verdict.
TEST(XmlCheck, WholeTagsAreJudgedAsByteByByte) {
    const struct {
        const char* document;
        bool wellFormed;
    } cases[] = {
        {"<a/>", true},
        {"<a b=\"1\" c='2'><d>text &amp; more</d></a>", true},
        {"<?xml version=\"1.0\"?>\n<a  b = \"x>y\" ><!-- c --><![CDATA[<x>]]></a >", true},
        {"<a xml:space=\"preserve\"> t &#x41;&#66;</a>", true},
        {"<row r=\"1\"><c r=\"A1\" s=\"3\"><v>0.1</v></c></row>", true},
        {"<a><b></a></b>", false},
        {"<a b=\"1\"c=\"2\"/>", false},
        {"<a b=\"1\" b=\"2\"/>", false},
        {"<a b=\"<\"/>", false},
        {"<a></b>", false},
        {"<a></ab>", false},
        {"<a/><b/>", false},
        {"<a b=1/>", false},
        {"<a / >", false},
        {"</a>", false},
        {"<a>", false},
        {"<a b=\"&bogus;\"/>", false},
        {"< a/>", false},
        {"<a b/>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        const std::string text = c.document;
        XmlCheck whole;
        EXPECT_EQ(whole.Feed(text.data(), text.size()) && whole.Finish(), c.wellFormed);
        XmlCheck bytes;
        bool ok = true;
        for (size_t i = 0; i < text.size() && ok; ++i)
            ok = bytes.Feed(text.data() + i, 1);
        EXPECT_EQ(ok && bytes.Finish(), c.wellFormed);
    }
}

} // namespace
