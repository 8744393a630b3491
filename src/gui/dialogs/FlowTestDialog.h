#pragma once
// The hydrant flow test of the shown recording: its figures, the target residual pressure with
// two presets, the class as a coloured badge (or why there is no answer), and the two spans as
// bands on the main graph whose edges can be dragged. Modeless, so that the graph stays usable;
// closing it takes the bands off the graph.

#include "analysis/FlowTest.h"
#include "report/FlowTestReport.h"
#include "plot/mpBands.h"
#include "recordings/Storage.h"

#include <wx/dialog.h>
#include <wx/weakref.h>

#include <memory>

class mpWindow;
class wxStaticText;
class wxTextCtrl;
class wxButton;
class wxPanel;

// The window name the main window finds an open flow test dialog by.
extern const char* const kFlowTestDialogName;

class GraphView;

class FlowTestDialog : public wxDialog {
public:
    // `flowUnit` is the unit the recording's flow values are in.
    FlowTestDialog(wxWindow* parent, mpWindow& canvas, const Storage& recording, int flowUnit);
    ~FlowTestDialog() override;
    // Keeps the bands on the graph when it is built anew (another graph shown); the view must
    // outlive the dialog.
    void KeepBandsOn(GraphView& view);

    // Analyses again with the current options and shows the figures and the bands.
    void Recompute();
    // The presets: 20 psi, as NFPA 291 sets it, and 0.2 MPa.
    void OnPresetPsi(wxCommandEvent& event);
    void OnPresetMpa(wxCommandEvent& event);
    void OnTargetText(wxCommandEvent& event);
    void OnPrint(wxCommandEvent& event);
    void OnSavePdf(wxCommandEvent& event);
    void OnFileUnderHydrant(wxCommandEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    // After a drag moved an edge of band `band` (0 static, 1 flowing): that span becomes a
    // hand-set one.
    void TakeBandAsSpan(size_t band);

    FlowTestReport Report() const;

    Storage recording;
    int flowUnit;
    FlowTestOptions options;
    FlowTestResult result;
    bool targetValid = true;
    mpBands bands;

    wxStaticText* m_staticPressure = nullptr;
    wxStaticText* m_residualPressure = nullptr;
    wxTextCtrl* m_target = nullptr;
    wxStaticText* m_testFlow = nullptr;
    wxStaticText* m_testFlowGpm = nullptr;
    wxStaticText* m_availableFlow = nullptr;
    wxStaticText* m_availableFlowGpm = nullptr;
    wxPanel* m_badge = nullptr; // painted in the class colour
    wxStaticText* m_badgeText = nullptr;
    wxStaticText* m_reason = nullptr;
    wxStaticText* m_spans = nullptr;
    wxButton* m_print = nullptr;
    wxButton* m_savePdf = nullptr;
    wxButton* m_file = nullptr;

private:
    void SetTarget(double value, PressureScale unit);
    void DetachBands();

    wxWeakRef<mpWindow> m_canvas;
    GraphView* m_view = nullptr;
    PressureScale m_pressureScale;
    wxString m_pressureLabel, m_flowLabel;
    double m_toGpm = 0;

    wxDECLARE_EVENT_TABLE();
};
