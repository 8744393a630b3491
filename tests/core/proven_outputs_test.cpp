// Every writer under every way a write can fail: a success only with a file that reads back
// whole, otherwise the old file byte for byte and the reason; a workbook holds every sample
// however many sheets it takes; a CSV text cell never opens as a formula.
#ifndef _WIN32 // a file-size limit and python3 are POSIX things here
#include "PdfTools.h"
#include "RegisterRecordings.h"
#include "TestFiles.h"
#include "files/CsvText.h"
#include "files/SafeFile.h"
#include "formats/Formats.h"
#include "formats/Verify.h"
#include "recordings/CsvExport.h"
#include "recordings/WorkspaceFile.h"
#include "recordings/XlsxExport.h"
#include "register/RegisterExport.h"
#include "report/PdfPage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <sys/resource.h>

namespace {

// A final newline adds no empty line, while an empty line in the middle counts: "a\n\nb\n" gives
// three. The CSV tests index into this result, so a line break inside a quoted field would shift
// their numbers.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Each sheet of a workbook as "name rows", the rows that hold a cell counted in the sheet's
// XML by python3's own zip reader; empty where python3 cannot be run.
std::string PythonSheetRows(const std::string& dir, const std::string& path) {
    // The script counts the bytes "<row " in chunks of 1 MiB, so a huge sheet is not held in
    // memory at once. It carries the last 4 bytes over to the next chunk: a tag split as "<ro" and
    // "w " is still found, and as the tag is 5 bytes long, 4 bytes cannot hold one that was
    // already counted.
    const std::string script = dir + "/rows.py";
    // The stream is a temporary that closes at the end of this statement, so the script is on disk
    // before python3 starts.
    std::ofstream(script)
        << "import sys, zipfile, xml.etree.ElementTree as ET\n"
           "z = zipfile.ZipFile(sys.argv[1])\n"
           "m = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'\n"
           "r = '{http://schemas.openxmlformats.org/officeDocument/2006/relationships}'\n"
           "rels = {e.get('Id'): e.get('Target') for e in "
           "ET.fromstring(z.read('xl/_rels/workbook.xml.rels'))}\n"
           "for s in ET.fromstring(z.read('xl/workbook.xml')).find(m + 'sheets'):\n"
           "    count, tail = 0, b''\n"
           "    with z.open('xl/' + rels[s.get(r + 'id')]) as f:\n"
           "        while True:\n"
           "            chunk = f.read(1 << 20)\n"
           "            if not chunk:\n"
           "                break\n"
           "            data = tail + chunk\n"
           "            count += data.count(b'<row ')\n"
           "            tail = data[-4:]\n"
           "    print(s.get('name'), count)\n";
    const std::string out = dir + "/rows.txt";
    // The single quotes keep a path with spaces in one piece; the paths must hold no single quote
    // themselves.
    const std::string command =
        "/usr/bin/python3 '" + script + "' '" + path + "' > '" + out + "' 2>/dev/null";
    // A script that stops on an exception, say on a broken zip, also exits non-zero and gives an
    // empty string. Callers cannot tell that from a missing python3.
    return std::system(command.c_str()) == 0 ? ReadAll(out) : std::string();
}

// A file-size limit for this process: a write past it fails (EFBIG), as on a full disk,
// wherever the file is, libxlsxwriter's scratch files included.
class FileSizeLimit {
public:
    // SIGXFSZ is ignored before the limit drops, because its default action ends the process; once
    // ignored, the write returns EFBIG instead. The limit holds for each file by itself, not for
    // their sum, and child processes inherit it.
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous);
        rlimit limit = previous;
        // Only the soft limit moves. The hard limit stays as it was, so the destructor may raise
        // the soft one again without privileges.
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back up before the signal handler returns, so no write can meet the low limit
    // with the default action in place.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous);
        std::signal(SIGXFSZ, previousHandler);
    }

private:
    // Both are saved by the constructor and put back by the destructor, so nested limits must end
    // in reverse order, as scopes do.
    rlimit previous;
    void (*previousHandler)(int);
};

// One way to fail, as a row of the table below. A row arms at most one of the three mechanisms, so
// a refusal can be put down to it.
struct Fault {
    const char* name;
    // Filled in the order failing write, failing sync, failing rename. The write is counted from
    // 1, and 0 means that no write fails.
    SafeFile::Faults faults;
    // Bytes that still fit on the simulated disk. 0 is a real value here, a disk full from the
    // first byte, which is why "none" has to be -1.
    long fullDiskAfter; // -1: none
    // Bytes for FileSizeLimit, which the kernel enforces on any file of the process, not just on
    // those that SafeFile writes.
    rlim_t fileSizeCap; // 0: none
};

