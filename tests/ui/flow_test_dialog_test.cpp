// The hydrant flow test window over the main graph: its figures for the virtual logger's
// scenario recording, the target residual's presets and field, dragging a span's edge on the
// graph, the reason shown when there is no answer, the report it prints and saves, and the
// bands leaving the graph with the window.
#include "PdfTools.h"
#include "TestFiles.h"
#include "analysis/FlowTestText.h"
#include "app/CommandIds.h"
#include "settings/NumberEntry.h"
#include "dialogs/FlowTestDialog.h"
#include "dialogs/SupplyChartPanel.h"
#include "i18n/Language.h"
#include "graph_fixture.h"
#include "output/FlowTestPrintout.h"
#include "plot/mpBands.h"
#include "ui/ModalExpect.h"
#include "units/UnitLabels.h"

#include <fstream>
#include <iterator>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <gtk/gtk.h>

#include <cmath>
#include <cstdlib>

using namespace graphtest;

namespace {

class FlowTestWindow : public GraphWindow {
protected:
    // Shows `s` as the selected recording and opens the flow test on it.
    FlowTestDialog* OpenOn(Storage s) {
        Open();
        const int index = Add(std::move(s));
        frame->ShowRecording(index);
        Paint();
        wxCommandEvent ask(wxEVT_MENU, ID_FLOW_TEST);
        frame->GetEventHandler()->ProcessEvent(ask);
        auto* d =
            dynamic_cast<FlowTestDialog*>(wxWindow::FindWindowByName(kFlowTestDialogName, frame));
        EXPECT_NE(d, nullptr);
        return d;
    }

    static wxButton* ButtonLabelled(wxWindow* parent, const wxString& label) {
        for (wxWindow* child : parent->GetChildren()) {
            auto* b = dynamic_cast<wxButton*>(child);
            if (b && b->GetLabel() == label)
                return b;
        }
        return nullptr;
    }

    static void Press(wxWindow* parent, const char* label) {
        wxButton* b = ButtonLabelled(parent, U8(label));
        ASSERT_NE(b, nullptr) << label;
        wxCommandEvent press(wxEVT_BUTTON, b->GetId());
        press.SetEventObject(b);
        b->GetEventHandler()->ProcessEvent(press);
    }

    // The text as set, without the line breaks wrapping put in its spaces.
    static wxString Shown(wxStaticText* t) {
        wxString text = t->GetLabel();
        text.Replace("\n", " ");
        return text;
    }

    // The figure shown as a number.
    static double Number(wxStaticText* t) {
        double v = NAN;
        t->GetLabel().ToCDouble(&v);
        return v;
    }
};

} // namespace

// Recording "Pamet 3" of the scenario, in L/min and bar: 5.21 bar static, 4.15 bar residual,
// 940 L/min while flowing, and at 20 psi residual 1879.1 L/min = 496.4 US gal/min, class C.
TEST_F(FlowTestWindow, ShowsTheFiguresOfTheScenarioRecording) {
    FlowTestDialog* d = OpenOn(ScenarioRecordings(0).front());
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->IsShown());
    EXPECT_EQ(Shown(d->m_staticPressure), "5.21");
    EXPECT_EQ(Shown(d->m_residualPressure), "4.15");
    EXPECT_EQ(d->m_target->GetValue(), "1.379"); // 20 psi in bar
    EXPECT_EQ(Shown(d->m_testFlow), "940.0");
    EXPECT_EQ(Shown(d->m_testFlowGpm), "(248.3 US gal/min)");
    // 184 s of flow at about 940 L/min, as the logger's volume counter counted it.
    EXPECT_EQ(Shown(d->m_flowingTime), "184.0");
    EXPECT_EQ(Shown(d->m_waterUsed), "2881.5 L");
    // At the default target the flow at 20 psi and the flow at the target are one figure.
    EXPECT_EQ(Shown(d->m_flowAt20), "1879.1");
    EXPECT_EQ(Shown(d->m_flowAt20Gpm), "(496.4 US gal/min)");
    EXPECT_EQ(Shown(d->m_availableFlow), "1879.1");
    EXPECT_EQ(Shown(d->m_availableFlowGpm), "(496.4 US gal/min)");
    EXPECT_EQ(d->m_badgeText->GetLabel(), "C");
    EXPECT_EQ(d->m_badge->GetBackgroundColour(), wxColour(220, 20, 20));
    EXPECT_EQ(Shown(d->m_reason), "");
    // The samples the figures come from, as the report names them.
    EXPECT_EQ(Shown(d->m_spans),
              U8("Statický úsek: 1.0 až 56.0 s;  průtokový úsek: 70.0 až 254.0 s"));
    // The engineer's checks: the drop, the flow at 0.2 MPa and the projection beyond the test.
    const wxString checks = d->m_checks->GetLabel();
    EXPECT_TRUE(checks.StartsWith("Pressure drop: 20.4 % of static")) << checks;
    EXPECT_NE(checks.Find(U8("Flow at 0.2 MPa (ČSN 73 0873): ")), wxNOT_FOUND) << checks;
    EXPECT_NE(checks.Find(FlowTestWarningText(FlowTestWarning::ProjectedBeyondTestedFlow)),
              wxNOT_FOUND)
        << checks;

    // Both spans are bands on the graph, clipped to the plot area, drawn over the curves.
    const int key = FindLayerKey(Plot(), &d->bands);
    ASSERT_GE(key, 0);
    EXPECT_EQ(key, Plot().GetLayers().rbegin()->first);
    ASSERT_EQ(d->bands.bands.size(), 2u);
    EXPECT_DOUBLE_EQ(d->bands.bands[0].start, 1);
    EXPECT_DOUBLE_EQ(d->bands.bands[0].end, 56);
    EXPECT_DOUBLE_EQ(d->bands.bands[1].start, 70);
    EXPECT_DOUBLE_EQ(d->bands.bands[1].end, 254);
    const wxImage shot = Paint();
    const int mid = WindowX(160);
    const wxRect area = Plot().GetPlotArea();
    const int y = area.GetTop() + area.GetHeight() / 2 + Plot().GetScreenHeight() / 2;
    const wxColour tinted(shot.GetRed(mid, y), shot.GetGreen(mid, y), shot.GetBlue(mid, y));
    EXPECT_GT(tinted.Red(), tinted.Blue() + 20) << "the flowing band is orange";
    // Nothing is tinted under the time axis.
    const int below = Plot().GetScreenHeight() - Plot().GetBottomMargin() + 10;
    EXPECT_EQ(shot.GetRed(mid, below), shot.GetBlue(mid, below));
}

