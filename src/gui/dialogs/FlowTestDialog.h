#pragma once
// The hydrant flow test of the shown recording: its figures, the available flow at 20 psi with
// the class as a coloured badge, the flow at a target residual pressure with two presets (or
// why there is no answer), the water-supply curve with a demand checked against it, and the
// two spans as bands on the main graph whose edges can be dragged. Modeless, so that the graph
// stays usable; closing it takes the bands off the graph.

#include "analysis/FlowTest.h"
#include "analysis/SupplyCurve.h"
#include "plot/mpBands.h"
#include "recordings/Storage.h"
#include "report/FlowTestReport.h"

#include <wx/dialog.h>
#include <wx/weakref.h>

#include <memory>
#include <optional>
#include <functional>
#include <vector>

class mpWindow;
class wxChoice;
class wxStaticText;
class wxTextCtrl;
class wxButton;
class wxPanel;
class wxBoxSizer;
class SupplyChartPanel;

// The window name the main window finds an open flow test dialog by.
extern const char* const kFlowTestDialogName;

class GraphView;

class FlowTestDialog : public wxDialog {
public:
    // `flowUnit` is the unit the recording's flow values are in.
    FlowTestDialog(wxWindow* parent, mpWindow& canvas, const Storage& recording,
                   FlowUnit flowUnit);
    ~FlowTestDialog() override;
    // Keeps the bands on the graph when it is built anew (another graph shown); the view must
    // outlive the dialog.
    void KeepBandsOn(GraphView& view);

    // Adds a button to the row of buttons, before "Zavrít"; the dialog owns it.
    void AddButton(wxButton* button);
    // The workspace file open in the window, asked at the time of a save: a report is never
    // written over it.
    void SetWorkspaceFile(std::function<wxString()> current) { workspaceFile = std::move(current); }
    // Earlier tests of the same hydrant, drawn paler on the supply curve and the report.
    void SetEarlierCurves(std::vector<EarlierSupplyCurve> curves);

    // Analyses again with the current options and shows the figures and the bands.
    void Recompute();
    // The presets: 20 psi, as NFPA 291 sets it, and 0.2 MPa.
    void OnPresetPsi(wxCommandEvent& event);
    void OnPresetMpa(wxCommandEvent& event);
    void OnTargetText(wxCommandEvent& event);
    void OnDemandText(wxCommandEvent& event);
    // The required flow typed or its unit chosen: the analysis checks the flow at 0.2 MPa
    // against it.
    void OnRequired(wxCommandEvent& event);
    // Whether the report is in the Czech form (ČSN 73 0873) rather than NFPA 291's.
    bool CsnForm() const;
    // Another form chosen: the supply chart is drawn anew in its units.
    void OnForm(wxCommandEvent& event);
    void OnPrint(wxCommandEvent& event);
    void OnSavePdf(wxCommandEvent& event);
    void OnFileUnderHydrant(wxCommandEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    // After a drag moved an edge of band `band` (0 static, 1 flowing): that span becomes a
    // hand-set one, kept out of the other span.
    void TakeBandAsSpan(size_t band);
    // Writes the report to `path`; false after telling the user why not.
    bool SaveReport(const wxString& path);

    FlowTestReport Report() const;

    Storage recording;
    FlowUnit flowUnit;
    FlowTestOptions options;
    FlowTestResult result;
    bool targetValid = true;
    bool requiredValid = true; // the required flow's field is empty or a number of 0 or more
    // The demand as typed, converted from the units chosen beside its fields into the
    // recording's; nothing while its fields are empty.
    std::optional<Demand> demand;
    std::optional<DemandCheck> demandCheck;
    std::vector<EarlierSupplyCurve> earlierCurves;
    // Once filed under a hydrant: the report names it and lists its earlier tests.
    std::optional<ReportHydrant> hydrant;
    mpBands bands;

    wxStaticText* m_staticPressure = nullptr;
    wxStaticText* m_residualPressure = nullptr;
    wxTextCtrl* m_target = nullptr;
    // The unit each typed value is in: the recording's own until another is chosen.
    wxChoice* m_targetUnit = nullptr;
    wxChoice* m_demandFlowUnit = nullptr;
    wxChoice* m_demandPressureUnit = nullptr;
    wxChoice* m_hoseUnit = nullptr;
    wxStaticText* m_testFlow = nullptr;
    wxStaticText* m_testFlowGpm = nullptr;
    wxStaticText* m_flowingTime = nullptr; // seconds
    wxStaticText* m_waterUsed = nullptr;   // with its volume unit
    wxStaticText* m_flowAt20 = nullptr;
    wxStaticText* m_flowAt20Gpm = nullptr;
    wxStaticText* m_availableFlow = nullptr; // at the target residual pressure
    wxStaticText* m_availableFlowGpm = nullptr;
    wxPanel* m_badge = nullptr; // painted in the class colour
    wxStaticText* m_badgeText = nullptr;
    wxTextCtrl* m_required = nullptr; // at 0.2 MPa; empty for none
    wxChoice* m_requiredUnit = nullptr;
    wxStaticText* m_requiredVerdict = nullptr; // met, not met
    wxChoice* m_form = nullptr;                // NFPA 291, ČSN 73 0873
    wxStaticText* m_reason = nullptr;
    wxStaticText* m_notice = nullptr; // a span cut back or refused
    wxStaticText* m_spans = nullptr;
    wxStaticText* m_checks = nullptr; // the pressure drop, the flow at 0.2 MPa, the warnings
    // The flowing outlets, up to 4: none, the recording's flow channel, or a pitot reading
    // (pressure in the recording's unit, inside diameter in mm, coefficient).
    struct OutletRow {
        wxChoice* kind = nullptr;
        wxTextCtrl* pitot = nullptr;
        wxTextCtrl* diameter = nullptr;
        wxTextCtrl* coefficient = nullptr;
    };
    OutletRow m_outlets[4];
    void ReadOutlets();
    void OnOutlets(wxCommandEvent& event);
    wxTextCtrl* m_demandFlow = nullptr;
    wxTextCtrl* m_demandPressure = nullptr;
    wxTextCtrl* m_hoseFlow = nullptr;
    wxStaticText* m_demandPressureAvailable = nullptr;
    wxStaticText* m_demandMargin = nullptr;
    wxStaticText* m_demandVerdict = nullptr;
    SupplyChartPanel* m_chart = nullptr;
    wxButton* m_print = nullptr;
    wxButton* m_savePdf = nullptr;
    wxButton* m_file = nullptr;
    wxBoxSizer* m_buttonRow = nullptr;

private:
    std::function<wxString()> workspaceFile;
    void SetTarget(double value, PressureScale unit);
    // The unit chosen beside a field; a flow typed in it, in the recording's flow values.
    PressureScale ChosenPressureScale(const wxChoice* choice) const;
    double FlowInRecording(double value, const wxChoice* choice) const;
    void DetachBands();
    void ShowDemand();
    void ShowChart();

    wxWeakRef<mpWindow> m_canvas;
    GraphView* m_view = nullptr;
    PressureScale m_pressureScale;
    wxString m_pressureLabel, m_flowLabel, m_volumeLabel;
    // The report's units and texts without its samples, which the chart is drawn from.
    FlowTestReport m_page;
    double m_toGpm = 0;
    bool m_demandValid = true;

    wxDECLARE_EVENT_TABLE();
};