// The late faults (7th write, 200 KiB, 1 MiB) may never be reached by a short file, and then
// success is the right outcome. The test therefore accepts either result for them and insists on
// failure only for the faults that no writer can avoid.
const Fault kFaults[] = {
    {"none", {}, -1, 0},
    {"1st write fails", {1, false, false}, -1, 0},
    {"2nd write fails", {2, false, false}, -1, 0},
    {"7th write fails", {7, false, false}, -1, 0},
    {"fsync fails", {0, true, false}, -1, 0},
    {"rename fails", {0, false, true}, -1, 0},
    {"disk full at once", {}, 0, 0},
    {"disk full after 4 KiB", {}, 4096, 0},
    {"disk full after 200 KiB", {}, 200 * 1024, 0},
    {"temporary folder full at 16 KiB", {}, -1, 16 * 1024},
    {"temporary folder full at 96 KiB", {}, -1, 96 * 1024},
    {"temporary folder full at 1 MiB", {}, -1, 1024 * 1024},
};

// One writer: how it writes path, and whether what is at path reads back whole, judged by a
// reader of the test's own (python3's zip reader, nlohmann-json, poppler, the bytes
// expected).
struct Writer {
    // Also the key of the tally printed at the end, so two writers of one name would be counted
    // together.
    const char* name;
    // Returns whether the file was written, and on failure must leave a non-empty reason in error.
    std::function<bool(const std::string& path, std::string& error)> write;
    // Returns void because the ASSERT macros need that. A failed ASSERT leaves only this function,
    // and the loop over the faults goes on.
    std::function<void(const std::string& path)> readsBackWhole; // gtest expectations
};

class ProvenOutputs : public ::testing::Test {
protected:
    void SetUp() override {
        dir = MakeTempDir("pulvane-proven");
        ASSERT_FALSE(dir.empty());
        // A long recording (many writes, a sheet far larger than its zip) and a short one
        // whose texts a spreadsheet would take for formulas.
        Storage a("16/04/2024 9:12:30", 1000, 1, false, 0, 1);
        // The second value cycles through 0 to 29.9 and the third through 1.5 to 7.5, so the rows
        // differ and the sheet's XML grows large.
        for (int k = 0; k < 6000; ++k)
            a.AddSample(0.5f * k, static_cast<float>(k % 300) / 10, 1.5f + (k % 7), 0.01f * k);
        a.SetTitle("Hydrant, north");
        Storage b("17/04/2024 10:00:00", 1000, 1, false, 0, 2);
        for (int k = 0; k < 40; ++k)
            b.AddSample(1.0f * k, -1.0f * k, 2.0f, 0);
        b.SetTitle("=SUM(A1:A9)");
        b.note = "@note";
        // The workspace takes copies, so titles and notes must be set before this line. The order
        // matters too: the sheet names and row counts expected later put the long recording first.
        ws = {a, b};

        std::string error;
        reg = HydrantRegister::Open(dir + "/hydrants.sqlite", error);
        ASSERT_TRUE(reg) << error;
        const Storage recording = HydrantRecording();
        // A hydrant's second test is of a recording of its own: the same one is filed once.
        const Storage retest = HydrantRecording(70, 50, 3000, "4/06/2024 10:20:40");
        // Counts the filings so that the fourth, the second one for A "north", gets the other
        // recording. The result is 3 hydrants and 4 tests.
        int filed = 0;
        for (const char* id : {"A \"north\"", "=B;2", "C, nowhere", "A \"north\""}) {
            FilingRequest request;
            request.hydrant.identifier = id;
            // One hydrant stays without a position, so the GeoJSON is expected to hold 2 features
            // for 3 hydrants.
            if (std::string(id) != "C, nowhere") {
                request.hydrant.latitude = 49.19;
                request.hydrant.longitude = 16.61;
            }
            request.recording = ++filed == 4 ? &retest : &recording;
            request.now = wxDateTime(1, wxDateTime::Jul, 2024, 12, 0, 0);
            ASSERT_TRUE(reg->FileTest(request, error)) << error;
        }
        HydrantQuery query;
        // The same fixed day as the filings, so nothing that depends on today changes with the day
        // the tests run.
        query.today = wxDateTime(1, wxDateTime::Jul, 2024, 12, 0, 0);
        query.withNotes = true;
        ASSERT_TRUE(reg->ListHydrants(query, rows, error)) << error;
        ASSERT_TRUE(reg->AllTests(tests, error)) << error;
    }