// The outlets table: a pitot reading beside the recording's own flow channel adds up to the
// test flow; a row not filled in counts for nothing.
TEST_F(FlowTestWindow, OutletsAddToTheTestFlow) {
    FlowTestDialog* d = OpenOn(ScenarioRecordings(0).front());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Shown(d->m_testFlow), "940.0");
    d->m_outlets[1].kind->SetSelection(2);
    d->m_outlets[1].diameter->SetValue("63.5");
    EXPECT_EQ(Shown(d->m_testFlow), "940.0") << "no pitot pressure yet";
    d->m_outlets[1].pitot->SetValue("1.72369"); // bar: 25 psi on a 2.5-inch outlet
    EXPECT_EQ(Shown(d->m_testFlow), "4113.2");
    EXPECT_EQ(d->result.outletFlows.size(), 2u);
    d->m_outlets[0].kind->SetSelection(0);
    d->m_outlets[1].coefficient->SetValue("0.9");
    EXPECT_EQ(Shown(d->m_testFlow), "3173.2");
}

// The required flow at 0.2 MPa in a unit of its own is checked by the analysis the command
// line's --required uses (the flow at 0.2 MPa is about 1710 L/min, 28.5 l/s, here); the form
// chosen is the one the report is printed and saved in.
TEST_F(FlowTestWindow, RequiredFlowAndTheReportsForm) {
    FlowTestDialog* d = OpenOn(ScenarioRecordings(0).front());
    ASSERT_NE(d, nullptr);
    const double at02 = d->result.flowAt02MPa;
    EXPECT_NEAR(at02, 1710, 10);
    EXPECT_EQ(Shown(d->m_requiredVerdict), "");
    const int lmin = FlowUnitLitresPerMinute, ls = FlowUnitLitresPerSecond;
    struct Case {
        const char* typed;
        int unit;
        std::optional<double> inRecording; // L/min
        const char* verdict;
    };
    const Case cases[] = {
        {"20", ls, 1200, "met"},
        {"30", ls, 1800, "not met"},
        {"1700", lmin, 1700, "met"},
        {"1700,5", lmin, 1700.5, "met"},
        {"", ls, std::nullopt, ""},
        {"mnoho", ls, std::nullopt, "not a number of 0 or more"},
        {"-5", ls, std::nullopt, "not a number of 0 or more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        d->m_requiredUnit->SetSelection(c.unit);
        d->m_required->SetValue(c.typed);
        EXPECT_EQ(d->options.requiredFlow.has_value(), c.inRecording.has_value());
        if (c.inRecording) {
            EXPECT_NEAR(*d->options.requiredFlow, *c.inRecording, 1e-9);
            FlowTestOptions cli;
            cli.flowUnit = FlowUnitLitresPerMinute;
            cli.requiredFlow = c.inRecording;
            EXPECT_EQ(d->result.requiredMet, AnalyseFlowTest(d->recording, cli).requiredMet);
        }
        EXPECT_EQ(Shown(d->m_requiredVerdict), U8(c.verdict));
    }

    const std::string dir = MakeTempDir("pulvane-flow-test-window");
    d->m_required->SetValue("20");
    struct Form {
        bool csn;
        const char* file;
        std::vector<std::string> present, absent;
    };
    const Form forms[] = {
        {false,
         "/nfpa.pdf",
         {"by NFPA 291", "Required flow at 0.2 MPa", "1200.0 L/min", "Class by Q_A"},
         {"by ČSN 73 0873", "l/s"}},
        {true,
         "/csn.pdf",
         {"by ČSN 73 0873", "Required flow at 0.2 MPa", "20.00 l/s adequate"},
         {"by NFPA 291", "Class by Q_A"}},
    };
    for (const Form& f : forms) {
        SCOPED_TRACE(f.file);
        d->m_form->SetSelection(f.csn ? 1 : 0);
        EXPECT_EQ(d->Report().csnForm, f.csn);
        const wxString path = wxString::FromUTF8(dir) + f.file;
        ASSERT_TRUE(d->SaveReport(path));
        const std::string text = pdftools::Text(path.utf8_string());
        for (const std::string& piece : f.present)
            EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
        for (const std::string& piece : f.absent)
            EXPECT_EQ(text.find(piece), std::string::npos) << piece << "\n" << text;
        wxRemoveFile(path);
    }
}

// A recording keeps the flow unit its values were made in, whatever the setting is now.
TEST_F(FlowTestWindow, FiguresAreInTheRecordingsOwnFlowUnit) {
    Storage inGpm = ScenarioRecordings(0).front();
    inGpm.flowUnit = 3; // made while the setting was US gal/min; the setting is L/min now
    FlowTestDialog* d = OpenOn(std::move(inGpm));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Shown(d->m_testFlow), "940.0");
    EXPECT_EQ(Shown(d->m_testFlowGpm), "(940.0 US gal/min)");
}

