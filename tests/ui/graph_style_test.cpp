// Curve colour and line width: the colour dialog, the line width dialog and what they change.
#include "app/CommandIds.h"
#include "ui/FrameAccess.h"
#include "graph/PenDialog.h"
#include "ui/ModalExpect.h"
#include "ui/graph_fixture.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/colordlg.h>

#include <gtk/gtk.h>

using namespace graphtest;

namespace {

// Picks a colour in the colour dialog as the user would: GTK's dialog (the colour selection
// that has a custom colour palette) hands back what its selection shows when it is confirmed.
void Pick(wxColourDialog* dialog, const wxColour& colour) {
    // The colour goes into the wx data as well as the GTK selection, so a caller that reads either
    // one after the dialog closes finds the same value.
    dialog->GetColourData().SetColour(colour);
    // wxColour channels run from 0 to 255 and GdkRGBA channels from 0 to 1, so 200 becomes about
    // 0.78. The divisor must stay a floating-point number: integer division would turn every
    // channel below 255 into 0.
    const GdkRGBA rgba = {colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0, 1};
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GtkWidget* selection = gtk_color_selection_dialog_get_color_selection(
        GTK_COLOR_SELECTION_DIALOG(dialog->GetHandle()));
    gtk_color_selection_set_current_rgba(GTK_COLOR_SELECTION(selection), &rgba);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

// Each test starts with one recording of five samples on show and the curves in line mode. The dot
// count in the first test relies on there being five.
class Styling : public GraphWindow {
protected:
    void SetUp() override {
        Open();
        shown = Add(MakeRecording("Pamet 1", {10, 40, 30, 35, 20}, {2, 3, 2.5f, 2.8f, 2.2f}));
        Paint();
        frame->ShowRecording(shown);
    }
    // Calls the handler directly, not through the event table. The id matters because one handler
    // serves several curves and tells them apart by it. The call returns only after any modal
    // dialog the handler opens has been answered.
    void Menu(void (MainFrame::*handler)(wxCommandEvent&), int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        (frame->*handler)(event);
    }
    // Answers the width dialog with the width given ("Ok"), or closes it.
    void ChooseWidthWith(int id, int width, int result = PenDialog::ID_OK,
                         int* shownWidth = nullptr) {
        // The lambda stands in for the user while the handler is inside its modal call, and what
        // it returns becomes the dialog's result.
        wxTEST_DIALOG(Menu(&MainFrame::OnLineWidth, id),
                      ExpectModalDo<PenDialog>([&](PenDialog* dialog) {
                          // Read before the selection is changed, so the caller gets the width the
                          // dialog opened with and not the one chosen here.
                          if (shownWidth)
                              *shownWidth = dialog->GetWidth();
                          // Entry 0 of the choice is width 1, so width 4 selects index 3. Widths 1
                          // to 7 have an entry.
                          dialog->GetChoice()->SetSelection(width - 1);
                          return result;
                      }));
    }
    int shown = 0;
};

TEST_F(Styling, ColourDialogOffersGreysAndColoursTheCurveFivePixelsWide) {
    const wxColour chosen(200, 30, 160);
    bool full = false;
    std::vector<wxColour> custom;
    wxTEST_DIALOG(Menu(&MainFrame::OnColour, ID_COLOUR_FLOW),
                  ExpectModalDo<wxColourDialog>([&](wxColourDialog* dialog) {
                      // The dialog's values are copied out here and checked after the command, so
                      // nothing relies on the dialog outliving its handler.
                      wxColourData& data = dialog->GetColourData();
                      full = data.GetChooseFull();
                      for (int i = 0; i < 16; ++i)
                          custom.push_back(data.GetCustomColour(i));
                      Pick(dialog, chosen);
                      return wxID_OK;
                  }));
    EXPECT_TRUE(full);
    ASSERT_EQ(custom.size(), 16u);
    // The sixteen custom colours are a grey ramp in steps of 16, from black (0, 0, 0) at index 0
    // to (240, 240, 240) at index 15.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(custom[i], wxColour(16 * i, 16 * i, 16 * i)) << i;
    EXPECT_EQ(Inside(frame).m_seriesColour, chosen);
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->pen.GetColour(), chosen);
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->pen.GetWidth(), 5);
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->pen.GetStyle(), wxPENSTYLE_SOLID);
    EXPECT_EQ(Inside(frame).m_graph.VolumeCurve()->pen.GetColour(), *wxBLUE);
    // With a pen 5 pixels wide, 500 pixels are covered by about 100 pixels of curve length.
    EXPECT_GT(CountColour(Paint(), chosen), 500);

    // Also in sample-point mode the curve is drawn in that colour, 5 px wide.
    Command(&MainFrame::OnSamples, ID_SAMPLES);
    // Switching to sample points gives the pens the point width, 6 at the start. Choosing the same
    // colour again therefore has to bring the width back to 5.
    wxTEST_DIALOG(Menu(&MainFrame::OnColour, ID_COLOUR_FLOW),
                  ExpectModalDo<wxColourDialog>([&](wxColourDialog* dialog) {
                      Pick(dialog, chosen);
                      return wxID_OK;
                  }));
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->pen.GetWidth(), 5);
    EXPECT_FALSE(Inside(frame).m_graph.FlowCurve()->continuous);
    // Five round dots 5 pixels across: about 13 fully covered pixels each (a 2-pixel pen
    // covers 2 to 4); the legend keeps its colour key beside them.
    const wxImage picture = Paint();
    // The legend's row at the top of the graph, above the highest sample.
    const int key = CountColour(picture, chosen, wxRect(0, 0, picture.GetWidth(), 32));
    // Shows that the strip really caught the legend's key; otherwise the subtraction below would
    // count the key among the dots.
    EXPECT_GT(key, 0);
    const int dots = CountColour(picture, chosen) - key;
    // The limits are 50 and 105 pixels. Five dots of about 13 give 65, while a 2-pixel pen would
    // reach 20 at most and five full 5 by 5 squares would make 125.
    EXPECT_GE(dots, 5 * 10);
    EXPECT_LE(dots, 5 * 21);
}