    // The lambdas read the fixture's members through this, so the list must not outlive the
    // fixture. What is local here, the sheet names and the sheets helper, is captured by value
    // because it is gone once the function returns.
    std::vector<Writer> Writers() {
        auto sheets = [this](const std::string& path, const std::string& expected) {
            const std::string found = PythonSheetRows(dir, path);
            // In this branch the row counts go unchecked; the workbook only has to be readable.
            if (found.empty()) { // no python3: the program's own reader
                std::vector<XlsxSheetRows> read;
                std::string why;
                EXPECT_TRUE(ReadXlsxSheets(path, read, why)) << why;
                return;
            }
            EXPECT_EQ(found, expected);
        };
        const std::vector<std::string> names = XlsxSheetNames(ws);
        return {
            {"workspace",
             [this](const std::string& path, std::string& error) {
                 return WriteWorkspaceFile(path, ws, &error);
             },
             [this](const std::string& path) {
                 Workspace read;
                 // Formatting both sides again compares the recordings as text, so whatever the
                 // format writes out must survive the round trip.
                 ASSERT_TRUE(ReadWorkspaceFile(path, read).Ok());
                 EXPECT_EQ(FormatWorkspace(read), FormatWorkspace(ws));
             }},
            {"workspace, streamed",
             [this](const std::string& path, std::string& error) {
                 WorkspaceFileWriter writer(path);
                 // The number of recordings is announced up front, then they are added in order,
                 // and Commit comes last. Nothing is looked at between the Adds, so a failure
                 // there has to come out of Commit.
                 bool ok = writer.Open(ws.size());
                 if (ok) {
                     for (const Storage& s : ws)
                         writer.Add(s);
                     ok = writer.Commit();
                 }
                 // Taken while the writer still exists, and after a failed Open as well, so that a
                 // refusal at this first step also has its reason.
                 error = writer.Error();
                 return ok;
             },
             [this](const std::string& path) { EXPECT_EQ(ReadAll(path), FormatWorkspace(ws)); }},
            {"recording CSV",
             [this](const std::string& path, std::string& error) {
                 // The path goes in twice, as the target and as text for the CSV. The reader below
                 // must pass the same text to FormatCsv to get equal bytes.
                 return WriteCsvFile(path, wxString::FromUTF8(path), ws[0], ws[0].Units().flow,
                                     &error);
             },
             [this](const std::string& path) {
                 EXPECT_EQ(ReadAll(path),
                           FormatCsv(wxString::FromUTF8(path), ws[0], ws[0].Units().flow));
             }},
            {"recordings xlsx",
             [this](const std::string& path, std::string& error) {
                 size_t samples = 0;
                 const bool ok = WriteXlsxFile(path, ws, &error, &samples);
                 // 6000 samples of the long recording and 40 of the short one. The count is
                 // checked only after a success.
                 EXPECT_TRUE(!ok || samples == 6040u) << samples;
                 return ok;
             },
             [=](const std::string& path) {
                 // Four header rows that hold cells come on top of the samples: 4 + 6000 and 4 +
                 // 40.
                 sheets(path, names[0] + " 6004\n" + names[1] + " 44\n");
             }},
            {"register GeoJSON",
             [this](const std::string& path, std::string& error) {
                 const RegisterExportResult r = ExportGeoJson(rows, path);
                 error = r.error;
                 return r.ok;
             },
             [](const std::string& path) {
                 // With false as the last argument, bad JSON gives a discarded value rather than
                 // an exception, so a cut file fails the next line and not the whole test.
                 const nlohmann::json doc = nlohmann::json::parse(ReadAll(path), nullptr, false);
                 ASSERT_FALSE(doc.is_discarded());
                 EXPECT_EQ(doc["features"].size(), 2u);
             }},
            {"register CSV",
             [this](const std::string& path, std::string& error) {
                 const RegisterExportResult r = ExportHydrantCsv(rows, path);
                 error = r.error;
                 return r.ok;
             },
             [this](const std::string& path) { EXPECT_EQ(ReadAll(path), FormatHydrantCsv(rows)); }},
            {"register xlsx",
             [this](const std::string& path, std::string& error) {
                 // The sheets are expected to have one header row each: 1 + 3 hydrants make 4
                 // rows, and 1 + 4 tests make 5.
                 const RegisterExportResult r = ExportRegisterXlsx(rows, tests, path);
                 error = r.error;
                 return r.ok;
             },
             [=](const std::string& path) { sheets(path, "Hydrants 4\nTests 5\n"); }},
            {"PDF page",
             [](const std::string& path, std::string& error) {
                 return WritePdfPage(
                     595, 842,
                     [](cairo_t* cr) {
                         // 400 slanted lines give the page real content to write, not just the
                         // frame of an empty PDF.
                         for (int i = 0; i < 400; ++i) {
                             cairo_move_to(cr, i, 0);
                             cairo_line_to(cr, 595 - i, 842);
                         }
                         cairo_stroke(cr);
                     },
                     path, error);
             },
             [](const std::string& path) {
                 EXPECT_EQ(pdftools::InfoField(pdftools::Info(path), "Pages"), "1");
             }},
        };
    }