// Another recording shown closes the window: its figures and bands are of the one it opened on.
TEST_F(FlowTestWindow, ShowingAnotherRecordingClosesIt) {
    FlowTestDialog* d = OpenOn(ScenarioRecordings(0).front());
    ASSERT_NE(d, nullptr);
    frame->ShowRecording(0); // the same recording again keeps it
    EXPECT_EQ(wxWindow::FindWindowByName(kFlowTestDialogName, frame), d);
    const int other = Add(ScenarioRecordings(0).back());
    frame->ShowRecording(other);
    wxTheApp->ProcessIdle();
    EXPECT_EQ(wxWindow::FindWindowByName(kFlowTestDialogName, frame), nullptr);
    for (mpLayer* layer : Layers())
        EXPECT_EQ(dynamic_cast<mpBands*>(layer), nullptr);
}

// Each way of setting the target residual changes P_D and with it Q_A by the formula.
TEST_F(FlowTestWindow, TargetResidualPresetsAndField) {
    FlowTestDialog* d = OpenOn(ScenarioRecordings(0).front());
    ASSERT_NE(d, nullptr);
    const double ps = d->result.staticPressure, pr = d->result.residualPressure;
    const double qt = d->result.testFlow;
    struct Case {
        const char* preset; // a button, or null to type `typed`
        const char* typed;
        double targetBar;
    };
    const Case cases[] = {
        {"0,2 MPa", nullptr, 2.0},
        {"20 psi (NFPA 291)", nullptr, 20 / 14.503774},
        {nullptr, "1,5", 1.5},
        {nullptr, "3.25", 3.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset ? c.preset : c.typed);
        if (c.preset)
            Press(d, c.preset);
        else
            d->m_target->SetValue(c.typed); // sends the text event as typing does
        EXPECT_NEAR(d->result.targetResidual, c.targetBar, 1e-5);
        double shown = 0;
        ASSERT_TRUE(ParseNumberEntry(d->m_target->GetValue().utf8_string(), shown));
        EXPECT_NEAR(shown, c.targetBar, 1e-4); // in the recording's unit, bar
        const double expected = qt * std::pow((ps - c.targetBar) / (ps - pr), 0.54);
        EXPECT_NEAR(Number(d->m_availableFlow), expected, 0.06);
        // The class and its flow stay those at 20 psi.
        EXPECT_EQ(Shown(d->m_flowAt20), "1879.1");
        EXPECT_EQ(d->m_badgeText->GetLabel(), "C");
    }
    // Text that is no number leaves no answer and says so; print and save wait for a number.
    d->m_target->SetValue("abc");
    EXPECT_EQ(Shown(d->m_availableFlow), U8("—"));
    EXPECT_TRUE(Shown(d->m_reason).Contains(U8("není číslo")));
    EXPECT_FALSE(d->m_print->IsEnabled());
    // A negative target is refused as the command line refuses it: nothing to print or file.
    d->m_target->SetValue("-1");
    EXPECT_FALSE(d->targetValid);
    EXPECT_EQ(Shown(d->m_availableFlow), U8("—"));
    EXPECT_TRUE(Shown(d->m_reason).Contains(U8("nesmí být záporný"))) << Shown(d->m_reason);
    EXPECT_FALSE(d->m_print->IsEnabled());
    EXPECT_FALSE(d->m_file->IsEnabled());
    // A target above the static pressure has no answer either, with the analysis's reason.
    d->m_target->SetValue("6");
    EXPECT_TRUE(
        Shown(d->m_reason).Contains(FlowTestProblemText(FlowTestProblem::TargetNotBelowStatic)));
    EXPECT_TRUE(d->m_print->IsEnabled());
    EXPECT_EQ(Shown(d->m_availableFlow), U8("—"));
    EXPECT_EQ(Shown(d->m_flowAt20), "1879.1");
    EXPECT_EQ(d->m_badgeText->GetLabel(), "C");
}

