#include "dialogs/FlowTestDialog.h"
#include "dialogs/FileUnderHydrantDialog.h"
#include "recordings/FileNameBytes.h"

#include "analysis/FlowTestText.h"
#include "app/FileDialogs.h"
#include "settings/NumberEntry.h"
#include "graph/GraphView.h"
#include "i18n/Translate.h"
#include "output/FlowTestPrintout.h"
#include "output/MyPrintout.h"
#include "plot/mpWindow.h"
#include "recordings/WorkspaceFile.h"
#include "units/ExactUnits.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>

const char* const kFlowTestDialogName = "flowtest";

namespace {

wxString U8(const char* s) {
    return wxString::FromUTF8(s);
}

enum {
    ID_FT_TARGET = wxID_HIGHEST + 200,
    ID_FT_PRESET_PSI,
    ID_FT_PRESET_MPA,
    ID_FT_PRINT,
    ID_FT_SAVE_PDF,
    ID_FT_FILE,
    // Not wxID_CLOSE: GTK would show its stock "Close", untranslated where the locale is not
    // generated.
    ID_FT_CLOSE,
};

const wxColour kStaticBandColour(40, 90, 220);
const wxColour kFlowingBandColour(230, 120, 0);

wxString Fixed(double v, int decimals) {
    return wxString::FromCDouble(v, decimals);
}

const wxString kNone = U8("—");

} // namespace

FlowTestDialog::FlowTestDialog(wxWindow* parent, mpWindow& canvas, const Storage& r, int unit)
    : wxDialog(parent, wxID_ANY, _("Zkouška hydrantu"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, kFlowTestDialogName),
      recording(r), flowUnit(unit), m_canvas(&canvas) {
    SetName(kFlowTestDialogName);
    m_pressureScale = PressureScaleOfCode(recording.pressureUnit);
    const FlowTestReport labels = MakeFlowTestReport(recording, FlowTestResult(), flowUnit);
    m_pressureLabel = labels.pressureUnit;
    m_flowLabel = labels.flowUnit;
    m_toGpm = labels.toGpm;
    options.flowUnit = flowUnit;

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(
        new wxStaticText(this, wxID_ANY, recording.GetTitle() + "   " + recording.GetStartText()),
        0, wxALL, 10);

    auto* grid = new wxFlexGridSizer(4, wxSize(12, 6));
    auto label = [&](const wxString& text) {
        grid->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
    };
    auto value = [&](const wxString& name) {
        auto* t = new wxStaticText(this, wxID_ANY, kNone, wxDefaultPosition, wxSize(110, -1),
                                   wxALIGN_RIGHT | wxST_NO_AUTORESIZE, name);
        grid->Add(t, 0, wxALIGN_CENTER_VERTICAL);
        return t;
    };
    auto unitText = [&](const wxString& text) {
        grid->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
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

    label(_("Cílový zbytkový tlak P_D"));
    m_target = new wxTextCtrl(this, ID_FT_TARGET, wxEmptyString, wxDefaultPosition, wxSize(110, -1),
                              wxTE_RIGHT, wxDefaultValidator, "targetResidual");
    grid->Add(m_target, 0, wxALIGN_CENTER_VERTICAL);
    unitText(m_pressureLabel);
    auto* presets = new wxBoxSizer(wxHORIZONTAL);
    presets->Add(new wxButton(this, ID_FT_PRESET_PSI, _("20 psi (NFPA 291)")), 0, wxRIGHT, 4);
    presets->Add(new wxButton(this, ID_FT_PRESET_MPA, _("0,2 MPa")));
    grid->Add(presets);

    label(_("Zkušební průtok Q_T"));
    m_testFlow = value("testFlow");
    unitText(m_flowLabel);
    m_testFlowGpm =
        new wxStaticText(this, wxID_ANY, kNone, wxDefaultPosition, wxDefaultSize, 0, "testFlowGpm");
    grid->Add(m_testFlowGpm, 0, wxALIGN_CENTER_VERTICAL);

    label(_("Dostupný průtok Q_A"));
    m_availableFlow = value("availableFlow");
    unitText(m_flowLabel);
    m_availableFlowGpm = new wxStaticText(this, wxID_ANY, kNone, wxDefaultPosition, wxDefaultSize,
                                          0, "availableFlowGpm");
    grid->Add(m_availableFlowGpm, 0, wxALIGN_CENTER_VERTICAL);

    label(_("Třída"));
    m_badge = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(60, 26), 0, "classBadge");
    m_badgeText = new wxStaticText(m_badge, wxID_ANY, kNone, wxPoint(0, 4), wxSize(60, 20),
                                   wxALIGN_CENTER_HORIZONTAL | wxST_NO_AUTORESIZE);
    m_badgeText->SetFont(m_badgeText->GetFont().Bold().Larger());
    grid->Add(m_badge, 0, wxALIGN_CENTER_VERTICAL);
    empty();
    empty();
    top->Add(grid, 0, wxLEFT | wxRIGHT, 10);

    m_reason = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(480, -1),
                                0, "reason");
    m_reason->SetForegroundColour(wxColour(180, 0, 0));
    top->Add(m_reason, 0, wxALL, 10);
    m_spans = new wxStaticText(this, wxID_ANY, wxEmptyString);
    top->Add(m_spans, 0, wxLEFT | wxRIGHT, 10);
    top->Add(new wxStaticText(this, wxID_ANY, _("Okraje úseků v grafu lze posunout tažením myší.")),
             0, wxALL, 10);

    m_print = new wxButton(this, ID_FT_PRINT, _("Tisk"));
    m_savePdf = new wxButton(this, ID_FT_SAVE_PDF, _("Uložit PDF…"));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_print, 0, wxRIGHT, 6);
    buttons->Add(m_savePdf, 0, wxRIGHT, 6);
    m_file = new wxButton(this, ID_FT_FILE, _("File under hydrant…"));
    buttons->Add(m_file, 0, wxRIGHT, 6);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, ID_FT_CLOSE, _("Zavrít")));
    SetEscapeId(ID_FT_CLOSE);
    top->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);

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
    canvas.AppendLayer(&bands);

    SetTarget(20.0, PressureScale::Psi);
}

