// The printed page and the print preview: the page drawn from the canvas, a real page printed
// to PostScript and rendered by Ghostscript, the preview window and the two error boxes.
// Native GTK printing is never started here: without a printer it hangs when no dialog runs.
#include "app/Application.h"
#include "app/CommandIds.h"
#include "frame/MainFrame.h"
#include "ui/FrameAccess.h"
#include "output/MyPrintout.h"
#include "plot/mpLayers.h"
#include "plot/mpWindow.h"
#include "recordings/Storage.h"
#include "ui/UiTestSupport.h"
#include "i18n/Language.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/dcps.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/generic/printps.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/printdlg.h>
#include <wx/testing.h>

#include <cstdlib>
#include <string>

namespace {

wxString U8(const char* s) {
    return wxString::FromUTF8(s);
}

const wxString kProblemText = U8("Došlo k problému s náhledem.\n Možná, že vaše souCasná "
                                 "tiskárna není nastavena správne?");

bool Ink(const wxImage& image, int x, int y) {
    return image.GetRed(x, y) < 160 || image.GetGreen(x, y) < 160 || image.GetBlue(x, y) < 160;
}

int InkIn(const wxImage& image, const wxRect& r) {
    int n = 0;
    for (int y = r.y; y < r.GetBottom() + 1; ++y)
        for (int x = r.x; x < r.GetRight() + 1; ++x)
            n += Ink(image, x, y);
    return n;
}

// Draws a solid block 600 x 200 pixels around the canvas centre.
class BlockLayer : public mpLayer {
public:
    void Plot(wxDC& dc, mpWindow&) override {
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxBLACK_BRUSH);
        dc.DrawRectangle(-300, -100, 600, 200);
    }
};

class PageOfCanvas : public ::testing::Test {
protected:
    void SetUp() override {
        host = new wxFrame(nullptr, wxID_ANY, "host");
        plot = new mpWindow(host, wxID_ANY);
        plot->AppendLayer(&block);
        // The canvas learns its screen size from a paint: 800 x 300.
        wxBitmap screen(800, 300, 24);
        wxMemoryDC dc(screen);
        plot->PaintOn(dc);
    }
    void TearDown() override {
        host->Destroy();
        wxTheApp->ProcessIdle();
    }
    BlockLayer block;
    wxFrame* host = nullptr;
    mpWindow* plot = nullptr;
};

TEST_F(PageOfCanvas, OnePageOfAnyTwoIsAdmitted) {
    MyPrintout printout("Vytisknout", plot, MakePrintSetup().pageSetup);
    EXPECT_EQ(printout.GetTitle(), "Vytisknout");
    EXPECT_EQ(printout.plot, plot);
    int minPage = 0, maxPage = 0, from = 0, to = 0;
    printout.GetPageInfo(&minPage, &maxPage, &from, &to);
    EXPECT_EQ(minPage, 1);
    EXPECT_EQ(maxPage, 1);
    EXPECT_EQ(from, 1);
    EXPECT_EQ(to, 1);
    EXPECT_FALSE(printout.HasPage(0));
    EXPECT_TRUE(printout.HasPage(1));
    EXPECT_TRUE(printout.HasPage(2));
    EXPECT_FALSE(printout.HasPage(3));
    // Without a device context there is nothing to print on.
    EXPECT_FALSE(printout.OnPrintPage(1));
}