    std::string dir;
    Workspace ws;
    std::unique_ptr<HydrantRegister> reg;
    std::vector<HydrantStatus> rows;
    std::vector<FiledTest> tests;
};

// Looks for names that start with the prefix, directly in dir and not in its subfolders. Calling
// rfind with position 0 compares only the start of the name.
bool TemporaryFilesLeft(const std::string& dir) {
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind(".pulvane-", 0) == 0)
            return true;
    return false;
}

TEST_F(ProvenOutputs, EveryWriterUnderEveryFaultSucceedsWholeOrLeavesTheOldFile) {
    const std::vector<Writer> writers = Writers();
    int whole = 0, refused = 0;
    std::map<std::string, std::pair<int, int>> perWriter;
    for (const Writer& w : writers) {
        for (const Fault& f : kFaults) {
            SCOPED_TRACE(std::string(w.name) + " / " + f.name);
            // The number of pairs done so far gives each pair a fresh folder: 8 writers by 12
            // faults use 0 to 95. Leftovers of one pair thus cannot be blamed on the next.
            const std::string folder = dir + "/" + std::to_string(whole + refused);
            ASSERT_TRUE(std::filesystem::create_directory(folder));
            const std::string path = folder + "/target";
            // The text names the writer and is no valid output of it, so an untouched file cannot
            // be mistaken for a new one.
            const std::string old = std::string("what was there before: ") + w.name;
            WriteAll(path, old);
            std::string error;
            bool ok;
            {
                // These settings are static and stay in force until they are reset, so they are
                // armed just before the write and cleared right after it, ahead of any reading
                // back.
                SafeFile::SimulateFaults(f.faults);
                SafeFile::SimulateFullDiskAfter(f.fullDiskAfter);
                std::unique_ptr<FileSizeLimit> cap;
                if (f.fileSizeCap)
                    cap = std::make_unique<FileSizeLimit>(f.fileSizeCap);
                ok = w.write(path, error);
                // The limit must be gone before the checks: python3 would inherit it, and the
                // script and its output are files as well.
                cap.reset();
                SafeFile::SimulateFaults({});
                SafeFile::SimulateFullDiskAfter(-1);
            }
            if (ok) {
                ++whole;
                ++perWriter[w.name].first;
                w.readsBackWhole(path);
            } else {
                ++refused;
                ++perWriter[w.name].second;
                EXPECT_EQ(ReadAll(path), old) << "the old file was touched: " << error;
                EXPECT_NE(error, "");
            }
            // Holds for both outcomes: a success has renamed its temporary file and a refusal has
            // removed it.
            EXPECT_FALSE(TemporaryFilesLeft(folder));
            // A fault that did not happen leaves the writer's ordinary success.
            if (std::string(f.name) == "none") {
                EXPECT_TRUE(ok) << error;
            }
            // The faults of every file: each of these fails every writer.
            if (f.faults.failingSync || f.faults.failingRename || f.faults.failingWrite == 1 ||
                f.fullDiskAfter == 0) {
                EXPECT_FALSE(ok);
            }
        }
    }
    std::printf("%zu writers x %zu faults: %d succeeded with a file that reads back whole, %d "
                "failed with the old file untouched\n",
                writers.size(), std::size(kFaults), whole, refused);
    for (const auto& [name, counts] : perWriter)
        std::printf("  %-20s %2d whole, %2d refused\n", name.c_str(), counts.first, counts.second);
    // Guards the loop itself: 8 by 12 makes 96 pairs, and each must have ended as whole or
    // refused.
    EXPECT_EQ(static_cast<size_t>(whole + refused), writers.size() * std::size(kFaults));
}