FlowTestDialog::~FlowTestDialog() {
    DetachBands();
}

void FlowTestDialog::KeepBandsOn(GraphView& view) {
    m_view = &view;
    view.AddOverlay(&bands);
}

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

void FlowTestDialog::SetTarget(double value, PressureScale unit) {
    options.targetResidual = value;
    options.targetResidualUnit = unit;
    targetValid = true;
    // Four decimals are plenty to read; the analysis keeps the exact preset.
    const double shown = std::round(ConvertPressure(value, unit, m_pressureScale) * 1e4) / 1e4;
    m_target->ChangeValue(wxString::FromUTF8(FormatNumberEntry(static_cast<float>(shown))));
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
    targetValid = ParseNumberEntry(std::string(m_target->GetValue().utf8_str()), v);
    if (targetValid) {
        options.targetResidual = v;
        options.targetResidualUnit = m_pressureScale;
    }
    Recompute();
}

void FlowTestDialog::TakeBandAsSpan(size_t band) {
    if (band >= bands.bands.size())
        return;
    const TimeSpan span{bands.bands[band].start, bands.bands[band].end};
    if (band == 0)
        options.staticSpan = span;
    else
        options.flowSpan = span;
    Recompute();
}

void FlowTestDialog::Recompute() {
    result = AnalyseFlowTest(recording, options);

    const bool haveStatic = result.staticSpan.has_value();
    const bool haveFlow = result.flowSpan.has_value();
    m_staticPressure->SetLabel(haveStatic ? Fixed(result.staticPressure, 2) : kNone);
    m_residualPressure->SetLabel(haveFlow ? Fixed(result.residualPressure, 2) : kNone);
    m_testFlow->SetLabel(haveFlow ? Fixed(result.testFlow, 1) : kNone);
    m_testFlowGpm->SetLabel(haveFlow && m_toGpm > 0
                                ? "(" + Fixed(result.testFlow * m_toGpm, 1) + " US gal/min)"
                                : kNone);
    const bool ok = targetValid && result.Ok();
    m_availableFlow->SetLabel(ok ? Fixed(result.availableFlow, 1) : kNone);
    m_availableFlowGpm->SetLabel(ok ? "(" + Fixed(result.availableFlowGpm, 1) + " US gal/min)"
                                    : kNone);
    if (ok) {
        const ClassColour c = HydrantClassColour(result.hydrantClass);
        m_badge->SetBackgroundColour(wxColour(c.red, c.green, c.blue));
        m_badgeText->SetForegroundColour(*wxWHITE);
        m_badgeText->SetLabel(HydrantClassName(result.hydrantClass));
        m_reason->SetLabel(wxEmptyString);
    } else {
        m_badge->SetBackgroundColour(GetBackgroundColour());
        m_badgeText->SetForegroundColour(GetForegroundColour());
        m_badgeText->SetLabel(kNone);
        m_reason->SetLabel(_("Bez výsledku: ") +
                           (targetValid
                                ? FlowTestProblemText(result.problem)
                                : _("cílový zbytkový tlak není číslo (např. 1,4 nebo 1.4)")));
    }
    m_badge->Refresh();
    m_print->Enable(targetValid);
    m_savePdf->Enable(targetValid);
    m_file->Enable(targetValid && result.Ok());

    // Hand-set spans are shown as set, not snapped to the samples they hold, so that an edge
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
    place(bands.bands[0], options.staticSpan, result.staticSpan);
    place(bands.bands[1], options.flowSpan, result.flowSpan);
    auto spanText = [](const mpBands::Band& b) {
        return b.shown ? Fixed(std::min(b.start, b.end), 1) + _(" až ") +
                             Fixed(std::max(b.start, b.end), 1) + " s"
                       : kNone;
    };
    m_spans->SetLabel(_("Statický úsek: ") + spanText(bands.bands[0]) + _(";  průtokový úsek: ") +
                      spanText(bands.bands[1]));
    Layout();
    if (m_canvas)
        m_canvas->Refresh(false);
}