// Dragging the flowing band's left edge from 70 s to 150 s makes that span a hand-set one: the
// figures are worked out again over 150–254 s.
TEST_F(FlowTestWindow, DraggingASpanEdgeChangesTheFigures) {
    Storage s = ScenarioRecordings(0).front();
    FlowTestDialog* d = OpenOn(s);
    ASSERT_NE(d, nullptr);
    const wxString flowBefore = Shown(d->m_testFlow);
    const wxString residualBefore = Shown(d->m_residualPressure);
    const wxRect area = Plot().GetPlotArea();
    const int y = area.GetTop() + area.GetHeight() / 2 + Plot().GetScreenHeight() / 2;

    ClickAt(WindowX(70), y);
    DragTo(WindowX(110), y);
    DragTo(WindowX(150), y);
    wxYield(); // the figures follow once the paint is over

    ASSERT_TRUE(d->options.flowSpan.has_value());
    EXPECT_NEAR(d->options.flowSpan->start, 150, 1.5);
    EXPECT_DOUBLE_EQ(d->options.flowSpan->end, 254);
    EXPECT_FALSE(d->options.staticSpan.has_value());
    ASSERT_TRUE(d->result.flowSpan.has_value());
    EXPECT_NEAR(d->result.flowSpan->startTime, 150, 1.5);
    FlowTestOptions byHand;
    byHand.flowSpan = d->options.flowSpan;
    byHand.flowUnit = FlowUnitLitresPerMinute;
    const FlowTestResult expected = AnalyseFlowTest(s, byHand);
    EXPECT_EQ(Shown(d->m_testFlow), wxString::FromCDouble(expected.testFlow, 1));
    EXPECT_EQ(Shown(d->m_residualPressure), wxString::FromCDouble(expected.residualPressure, 2));
    EXPECT_TRUE(Shown(d->m_testFlow) != flowBefore ||
                Shown(d->m_residualPressure) != residualBefore);

    // A drag that starts away from every edge moves none.
    const TimeSpan before = *d->options.flowSpan;
    ClickAt(WindowX(200), y);
    DragTo(WindowX(220), y);
    wxYield();
    EXPECT_DOUBLE_EQ(d->options.flowSpan->start, before.start);
    EXPECT_DOUBLE_EQ(d->options.flowSpan->end, before.end);
}