TEST_F(Styling, PressureColourGoesToBothPressureCurves) {
    wxTEST_DIALOG(Menu(&MainFrame::OnColour, ID_COLOUR_PRESSURE),
                  ExpectModalDo<wxColourDialog>([&](wxColourDialog* dialog) {
                      Pick(dialog, wxColour(0, 128, 128));
                      return wxID_OK;
                  }));
    // Comparing whole pens checks colour, width and style together.
    EXPECT_EQ(Inside(frame).m_graph.PressureCurve()->pen, wxPen(wxColour(0, 128, 128), 5));
    EXPECT_EQ(Inside(frame).m_graph.PressureCurveRight()->pen, wxPen(wxColour(0, 128, 128), 5));
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->pen, wxPen(*wxBLUE, 2));

    // Confirming without picking a colour still widens the curve to 5.
    wxTEST_DIALOG(Menu(&MainFrame::OnColour, ID_COLOUR_VOLUME),
                  ExpectModalDo<wxColourDialog>([](wxColourDialog*) { return wxID_OK; }));
    EXPECT_EQ(Inside(frame).m_graph.VolumeCurve()->pen.GetWidth(), 5);
}

TEST_F(Styling, CancellingEitherDialogChangesNothing) {
    const wxPen flowPen = Inside(frame).m_graph.FlowCurve()->pen;
    const wxColour before = Inside(frame).m_seriesColour;
    wxTEST_DIALOG(Menu(&MainFrame::OnColour, ID_COLOUR_FLOW),
                  ExpectModalDo<wxColourDialog>([&](wxColourDialog* dialog) {
                      // A colour is picked before cancelling, so the handler has to go by the
                      // dialog's result and not by the data left in it.
                      Pick(dialog, *wxCYAN);
                      return wxID_CANCEL;
                  }));
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->pen, flowPen);
    EXPECT_EQ(Inside(frame).m_seriesColour, before);

    for (int id : {ID_LINE_FLOW, ID_LINE_VOLUME, ID_LINE_PRESSURE})
        ChooseWidthWith(id, 7, PenDialog::ID_CLOSE);
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->pen, flowPen);
    EXPECT_EQ(Inside(frame).m_graph.VolumeCurve()->pen.GetWidth(), 2);
    EXPECT_EQ(Inside(frame).m_graph.PressureCurve()->pen.GetWidth(), 2);
    EXPECT_EQ(Inside(frame).m_graph.PressureCurveRight()->pen.GetWidth(), 2);
    // The widths remembered for the two drawing modes, 2 for lines and 6 for points, must survive
    // a closed dialog as well as the pens.
    EXPECT_EQ(Inside(frame).m_graph.LineWidth(), 2);
    EXPECT_EQ(Inside(frame).m_graph.PointWidth(), 6);
}