// The cut scratch file of a sheet that libxlsxwriter does not notice (its writes to a full
// temporary folder go unchecked) is caught when the register's workbook is read back.
TEST_F(ProvenOutputs, AWorkbookWhoseSheetWasCutIsRefusedWithItsCause) {
    // Sheets far larger than their zip.
    std::vector<HydrantStatus> many;
    // The three hydrants repeat in turn, each copy with an identifier of its own, H0 to H2999, so
    // the rows are not all alike.
    for (int i = 0; i < 3000; ++i) {
        many.push_back(rows[static_cast<size_t>(i) % rows.size()]);
        many.back().hydrant.identifier = "H" + std::to_string(i);
    }
    const std::string path = dir + "/cut.xlsx";
    WriteAll(path, "old");
    RegisterExportResult r;
    {
        // The cap has to lie below the size of a sheet's scratch file, yet leave room for the
        // finished zip. Otherwise another failure would come first and the message expected below
        // would not appear.
        FileSizeLimit cap(96 * 1024);
        r = ExportRegisterXlsx(many, tests, path);
    }
    EXPECT_FALSE(r.ok);
    // The cause must be the failed reading back, not an error code of a write, because the library
    // reported none.
    EXPECT_NE(r.error.find("does not read back whole"), std::string::npos) << r.error;
    EXPECT_EQ(ReadAll(path), "old");
    // The recordings' workbook is written into the file itself: the file's own failure.
    std::string error;
    {
        // Here the limit strikes the target's own writes, so the reason is the system's text for
        // EFBIG.
        FileSizeLimit cap(16 * 1024);
        EXPECT_FALSE(WriteXlsxFile(path, ws, &error));
    }
    EXPECT_EQ(error, std::strerror(EFBIG));
    EXPECT_EQ(ReadAll(path), "old");
}

// 1,100,000 samples: every one is in the workbook, the first sheet full and the rest on a
// second sheet with the same header.
TEST_F(ProvenOutputs, AWorkbookHoldsEverySampleOverAsManySheetsAsItTakes) {
    Storage big("16/04/2024 9:12:30", 1000, 1, false, 0, 1);
    // More than the 1,048,576 rows that an xlsx sheet can have, so one sheet cannot hold them.
    const int32_t n = 1100000;
    big.time.reserve(n);
    for (int32_t k = 0; k < n; ++k)
        big.AddSample(0.5f * static_cast<float>(k), static_cast<float>(k % 1000), 2.5f, 0);
    big.SetTitle("Pamet with a title longer than a sheet name holds");
    const Workspace one{big};
    const std::string path = dir + "/big.xlsx";
    size_t samples = 0;
    std::string error;
    ASSERT_TRUE(WriteXlsxFile(path, one, &error, &samples)) << error;
    EXPECT_EQ(samples, static_cast<size_t>(n));
    const std::string first = XlsxSheetNames(one)[0];
    const std::string second = XlsxContinuationName(first, 2);
    // Exactly 31 characters, the longest sheet name allowed. The continuation needs 4 of them for
    // " (2)", so it keeps the first 27.
    EXPECT_EQ(first, "1 Pamet with a title longer tha");
    EXPECT_EQ(second, "1 Pamet with a title longer (2)");
    EXPECT_LE(second.size(), 31u);
    // What the full first sheet leaves over. The subtraction is unsigned, so n must stay above
    // kXlsxSamplesPerSheet.
    const size_t onSecond = static_cast<size_t>(n) - kXlsxSamplesPerSheet;
    const std::string found = PythonSheetRows(dir, path);
    if (found.empty())
        GTEST_SKIP() << "no python3 to read the workbook";
    // Four header rows hold a cell (the fourth row is empty) above each sheet's samples.
    EXPECT_EQ(found, first + " " + std::to_string(4 + kXlsxSamplesPerSheet) + "\n" + second + " " +
                         std::to_string(4 + onSecond) + "\n");
}