// A drag moves the edge it started on and nothing else: pixel by pixel across the other band's
// edge, into it, or out to where no water flows, the other band stays where it was and stays a
// span found, not one set by hand.
TEST_F(FlowTestWindow, DraggingOneBandNeverMovesTheOther) {
    struct Case {
        const char* name;
        size_t band; // 0 static, 1 flowing
        double from, to;
    };
    const Case cases[] = {
        {"the flowing band's start over the static band's end", 1, 70, 30},
        {"the static band's end over the flowing band's start", 0, 56, 100},
        {"the flowing band's start out past the flow", 1, 70, 330},
        {"the static band's start into the flowing band", 0, 1, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowTestDialog* d = OpenOn(ScenarioRecordings(0).front());
        ASSERT_NE(d, nullptr);
        const size_t other = 1 - c.band;
        const mpBands::Band before = d->bands.bands[other];
        ASSERT_TRUE(before.shown);
        const wxRect area = Plot().GetPlotArea();
        const int y = area.GetTop() + area.GetHeight() / 2 + Plot().GetScreenHeight() / 2;
        const int from = WindowX(c.from), to = WindowX(c.to);
        ClickAt(from, y);
        for (int x = from; to > from ? x < to : x > to; x += to > from ? 2 : -2) {
            DragTo(x, y);
            wxYield(); // the figures follow each step, as between the pointer's moves
            const mpBands::Band& now = d->bands.bands[other];
            if (!now.shown || now.start != before.start || now.end != before.end) {
                ADD_FAILURE() << "at " << x << " px the other band is " << now.start << " to "
                              << now.end << (now.shown ? "" : ", hidden");
                break;
            }
        }
        EXPECT_FALSE(other == 0 ? d->options.staticSpan : d->options.flowSpan);
        EXPECT_TRUE(c.band == 0 ? d->options.staticSpan : d->options.flowSpan);
        d->Close(true);
        TearDown();
        frame = nullptr;
    }
}

// Recordings with no answer show the analysis's reason and no class.
TEST_F(FlowTestWindow, ShowsWhyThereIsNoAnswer) {
    struct Case {
        const char* name;
        std::vector<float> flows, pressures;
        FlowTestProblem problem;
    };
    const Case cases[] = {
        {"no flow", {0, 0, 0, 0, 0, 0}, {5, 5, 5, 5, 5, 5}, FlowTestProblem::NoFlowingPhase},
        {"flowing from the start",
         {900, 900, 900, 0, 0},
         {4, 4, 4, 5, 5},
         FlowTestProblem::NoStaticSpan},
        {"no pressure drop",
         {0, 0, 0, 900, 900, 900},
         {5, 5, 5, 5.5, 5.5, 5.5},
         FlowTestProblem::NoPressureDrop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowTestDialog* d = OpenOn(MakeRecording(c.name, c.flows, c.pressures));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->result.problem, c.problem);
        EXPECT_TRUE(Shown(d->m_reason).Contains(FlowTestProblemText(c.problem)));
        EXPECT_EQ(d->m_badgeText->GetLabel(), U8("—"));
        EXPECT_EQ(Shown(d->m_availableFlow), U8("—"));
        d->Close(true);
        TearDown();
        frame = nullptr;
    }
}

// "Zavrít" takes the bands off the graph and the window away; the graph's own layers stay.
TEST_F(FlowTestWindow, BandsStayWhenAnotherGraphIsShownAndGoWithZavrit) {
    FlowTestDialog* d = OpenOn(ScenarioRecordings(0).front());
    ASSERT_NE(d, nullptr);
    // The pressures are read on the pressure graph: the bands go with the user there.
    Command(&MainFrame::OnGraphMode, ID_SHOW_PRESSURE);
    EXPECT_GE(FindLayerKey(Plot(), &d->bands), 0);
    const size_t withBands = Plot().GetLayers().size();
    Press(d, "Zavrít");
    wxTheApp->ProcessIdle();
    EXPECT_EQ(wxWindow::FindWindowByName(kFlowTestDialogName, frame), nullptr);
    EXPECT_EQ(Plot().GetLayers().size(), withBands - 1);
    Command(&MainFrame::OnGraphMode, ID_SHOW_FLOW); // and a rebuilt graph does not bring them back
    for (mpLayer* layer : Layers())
        EXPECT_EQ(dynamic_cast<mpBands*>(layer), nullptr);
    Paint(); // and the canvas paints without them
}

// With no recording shown the command is disabled, and refused with a message when it comes.
TEST_F(FlowTestWindow, RefusedWithoutARecording) {
    Open();
    wxUpdateUIEvent update(ID_FLOW_TEST);
    frame->GetEventHandler()->ProcessEvent(update);
    EXPECT_FALSE(update.GetEnabled());
    wxCommandEvent ask(wxEVT_MENU, ID_FLOW_TEST);
    wxTEST_DIALOG(frame->GetEventHandler()->ProcessEvent(ask),
                  wxExpectModal<wxMessageDialog>(wxID_OK));
    EXPECT_EQ(wxWindow::FindWindowByName(kFlowTestDialogName, frame), nullptr);
}

// The report the window prints and saves: the printout draws the page, "Uložit PDF…" writes
// it and adds ".pdf" to a name without it.
TEST_F(FlowTestWindow, PrintsAndSavesTheReport) {
    LogCatcher log;
    FlowTestDialog* d = OpenOn(ScenarioRecordings(0).front());
    ASSERT_NE(d, nullptr);

    FlowTestPrintout printout("Zkouška hydrantu", d->Report());
    wxBitmap page(420, 594, 24);
    {
        wxMemoryDC dc(page);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        printout.SetDC(&dc);
        EXPECT_TRUE(printout.OnPrintPage(1));
        printout.SetDC(nullptr);
    }
    const wxImage printed = page.ConvertToImage();
    EXPECT_GT(CountColour(printed, wxColour(220, 20, 20)), 20) << "the class badge";
    EXPECT_GT(CountColour(printed, wxColour(0, 0, 0)), 200) << "the texts";

    const wxString base =
        wxString::FromUTF8(MakeTempDir("pulvane-flow-test-window")) + "/pulvane-dialog-report";
    if (wxFileExists(base + ".pdf"))
        wxRemoveFile(base + ".pdf");
    wxTEST_DIALOG(Press(d, "Uložit PDF…"), ExpectModalDo<wxFileDialog>([&](wxFileDialog* f) {
                      f->SetPath(base);
                      return wxID_OK;
                  }));
    for (const wxString& e : log.errors)
        ADD_FAILURE() << e;
    const std::string path = (base + ".pdf").utf8_string();
    EXPECT_EQ(pdftools::InfoField(pdftools::Info(path), "Pages"), "1");
    const std::string text = pdftools::Text(path);
    EXPECT_NE(text.find("496.4 gpm (1879.1 L/min)"), std::string::npos) << text;
    EXPECT_NE(text.find("Pamet 3"), std::string::npos);
    wxRemoveFile(base + ".pdf");

    // A span set by hand between samples reads the same in the window and on the page (which
    // has single spaces): the samples it holds, to the tenth.
    d->options.flowSpan = TimeSpan{70, 168.5};
    d->Recompute();
    ASSERT_TRUE(d->SaveReport(base + ".pdf"));
    wxString spans = Shown(d->m_spans);
    EXPECT_TRUE(spans.EndsWith(U8("průtokový úsek: 70.0 až 168.0 s"))) << spans;
    spans.Replace("  ", " ");
    const std::string handSet = pdftools::Text(path);
    EXPECT_NE(handSet.find(spans.utf8_string()), std::string::npos) << spans << "\n" << handSet;
    wxRemoveFile(base + ".pdf");
}

// The static band's edge dragged deep into the flowing band is cut back to the last sample
// before the flowing span, and the window says so; the figures stay those of a static span.
TEST_F(FlowTestWindow, TheStaticBandCannotBeDraggedIntoTheFlowingBand) {
    FlowTestDialog* d = OpenOn(ScenarioRecordings(0).front());
    ASSERT_NE(d, nullptr);
    const double staticBefore = d->result.staticPressure;
    const wxRect area = Plot().GetPlotArea();
    const int y = area.GetTop() + area.GetHeight() / 2 + Plot().GetScreenHeight() / 2;
    EXPECT_EQ(Shown(d->m_notice), "");

    ClickAt(WindowX(56), y);
    DragTo(WindowX(120), y);
    DragTo(WindowX(168.5), y);
    wxYield();

    ASSERT_TRUE(d->options.staticSpan.has_value());
    EXPECT_DOUBLE_EQ(d->options.staticSpan->start, 1);
    EXPECT_DOUBLE_EQ(d->options.staticSpan->end, 69); // the sample before 70 s
    EXPECT_TRUE(d->result.Ok()) << FlowTestProblemText(d->result.problem);
    EXPECT_NEAR(d->result.staticPressure, staticBefore, 0.02);
    EXPECT_EQ(d->result.hydrantClass, HydrantClass::C);
    EXPECT_TRUE(Shown(d->m_notice).Contains(U8("zkrácen"))) << Shown(d->m_notice);
    EXPECT_DOUBLE_EQ(d->bands.bands[0].end, 69);
    EXPECT_TRUE(Shown(d->m_spans).StartsWith(U8("Statický úsek: 1.0 až 69.0 s")))
        << Shown(d->m_spans);
}

// A demand typed in the recording's units (L/min and bar): the pressure left at its flow plus
// the hose allowance, the margin and the verdict, the point on the chart and in the report.
TEST_F(FlowTestWindow, DemandCheckedAgainstTheSupplyCurve) {
    FlowTestDialog* d = OpenOn(ScenarioRecordings(0).front());
    ASSERT_NE(d, nullptr);
    const SupplyCurve curve = SupplyCurveOf(d->result);
    ASSERT_TRUE(curve.Valid());
    struct Case {
        const char *flow, *pressure, *hose;
        double total, required;
        const char* verdict;
    };
    const Case cases[] = {
        {"800", "3", "", 800, 3, "Zdroj vyhovuje"},
        {"800", "3.8", "400", 1200, 3.8, "Zdroj nevyhovuje"},
        {"800,5", "2.5", "0", 800.5, 2.5, "Zdroj vyhovuje"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flow << " + " << c.hose << " at " << c.pressure);
        d->m_demandFlow->SetValue(c.flow);
        d->m_demandPressure->SetValue(c.pressure);
        d->m_hoseFlow->SetValue(c.hose);
        ASSERT_TRUE(d->demandCheck.has_value());
        const double available = std::max(curve.PressureAt(c.total), 0.0);
        EXPECT_NEAR(d->demandCheck->pressureAvailable, available, 1e-9);
        EXPECT_EQ(Shown(d->m_demandPressureAvailable),
                  wxString::Format(U8("Tlak při průtoku %s L/min: %s Bar"),
                                   wxString::FromCDouble(c.total, 1),
                                   wxString::FromCDouble(available, 2)));
        EXPECT_TRUE(
            Shown(d->m_demandMargin).Contains(wxString::FromCDouble(available - c.required, 2)))
            << Shown(d->m_demandMargin);
        EXPECT_EQ(Shown(d->m_demandVerdict), U8(c.verdict));
        // On the chart of the NFPA form, in gpm.
        ASSERT_TRUE(d->m_chart->Chart().demand.has_value());
        EXPECT_NEAR(d->m_chart->Chart().demand->totalFlow, c.total / 3.785411784, 1e-9);
    }
    // The last demand goes into the report.
    const FlowTestReport report = d->Report();
    ASSERT_TRUE(report.demand.has_value());
    EXPECT_DOUBLE_EQ(report.demand->flow, 800.5);

    // Empty fields are no demand; text that is no number says so and checks nothing.
    d->m_demandFlow->SetValue("");
    EXPECT_FALSE(d->demandCheck.has_value());
    EXPECT_FALSE(d->Report().demand.has_value());
    EXPECT_FALSE(d->m_chart->Chart().demand.has_value());
    d->m_demandFlow->SetValue("mnoho");
    EXPECT_FALSE(d->demandCheck.has_value());
    EXPECT_TRUE(Shown(d->m_demandVerdict).Contains(U8("zadejte čísla")))
        << Shown(d->m_demandVerdict);
}

// The unit beside each field: the recording's own at first; a value typed in another is
// converted into the recording's units (L/min and bar here), and choosing another unit reads
// what is typed in it.
TEST_F(FlowTestWindow, ValuesTypedInAnyUnitAreConvertedIntoTheRecordings) {
    FlowTestDialog* d = OpenOn(ScenarioRecordings(0).front());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->m_demandFlowUnit->GetStringSelection(), "L/min");
    EXPECT_EQ(d->m_hoseUnit->GetStringSelection(), "L/min");
    EXPECT_EQ(d->m_demandPressureUnit->GetStringSelection(),
              PressureScaleLabel(PressureScale::Bar));
    EXPECT_EQ(d->m_targetUnit->GetStringSelection(), PressureScaleLabel(PressureScale::Bar));
    auto choose = [](wxChoice* choice, int at) {
        choice->SetSelection(at);
        wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
        chosen.SetEventObject(choice);
        chosen.SetInt(at);
        choice->GetEventHandler()->ProcessEvent(chosen);
    };
    // In the order of the flow units and of psi, bar, mH2O, kPa, MPa.
    const int gpm = FlowUnitGallonsPerMinute, cubic = FlowUnitCubicMetresPerHour;
    const int psi = 0, kpa = 3;

    d->m_demandFlow->SetValue("200");
    d->m_demandPressure->SetValue("40");
    d->m_hoseFlow->SetValue("6");
    choose(d->m_demandFlowUnit, gpm);
    choose(d->m_demandPressureUnit, psi);
    choose(d->m_hoseUnit, cubic);
    ASSERT_TRUE(d->demand.has_value());
    EXPECT_NEAR(d->demand->flow, 200 * 3.785411784, 1e-9);  // 757.08 L/min
    EXPECT_NEAR(d->demand->pressure, 40 / 14.503774, 1e-9); // 2.758 bar
    EXPECT_NEAR(d->demand->hoseFlow, 100, 1e-9);            // 6 m³/h
    ASSERT_TRUE(d->demandCheck.has_value());
    EXPECT_NEAR(d->demandCheck->totalFlow, 200 * 3.785411784 + 100, 1e-9);
    EXPECT_NEAR(d->demandCheck->pressureAvailable,
                std::max(SupplyCurveOf(d->result).PressureAt(d->demandCheck->totalFlow), 0.0),
                1e-9);
    // The report names the demand in the recording's units.
    EXPECT_NEAR(d->Report().demand->flow, 200 * 3.785411784, 1e-9);

    // 137.9 kPa is the 1.379 bar (20 psi) of the default target: the same answer.
    const double atDefault = d->result.availableFlow;
    choose(d->m_targetUnit, kpa);
    d->m_target->SetValue("137.9");
    EXPECT_NEAR(d->result.targetResidual, 1.379, 1e-9);
    EXPECT_NEAR(d->result.availableFlow, atDefault, 0.5);
    // A preset is shown in the unit chosen beside the field.
    Press(d, "20 psi (NFPA 291)");
    double shown = 0;
    ASSERT_TRUE(ParseNumberEntry(d->m_target->GetValue().utf8_string(), shown));
    EXPECT_NEAR(shown, 137.8951, 1e-4);
    EXPECT_DOUBLE_EQ(d->result.availableFlow, atDefault);
}

