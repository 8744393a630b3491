// Saving the graph as a picture: the save dialog, the BMP file at the canvas's size, Cancel,
// and a write that fails.
#include "PdfTools.h"
#include "app/Application.h"
#include "app/CommandIds.h"
#include "frame/MainFrame.h"
#include "output/PictureFile.h"
#include "ui/FrameAccess.h"
#include "plot/mpWindow.h"
#include "files/SafeFile.h"
#include "recordings/Storage.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/testing.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

wxString U8(const char* s) {
    return wxString::FromUTF8(s);
}

std::vector<unsigned char> ReadBytes(const wxString& path) {
    std::ifstream in(path.utf8_string(), std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

uint32_t Le32(const std::vector<unsigned char>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// What the save dialog was opened with; answers it with a path or with Cancel.
struct DialogSeen {
    wxString message, wildcard, directory, file, name;
    long style = 0;
    int shown = 0;
};
class AnswerFileDialog : public wxExpectModalBase<wxFileDialog, AnswerFileDialog> {
public:
    AnswerFileDialog(DialogSeen& seen, const wxString& path, int answer = wxID_OK,
                     int fileType = -1)
        : m_seen(seen), m_path(path), m_answer(answer), m_fileType(fileType) {}

protected:
    int OnInvoked(wxFileDialog* dialog) const override {
        m_seen.message = dialog->GetMessage();
        m_seen.wildcard = dialog->GetWildcard();
        m_seen.directory = dialog->GetDirectory();
        m_seen.file = dialog->GetFilename();
        m_seen.name = dialog->GetName();
        m_seen.style = dialog->GetWindowStyle();
        ++m_seen.shown;
        if (m_answer == wxID_OK)
            dialog->SetPath(m_path);
        if (m_fileType >= 0)
            dialog->SetFilterIndex(m_fileType);
        return m_answer;
    }

private:
    DialogSeen& m_seen;
    wxString m_path;
    int m_answer;
    int m_fileType; // the file type picked in the dialog, -1 to leave the first
};

class Capture : public ::testing::Test {
protected:
    void SetUp() override {
        wxInitAllImageHandlers();
        dir = wxGetHomeDir() + "/capture";
        if (wxDirExists(dir))
            wxFileName::Rmdir(dir, wxPATH_RMDIR_RECURSIVE);
        wxMkdir(dir);
        frame = CreateMainWindow();
        frame->SetClientSize(900, 650);
        frame->Layout();
    }
    void TearDown() override {
        SafeFile::SimulateFullDiskAfter(-1);
        frame->Session().MarkSaved();
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }
    // The capture button, answered by the save dialog expectation.
    void PressCapture(DialogSeen& seen, const wxString& path, int answer = wxID_OK,
                      int fileType = -1) {
        wxCommandEvent press(wxEVT_BUTTON, ID_CAPTURE);
        wxTEST_DIALOG(frame->GetEventHandler()->ProcessEvent(press),
                      AnswerFileDialog(seen, path, answer, fileType));
    }
    std::vector<wxString> FilesInDir() const {
        wxArrayString files;
        wxDir::GetAllFiles(dir, &files);
        return std::vector<wxString>(files.begin(), files.end());
    }
    wxString dir;
    MainFrame* frame = nullptr;
};

TEST_F(Capture, SavesABmpOfTheCanvasSizeThroughTheSaveDialog) {
    const wxString path = dir + "/graf.bmp";
    const wxSize client = Inside(frame).m_plot->GetClientSize();
    ASSERT_GT(client.x, 64);
    ASSERT_GT(client.y, 64);
    DialogSeen seen;
    LogCatcher log;
    PressCapture(seen, path);
    EXPECT_TRUE(log.errors.empty());

    EXPECT_EQ(seen.shown, 1);
    EXPECT_EQ(seen.message, U8("Uložit obrázek jako"));
    EXPECT_EQ(seen.wildcard, U8("Soubor obrázku (*.bmp)|*.bmp|Obrázek PNG (*.png)|*.png|"
                                "Obrázek SVG (*.svg)|*.svg|Dokument PDF (*.pdf)|*.pdf"));
    EXPECT_EQ(seen.file, "");
    EXPECT_EQ(seen.name, "filedlg");
    EXPECT_TRUE(seen.style & wxFD_SAVE);
    EXPECT_TRUE(seen.style & wxFD_OVERWRITE_PROMPT);

    // A plain Windows bitmap: 24 bits per pixel, no palette, the canvas's client size.
    const std::vector<unsigned char> bytes = ReadBytes(path);
    ASSERT_GT(bytes.size(), 54u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    EXPECT_EQ(Le32(bytes, 2), bytes.size());
    EXPECT_EQ(Le32(bytes, 10), 54u); // pixels right after the headers: no palette
    EXPECT_EQ(Le32(bytes, 18), static_cast<uint32_t>(client.x));
    EXPECT_EQ(Le32(bytes, 22), static_cast<uint32_t>(client.y));
    EXPECT_EQ(bytes[28], 24);
    EXPECT_EQ(Le32(bytes, 30), 0u); // uncompressed

    // The picture is the canvas as it paints: its axes are in it.
    wxImage picture(path, wxBITMAP_TYPE_BMP);
    ASSERT_TRUE(picture.IsOk());
    int ink = 0;
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x)
            ink += picture.GetRed(x, y) < 160;
    EXPECT_GT(ink, 200);

    // A larger window gives a larger picture, again of the canvas's client size.
    frame->SetClientSize(1200, 800);
    frame->Layout();
    const wxSize larger = Inside(frame).m_plot->GetClientSize();
    ASSERT_NE(larger, client);
    const wxString second = dir + "/vetsi.bmp";
    PressCapture(seen, second);
    wxImage bigger(second, wxBITMAP_TYPE_BMP);
    ASSERT_TRUE(bigger.IsOk());
    EXPECT_EQ(bigger.GetSize(), larger);
}

TEST_F(Capture, ANameWithoutTheExtensionGetsIt) {
    struct Case {
        const char* chosen;
        const char* written;
    } cases[] = {
        {"cap1", "cap1.bmp"},
        {"cap2.bmp", "cap2.bmp"},
        {"cap3.bmp.old", "cap3.bmp.old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        DialogSeen seen;
        LogCatcher log;
        PressCapture(seen, dir + "/" + c.chosen);
        EXPECT_TRUE(log.errors.empty());
        wxImage picture(dir + "/" + c.written, wxBITMAP_TYPE_BMP);
        EXPECT_TRUE(picture.IsOk());
    }
    EXPECT_EQ(FilesInDir().size(), 3u); // nothing under the bare name
}

// The file type picked in the dialog decides the format and the extension added to a bare
// name; a name that already ends in another type's extension is written in that type. Every
// file has the canvas's size: pixels for PNG and SVG, points for PDF.
TEST_F(Capture, EachFileTypeAtTheCanvasSize) {
    const Workspace scenario = ScenarioRecordings();
    frame->Session().Recordings().push_back(scenario.front());
    frame->RefreshRecordingList();
    frame->ShowRecording(0);
    const wxSize client = Inside(frame).m_plot->GetClientSize();
    const std::string size = std::to_string(client.x) + "x" + std::to_string(client.y);
    struct Case {
        int fileType;
        const char* chosen;
        const char* written;
        const char* format; // as `identify` names it
    } cases[] = {
        {0, "a", "a.bmp", "BMP3"},    {1, "b", "b.png", "PNG"},     {2, "c", "c.svg", "SVG"},
        {3, "d", "d.pdf", "PDF"},     {0, "e.png", "e.png", "PNG"}, {1, "f.svg", "f.svg", "SVG"},
        {1, "g.PNG", "g.PNG", "PNG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        DialogSeen seen;
        LogCatcher log;
        PressCapture(seen, dir + "/" + c.chosen, wxID_OK, c.fileType);
        EXPECT_TRUE(log.errors.empty());
        const std::string path = (dir + "/" + c.written).utf8_string();
        ASSERT_TRUE(wxFileExists(path));
        const std::string format = c.format;
        if (format == "PDF") {
            const std::string info = pdftools::Info(path);
            EXPECT_EQ(pdftools::InfoField(info, "Pages"), "1") << info;
            EXPECT_EQ(pdftools::InfoField(info, "Page size"),
                      std::to_string(client.x) + " x " + std::to_string(client.y) + " pts");
            // Drawn afresh as vectors: the axis titles are text, not pixels.
            EXPECT_NE(pdftools::Text(path).find("Prutok"), std::string::npos);
        } else if (format == "SVG") {
            // A file librsvg reads, of the canvas's size, holding the curves as paths.
            const std::string png = path + ".png";
            pdftools::Run("rsvg-convert -o " + pdftools::Quote(png) + " " + pdftools::Quote(path));
            wxImage rendered(png, wxBITMAP_TYPE_PNG);
            ASSERT_TRUE(rendered.IsOk());
            // Its size is written in centimetres, to two decimals.
            EXPECT_NEAR(rendered.GetWidth(), client.x, 1);
            EXPECT_NEAR(rendered.GetHeight(), client.y, 1);
            wxRemoveFile(png);
            const std::vector<unsigned char> bytes = ReadBytes(path);
            const std::string text(bytes.begin(), bytes.end());
            const std::string viewBox =
                "viewBox=\"0 0 " + std::to_string(client.x) + " " + std::to_string(client.y) + "\"";
            EXPECT_NE(text.find(viewBox), std::string::npos) << viewBox;
            EXPECT_NE(text.find("Prutok"), std::string::npos);
        } else {
            EXPECT_EQ(pdftools::Run("identify -format '%m %wx%h' " + pdftools::Quote(path)),
                      format + " " + size);
        }
    }
    EXPECT_EQ(FilesInDir().size(), std::size(cases)); // nothing under a bare name
}

TEST_F(Capture, CancelWritesNothing) {
    DialogSeen seen;
    LogCatcher log;
    PressCapture(seen, dir + "/nic.bmp", wxID_CANCEL);
    EXPECT_EQ(seen.shown, 1);
    EXPECT_TRUE(FilesInDir().empty());
    EXPECT_TRUE(log.errors.empty());
}

TEST_F(Capture, FailedWriteIsReportedAndKeepsTheOldFile) {
    // A folder that does not exist.
    {
        DialogSeen seen;
        LogCatcher log;
        const wxString path = dir + "/chybi/graf.bmp";
        PressCapture(seen, path);
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_NE(log.errors[0].find(path), wxString::npos) << log.errors[0];
        EXPECT_FALSE(wxFileExists(path));
    }
    // A disk that fills up while an existing picture is overwritten: the old file stays.
    {
        const wxString path = dir + "/stary.bmp";
        {
            std::ofstream old(path.utf8_string(), std::ios::binary);
            old << "old picture";
        }
        SafeFile::SimulateFullDiskAfter(100);
        DialogSeen seen;
        LogCatcher log;
        PressCapture(seen, path);
        SafeFile::SimulateFullDiskAfter(-1);
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_NE(log.errors[0].find(path), wxString::npos) << log.errors[0];
        const std::vector<unsigned char> bytes = ReadBytes(path);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "old picture");
        EXPECT_EQ(FilesInDir().size(), 1u); // no temporary file left behind
    }
}

// Every picture format under every way its write can fail: saved only as a picture that
// reads back whole, otherwise one error naming the file and the old file as it was.
TEST_F(Capture, EveryFormatUnderEveryFaultIsWholeOrKeepsTheOldFile) {
    const Workspace scenario = ScenarioRecordings();
    frame->Session().Recordings().push_back(scenario.front());
    frame->RefreshRecordingList();
    frame->ShowRecording(0);
    const wxSize client = Inside(frame).m_plot->GetClientSize();
    struct Fault {
        const char* name;
        SafeFile::Faults faults;
        long fullDiskAfter;
    } faults[] = {
        {"none", {}, -1},
        {"1st write fails", {1, false, false}, -1},
        {"fsync fails", {0, true, false}, -1},
        {"rename fails", {0, false, true}, -1},
        {"disk full after 100 bytes", {}, 100},
    };
    const char* const extensions[] = {"bmp", "png", "svg", "pdf"};
    int whole = 0, refused = 0;
    for (int type = 0; type < 4; ++type) {
        for (const Fault& f : faults) {
            SCOPED_TRACE(std::string(extensions[type]) + " / " + f.name);
            const wxString path = dir + "/" + f.name + "." + extensions[type];
            {
                std::ofstream old(path.utf8_string(), std::ios::binary);
                old << "the picture of yesterday";
            }
            DialogSeen seen;
            LogCatcher log;
            SafeFile::SimulateFaults(f.faults);
            SafeFile::SimulateFullDiskAfter(f.fullDiskAfter);
            PressCapture(seen, path, wxID_OK, type);
            SafeFile::SimulateFaults({});
            SafeFile::SimulateFullDiskAfter(-1);
            const std::vector<unsigned char> bytes = ReadBytes(path);
            if (log.errors.empty()) {
                ++whole;
                const std::string file = path.utf8_string();
                if (type == 3) {
                    EXPECT_EQ(pdftools::InfoField(pdftools::Info(file), "Pages"), "1");
                } else if (type == 2) {
                    const std::string png = file + ".png";
                    pdftools::Run("rsvg-convert -o " + pdftools::Quote(png) + " " +
                                  pdftools::Quote(file));
                    EXPECT_TRUE(wxImage(png, wxBITMAP_TYPE_PNG).IsOk());
                    wxRemoveFile(png);
                } else {
                    const wxImage image(path, type == 0 ? wxBITMAP_TYPE_BMP : wxBITMAP_TYPE_PNG);
                    ASSERT_TRUE(image.IsOk());
                    EXPECT_EQ(image.GetSize(), client);
                }
            } else {
                ++refused;
                EXPECT_EQ(log.errors.size(), 1u);
                EXPECT_NE(log.errors[0].find(path), wxString::npos) << log.errors[0];
                EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "the picture of yesterday");
            }
            if (std::string(f.name) == "none") {
                EXPECT_TRUE(log.errors.empty());
            }
            if (f.faults.failingSync || f.faults.failingRename || f.fullDiskAfter >= 0) {
                EXPECT_FALSE(log.errors.empty());
            }
        }
    }
    std::printf("4 picture formats x %zu faults: %d saved whole, %d refused with the old file "
                "kept\n",
                std::size(faults), whole, refused);
    for (const wxString& file : FilesInDir())
        EXPECT_FALSE(wxFileName(file).GetFullName().StartsWith(".pulvane-")) << file;
}

TEST_F(Capture, PictureOfARecording) {
    const Workspace scenario = ScenarioRecordings();
    ASSERT_FALSE(scenario.empty());
    frame->Session().Recordings().push_back(scenario.front());
    frame->RefreshRecordingList();
    wxCommandEvent pressure(wxEVT_BUTTON, ID_SHOW_PRESSURE);
    frame->GetEventHandler()->ProcessEvent(pressure);
    frame->ShowRecording(0);
    const wxString path = dir + "/zaznam.bmp";
    DialogSeen seen;
    PressCapture(seen, path);
    wxImage picture(path, wxBITMAP_TYPE_BMP);
    ASSERT_TRUE(picture.IsOk());
    ASSERT_EQ(picture.GetSize(), Inside(frame).m_plot->GetClientSize());
    // Curves in the recording's colours: blue flow and red pressure.
    int blue = 0, red = 0;
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x) {
            const int r = picture.GetRed(x, y), g = picture.GetGreen(x, y),
                      b = picture.GetBlue(x, y);
            blue += b > 150 && r < 100 && g < 100;
            red += r > 150 && g < 100 && b < 100;
        }
    EXPECT_GT(blue, 300);
    EXPECT_GT(red, 300);
    // The file is what the canvas showed when the button was pressed.
    const wxImage shown = Inside(frame).m_plot->CaptureImage().ConvertToImage();
    EXPECT_EQ(0, std::memcmp(shown.GetData(), picture.GetData(),
                             static_cast<size_t>(picture.GetWidth()) * picture.GetHeight() * 3));
    const wxString png = dir + "/zaznam.png";
    const std::string convert =
        "/usr/bin/convert '" + path.utf8_string() + "' '" + png.utf8_string() + "'";
    EXPECT_EQ(std::system(convert.c_str()), 0);
    std::printf("captured picture: %s\n", static_cast<const char*>(png.utf8_str()));
}

// Every capture format holds what the graph shows: rendered back to pixels (librsvg for SVG,
// poppler for PDF, at one pixel per canvas pixel), each has the flow and pressure curves
// where the window has them, the right-hand axis and the titles. Compared cell by cell with
// the window's own picture, allowing for the renderers' different antialiasing.
TEST_F(Capture, EveryFormatHoldsWhatTheGraphShows) {
    const Workspace scenario = ScenarioRecordings();
    frame->Session().Recordings().push_back(scenario.front());
    frame->RefreshRecordingList();
    wxCommandEvent pressure(wxEVT_BUTTON, ID_SHOW_PRESSURE);
    frame->GetEventHandler()->ProcessEvent(pressure);
    frame->ShowRecording(0);
    const wxImage shown = Inside(frame).m_plot->CaptureImage().ConvertToImage();
    const int w = shown.GetWidth(), h = shown.GetHeight();

    enum Ink { Blue, Red, Dark, InkCount };
    auto inkOf = [](const wxImage& image, int x, int y) {
        const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
        if (b > 150 && r < 110 && g < 110)
            return Blue;
        if (r > 150 && g < 110 && b < 110)
            return Red;
        if (r < 90 && g < 90 && b < 90)
            return Dark;
        return InkCount;
    };
    constexpr int kCols = 12, kRows = 8;
    auto cells = [&](const wxImage& image) {
        std::vector<std::array<int, InkCount>> counts(kCols * kRows, {0, 0, 0});
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x) {
                const int ink = inkOf(image, x, y);
                if (ink != InkCount)
                    ++counts[(y * kRows / image.GetHeight()) * kCols + x * kCols / image.GetWidth()]
                            [ink];
            }
        return counts;
    };
    const auto want = cells(shown);
    const char* kept = std::getenv("PULVANE_SCREENSHOT_DIR");
    // "pixels.pdf": the PDF as the Windows build writes it, the captured pixels on the page.
    for (const char* name : {"graph.bmp", "graph.png", "graph.svg", "graph.pdf", "pixels.pdf"}) {
        SCOPED_TRACE(name);
        DialogSeen seen;
        const wxString path = dir + "/" + name;
        if (std::string(name) == "pixels.pdf") {
            std::string error;
            ASSERT_TRUE(WritePdfPicture(Inside(frame).m_plot->CaptureImage(), path, error))
                << error;
        } else {
            PressCapture(seen, path);
        }
        ASSERT_TRUE(wxFileExists(path));
        const std::string file = path.utf8_string();
        std::string png = file;
        if (path.EndsWith(".svg")) {
            png = file + ".png";
            pdftools::Run("rsvg-convert -w " + std::to_string(w) + " -h " + std::to_string(h) +
                          " -b white -o " + pdftools::Quote(png) + " " + pdftools::Quote(file));
        } else if (path.EndsWith(".pdf")) {
            pdftools::Run("pdftoppm -r 72 -singlefile -png " + pdftools::Quote(file) + " " +
                          pdftools::Quote(file));
            png = file + ".png";
        }
        wxImage rendered(png);
        ASSERT_TRUE(rendered.IsOk());
        ASSERT_NEAR(rendered.GetWidth(), w, 1);
        ASSERT_NEAR(rendered.GetHeight(), h, 1);
        if (kept)
            rendered.SaveFile(wxString::FromUTF8(kept) + "/capture-" + name + ".png",
                              wxBITMAP_TYPE_PNG);
        const auto got = cells(rendered);
        int missing = 0;
        for (size_t c = 0; c < want.size(); ++c)
            for (int ink = 0; ink < InkCount; ++ink)
                // A cell with a clear amount of some ink in the window has it in the file too.
                if (want[c][ink] >= 20 && got[c][ink] < want[c][ink] / 4) {
                    ++missing;
                    ADD_FAILURE() << "cell " << c % kCols << "," << c / kCols << " ink " << ink
                                  << ": window " << want[c][ink] << ", file " << got[c][ink];
                }
        EXPECT_EQ(missing, 0);
    }
}

} // namespace