// A continuation's name keeps the characters of the sheet's name whole.
TEST(XlsxSheets, ContinuationNamesFitThe31CharactersOfASheetName) {
    // Short names just get the suffix. The alphabet case has 32 characters and is cut to 27 before
    // " (2)" is added, which makes 31 again.
    struct Case {
        const char* name;
        size_t part;
        const char* expected;
    } cases[] = {
        {"1 Pamet", 2, "1 Pamet (2)"},
        {"1 Pamet", 13, "1 Pamet (13)"},
        {"12", 3, "12 (3)"},
        {"1 abcdefghijklmnopqrstuvwxyz0123", 2, "1 abcdefghijklmnopqrstuvwxy (2)"},
        {"1 Čerpadlo před šachtou u hrázek", 2, "1 Čerpadlo před šachtou u h (2)"},
    };
    for (const Case& c : cases) {
        const std::string name = XlsxContinuationName(c.name, c.part);
        EXPECT_EQ(name, c.expected) << c.name;
        // Counted in characters, not bytes: the Czech result has 31 characters but 34 bytes in
        // UTF-8, as three of its letters take two bytes each.
        EXPECT_LE(wxString::FromUTF8(name).length(), 31u) << c.name;
    }
}

// A text cell that a spreadsheet would take as a formula starts with a single quote, in the
// recording's CSV as in the register's; numbers (negative ones too) stay numbers.
TEST(CsvFormulaGuard, TextsThatWouldBeFormulasStayText) {
    // The guard comes first and the CSV quoting second, so the single quote stands inside the
    // double quotes. A comma, a double quote or a carriage return calls for quoting, a tab does
    // not. Only the first character decides: "a=b" and " =1" stay as they are.
    struct Case {
        const char* text;
        const char* cell;
    } cases[] = {
        // clang-format off
        {"=1+2", "'=1+2"},
        {"+420 123", "'+420 123"},
        {"-5 bar", "'-5 bar"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tindented", "'\tindented"},
        {"\rback", "\"'\rback\""},
        {"=A1,B1", "\"'=A1,B1\""},
        {"=\"x\"", "\"'=\"\"x\"\"\""},
        {"a=b", "a=b"},
        {" =1", " =1"},
        {"Pump \"B\"", "\"Pump \"\"B\"\"\""},
        {"", ""},
        // clang-format on
    };
    for (const Case& c : cases)
        EXPECT_EQ(CsvTextCell(c.text), c.cell) << c.text;

    Storage s("16/04/2024 9:12:30", 1000, 1, false, 0, 1);
    // The arguments are not in column order: the row expected below puts the fourth one, -0.25,
    // ahead of the third, 2.
    s.AddSample(0, -1.5f, 2, -0.25f);
    s.SetTitle("=HYPERLINK(\"x\")");
    s.note = "+1";
    s.flowMeasurement = "@flow";
    s.pressureMeasurement = "-gauge";
    const std::vector<std::string> lines = Lines(FormatCsv("/d/out.csv", s, s.Units().flow));
    ASSERT_EQ(lines.size(), 7u);
    // The recording's date is appended to the title before quoting, so the whole cell is guarded
    // once and its inner quotes are doubled.
    EXPECT_EQ(lines[1], "Title,\"'=HYPERLINK(\"\"x\"\") 16/04/2024 9:12:30\"");
    EXPECT_EQ(lines[2], "Information,'+1");
    EXPECT_EQ(lines[3].rfind("Flow Measurement,'@flow,", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4].rfind("Pressure Measurement,'-gauge,", 0), 0u) << lines[4];
    // Negative numbers keep their bare minus sign; with the guard's single quote a spreadsheet
    // would read them as text.
    EXPECT_EQ(lines[6], "0.00,-1.50,-0.25,2.00");
    // The register's CSV guards its hydrant identifiers with the same function.
    HydrantStatus h;
    h.hydrant.identifier = "=B;2";
    EXPECT_EQ(Lines(FormatHydrantCsv({h}))[1].rfind("'=B;2,", 0), 0u);
}

// The checks themselves refuse what is not whole: a cut file of each kind.
TEST(ReadBack, ACutFileOfEachKindIsRefused) {
    const std::string dir = MakeTempDir("pulvane-readback");
    ASSERT_FALSE(dir.empty());
    Storage s("16/04/2024 9:12:30", 1000, 1, false, 0, 1);
    for (int k = 0; k < 300; ++k)
        s.AddSample(static_cast<float>(k), static_cast<float>(k), 1, 0);
    const Workspace ws{s};
    std::string why;
    ASSERT_TRUE(WriteWorkspaceFile(dir + "/w.zorq", ws, &why)) << why;
    ASSERT_TRUE(WriteXlsxFile(dir + "/w.xlsx", ws, &why)) << why;
    ASSERT_TRUE(WritePdfPage(
        100, 100, [](cairo_t* cr) { cairo_paint(cr); }, dir + "/w.pdf", why));
    // Writes a shortened copy and leaves the original alone for later checks. At least the last
    // byte is dropped, so a file shorter than keep is still cut: with keep 5000, a file of 3000
    // bytes would keep 2999.
    auto cut = [&](const std::string& name, size_t keep) {
        std::string bytes = ReadAll(dir + "/" + name);
        WriteAll(dir + "/cut-" + name, bytes.substr(0, std::min(keep, bytes.size() - 1)));
        return dir + "/cut-" + name;
    };
    // The fingerprint comes from the recording in memory, not from the file, so the check compares
    // what was meant with what is on disk. It is told the number of recordings first, here 1.
    WorkspaceFingerprinter fingerprint(1);
    fingerprint.Add(s);
    const WorkspaceFingerprint written = fingerprint.Result();
    EXPECT_TRUE(VerifyWorkspaceFile(dir + "/w.zorq", written, why)) << why;
    EXPECT_FALSE(VerifyWorkspaceFile(cut("w.zorq", 5000), written, why));
    const std::string text = ReadAll(dir + "/w.zorq");
    // The workspace file serves as the text here: this check takes the expected bytes and their
    // line count, so no real CSV is needed.
    EXPECT_TRUE(VerifyCsvFile(dir + "/w.zorq", text, Lines(text).size(), why)) << why;
    EXPECT_FALSE(VerifyCsvFile(cut("w.zorq", 5000), text, Lines(text).size(), why));
    std::vector<XlsxSheetRows> sheets;
    EXPECT_TRUE(ReadXlsxSheets(dir + "/w.xlsx", sheets, why)) << why;
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].rows, 304u);
    // One more than the rows counted: 300 samples and 4 header rows make 304, but the empty fourth
    // row still takes up a number.
    EXPECT_EQ(sheets[0].lastRow, 305u);
    EXPECT_FALSE(ReadXlsxSheets(cut("w.xlsx", 4000), sheets, why));
    EXPECT_TRUE(VerifyPdfFile(dir + "/w.pdf", 1, why)) << why;
    // A whole file with the wrong number of pages must be refused too, not just a damaged one.
    EXPECT_FALSE(VerifyPdfFile(dir + "/w.pdf", 2, why));
    EXPECT_FALSE(VerifyPdfFile(cut("w.pdf", 400), 1, why));
    WriteAll(dir + "/f.geojson", "{\"type\": \"FeatureCollection\", \"features\": [{}]}");
    EXPECT_TRUE(VerifyGeoJsonFile(dir + "/f.geojson", 1, why)) << why;
    EXPECT_FALSE(VerifyGeoJsonFile(dir + "/f.geojson", 2, why));
    // 30 bytes end right after the comma that follows the type, which leaves an object that is
    // never closed.
    EXPECT_FALSE(VerifyGeoJsonFile(cut("f.geojson", 30), 1, why));
    // Declaration, doctype, entity, self-closed element and comment are together in one small
    // file, so the check has to accept them all.
    WriteAll(dir + "/p.svg", "<?xml version=\"1.0\"?>\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG "
                             "1.1//EN\" \"x.dtd\">\n<svg a=\"1 &amp; 2\"><g/><!-- c --></svg>\n");
    EXPECT_TRUE(VerifySvgFile(dir + "/p.svg", why)) << why;
    // The first 90 bytes end inside the svg tag, in the middle of its attribute's entity.
    EXPECT_FALSE(VerifySvgFile(cut("p.svg", 90), why));
    // A UTF-8 byte order mark before the root element is allowed.
    WriteAll(dir + "/marked.svg", "\xEF\xBB\xBF<svg/>");
    EXPECT_TRUE(VerifySvgFile(dir + "/marked.svg", why)) << why;
    // An XML document has exactly one root element, so a second one after it is refused although
    // both are well formed.
    WriteAll(dir + "/two.svg", "<svg/><svg/>");
    EXPECT_FALSE(VerifySvgFile(dir + "/two.svg", why));
}

} // namespace
#endif
