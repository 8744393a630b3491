// Two recordings on the graph: the compared one drawn paler under the shown one with its own
// legend entry, in every graph mode and in a capture, lined up at the starts or the flowing
// bands, never read by the measurement tool; and the graph's view commands (fit all, zooming
// out no farther than the whole recording). With PULVANE_SCREENSHOT_DIR set, two hydrant tests
// overlaid are saved there as compare-cs.png and compare-en.png.
#include "RegisterRecordings.h"
#include "app/CommandIds.h"
#include "i18n/Language.h"
#include "lcd/LCDDisplay.h"
#include "ui/ModalExpect.h"
#include "ui/graph_fixture.h"

#include <gtk/gtk.h>
#include <wx/choicdlg.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <cstdlib>

using namespace graphtest;

namespace {

const wxColour kPaleBlue(127, 127, 255);

class Comparing : public GraphWindow {
protected:
    void OpenTwo() {
        Open();
        // A hydrant that flows 100 from 4 s, and one that flows 300 from 9 s.
        std::vector<float> low(30, 0.0f), high(30, 0.0f);
        std::fill(low.begin() + 3, low.begin() + 20, 100.0f);
        std::fill(high.begin() + 8, high.begin() + 25, 300.0f);
        shown = Add(MakeRecording("Hydrant 12", low, std::vector<float>(30, 4.0f)));
        other = Add(MakeRecording("Hydrant 12 earlier", high, std::vector<float>(30, 3.0f),
                                  "01/06/2023 09:30:00"));
        Paint();
        frame->ShowRecording(shown);
        Paint();
    }
    GraphView& Graph() { return Inside(frame).m_graph; }
    bool OnCanvas(const mpLayer* layer) {
        const std::vector<mpLayer*> layers = Layers();
        return std::find(layers.begin(), layers.end(), layer) != layers.end();
    }
    // The window y at which the canvas shows value v on the primary axis.
    int WindowY(double v) {
        return static_cast<int>(std::lround((Plot().GetCenterY() - v) * Plot().GetScaleY())) +
               Plot().GetScreenHeight() / 2;
    }
    // A strip a few pixels high around value v, across the plot.
    wxRect Around(double v) { return wxRect(60, WindowY(v) - 3, Plot().GetScreenWidth() - 120, 7); }

    int shown = 0, other = 0;
};

} // namespace

TEST_F(Comparing, TheOtherRecordingIsDrawnPaleWithItsLegendAndTheToolsReadTheShownOne) {
    OpenTwo();
    // Anti-aliased edges of the blue curve come near the pale colour here and there.
    const int paleAlone = CountColour(Paint(), kPaleBlue);
    ASSERT_TRUE(frame->CompareWith(other, AlignAt::Start));
    EXPECT_EQ(Graph().ComparedUid(), frame->Session().Recordings()[other].GetUid());
    mpFXYVector* compared = Graph().ComparisonCurves()[0];
    ASSERT_TRUE(OnCanvas(compared));
    // The legend: the shown recording's title, and the compared one's beside a pale sample.
    EXPECT_EQ(Graph().FlowCurve()->name, "Hydrant 12 05/06/2024 10:00:00");
    EXPECT_EQ(compared->name, "Hydrant 12 earlier 01/06/2023 09:30:00");
    EXPECT_EQ(compared->pen.GetColour(), kPaleBlue);
    const wxImage image = Paint();
    const int w = Plot().GetScreenWidth();
    EXPECT_GT(CountColour(image, kPaleBlue, wxRect(w / 2, 15, w / 2, 14)), 5);
    // Both fit: the view reaches up to the compared flow of 300.
    EXPECT_GE(Plot().GetBoundsMaxY(), 300);
    // Pale where the compared curve lies, the shown one's blue where it lies.
    EXPECT_GT(CountColour(image, kPaleBlue, Around(300)), 20);
    EXPECT_EQ(CountColour(image, *wxBLUE, Around(300)), 0);
    EXPECT_GT(CountColour(image, *wxBLUE, Around(100)), 20);
    // A capture draws the canvas's layers: the comparison is in it.
    EXPECT_GT(CountColour(Plot().CaptureImage().ConvertToImage(), kPaleBlue, Around(300)), 20);

    // The measurement tool reads the shown recording where both flow.
    Command(&MainFrame::OnMeasureFlow, ID_MEASURE_FLOW);
    ClickAt(WindowX(12), Plot().GetScreenHeight() / 2);
    EXPECT_EQ(Inside(frame).m_flowDisplay->GetValue(), "100");
    EXPECT_TRUE(Graph().FlowCurve()->markerShown);
    EXPECT_FALSE(compared->markerShown);
    Command(&MainFrame::OnMeasureFlow, ID_MEASURE_FLOW);

    frame->StopComparing();
    EXPECT_EQ(Graph().ComparedUid(), 0u);
    EXPECT_FALSE(OnCanvas(compared));
    EXPECT_EQ(CountColour(Paint(), kPaleBlue), paleAlone);
    EXPECT_LT(Plot().GetBoundsMaxY(), 300);
}