TEST_F(PageOfCanvas, CanvasFillsThePageWidthAndTheHeaderKeepsItsScreenSize) {
    const int w = 4800, h = 3000;
    wxBitmap page(w, h, 24);
    wxMemoryDC dc(page);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetTextForeground(*wxBLACK);
    MyPrintout printout("Vytisknout", plot, MakePrintSetup().pageSetup);
    printout.SetDC(&dc);
    // A 600 dpi printer seen from a 96 dpi screen: the header is drawn 6.25 times larger.
    printout.SetPPIScreen(96, 96);
    printout.SetPPIPrinter(600, 600);
    printout.SetPageSizePixels(w, h);
    ASSERT_TRUE(printout.OnPrintPage(1));
    dc.SelectObject(wxNullBitmap);
    const wxImage image = page.ConvertToImage();

    // 800 screen pixels on 4800 units: the block (-300..300, -100..100 around the centre)
    // lands at six times its size around the centre of the page below the header's band
    // (a sixteenth of the page): 2400, 187 + 2813 / 2.
    const int cy = 187 + 2813 / 2;
    const int left = 2400 - 1800, right = 2400 + 1800, top = cy - 600, bottom = cy + 600;
    for (const wxPoint& inside : {wxPoint(left + 6, top + 6), wxPoint(right - 6, bottom - 6),
                                  wxPoint(2400, cy), wxPoint(left + 6, bottom - 6)})
        EXPECT_TRUE(Ink(image, inside.x, inside.y)) << inside.x << "," << inside.y;
    for (const wxPoint& outside : {wxPoint(left - 6, cy), wxPoint(right + 6, cy),
                                   wxPoint(2400, top - 6), wxPoint(2400, bottom + 6)})
        EXPECT_FALSE(Ink(image, outside.x, outside.y)) << outside.x << "," << outside.y;

    // The header: drawn from 10, 10 screen pixels, i.e. from 62.5 page units, with the origin
    // back at the top left corner.
    const int headerInk = InkIn(image, wxRect(60, 60, 2400, 140));
    EXPECT_GT(headerInk, 2000);
    EXPECT_EQ(InkIn(image, wxRect(0, 0, w, 60)), 0);
    EXPECT_EQ(InkIn(image, wxRect(0, 0, 60, top)), 0);
    // (The block's outline is a pen 6 units wide centred on its edge.)
    EXPECT_EQ(InkIn(image, wxRect(0, 260, w, top - 6 - 260)), 0);
    // Its letters are about 6 times their screen height (some 10 pixels): taller than 40.
    int firstRow = -1, lastRow = -1;
    for (int y = 0; y < 300; ++y)
        if (InkIn(image, wxRect(60, y, 2400, 1)) > 0) {
            if (firstRow < 0)
                firstRow = y;
            lastRow = y;
        }
    EXPECT_GT(lastRow - firstRow, 40);
}

TEST(PageSetup, IsA4WithFifteenMillimetreMargins) {
    PrintSetup setup = MakePrintSetup();
    EXPECT_EQ(setup.printData.GetPaperId(), wxPAPER_A4);
    EXPECT_EQ(setup.pageSetup.GetPrintData().GetPaperId(), wxPAPER_A4);
    EXPECT_EQ(setup.pageSetup.GetMarginTopLeft(), wxPoint(15, 15));
    EXPECT_EQ(setup.pageSetup.GetMarginBottomRight(), wxPoint(15, 15));
    EXPECT_EQ(setup.printDialogData.GetPrintData().GetPaperId(), wxPAPER_A4);
}

// Prints the canvas of the main window to a PostScript file and renders it at 100 dpi.
wxImage PrintToPicture(MainFrame* frame, const wxString& dir, const wxString& name) {
    const wxString ps = dir + "/" + name + ".ps";
    const wxString png = dir + "/" + name + ".png";
    PrintSetup setup = MakePrintSetup();
    wxPrintData data = setup.printData;
    data.SetPrintMode(wxPRINT_MODE_FILE);
    data.SetFilename(ps);
    wxPrintDialogData dialogData(data);
    dialogData.SetFromPage(1);
    dialogData.SetToPage(1);
    wxPostScriptPrinter printer(&dialogData);
    MyPrintout printout("Vytisknout", Inside(frame).m_plot, setup.pageSetup);
    EXPECT_TRUE(printer.Print(frame, &printout, false));
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r100 "
                                "-sOutputFile='" +
                                png.utf8_string() + "' '" + ps.utf8_string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    wxImage image;
    EXPECT_TRUE(image.LoadFile(png, wxBITMAP_TYPE_PNG)) << png;
    std::printf("printed page: %s\n", static_cast<const char*>(png.utf8_str()));
    return image;
}

class PrintedMainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        wxInitAllImageHandlers();
        // Inside the test run's private home folder; the pictures stay there to be looked at.
        dir = wxGetHomeDir() + "/print";
        if (!wxDirExists(dir))
            wxMkdir(dir);
        frame = CreateMainWindow();
        frame->SetClientSize(1000, 700);
        frame->Layout();
        // The canvas takes its screen size from a paint.
        Inside(frame).m_plot->CaptureImage();
    }
    void TearDown() override {
        frame->Session().MarkSaved();
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }
    // Where the graph lands on the 827 x 1169 page: the whole page under the header's band.
    wxRect GraphBand(const wxImage& page) const {
        const int header = page.GetHeight() / 16;
        return wxRect(0, header, page.GetWidth(), page.GetHeight() - header);
    }
    wxString dir;
    MainFrame* frame = nullptr;
};

TEST_F(PrintedMainWindow, EmptyGraphPrintsItsAxesAndTheHeader) {
    const wxImage page = PrintToPicture(frame, dir, "empty");
    ASSERT_TRUE(page.IsOk());
    EXPECT_NEAR(page.GetWidth(), 827, 1); // A4 at 100 dpi
    EXPECT_NEAR(page.GetHeight(), 1169, 1);
    const wxRect band = GraphBand(page);
    // Header at the top left, small: about 10 pixels from the corner.
    EXPECT_GT(InkIn(page, wxRect(5, 5, 300, 25)), 100);
    EXPECT_EQ(InkIn(page, wxRect(0, 40, page.GetWidth(), band.y - 50)), 0);
    // Axes inside the graph's band, which takes the page: the time axis near its foot.
    EXPECT_GT(InkIn(page, band), 500);
    EXPECT_GT(InkIn(page, wxRect(0, page.GetHeight() * 7 / 8, page.GetWidth(),
                                 page.GetHeight() / 8)),
              100);
}

TEST_F(PrintedMainWindow, RecordingPrintsAcrossThePage) {
    const wxImage empty = PrintToPicture(frame, dir, "before");
    const Workspace scenario = ScenarioRecordings();
    ASSERT_FALSE(scenario.empty());
    frame->Session().Recordings().push_back(scenario.front());
    frame->RefreshRecordingList();
    wxCommandEvent pressure(wxEVT_BUTTON, ID_SHOW_PRESSURE); // flow with pressure over it
    frame->GetEventHandler()->ProcessEvent(pressure);
    frame->ShowRecording(0);
    Inside(frame).m_plot->CaptureImage();
    const wxImage page = PrintToPicture(frame, dir, "page");
    ASSERT_TRUE(page.IsOk());
    const wxRect band = GraphBand(page);
    // The curve adds ink to the graph's band, spread over its width.
    EXPECT_GT(InkIn(page, band), InkIn(empty, band) + 1000);
    const int quarter = band.width / 4;
    for (int q = 1; q < 3; ++q)
        EXPECT_GT(InkIn(page, wxRect(band.x + q * quarter, band.y, quarter, band.height)), 100)
            << "quarter " << q;

    // A smaller window refits its graph, and the page still shows the whole recording laid
    // out for the page: about the same ink in each quarter as before.
    frame->SetClientSize(600, 500);
    frame->Layout();
    wxSizeEvent resized(Inside(frame).m_plot->GetSize(), Inside(frame).m_plot->GetId());
    Inside(frame).m_plot->GetEventHandler()->ProcessEvent(resized);
    Inside(frame).m_plot->CaptureImage();
    const wxImage small = PrintToPicture(frame, dir, "page-small-window");
    ASSERT_TRUE(small.IsOk());
    for (int q = 0; q < 4; ++q) {
        const wxRect part(band.x + q * quarter, band.y, quarter, band.height);
        const int before = InkIn(page, part), after = InkIn(small, part);
        EXPECT_GT(after, before / 2) << "quarter " << q;
        EXPECT_LT(after, before * 2) << "quarter " << q;
    }
}