// The supply curve in the window is the report's chart: this test's line, the mark at 20 psi in
// the class colour, the demand point, and earlier tests paler.
TEST_F(FlowTestWindow, SupplyCurveChartShowsTheCurveMarksAndEarlierTests) {
    FlowTestDialog* d = OpenOn(ScenarioRecordings(0).front());
    ASSERT_NE(d, nullptr);
    d->m_demandFlow->SetValue("1200");
    d->m_demandPressure->SetValue("3.8");
    const wxImage before = d->m_chart->Picture();
    EXPECT_GT(CountColour(before, wxColour(13, 64, 179)), 100) << "this test's curve";
    EXPECT_GT(CountColour(before, wxColour(220, 20, 20)), 10) << "the class C mark at 20 psi";
    EXPECT_GT(CountColour(before, wxColour(217, 26, 26)), 10) << "the unmet demand";
    EXPECT_EQ(CountColour(before, wxColour(140, 173, 235)), 0);

    SupplyCurve earlier = SupplyCurveOf(d->result);
    earlier.testFlow *= 1.3;
    d->SetEarlierCurves({{earlier, "2025-06-01"}});
    const wxImage after = d->m_chart->Picture();
    EXPECT_GT(CountColour(after, wxColour(140, 173, 235)), 50) << "the earlier test, paler";
    ASSERT_EQ(d->Report().earlierCurves.size(), 1u);
    EXPECT_EQ(d->Report().earlierCurves[0].label, "2025-06-01");
}

