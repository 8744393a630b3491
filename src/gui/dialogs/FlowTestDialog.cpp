/*
 * Shows the analysis of one recorded hydrant flow test, lets the user adjust it and prints, saves
 * or files the report. Handlers for the target, required flow, outlets and dragged bands write
 * into options and call Recompute, which runs AnalyseFlowTest and refreshes the labels, bands,
 * demand and chart from result. Demand and report form do not enter the analysis, so their
 * handlers redraw only what depends on them. The two bands are a member of the dialog that the
 * canvas and a graph view point to, so DetachBands must run before the dialog goes.
 */
#include "dialogs/FlowTestDialog.h"
#include "dialogs/FileUnderHydrantDialog.h"
#include "files/FileNameBytes.h"
#include "files/SameFile.h"
#include "i18n/Messages.h"

#include "analysis/FlowTestText.h"
#include "app/FileDialogs.h"
#include "dialogs/SupplyChartPanel.h"
#include "graph/GraphView.h"
#include "i18n/NumberText.h"
#include "i18n/Translate.h"
#include "output/FlowTestPrintout.h"
#include "output/MyPrintout.h"
#include "plot/mpWindow.h"
#include "recordings/WorkspaceFile.h"
#include "settings/NumberEntry.h"
#include "units/ExactUnits.h"
#include "units/UnitLabels.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>
#include <iterator>

const char* const kFlowTestDialogName = "flowtest";