// A compared recording is one more layer of the canvas: the page draws it, paler.
TEST_F(PrintedMainWindow, ComparedRecordingIsPrintedPaler) {
    const Workspace scenario = ScenarioRecordings();
    ASSERT_GE(scenario.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        frame->Session().Recordings().push_back(scenario[i]);
    frame->RefreshRecordingList();
    frame->ShowRecording(0);
    Inside(frame).m_plot->CaptureImage();
    auto pale = [](const wxImage& image) {
        int count = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                count += std::abs(image.GetRed(x, y) - 127) < 12 &&
                         std::abs(image.GetGreen(x, y) - 127) < 12 && image.GetBlue(x, y) > 240;
        return count;
    };
    const wxImage alone = PrintToPicture(frame, dir, "alone");
    ASSERT_TRUE(frame->CompareWith(1, AlignAt::Start));
    Inside(frame).m_plot->CaptureImage();
    const wxImage compared = PrintToPicture(frame, dir, "compared");
    ASSERT_TRUE(alone.IsOk() && compared.IsOk());
    EXPECT_GT(pale(compared), pale(alone) + 200);
}

// ---- preview ---------------------------------------------------------------------------

wxPreviewFrame* FindPreviewFrame() {
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* preview = dynamic_cast<wxPreviewFrame*>(window))
            if (!preview->IsBeingDeleted())
                return preview;
    return nullptr;
}

class Preview : public ::testing::Test {
protected:
    void SetUp() override {
        frame = CreateMainWindow();
        frame->Show(); // a modal preview would disable shown windows only
        Inside(frame).m_plot->CaptureImage();
    }
    void TearDown() override {
        if (wxPreviewFrame* preview = FindPreviewFrame())
            preview->Destroy();
        frame->Session().MarkSaved();
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }
    MainFrame* frame = nullptr;
};

TEST_F(Preview, BothCommandsOpenThePreviewFrame) {
    struct Command {
        wxEventType type;
        int id;
    } commands[] = {{wxEVT_MENU, ID_PRINT_PREVIEW}, {wxEVT_BUTTON, ID_PREVIEW_BUTTON}};
    for (const Command& c : commands) {
        wxCommandEvent event(c.type, c.id);
        wxTestingModalHook noDialog; // nothing modal on the way
        frame->GetEventHandler()->ProcessEvent(event);
        noDialog.CheckUnmetExpectations();
        wxPreviewFrame* preview = FindPreviewFrame();
        ASSERT_NE(preview, nullptr) << c.id;
        EXPECT_EQ(preview->GetTitle(), U8("Náhled pred tiskem"));
        EXPECT_EQ(preview->GetName(), "frame");
        EXPECT_EQ(preview->GetParent(), frame);
        EXPECT_TRUE(preview->IsShown());
        EXPECT_EQ(preview->GetPosition(), wxPoint(100, 100));
        // The toolkit widens the frame to its control bar's minimum width when 600 is less.
        EXPECT_EQ(preview->GetSize().y, 650);
        EXPECT_GE(preview->GetSize().x, 600);
        EXPECT_LE(preview->GetSize().x, 600 + 100);
        EXPECT_TRUE(preview->HasFlag(wxFRAME_FLOAT_ON_PARENT));
        // Not modal: the main window stays usable.
        EXPECT_TRUE(frame->IsEnabled());

        // The preview's printouts: "První" shows, "Druhý" prints from the preview window.
        wxPreviewControlBar* bar = nullptr;
        for (wxWindow* child : preview->GetChildren())
            if ((bar = dynamic_cast<wxPreviewControlBar*>(child)))
                break;
        ASSERT_NE(bar, nullptr);
        wxPrintPreviewBase* printPreview = bar->GetPrintPreview();
        ASSERT_NE(printPreview, nullptr);
        EXPECT_TRUE(printPreview->IsOk());
        EXPECT_EQ(printPreview->GetPrintout()->GetTitle(), U8("První"));
        ASSERT_NE(printPreview->GetPrintoutForPrinting(), nullptr);
        EXPECT_EQ(printPreview->GetPrintoutForPrinting()->GetTitle(), U8("Druhý"));
        preview->Destroy();
        wxTheApp->ProcessIdle();
    }
}