// The chart follows the report form chosen, drawn anew at once: psi and gpm with the line at
// 20 psi for NFPA 291, MPa and l/s with the line at 0.2 MPa for ČSN 73 0873, whatever units
// the recording is in (bar and L/min here).
TEST_F(FlowTestWindow, TheSupplyChartFollowsTheReportForm) {
    FlowTestDialog* d = OpenOn(ScenarioRecordings(0).front());
    ASSERT_NE(d, nullptr);
    const SupplyCurve curve = SupplyCurveOf(d->result);
    ASSERT_TRUE(curve.Valid());
    const struct {
        int form;
        double perBar, perLitrePerMinute; // the form's units in one bar, one L/min
        double line;
        const char *flowAxis, *pressureAxis;
        bool classMark; // the mark in class C's red, not by the required flow's check
    } forms[] = {
        {1, 0.1, 1 / 60.0, 0.2, "Flow (l/s), Q^1.85 scale", "Pressure (MPa)", false},
        {0, 14.503774, 1 / 3.785411784, 20, "Flow (gpm), Q^1.85 scale", "Pressure (psi)", true},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.form);
        d->m_form->SetSelection(f.form);
        wxCommandEvent chosen(wxEVT_CHOICE, d->m_form->GetId());
        chosen.SetEventObject(d->m_form);
        chosen.SetInt(f.form);
        d->m_form->GetEventHandler()->ProcessEvent(chosen);
        const SupplyChart& chart = d->m_chart->Chart();
        EXPECT_EQ(chart.texts.flowAxis, f.flowAxis);
        EXPECT_EQ(chart.texts.pressureAxis, f.pressureAxis);
        EXPECT_DOUBLE_EQ(chart.twentyPsi, f.line);
        EXPECT_NEAR(chart.curve.staticPressure, curve.staticPressure * f.perBar, 1e-9);
        EXPECT_NEAR(chart.curve.testFlow, curve.testFlow * f.perLitrePerMinute, 1e-9);
        EXPECT_EQ(CountColour(d->m_chart->Picture(), wxColour(220, 20, 20)) > 10, f.classMark);
    }
}

// Other features add their buttons to the row, before "Zavrít".
TEST_F(FlowTestWindow, ButtonsCanBeAddedToTheRow) {
    FlowTestDialog* d = OpenOn(ScenarioRecordings(0).front());
    ASSERT_NE(d, nullptr);
    auto* extra = new wxButton(d, wxID_ANY, "Extra");
    d->AddButton(extra);
    wxButton* close = ButtonLabelled(d, U8("Zavrít"));
    ASSERT_NE(close, nullptr);
    EXPECT_GT(extra->GetPosition().x, d->m_savePdf->GetPosition().x);
    EXPECT_LT(extra->GetPosition().x, close->GetPosition().x);
    EXPECT_EQ(extra->GetPosition().y, close->GetPosition().y);
}