// The menu command: the other recordings to choose from, then how to line them up; without a
// recording shown it says why.
TEST_F(Comparing, TheMenuCommandAsksForTheRecordingAndTheAlignment) {
    OpenTwo();
    wxArrayString offered;
    auto choose = [&](int selection, wxArrayString* seen) {
        return ExpectModalDo<wxSingleChoiceDialog>([=](wxSingleChoiceDialog* d) {
            if (seen)
                for (wxWindow* child : d->GetChildren())
                    if (auto* list = dynamic_cast<wxListBox*>(child))
                        *seen = list->GetStrings();
            d->SetSelection(selection);
            return wxID_OK;
        });
    };
    wxCommandEvent compare(wxEVT_MENU, ID_COMPARE_WITH);
    wxTEST_DIALOG(frame->ProcessWindowEvent(compare), choose(0, &offered), choose(1, nullptr));
    EXPECT_EQ(offered, wxArrayString(1, wxString("Hydrant 12 earlier 01/06/2023 09:30:00")));
    EXPECT_EQ(Graph().ComparedUid(), frame->Session().Recordings()[other].GetUid());
    EXPECT_EQ(Graph().ComparisonCurves()[0]->GetXs().front(), -4.0f); // the flowing bands

    wxCommandEvent stop(wxEVT_MENU, ID_STOP_COMPARING);
    frame->ProcessWindowEvent(stop);
    EXPECT_FALSE(Graph().Comparing());

    frame->Session().Recordings().erase(frame->Session().Recordings().begin() + other);
    frame->RefreshRecordingList();
    wxTEST_DIALOG(frame->ProcessWindowEvent(compare), wxExpectModal<wxMessageDialog>(wxID_OK));
    EXPECT_FALSE(Graph().Comparing());
}

TEST_F(Comparing, EveryGraphModeDrawsTheComparison) {
    OpenTwo();
    ASSERT_TRUE(frame->CompareWith(other, AlignAt::Start));
    // Flow, flow with pressure, volume with pressure, volume, flow, flow with pressure,
    // pressure alone.
    const int presses[] = {0,
                           ID_SHOW_PRESSURE,
                           ID_SHOW_VOLUME,
                           ID_SHOW_PRESSURE,
                           ID_SHOW_FLOW,
                           ID_SHOW_PRESSURE,
                           ID_SHOW_FLOW};
    for (int id : presses) {
        if (id != 0)
            Command(&MainFrame::OnGraphMode, id);
        const std::array<mpFXYVector*, 4> data = Graph().DataCurves();
        const std::array<mpFXYVector*, 4> compared = Graph().ComparisonCurves();
        int shownCurves = 0;
        for (size_t i = 0; i < data.size(); ++i) {
            EXPECT_EQ(OnCanvas(data[i]), OnCanvas(compared[i])) << id << " curve " << i;
            shownCurves += OnCanvas(data[i]) ? 1 : 0;
        }
        EXPECT_GT(shownCurves, 0) << id;
    }
    // Another recording shown: the comparison follows it; the compared one shown: it stops.
    frame->ShowRecording(other);
    EXPECT_EQ(Graph().ComparedUid(), 0u);
}

TEST_F(Comparing, TheOtherRecordingLinesUpAtTheStartsOrTheFlowingBands) {
    OpenTwo();
    ASSERT_TRUE(frame->CompareWith(other, AlignAt::Start));
    EXPECT_EQ(Graph().ComparisonCurves()[0]->GetXs().front(), 1.0f);
    // The compared band starts 5 s later: it is drawn 5 s earlier.
    ASSERT_TRUE(frame->CompareWith(other, AlignAt::FlowingBand));
    EXPECT_EQ(Graph().ComparisonCurves()[0]->GetXs().front(), -4.0f);
    EXPECT_EQ(Graph().ComparisonCurves()[2]->GetXs().front(), -4.0f);
    EXPECT_FALSE(frame->CompareWith(99, AlignAt::Start));
}

// An earlier test from the register, which is no recording of the workspace: the window keeps
// it while it is compared.
TEST_F(Comparing, ARecordingFromOutsideTheWorkspaceIsComparedToo) {
    OpenTwo();
    Storage earlier = frame->Session().Recordings()[other];
    earlier.SetTitle("From the register");
    const size_t inWorkspace = frame->Session().Recordings().size();
    frame->CompareWithRecording(std::move(earlier), AlignAt::FlowingBand);
    EXPECT_TRUE(Graph().Comparing());
    EXPECT_EQ(frame->Session().Recordings().size(), inWorkspace);
    ASSERT_TRUE(OnCanvas(Graph().ComparisonCurves()[0]));
    EXPECT_TRUE(Graph().ComparisonCurves()[0]->name.StartsWith("From the register"));
    EXPECT_EQ(Graph().ComparisonCurves()[0]->GetXs().front(), -4.0f);
    // It stays over another recording shown.
    frame->ShowRecording(other);
    EXPECT_TRUE(OnCanvas(Graph().ComparisonCurves()[0]));
    frame->StopComparing();
    EXPECT_FALSE(Graph().Comparing());
    EXPECT_FALSE(OnCanvas(Graph().ComparisonCurves()[0]));
}