// In Czech the control bar is wider than the frame's 600 pixels; the frame still shows the
// page, not only the bar.
TEST_F(Preview, OpensAtAPageSizeInCzech) {
    const std::string before = CurrentLanguage();
    UseLanguage("cs");
    wxCommandEvent event(wxEVT_MENU, ID_PRINT_PREVIEW);
    frame->GetEventHandler()->ProcessEvent(event);
    wxPreviewFrame* preview = FindPreviewFrame();
    const wxSize size = preview ? preview->GetSize() : wxSize();
    UseLanguage(before);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(size.y, 650);
    EXPECT_GE(size.x, 600);
}

// Records what a message box showed and presses OK.
struct BoxSeen {
    wxString caption, message;
    long style = 0;
    int shown = 0;
};
class RecordBox : public wxExpectModalBase<wxMessageDialog, RecordBox> {
public:
    explicit RecordBox(BoxSeen& seen) : m_seen(seen) {}

protected:
    int OnInvoked(wxMessageDialog* box) const override {
        m_seen.caption = box->GetCaption();
        m_seen.message = box->GetMessage();
        m_seen.style = box->GetMessageDialogStyle();
        ++m_seen.shown;
        return wxID_OK;
    }

private:
    BoxSeen& m_seen;
};

TEST_F(Preview, UnusablePreviewIsDiscardedAndReported) {
    PrintSetup setup = MakePrintSetup();
    auto* preview = new wxPrintPreview(new MyPrintout("a", Inside(frame).m_plot, setup.pageSetup),
                                       new MyPrintout("b", Inside(frame).m_plot, setup.pageSetup),
                                       &setup.printDialogData);
    preview->SetOk(false);
    BoxSeen seen;
    wxPreviewFrame* opened = nullptr;
    wxTEST_DIALOG(opened = OpenPreviewFrame(frame, preview), RecordBox(seen));
    EXPECT_EQ(opened, nullptr);
    EXPECT_EQ(FindPreviewFrame(), nullptr);
    EXPECT_EQ(seen.shown, 1);
    EXPECT_EQ(seen.caption, U8("Náhled"));
    EXPECT_EQ(seen.message, kProblemText);
    EXPECT_TRUE(seen.style & wxOK);
    EXPECT_FALSE(seen.style & (wxYES_NO | wxCANCEL));
}

TEST_F(Preview, PrinterErrorIsReportedAndCancellationIsNot) {
    BoxSeen seen;
    wxTEST_DIALOG(ReportPrintFailure(frame, wxPRINTER_ERROR), RecordBox(seen));
    EXPECT_EQ(seen.shown, 1);
    EXPECT_EQ(seen.caption, "Tisk");
    EXPECT_EQ(seen.message, kProblemText);
    EXPECT_TRUE(seen.style & wxOK);

    for (wxPrinterError quiet : {wxPRINTER_CANCELLED, wxPRINTER_NO_ERROR}) {
        wxTestingModalHook noDialog;
        ReportPrintFailure(frame, quiet);
        noDialog.CheckUnmetExpectations();
    }
}

} // namespace