// A report that cannot be saved says why in the window's language, and never that a folder
// that is there is missing.
TEST_F(FlowTestWindow, ASaveFailureNamesItsCauseInTheWindowsLanguage) {
    CzechWindow czech;
    FlowTestDialog* d = OpenOn(ScenarioRecordings(0).front());
    ASSERT_NE(d, nullptr);
    const wxString dir =
        wxString::FromUTF8(MakeTempDir("pulvane-flow-test-window")) + U8("/pulvane-Zprávy");
    wxMkdir(dir);
    wxMkdir(dir + "/report.pdf");
    struct Case {
        wxString path;
        wxString reason; // empty: saved
    };
    const Case cases[] = {
        {dir + U8("/zpráva.pdf"), wxString()},
        {dir + U8("/chybí/report.pdf"), U8("složka ") + dir + U8("/chybí neexistuje")},
        {dir + "/report.pdf", U8("je tam složka toho jména")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        LogCatcher log;
        EXPECT_EQ(d->SaveReport(c.path), c.reason.empty());
        if (c.reason.empty()) {
            EXPECT_TRUE(log.errors.empty());
            EXPECT_TRUE(wxFileExists(c.path));
            wxRemoveFile(c.path);
            continue;
        }
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_EQ(log.errors[0].utf8_string(),
                  (U8("Zprávu nelze uložit do souboru ") + c.path + ": " + c.reason).utf8_string());
    }
    wxRmdir(dir + "/report.pdf");
    wxRmdir(dir);
}

// The report never goes over the workspace file open in the window, under any of its names.
TEST_F(FlowTestWindow, AReportIsNeverSavedOverTheOpenWorkspace) {
    FlowTestDialog* d = OpenOn(ScenarioRecordings(0).front());
    ASSERT_NE(d, nullptr);
    const wxString dir = wxString::FromUTF8(MakeTempDir("pulvane-flow-test-window")) +
                         "/pulvane-report-over-workspace";
    wxMkdir(dir);
    const wxString workspace = dir + "/hydrant.zorq";
    ASSERT_TRUE(frame->Session().SaveAs(workspace));
    auto bytes = [&] {
        std::ifstream in(workspace.fn_str(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = bytes();
    ASSERT_FALSE(before.empty());
    for (const wxString& path : {workspace, dir + "/../" + wxFileName(dir).GetFullName() +
                                                 "/hydrant.zorq"}) {
        SCOPED_TRACE(path);
        LogCatcher log;
        EXPECT_FALSE(d->SaveReport(path));
        ASSERT_EQ(log.errors.size(), 1u);
        EXPECT_TRUE(log.errors[0].Contains("nothing was written"));
        EXPECT_EQ(bytes(), before);
    }
    EXPECT_TRUE(d->SaveReport(dir + "/hydrant.pdf"));
    wxRemoveFile(dir + "/hydrant.pdf");
    wxRemoveFile(workspace);
    wxRmdir(dir);
}

// The whole Czech window with a demand and an earlier test on the curve fits the screen and
// writes decimal commas; with PULVANE_SCREENSHOT_DIR set its picture is saved there as
// flow-test-dialog.png.
TEST_F(FlowTestWindow, TheWindowFitsTheScreen) {
    CzechWindow czech;
    std::vector<Storage> recordings = ScenarioRecordings(0);
    FlowTestDialog* d = OpenOn(recordings.back()); // "Pamet 1": 606.0 US gal/min, class B
    ASSERT_NE(d, nullptr);
    d->m_target->SetValue("2,76");
    d->m_demandFlow->SetValue("1500");
    d->m_demandPressure->SetValue("2");
    d->m_hoseFlow->SetValue("950");
    SupplyCurve earlier = SupplyCurveOf(d->result);
    earlier.staticPressure += 0.3;
    earlier.testFlow *= 1.15;
    d->SetEarlierCurves({{earlier, "2025-04-10"}});
    EXPECT_EQ(d->m_badgeText->GetLabel(), "B");
    EXPECT_EQ(d->m_staticPressure->GetLabel(), "5,80");
    EXPECT_EQ(d->m_flowAt20->GetLabel().Find('.'), wxNOT_FOUND) << d->m_flowAt20->GetLabel();
    EXPECT_NE(d->m_spans->GetLabel().Find(U8("1,0 až 65,0 s")), wxNOT_FOUND)
        << d->m_spans->GetLabel();
    d->Move(0, 0);
    for (int i = 0; i < 20; ++i) {
        wxYield();
        wxTheApp->ProcessIdle();
    }
    const wxSize size = d->GetSize();
    EXPECT_LE(size.x, 1280);
    EXPECT_LE(size.y, 800);
    CloseSplashScreens();
    GdkWindow* window = gtk_widget_get_window(d->GetHandle());
    ASSERT_NE(window, nullptr);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                                 gdk_window_get_height(window));
    ASSERT_NE(shot, nullptr);
    if (const char* dir = std::getenv("PULVANE_SCREENSHOT_DIR")) {
        const std::string path = std::string(dir) + "/flow-test-dialog.png";
        EXPECT_TRUE(gdk_pixbuf_save(shot, path.c_str(), "png", nullptr, nullptr)) << path;
    }
    g_object_unref(shot);
}