TEST_F(Styling, LineWidthIsRememberedForTheDrawingMode) {
    // A colour other than the default shows that changing the width, and later the mode, keeps the
    // curve's own colour.
    Inside(frame).m_graph.FlowCurve()->pen = wxPen(wxColour(0, 100, 0), 2, wxPENSTYLE_SOLID);
    int offered = 0;
    ChooseWidthWith(ID_LINE_FLOW, 4, PenDialog::ID_OK, &offered);
    EXPECT_EQ(offered, 2); // the curve's width
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->pen.GetWidth(), 4);
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->pen.GetColour(), wxColour(0, 100, 0));
    EXPECT_EQ(Inside(frame).m_graph.LineWidth(), 4);
    EXPECT_EQ(Inside(frame).m_graph.PointWidth(), 6);

    Command(&MainFrame::OnSamples, ID_SAMPLES);
    // Changing the mode replaces the pen width with the one remembered for the new mode.
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->pen.GetWidth(), 6);
    // In point mode the width goes to the points.
    ChooseWidthWith(ID_LINE_VOLUME, 3);
    // Though chosen for the volume curve, the width is stored for the mode as a whole.
    EXPECT_EQ(Inside(frame).m_graph.PointWidth(), 3);
    EXPECT_EQ(Inside(frame).m_graph.LineWidth(), 4);
    Command(&MainFrame::OnSamples, ID_SAMPLES);
    // Back in line mode all four curves take the 4 that was chosen for flow alone.
    for (mpLayer* curve : {static_cast<mpLayer*>(Inside(frame).m_graph.FlowCurve()),
                           static_cast<mpLayer*>(Inside(frame).m_graph.VolumeCurve()),
                           static_cast<mpLayer*>(Inside(frame).m_graph.PressureCurve()),
                           static_cast<mpLayer*>(Inside(frame).m_graph.PressureCurveRight())})
        EXPECT_EQ(curve->pen.GetWidth(), 4);
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->pen.GetColour(), wxColour(0, 100, 0));
    Command(&MainFrame::OnSamples, ID_SAMPLES);
    // The 3 chosen through the volume command reaches the flow curve too.
    EXPECT_EQ(Inside(frame).m_graph.FlowCurve()->pen.GetWidth(), 3);
}

TEST_F(Styling, PressureWidthChangesBothCurvesAndIsNotRemembered) {
    ChooseWidthWith(ID_LINE_PRESSURE, 7);
    EXPECT_EQ(Inside(frame).m_graph.PressureCurve()->pen.GetWidth(), 7);
    EXPECT_EQ(Inside(frame).m_graph.PressureCurveRight()->pen.GetWidth(), 7);
    EXPECT_EQ(Inside(frame).m_graph.PressureCurveRight()->pen.GetColour(), *wxRED);
    EXPECT_EQ(Inside(frame).m_graph.LineWidth(), 2);
    EXPECT_EQ(Inside(frame).m_graph.PointWidth(), 6);
    // Two switches end in the mode they began in, but each one applies the remembered width again,
    // so the 7 gives way to 2.
    Command(&MainFrame::OnSamples, ID_SAMPLES);
    Command(&MainFrame::OnSamples, ID_SAMPLES);
    EXPECT_EQ(Inside(frame).m_graph.PressureCurve()->pen.GetWidth(), 2);
    EXPECT_EQ(Inside(frame).m_graph.PressureCurveRight()->pen.GetWidth(), 2);
}

TEST_F(Styling, PenDialogOffersSevenWidths) {
    PenDialog dialog(frame, 3);
    EXPECT_EQ(dialog.GetTitle(), U8("Styl Cáry grafu"));
    EXPECT_EQ(dialog.GetName(), "dialog");
    wxChoice* choice = dialog.GetChoice();
    EXPECT_EQ(choice->GetName(), "choice");
    ASSERT_EQ(choice->GetCount(), 7u);
    for (unsigned i = 0; i < 7; ++i)
        EXPECT_EQ(choice->GetString(i), wxString::Format(U8("Šírka Cáry %u"), i + 1));
    // Width 3 preselects index 2.
    EXPECT_EQ(choice->GetSelection(), 2);
    auto* ok = dynamic_cast<wxButton*>(dialog.FindWindow(5100));
    auto* close = dynamic_cast<wxButton*>(dialog.FindWindow(5101));
    // The cast yields null both for a missing window and for one that is not a button, so this
    // must stop the test before the labels are read.
    ASSERT_TRUE(ok && close);
    EXPECT_EQ(ok->GetLabel(), "Ok");
    EXPECT_EQ(close->GetLabel(), U8("&Zavrít"));
    EXPECT_EQ(dialog.GetEscapeId(), PenDialog::ID_CLOSE); // Escape closes it

    // A width the choice does not list leaves it without a selection.
    PenDialog wide(frame, 9);
    EXPECT_EQ(wide.GetChoice()->GetSelection(), wxNOT_FOUND);
}

TEST_F(Styling, PenDialogButtonsEndItModally) {
    for (int button : {PenDialog::ID_OK, PenDialog::ID_CLOSE}) {
        PenDialog dialog(frame, 2);
        // Queued before ShowModal because that call blocks; the modal loop then runs the lambda,
        // which ends it. Capturing the dialog by reference is sound since ShowModal returns before
        // the dialog is destroyed.
        dialog.CallAfter([&dialog, button] {
            dialog.GetChoice()->SetSelection(5);
            wxCommandEvent press(wxEVT_BUTTON, button);
            press.SetEventObject(dialog.FindWindow(button));
            dialog.GetEventHandler()->ProcessEvent(press);
        });
        EXPECT_EQ(dialog.ShowModal(), button);
        // Index 5 reads back as width 6 after either button, so a caller must check the result
        // before using the width.
        EXPECT_EQ(dialog.GetWidth(), 6);
    }
}

} // namespace