namespace {

wxString U8(const char* s) {
    return wxString::FromUTF8(s);
}

enum {
    // Starts well above the toolkit's own ids. Some ids are shared on purpose: the three demand
    // fields have one, their unit choices another, and all outlet controls a third, because one
    // handler rereads the whole group whichever of them changed.
    ID_FT_TARGET = wxID_HIGHEST + 200,
    ID_FT_PRESET_PSI,
    ID_FT_PRESET_MPA,
    ID_FT_PRINT,
    ID_FT_SAVE_PDF,
    ID_FT_FILE,
    // Not wxID_CLOSE: GTK would show its stock "Close", untranslated where the locale is not
    // generated.
    ID_FT_CLOSE,
    ID_FT_DEMAND,
    ID_FT_TARGET_UNIT,
    ID_FT_DEMAND_UNIT,
    ID_FT_OUTLET,
    ID_FT_REQUIRED,
    ID_FT_FORM,
};

// The units a typed value may be in, in the order of the choices beside the fields.
const PressureScale kPressureScales[] = {PressureScale::Psi, PressureScale::Bar,
                                         PressureScale::MetreOfWater, PressureScale::Kilopascal,
                                         PressureScale::Megapascal};

// A choice of the pressure scales with `selected` chosen.
wxChoice* PressureChoice(wxWindow* parent, int id, PressureScale selected, const char* name) {
    // The position in the choice is the index into kPressureScales, which ChosenPressureScale uses
    // to get the scale back. A scale that is not in the table leaves nothing selected.
    auto* choice = new wxChoice(parent, id, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                wxDefaultValidator, name);
    for (PressureScale scale : kPressureScales) {
        choice->Append(PressureScaleLabel(scale));
        if (scale == selected)
            choice->SetSelection(static_cast<int>(choice->GetCount()) - 1);
    }
    return choice;
}

// A choice of the flow units, named as the recording's flow label names its own, with the
// recording's unit chosen; a recording whose flow no unit describes takes what is typed as
// it stands.
wxChoice* FlowChoice(wxWindow* parent, int id, const Storage& recording, const char* name) {
    auto* choice = new wxChoice(parent, id, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                wxDefaultValidator, name);
    // The entries follow the order of kFlowUnits, so FlowInRecording can use the selection as an
    // index into it.
    const RecordingUnits own = recording.Units();
    const FlowUnit selected = ReportedFlowUnit(own.metric, own.flow);
    for (FlowUnit unit : kFlowUnits) {
        choice->Append(CsvLabels(RecordingUnits{1, unit, own.pressure}).flow);
        if (unit == selected)
            choice->SetSelection(static_cast<int>(choice->GetCount()) - 1);
    }
    // With nothing selected, FlowInRecording gets a negative index and returns the typed number
    // unchanged; disabling the choice keeps it that way.
    if (!FlowScaleOfRecording(own.metric, own.flow)) {
        choice->SetSelection(wxNOT_FOUND);
        choice->Enable(false);
    }
    return choice;
}

const wxColour kStaticBandColour(40, 90, 220);
const wxColour kFlowingBandColour(230, 120, 0);
const wxColour kAdequateColour(0, 130, 40);
const wxColour kInadequateColour(190, 0, 0);

wxString Fixed(double v, int decimals) {
    return ShownNumber(v, decimals);
}

const wxString kNone = U8("—");

// A demand field: empty is "none" (0 for the hose allowance), else a number of 0 or more.
bool ReadDemandField(const wxTextCtrl* field, std::optional<double>& value) {
    const wxString text = field->GetValue().Strip(wxString::both);
    value.reset();
    if (text.empty())
        return true;
    double v = 0;
    // Written as !(v >= 0) rather than v < 0 so that a NaN is refused too; infinity needs the
    // check of its own. On failure the value stays empty, so the return value is what tells a bad
    // text from an empty field.
    if (!ParseNumberEntry(text.utf8_string(), v) || !(v >= 0) || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

} // namespace

// Builds the controls first, then the bands, and runs the first analysis last. The recording and
// the canvas are used for as long as the dialog lives.
FlowTestDialog::FlowTestDialog(wxWindow* parent, mpWindow& canvas, const Storage& r,
                               FlowUnit unit)
    : wxDialog(parent, wxID_ANY, _("Zkouška hydrantu"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, kFlowTestDialogName),
      recording(r), flowUnit(unit), m_canvas(&canvas) {
    SetName(kFlowTestDialogName);
    // Must be known before the unit choices are built, since they start with it selected. It is
    // also the fallback of ChosenPressureScale.
    m_pressureScale = PressureScaleOfCode(recording.Units().pressure);
    // A report made from an empty result, only to take over the unit labels and the factor to US
    // gal/min that the real report will use.
    const FlowTestReport labels = MakeFlowTestReport(recording, FlowTestResult(), flowUnit);
    m_pressureLabel = labels.pressureUnit;
    m_flowLabel = labels.flowUnit;
    m_volumeLabel = labels.volumeUnit;
    m_toGpm = labels.toGpm;
    m_page = labels;
    // The samples are dropped because ShowChart copies this page on every redraw, at each key
    // press in a field, and the chart is made from the result. Report() makes its own page with
    // the samples.
    m_page.time.clear();
    m_page.flow.clear();
    m_page.pressure.clear();
    options.flowUnit = flowUnit;

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(
        new wxStaticText(this, wxID_ANY, recording.GetTitle() + "   " + recording.GetStartText()),
        0, wxALL, 10);

    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    // Four columns: name, value, unit and an extra. Each row has to add exactly four cells, with
    // empty() for the unused ones, or all later rows shift sideways.
    auto* grid = new wxFlexGridSizer(4, wxSize(12, 6));
    auto label = [&](const wxString& text) {
        grid->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
    };
    auto value = [&](const wxString& name) {
        // The fixed width without autoresize keeps the column steady and the numbers right-aligned
        // when Recompute changes the label.
        auto* t = new wxStaticText(this, wxID_ANY, kNone, wxDefaultPosition, wxSize(90, -1),
                                   wxALIGN_RIGHT | wxST_NO_AUTORESIZE, name);
        grid->Add(t, 0, wxALIGN_CENTER_VERTICAL);
        return t;
    };
    auto unitText = [&](const wxString& text) {
        grid->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
    };
    auto extra = [&](const char* name) {
        auto* t =
            new wxStaticText(this, wxID_ANY, kNone, wxDefaultPosition, wxDefaultSize, 0, name);
        grid->Add(t, 0, wxALIGN_CENTER_VERTICAL);
        return t;
    };
    auto empty = [&]() { grid->AddSpacer(0); };

    label(_("Statický tlak P_S"));
    m_staticPressure = value("staticPressure");
    unitText(m_pressureLabel);
    empty();

    label(_("Zbytkový tlak P_R"));
    m_residualPressure = value("residualPressure");
    unitText(m_pressureLabel);
    empty();

    label(_("Zkušební průtok Q_T"));
    m_testFlow = value("testFlow");
    unitText(m_flowLabel);
    m_testFlowGpm = extra("testFlowGpm");

    // How long the water flowed, and how much of it in the volume beside the flow unit.
    label(_("Flowing time, water used"));
    m_flowingTime = value("flowingTime");
    unitText("s");
    m_waterUsed = extra("waterUsed");

    label(_("Dostupný průtok při 20 psi Q_A"));
    m_flowAt20 = value("flowAt20Psi");
    unitText(m_flowLabel);
    m_flowAt20Gpm = extra("flowAt20PsiGpm");

    label(_("Třída (podle Q_A při 20 psi)"));
    m_badge = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(60, 26), 0, "classBadge");
    m_badgeText = new wxStaticText(m_badge, wxID_ANY, kNone, wxPoint(0, 4), wxSize(60, 20),
                                   wxALIGN_CENTER_HORIZONTAL | wxST_NO_AUTORESIZE);
    m_badgeText->SetFont(m_badgeText->GetFont().Bold().Larger());
    grid->Add(m_badge, 0, wxALIGN_CENTER_VERTICAL);
    empty();
    empty();

    label(_("Cílový zbytkový tlak P_D"));
    m_target = new wxTextCtrl(this, ID_FT_TARGET, wxEmptyString, wxDefaultPosition, wxSize(90, -1),
                              wxTE_RIGHT, wxDefaultValidator, "targetResidual");
    grid->Add(m_target, 0, wxALIGN_CENTER_VERTICAL);
    m_targetUnit = PressureChoice(this, ID_FT_TARGET_UNIT, m_pressureScale, "targetResidualUnit");
    grid->Add(m_targetUnit, 0, wxALIGN_CENTER_VERTICAL);
    auto* presets = new wxBoxSizer(wxHORIZONTAL);
    presets->Add(new wxButton(this, ID_FT_PRESET_PSI, _("20 psi (NFPA 291)")), 0, wxRIGHT, 4);
    presets->Add(new wxButton(this, ID_FT_PRESET_MPA, _("0,2 MPa")));
    grid->Add(presets);

    label(_("Průtok při cílovém tlaku Q_D"));
    m_availableFlow = value("availableFlow");
    unitText(m_flowLabel);
    m_availableFlowGpm = extra("availableFlowGpm");

    // ČSN 73 0873: the flow the hydrant must deliver at 0.2 MPa, typed in a unit of its own.
    label(_("Required flow at 0.2 MPa"));
    m_required = new wxTextCtrl(this, ID_FT_REQUIRED, wxEmptyString, wxDefaultPosition,
                                wxSize(90, -1), wxTE_RIGHT, wxDefaultValidator, "requiredFlow");
    grid->Add(m_required, 0, wxALIGN_CENTER_VERTICAL);
    m_requiredUnit = FlowChoice(this, ID_FT_REQUIRED, recording, "requiredFlowUnit");
    grid->Add(m_requiredUnit, 0, wxALIGN_CENTER_VERTICAL);
    m_requiredVerdict = extra("requiredVerdict");
    m_requiredVerdict->SetFont(m_requiredVerdict->GetFont().Bold());

    // The form the report is printed, saved and filed in.
    label(_("Report form"));
    m_form = new wxChoice(this, ID_FT_FORM, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                          wxDefaultValidator, "reportForm");
    m_form->Append(_("NFPA 291"));
    m_form->Append(_("ČSN 73 0873"));
    m_form->SetSelection(0);
    grid->Add(m_form, 0, wxALIGN_CENTER_VERTICAL);
    empty();
    empty();
    left->Add(grid, 0, wxLEFT | wxRIGHT, 10);

    m_reason = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(480, -1),
                                0, "reason");
    m_reason->SetForegroundColour(wxColour(180, 0, 0));
    left->Add(m_reason, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    m_notice = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(480, -1),
                                0, "notice");
    m_notice->SetForegroundColour(wxColour(170, 80, 0));
    m_notice->Hide();
    left->Add(m_notice, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    m_spans = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                               "spans");
    left->Add(m_spans, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    m_checks = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(480, -1),
                                0, "checks");
    left->Add(m_checks, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    left->Add(
        new wxStaticText(this, wxID_ANY, _("Okraje úseků v grafu lze posunout tažením myší.")), 0,
        wxALL, 10);

    // The demand: a flow needed at a pressure, and a hose allowance drawn with it.
    auto* demandBox = new wxStaticBoxSizer(wxVERTICAL, this, _("Požadavek na odběr"));
    // Controls inside the box are created as children of the static box itself, not of the dialog,
    // as the toolkit asks for a static box sizer.
    wxWindow* box = demandBox->GetStaticBox();
    auto* demandGrid = new wxFlexGridSizer(3, wxSize(10, 4));
    auto demandField = [&](const wxString& text, wxChoice* unit, const char* name) {
        demandGrid->Add(new wxStaticText(box, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
        auto* field = new wxTextCtrl(box, ID_FT_DEMAND, wxEmptyString, wxDefaultPosition,
                                     wxSize(90, -1), wxTE_RIGHT, wxDefaultValidator, name);
        demandGrid->Add(field, 0, wxALIGN_CENTER_VERTICAL);
        demandGrid->Add(unit, 0, wxALIGN_CENTER_VERTICAL);
        return field;
    };
    m_demandFlowUnit = FlowChoice(box, ID_FT_DEMAND_UNIT, recording, "demandFlowUnit");
    m_demandFlow = demandField(_("Průtok"), m_demandFlowUnit, "demandFlow");
    m_demandPressureUnit =
        PressureChoice(box, ID_FT_DEMAND_UNIT, m_pressureScale, "demandPressureUnit");
    m_demandPressure = demandField(_("při tlaku"), m_demandPressureUnit, "demandPressure");
    m_hoseUnit = FlowChoice(box, ID_FT_DEMAND_UNIT, recording, "hoseFlowUnit");
    m_hoseFlow = demandField(_("Přídavek na hadice"), m_hoseUnit, "hoseFlow");
    demandBox->Add(demandGrid, 0, wxALL, 4);
    m_demandPressureAvailable = new wxStaticText(box, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                                 wxDefaultSize, 0, "demandPressureAvailable");
    m_demandMargin = new wxStaticText(box, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                      wxDefaultSize, 0, "demandMargin");
    m_demandVerdict = new wxStaticText(box, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                       wxDefaultSize, 0, "demandVerdict");
    m_demandVerdict->SetFont(m_demandVerdict->GetFont().Bold());
    demandBox->Add(m_demandPressureAvailable, 0, wxLEFT | wxRIGHT | wxTOP, 4);
    demandBox->Add(m_demandMargin, 0, wxLEFT | wxRIGHT | wxTOP, 4);
    demandBox->Add(m_demandVerdict, 0, wxALL, 4);
    left->Add(demandBox, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    columns->Add(left, 0);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(new wxStaticText(this, wxID_ANY, _("Křivka zdroje vody (stupnice Q^1,85)")), 0,
               wxBOTTOM, 4);
    m_chart = new SupplyChartPanel(this, wxSize(470, 340));
    right->Add(m_chart, 1, wxEXPAND);
    auto* outletGrid = new wxFlexGridSizer(4, wxSize(6, 2));
    for (const wxString& heading :
         {_("Flowing outlet"), wxString::Format(_("Pitot (%s)"), m_pressureLabel),
          _("Diameter (mm)"), _("Coefficient")})
        outletGrid->Add(new wxStaticText(this, wxID_ANY, heading));
    for (size_t i = 0; i < std::size(m_outlets); ++i) {
        OutletRow& row = m_outlets[i];
        // ReadOutlets goes by the positions in this list: 0 is no outlet, 1 the recording's own
        // flow channel, 2 a pitot reading.
        const wxString kinds[] = {U8("—"), _("Flow channel"), _("Pitot")};
        row.kind = new wxChoice(this, ID_FT_OUTLET, wxDefaultPosition, wxDefaultSize, 3, kinds, 0,
                                wxDefaultValidator, wxString::Format("outletKind%zu", i + 1));
        // The first row starts as the recording's own channel and the others as unused, which
        // ReadOutlets treats as the plain test without an outlet list.
        row.kind->SetSelection(i == 0 ? 1 : 0);
        auto field = [&](const char* name, const wxString& value) {
            return new wxTextCtrl(this, ID_FT_OUTLET, value, wxDefaultPosition, wxSize(70, -1),
                                  wxTE_RIGHT, wxDefaultValidator,
                                  wxString::Format("%s%zu", name, i + 1));
        };
        row.pitot = field("outletPitot", wxEmptyString);
        row.diameter = field("outletDiameter", wxEmptyString);
        row.coefficient = field("outletCoefficient", ShownDecimals("0.90"));
        for (wxWindow* w :
             {static_cast<wxWindow*>(row.kind), static_cast<wxWindow*>(row.pitot),
              static_cast<wxWindow*>(row.diameter), static_cast<wxWindow*>(row.coefficient)})
            outletGrid->Add(w, 0, wxALIGN_CENTER_VERTICAL);
    }
    right->Add(outletGrid, 0, wxTOP, 6);
    columns->Add(right, 1, wxEXPAND | wxRIGHT, 10);
    top->Add(columns, 1, wxEXPAND);

    // The row of buttons; other features add theirs before "Zavrít" (AddButton).
    m_print = new wxButton(this, ID_FT_PRINT, _("Tisk"));
    m_savePdf = new wxButton(this, ID_FT_SAVE_PDF, _("Uložit PDF…"));
    m_buttonRow = new wxBoxSizer(wxHORIZONTAL);
    m_buttonRow->Add(m_print, 0, wxRIGHT, 6);
    m_buttonRow->Add(m_savePdf, 0, wxRIGHT, 6);
    m_file = new wxButton(this, ID_FT_FILE, _("File under hydrant…"));
    m_buttonRow->Add(m_file, 0, wxRIGHT, 6);
    m_buttonRow->AddStretchSpacer();
    m_buttonRow->Add(new wxButton(this, ID_FT_CLOSE, _("Zavrít")));
    // Escape acts as a press of this button and so takes the same way through OnClose.
    SetEscapeId(ID_FT_CLOSE);
    top->Add(m_buttonRow, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);

    // Band 0 is the static span and band 1 the flowing span. TakeBandAsSpan and Recompute count on
    // these positions.
    bands.bands.resize(2);
    bands.bands[0].colour = kStaticBandColour;
    bands.bands[0].label = "P_S";
    bands.bands[1].colour = kFlowingBandColour;
    bands.bands[1].label = "Q_T, P_R";
    bands.font = wxFont(9, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
    // The edge moves inside the canvas's paint; the figures follow once it is over.
    bands.onEdgeMoved = [this](size_t band) {
        CallAfter([this, band]() { TakeBandAsSpan(band); });
    };
    // The canvas now holds the address of a member of this dialog, which DetachBands has to take
    // back.
    canvas.AppendLayer(&bands);

    // Needs all controls and both bands in place, because it ends in Recompute, which writes to
    // them. The dialog therefore opens with figures for a residual pressure of 20 psi.
    SetTarget(20.0, PressureScale::Psi);
}

// Covers a dialog that is destroyed without a close event, for instance together with its parent.
// After OnClose the second call finds nothing left to remove.
FlowTestDialog::~FlowTestDialog() {
    DetachBands();
}

// Remembers the view so that DetachBands can withdraw the overlay; otherwise the view would keep a
// pointer into a destroyed dialog.
void FlowTestDialog::KeepBandsOn(GraphView& view) {
    m_view = &view;
    view.AddOverlay(&bands);
}

void FlowTestDialog::AddButton(wxButton* button) {
    // Before the stretch and "Zavrít", after the buttons already there.
    const size_t at = m_buttonRow->GetItemCount() - 2;
    m_buttonRow->Insert(at, button, 0, wxRIGHT, 6);
    Layout();
    Fit();
}

void FlowTestDialog::SetEarlierCurves(std::vector<EarlierSupplyCurve> curves) {
    earlierCurves = std::move(curves);
    ShowChart();
}

// May be called repeatedly: the view is forgotten after the first call, and a layer that is no
// longer on the canvas has no key of 0 or more.
void FlowTestDialog::DetachBands() {
    if (m_view)
        m_view->RemoveOverlay(&bands);
    m_view = nullptr;
    if (!m_canvas)
        return;
    const int key = FindLayerKey(*m_canvas, &bands);
    if (key >= 0)
        m_canvas->RemoveLayer(key);
}

PressureScale FlowTestDialog::ChosenPressureScale(const wxChoice* choice) const {
    // Without a usable selection the recording's own scale applies.
    const int at = choice->GetSelection();
    return at >= 0 && static_cast<size_t>(at) < std::size(kPressureScales) ? kPressureScales[at]
                                                                           : m_pressureScale;
}

double FlowTestDialog::FlowInRecording(double value, const wxChoice* choice) const {
    // Returns the number as typed when no unit is selected or when the conversion has no answer,
    // so a recording without a known flow unit is compared in its own numbers.
    const int at = choice->GetSelection();
    if (at < 0 || at >= kFlowUnitCount)
        return value;
    return FlowIntoRecording(value, kFlowUnits[at], recording.Units()).value_or(value);
}

// The analysis gets the value and unit exactly as passed; only the text in the field is converted
// and rounded.
void FlowTestDialog::SetTarget(double value, PressureScale unit) {
    options.targetResidual = value;
    options.targetResidualUnit = unit;
    targetValid = true;
    // In the unit chosen beside the field. Four decimals are plenty to read; the analysis
    // keeps the exact preset.
    const PressureScale field = ChosenPressureScale(m_targetUnit);
    // 20 psi is about 1.37895 bar and is shown as 1.379.
    const double shown = std::round(ConvertPressure(value, unit, field) * 1e4) / 1e4;
    // ChangeValue sends no text event. SetValue would bring OnTargetText in, which would read the
    // rounded text back: 1.379 bar is about 20.0007 psi, no longer the exact preset.
    m_target->ChangeValue(
        ShownDecimals(wxString::FromUTF8(FormatNumberEntry(static_cast<float>(shown)))));
    Recompute();
}

void FlowTestDialog::OnPresetPsi(wxCommandEvent&) {
    SetTarget(20.0, PressureScale::Psi);
}

void FlowTestDialog::OnPresetMpa(wxCommandEvent&) {
    SetTarget(0.2, PressureScale::Megapascal);
}

void FlowTestDialog::OnTargetText(wxCommandEvent&) {
    double v = 0;
    // A negative P_D would give more than the test flow: refused as the command line does.
    targetValid = ParseNumberEntry(std::string(m_target->GetValue().utf8_str()), v) &&
                  TargetResidualAllowed(v);
    // A refused text leaves the last good target in options, so the analysis below still runs and
    // the figures that do not depend on the target stay. targetValid makes Recompute blank the
    // ones that do.
    if (targetValid) {
        options.targetResidual = v;
        options.targetResidualUnit = ChosenPressureScale(m_targetUnit);
    }
    Recompute();
}

void FlowTestDialog::OnDemandText(wxCommandEvent&) {
    // The demand is checked against the curve of the present result, so no new analysis is needed.
    // The chart comes second because it draws the demand only when ShowDemand has set demandCheck.
    ShowDemand();
    ShowChart();
}

void FlowTestDialog::OnRequired(wxCommandEvent&) {
    std::optional<double> typed;
    // Options hold the required flow in the recording's unit. It is cleared first, so an empty or
    // unreadable field never leaves an earlier figure in the analysis; requiredValid tells
    // Recompute which of the two it was.
    requiredValid = ReadDemandField(m_required, typed);
    options.requiredFlow.reset();
    if (requiredValid && typed)
        options.requiredFlow = FlowInRecording(*typed, m_requiredUnit);
    Recompute();
}

bool FlowTestDialog::CsnForm() const {
    return m_form->GetSelection() == 1;
}

// Runs after the paint that moved the edge and makes the drawn band the span to analyse. Where the
// other span is known, KeepSpanApart first cuts the moved one back or refuses it; the final
// Recompute then puts the band where the accepted span lies.
void FlowTestDialog::TakeBandAsSpan(size_t band) {
    if (band >= bands.bands.size())
        return;
    TimeSpan moved{bands.bands[band].start, bands.bands[band].end};
    // A span may not reach into the other: the pressure while water flows is no static
    // pressure, and a flow before the valve opened no test flow.
    const std::optional<SampleSpan>& other = band == 0 ? result.flowSpan : result.staticSpan;
    const std::optional<SampleSpan>& used = band == 0 ? result.staticSpan : result.flowSpan;
    const std::optional<TimeSpan>& given = band == 0 ? options.staticSpan : options.flowSpan;
    if (other && (given || used)) {
        // The span before the drag: the one set by hand if there is one, otherwise the one the
        // analysis found.
        const TimeSpan previous = given ? *given : TimeSpan{used->startTime, used->endTime};
        // Steps of one drag that arrive after the span was cut back change nothing.
        if (moved.start == previous.start && moved.end == previous.end)
            return;
        // Cleared only after the early return above, so the leftover steps of a drag do not wipe
        // the message that explains why the span was cut.
        m_notice->SetLabel(wxEmptyString);
        const FittedSpan fitted = KeepSpanApart(recording, moved, previous, *other);
        if (fitted.fit == SpanFit::Clipped)
            m_notice->SetLabel(band == 0 ? _("Statický úsek nesmí zasahovat do průtokového: byl "
                                             "zkrácen k jeho okraji.")
                                         : _("Průtokový úsek nesmí zasahovat do statického: byl "
                                             "zkrácen k jeho okraji."));
        else if (fitted.fit == SpanFit::Refused)
            m_notice->SetLabel(band == 0 ? _("Statický úsek nelze přesunout do průtokového: "
                                             "zůstává, kde byl.")
                                         : _("Průtokový úsek nelze přesunout do statického: "
                                             "zůstává, kde byl."));
        // A refused move should not leave the band where it was dropped, so the fitted span is
        // taken in every case and drawn by Recompute.
        moved = fitted.span;
        m_notice->Wrap(480);
        m_notice->Show(!m_notice->GetLabel().empty());
    }
    if (band == 0)
        options.staticSpan = moved;
    else
        options.flowSpan = moved;
    Recompute();
}

void FlowTestDialog::ReadOutlets() {
    // The recording's own flow channel alone is the test as it always was.
    options.outlets.clear();
    bool onlyOwnChannel = true;
    for (size_t i = 0; i < std::size(m_outlets); ++i) {
        const OutletRow& row = m_outlets[i];
        const int kind = row.kind ? row.kind->GetSelection() : 0;
        if (kind == 1) {
            FlowOutlet outlet;
            outlet.recording = &recording;
            options.outlets.push_back(outlet);
            // Stays true only while the own channel is the sole outlet: a second row of the same
            // kind makes the list two long and turns it false.
            onlyOwnChannel = onlyOwnChannel && options.outlets.size() == 1;
        } else if (kind == 2) {
            double p = 0, d = 0, c = 0;
            // Set before the fields are checked, so a pitot row still being typed already counts
            // as a choice: with the own channel in row 1, the list then keeps that one entry
            // instead of being emptied.
            onlyOwnChannel = false;
            // The pitot pressure may be 0, but the diameter must be above 0 and the coefficient
            // above 0 and at most 1. The negated comparisons also refuse NaN. The pressure is in
            // the recording's scale, as the column heading says.
            if (!ParseNumberEntry(row.pitot->GetValue().utf8_string(), p) || !(p >= 0) ||
                !ParseNumberEntry(row.diameter->GetValue().utf8_string(), d) || !(d > 0) ||
                !ParseNumberEntry(row.coefficient->GetValue().utf8_string(), c) || !(c > 0) ||
                c > 1)
                continue; // not filled in yet
            FlowOutlet outlet;
            outlet.pitotPressure = p;
            outlet.pitotUnit = m_pressureScale;
            outlet.diameter = d;
            outlet.diameterInMillimetres = true;
            outlet.coefficient = c;
            options.outlets.push_back(outlet);
        }
    }
    if (onlyOwnChannel && options.outlets.size() <= 1)
        options.outlets.clear();
}

void FlowTestDialog::OnOutlets(wxCommandEvent&) {
    Recompute();
}

// The one place where options become figures. The outlets are read first because the analysis uses
// them, and the demand and chart come last because they use the new result. Each label is written
// on every run, with a dash where there is no figure, so nothing from an earlier result stays
// visible.
void FlowTestDialog::Recompute() {
    ReadOutlets();
    result = AnalyseFlowTest(recording, options);

    const bool haveStatic = result.staticSpan.has_value();
    const bool haveFlow = result.flowSpan.has_value();
    auto gpm = [&](double v) {
        return "(" + Fixed(v, 1) + " " + FlowUnitReportName(FlowUnitGallonsPerMinute) + ")";
    };
    m_staticPressure->SetLabel(haveStatic ? Fixed(result.staticPressure, 2) : kNone);
    m_residualPressure->SetLabel(haveFlow ? Fixed(result.residualPressure, 2) : kNone);
    m_testFlow->SetLabel(haveFlow ? Fixed(result.testFlow, 1) : kNone);
    // A factor that is not above 0 means there is no conversion to US gal/min, so the figure in
    // brackets is left out.
    m_testFlowGpm->SetLabel(haveFlow && m_toGpm > 0 ? gpm(result.testFlow * m_toGpm) : kNone);
    m_flowingTime->SetLabel(haveFlow ? Fixed(result.flowingSeconds, 1) : kNone);
    // Cubic metres get three decimals, which is down to the litre; the other volume units get one.
    m_waterUsed->SetLabel(
        haveFlow && m_toGpm > 0
            ? Fixed(result.waterUsed, result.volumeUnit == VolumeUnit::CubicMetre ? 3 : 1) + " " +
                  m_volumeLabel
            : kNone);
    // The class comes from the flow at 20 psi alone, whatever target is typed.
    const bool hasClass = result.HasClass();
    m_flowAt20->SetLabel(hasClass ? Fixed(result.flowAt20Psi, 1) : kNone);
    m_flowAt20Gpm->SetLabel(hasClass ? gpm(result.flowAt20PsiGpm) : kNone);
    if (hasClass) {
        const ClassColour c = HydrantClassColour(result.hydrantClass);
        m_badge->SetBackgroundColour(wxColour(c.red, c.green, c.blue));
        m_badgeText->SetForegroundColour(*wxWHITE);
        m_badgeText->SetLabel(HydrantClassName(result.hydrantClass));
    } else {
        m_badge->SetBackgroundColour(GetBackgroundColour());
        m_badgeText->SetForegroundColour(GetForegroundColour());
        m_badgeText->SetLabel(kNone);
    }
    m_badge->Refresh();

    // Both parts are needed: with an unreadable target the analysis ran with the last good one and
    // may well have succeeded, but its flow does not belong to what the field shows.
    const bool ok = targetValid && result.Ok();
    m_availableFlow->SetLabel(ok ? Fixed(result.availableFlow, 1) : kNone);
    m_availableFlowGpm->SetLabel(ok ? gpm(result.availableFlowGpm) : kNone);
    if (ok)
        m_reason->SetLabel(wxEmptyString);
    else if (targetValid)
        m_reason->SetLabel(_("Bez výsledku: ") + FlowTestProblemText(result.problem));
    else if (double typed = 0; ParseNumberEntry(m_target->GetValue().utf8_string(), typed))
        m_reason->SetLabel(_("Bez výsledku: ") + _("cílový zbytkový tlak nesmí být záporný"));
    else
        m_reason->SetLabel(_("Bez výsledku: ") +
                           _("cílový zbytkový tlak není číslo (např. 1,4 nebo 1.4)"));
    // Wrapping is redone for each new text, to the width the label was given.
    m_reason->Wrap(480);
    // Lines with nothing to say take no room.
    m_reason->Show(!m_reason->GetLabel().empty());
    // A report can be printed or saved without a result as long as the target is valid; filing
    // also needs a successful analysis.
    m_print->Enable(targetValid);
    m_savePdf->Enable(targetValid);
    m_file->Enable(targetValid && result.Ok());

    // Hand-set spans are drawn as set, not snapped to the samples they hold, so that an edge
    // stays under the pointer while it is dragged.
    auto place = [](mpBands::Band& band, const std::optional<TimeSpan>& given,
                    const std::optional<SampleSpan>& used) {
        band.shown = given.has_value() || used.has_value();
        if (given) {
            band.start = given->start;
            band.end = given->end;
        } else if (used) {
            band.start = used->startTime;
            band.end = used->endTime;
        }
    };
    // A band is hidden when its span was neither set by hand nor found by the analysis.
    place(bands.bands[0], options.staticSpan, result.staticSpan);
    place(bands.bands[1], options.flowSpan, result.flowSpan);
    // The text names the samples the figures were taken over, as the report does.
    m_spans->SetLabel(FlowTestSpansText(result));
    // What the engineer checks before signing: the drop, the flow ČSN 73 0873 asks for and
    // the warnings.
    wxString checks;
    if (haveStatic && haveFlow)
        checks = wxString::Format(_("Pressure drop: %s %% of static"),
                                  Fixed(result.pressureDropPercent, 1));
    if (hasClass)
        checks += "\n" + wxString::Format(_("Flow at 0.2 MPa (ČSN 73 0873): %s %s"),
                                          Fixed(result.flowAt02MPa, 1), m_flowLabel);
    for (FlowTestWarning w : result.warnings)
        checks += "\n" + FlowTestWarningText(w);
    m_checks->SetLabel(checks);
    m_checks->SetForegroundColour(result.warnings.empty() ? GetForegroundColour()
                                                          : wxColour(170, 80, 0));
    m_checks->Wrap(480);
    // The required flow against the flow at 0.2 MPa, as the command line's --required.
    if (!requiredValid) {
        m_requiredVerdict->SetForegroundColour(kInadequateColour);
        m_requiredVerdict->SetLabel(_("not a number of 0 or more"));
    } else if (result.requiredFlow && hasClass) {
        m_requiredVerdict->SetForegroundColour(result.requiredMet ? kAdequateColour
                                                                  : kInadequateColour);
        m_requiredVerdict->SetLabel(result.requiredMet ? _("met") : _("not met"));
    } else {
        m_requiredVerdict->SetForegroundColour(GetForegroundColour());
        m_requiredVerdict->SetLabel(result.requiredFlow ? kNone : wxString());
    }
    ShowDemand();
    ShowChart();
    Layout();
    if (m_canvas)
        m_canvas->Refresh(false);
}

void FlowTestDialog::ShowDemand() {
    // Takes the demand from its three fields and judges it against the supply curve of the present
    // result. demandCheck is set only once that judgement is made, and ShowChart and Report leave
    // the demand out without it.
    std::optional<double> flow, pressure, hose;
    m_demandValid = ReadDemandField(m_demandFlow, flow) &&
                    ReadDemandField(m_demandPressure, pressure) &&
                    ReadDemandField(m_hoseFlow, hose);
    // Everything is cleared before the first early return, so no path leaves a verdict for an
    // older demand.
    demand.reset();
    demandCheck.reset();
    m_demandPressureAvailable->SetLabel(wxEmptyString);
    m_demandMargin->SetLabel(wxEmptyString);
    m_demandVerdict->SetLabel(wxEmptyString);
    if (!m_demandValid) {
        m_demandVerdict->SetForegroundColour(kInadequateColour);
        m_demandVerdict->SetLabel(_("Požadavek: zadejte čísla 0 nebo větší (např. 1,4 nebo 1.4)"));
        return;
    }
    if (!flow || !pressure) {
        m_demandPressureAvailable->SetLabel(_("Zadejte průtok a tlak, který potřebuje."));
        return;
    }
    // All three values are brought into the recording's units, those of the supply curve. An empty
    // hose allowance counts as 0.
    demand = Demand{
        FlowInRecording(*flow, m_demandFlowUnit),
        ConvertPressure(*pressure, ChosenPressureScale(m_demandPressureUnit), m_pressureScale),
        FlowInRecording(hose.value_or(0.0), m_hoseUnit)};
    const SupplyCurve curve = SupplyCurveOf(result);
    if (!result.HasClass() || !curve.Valid()) {
        m_demandPressureAvailable->SetLabel(_("Bez křivky zdroje nelze požadavek posoudit."));
        return;
    }
    demandCheck = CheckDemand(curve, *demand);
    const DemandCheck& d = *demandCheck;
    // Handled apart because there is no pressure to show at this flow, and so no margin either.
    if (d.beyondSupply) {
        m_demandPressureAvailable->SetLabel(wxString::Format(
            _("none: the supply cannot deliver %s"), Fixed(d.totalFlow, 1) + " " + m_flowLabel));
        m_demandVerdict->SetForegroundColour(kInadequateColour);
        m_demandVerdict->SetLabel(_("Zdroj nevyhovuje"));
        return;
    }
    m_demandPressureAvailable->SetLabel(
        wxString::Format(_("Tlak při průtoku %s %s: %s %s"), Fixed(d.totalFlow, 1), m_flowLabel,
                         Fixed(d.pressureAvailable, 2), m_pressureLabel));
    // A negative number brings its own sign; the plus is put before 0 and above, so a margin of
    // 0.5 is shown with two decimals and a leading plus.
    m_demandMargin->SetLabel(wxString::Format(
        _("Rezerva: %s %s"), (d.margin >= 0 ? "+" : "") + Fixed(d.margin, 2), m_pressureLabel));
    m_demandVerdict->SetForegroundColour(d.adequate ? kAdequateColour : kInadequateColour);
    m_demandVerdict->SetLabel(d.adequate ? _("Zdroj vyhovuje") : _("Zdroj nevyhovuje"));
}

// The report's chart, in the units of the form chosen: psi and gpm for NFPA 291, MPa and l/s
// for ČSN 73 0873.
void FlowTestDialog::ShowChart() {
    // Works on a copy so that m_page keeps only what does not change. The demand is added only
    // when it was judged against this result.
    FlowTestReport page = m_page;
    page.result = result;
    if (demandCheck)
        page.demand = demand;
    page.earlierCurves = earlierCurves;
    page.csnForm = CsnForm();
    m_chart->SetChart(ReportSupplyChart(page));
}

void FlowTestDialog::OnForm(wxCommandEvent&) {
    // The form changes only how the chart and report present the result. Report() reads the choice
    // when it is called, so there is nothing to store.
    ShowChart();
}

FlowTestReport FlowTestDialog::Report() const {
    // Made anew for each print, save or filing from the present result, this time with the
    // recording's samples. The hydrant section is there only once a filing has supplied it.
    FlowTestReport report = MakeFlowTestReport(recording, result, flowUnit);
    if (demandCheck)
        report.demand = demand;
    report.earlierCurves = earlierCurves;
    report.hydrant = hydrant;
    report.csnForm = CsnForm();
    return report;
}

void FlowTestDialog::OnPrint(wxCommandEvent&) {
    PrintSetup setup = MakePrintSetup();
    wxPrinter printer(&setup.printDialogData);
    FlowTestPrintout printout(_("Zkouška hydrantu"), Report());
    // Print also returns false when the user cancels its dialog, so the printer's last error is
    // passed on to tell a cancelled print from a failed one.
    if (!printer.Print(this, &printout, true))
        ReportPrintFailure(this, wxPrinter::GetLastError());
}

bool FlowTestDialog::SaveReport(const wxString& path) {
    // Keeps the report from overwriting the open workspace file. The files are compared, not the
    // spellings of their names, and without a workspaceFile callback there is nothing to compare
    // with.
    if (workspaceFile && IsSameFile(FileNameBytes(path), FileNameBytes(workspaceFile()))) {
        wxLogError(_(kMsgOutputIsInput), path);
        return false;
    }
    wxString why;
    if (WriteFlowTestReportPdf(Report(), FileNameBytes(path), why))
        return true;
    wxLogError("%s", wxString::Format(_("Zprávu nelze uložit do souboru %s: %s"), path, why));
    return false;
}

void FlowTestDialog::OnSavePdf(wxCommandEvent&) {
    wxFileDialog dialog(this, _("Uložit zprávu jako"), FileDialogStartFolder(), "", _("PDF (*.pdf)|*.pdf"),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize,
                        "filedlg");
    dialog.SetName("filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Only a confirmed choice moves the remembered folder; a cancelled dialog leaves it as it was.
    RememberFileDialogFolder(dialog);
    SaveReport(AppendExtensionIfMissing(ChosenPath(dialog), ".pdf"));
}

void FlowTestDialog::OnCloseButton(wxCommandEvent&) {
    Close();
}

void FlowTestDialog::OnClose(wxCloseEvent&) {
    // Destroy deletes the window only later, so the bands are taken off the graph now. As the
    // dialog deletes itself this way, it has to be created with new.
    DetachBands();
    Destroy();
}

// clang-format off
wxBEGIN_EVENT_TABLE(FlowTestDialog, wxDialog)
    EVT_BUTTON(ID_FT_PRESET_PSI, FlowTestDialog::OnPresetPsi)
    EVT_BUTTON(ID_FT_PRESET_MPA, FlowTestDialog::OnPresetMpa)
    EVT_TEXT(ID_FT_TARGET, FlowTestDialog::OnTargetText)
    EVT_TEXT(ID_FT_DEMAND, FlowTestDialog::OnDemandText)
    // Another unit beside a field reads what is typed there in that unit.
    EVT_CHOICE(ID_FT_TARGET_UNIT, FlowTestDialog::OnTargetText)
    EVT_CHOICE(ID_FT_DEMAND_UNIT, FlowTestDialog::OnDemandText)
    EVT_TEXT(ID_FT_REQUIRED, FlowTestDialog::OnRequired)
    EVT_CHOICE(ID_FT_REQUIRED, FlowTestDialog::OnRequired)
    EVT_CHOICE(ID_FT_OUTLET, FlowTestDialog::OnOutlets)
    EVT_CHOICE(ID_FT_FORM, FlowTestDialog::OnForm)
    EVT_TEXT(ID_FT_OUTLET, FlowTestDialog::OnOutlets)
    EVT_BUTTON(ID_FT_PRINT, FlowTestDialog::OnPrint)
    EVT_BUTTON(ID_FT_SAVE_PDF, FlowTestDialog::OnSavePdf)
    EVT_BUTTON(ID_FT_FILE, FlowTestDialog::OnFileUnderHydrant)
    EVT_BUTTON(ID_FT_CLOSE, FlowTestDialog::OnCloseButton)
    EVT_CLOSE(FlowTestDialog::OnClose)
wxEND_EVENT_TABLE()
    // clang-format on

    void FlowTestDialog::OnFileUnderHydrant(wxCommandEvent&) {
    // Filing works on this copy, which gains the hydrant's section. A cancelled or failed filing,
    // or one whose report got no hydrant, leaves the dialog as it was.
    FlowTestReport filed = Report();
    if (!FileFlowTestUnderHydrant(this, recording, options, &filed) || !filed.hydrant)
        return;
    hydrant = filed.hydrant;
    // Selecting from code sends no event, so OnForm does not run. SetEarlierCurves comes last
    // because it redraws the chart, then with both the filed form and the new curves.
    m_form->SetSelection(filed.csnForm ? 1 : 0); // as filed
    SetEarlierCurves(filed.earlierCurves);
}