FlowTestReport FlowTestDialog::Report() const {
    return MakeFlowTestReport(recording, result, flowUnit);
}

void FlowTestDialog::OnPrint(wxCommandEvent&) {
    PrintSetup setup = MakePrintSetup();
    wxPrinter printer(&setup.printDialogData);
    FlowTestPrintout printout(_("Zkouška hydrantu"), Report());
    if (!printer.Print(this, &printout, true))
        ReportPrintFailure(this, wxPrinter::GetLastError());
}

void FlowTestDialog::OnSavePdf(wxCommandEvent&) {
    wxFileDialog dialog(this, _("Uložit zprávu jako"), FileDialogStartFolder(), "", _("PDF (*.pdf)|*.pdf"),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize,
                        "filedlg");
    dialog.SetName("filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return;
    RememberFileDialogFolder(dialog);
    const wxString path = AppendExtensionIfMissing(ChosenPath(dialog), ".pdf");
    std::string error;
    if (!WriteFlowTestReportPdf(Report(), FileNameBytes(path), error))
        wxLogError("%s", wxString::Format(_("Zprávu nelze uložit do souboru %s: %s"), path,
                                          wxString::FromUTF8(error)));
}

void FlowTestDialog::OnCloseButton(wxCommandEvent&) {
    Close();
}

void FlowTestDialog::OnClose(wxCloseEvent&) {
    DetachBands();
    Destroy();
}

// clang-format off
wxBEGIN_EVENT_TABLE(FlowTestDialog, wxDialog)
    EVT_BUTTON(ID_FT_PRESET_PSI, FlowTestDialog::OnPresetPsi)
    EVT_BUTTON(ID_FT_PRESET_MPA, FlowTestDialog::OnPresetMpa)
    EVT_TEXT(ID_FT_TARGET, FlowTestDialog::OnTargetText)
    EVT_BUTTON(ID_FT_PRINT, FlowTestDialog::OnPrint)
    EVT_BUTTON(ID_FT_SAVE_PDF, FlowTestDialog::OnSavePdf)
    EVT_BUTTON(ID_FT_FILE, FlowTestDialog::OnFileUnderHydrant)
    EVT_BUTTON(ID_FT_CLOSE, FlowTestDialog::OnCloseButton)
    EVT_CLOSE(FlowTestDialog::OnClose)
wxEND_EVENT_TABLE()
    // clang-format on

void FlowTestDialog::OnFileUnderHydrant(wxCommandEvent&) {
    FileFlowTestUnderHydrant(this, recording, options);
}