TEST_F(Comparing, FitAllShowsTheWholeRecordingAndZoomingOutStopsThere) {
    OpenTwo();
    const double sx = Plot().GetScaleX(), sy = Plot().GetScaleY();
    const double cx = Plot().GetCenterX(), cy = Plot().GetCenterY();
    for (int i = 0; i < 4; ++i)
        Plot().ZoomIn();
    Plot().SetCenterX(cx + 7);
    Plot().RefreshView();
    wxCommandEvent fit(wxEVT_MENU, ID_FIT_ALL);
    frame->ProcessWindowEvent(fit);
    EXPECT_DOUBLE_EQ(Plot().GetScaleX(), sx);
    EXPECT_DOUBLE_EQ(Plot().GetCenterX(), cx);

    // Zoomed in and moved to the recording's start, then out again and again: the view never
    // reaches before the first sample or below a flow of 0 (the bounds' half-sample margin).
    for (int i = 0; i < 3; ++i)
        Plot().ZoomIn();
    Plot().SetCenterX(cx - 10);
    Plot().SetCenterY(cy - 40);
    for (int i = 0; i < 20; ++i) {
        Plot().ZoomOut();
        Paint();
        const double leftAxisTime =
            Plot().GetCenterX() - (Plot().GetScreenWidth() / 2 - 50) / Plot().GetScaleX();
        const double timeAxisFlow =
            Plot().GetCenterY() -
            (Plot().GetScreenHeight() / 2 - Plot().GetBottomMargin()) / Plot().GetScaleY();
        EXPECT_GE(leftAxisTime, 0.5 - 1e-9) << i;
        EXPECT_GE(timeAxisFlow, -0.5 - 1e-9) << i;
    }
    EXPECT_NEAR(Plot().GetScaleX(), sx, 1e-9);
    EXPECT_NEAR(Plot().GetScaleY(), sy, 1e-9);
    EXPECT_NEAR(Plot().GetCenterX(), cx, 1e-9);
    EXPECT_NEAR(Plot().GetCenterY(), cy, 1e-9);
}

namespace {

// The window in a language, as the program starts in it; back to the tests' own afterwards.
struct ShownLanguage {
    explicit ShownLanguage(const char* lang) {
        ::setenv("LANG", lang, 1);
        ::unsetenv("LANGUAGE");
        SetUpWindowTranslations();
    }
    ~ShownLanguage() {
        ::setenv("LANG", "C", 1);
        SetUpTranslations();
    }
};

void Settle() {
    for (int i = 0; i < 20; ++i) {
        wxYield();
        wxTheApp->ProcessIdle();
    }
}

} // namespace

// This year's test of a hydrant over last year's, lined up where both flow, flow with
// pressure: in Czech and in English.
TEST_F(Comparing, TwoHydrantTestsOverlaidInBothLanguages) {
    const struct {
        const char* lang;
        const char* file;
    } windows[] = {{"cs_CZ.UTF-8", "compare-cs.png"}, {"en_US.UTF-8", "compare-en.png"}};
    for (const auto& w : windows) {
        ShownLanguage language(w.lang);
        Open();
        frame->Move(0, 0);
        Storage now = HydrantRecording(72, 52, 3000, "4/06/2025 09:15:00", 12, 40);
        now.SetTitle("H-12 2025");
        Storage before = HydrantRecording(70, 44, 3400, "3/06/2024 10:20:40", 20, 40);
        before.SetTitle("H-12 2024");
        const int shownAt = Add(std::move(now));
        const int beforeAt = Add(std::move(before));
        frame->ShowRecording(shownAt);
        Command(&MainFrame::OnGraphMode, ID_SHOW_PRESSURE);
        ASSERT_TRUE(frame->CompareWith(beforeAt, AlignAt::FlowingBand));
        // The earlier test flows 8 s later after its start: drawn 8 s earlier.
        EXPECT_EQ(Graph().ComparisonCurves()[0]->GetXs().front(), 1.0f - 8.0f);
        Inside(frame).m_list->SetColumnWidth(0, 200);
        frame->Refresh();
        frame->Update();
        Settle();
        const wxImage canvas = Paint();
        Plot().Refresh();
        Plot().Update();
        Settle();
        EXPECT_GT(CountColour(canvas, kPaleBlue), 100) << w.lang;
        EXPECT_GT(CountColour(canvas, wxColour(255, 127, 127)), 100) << w.lang; // pale red
        CloseSplashScreens();
        GdkWindow* window = gtk_widget_get_window(frame->GetHandle());
        ASSERT_NE(window, nullptr);
        GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                     gdk_window_get_height(window));
        ASSERT_NE(shot, nullptr);
        if (const char* dir = std::getenv("PULVANE_SCREENSHOT_DIR")) {
            const std::string path = std::string(dir) + "/" + w.file;
            EXPECT_TRUE(gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr)) << path;
        }
        g_object_unref(shot);
        frame->Session().MarkSaved();
        frame->Destroy();
        frame = nullptr;
        wxTheApp->ProcessIdle();
    }
}
