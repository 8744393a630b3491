#include "dialogs/HydrantsWindow.h"

#include "app/FileDialogs.h"
#include "i18n/Messages.h"
#include "i18n/NumberText.h"
#include "i18n/Translate.h"
#include "files/FileNameBytes.h"
#include "files/SameFile.h"
#include "formats/Formats.h"
#include "recordings/WorkspaceFile.h"
#include "register/FiledTestReport.h"
#include "register/RegisterSettings.h"
#include "settings/AppSettings.h"
#include "units/UnitLabels.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcbuffer.h>
#include <wx/filedlg.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

const char* const kHydrantsWindowName = "hydrants";

namespace {

wxString W(const std::string& s) {
    return wxString::FromUTF8(s);
}

wxString Flow(double gpm) {
    return wxString::Format("%.0f", gpm);
}

wxColour ClassColour(const std::string& c) {
    // NFPA 291 cap colours: light blue, green, orange, red.
    if (c == "AA")
        return wxColour(70, 150, 230);
    if (c == "A")
        return wxColour(40, 160, 60);
    if (c == "B")
        return wxColour(240, 140, 20);
    return wxColour(210, 30, 30);
}

// Years since 2000 of "YYYY-MM-DD …", for the plot's abscissa.
double YearOf(const std::string& date) {
    int y = 0, m = 1, d = 1;
    std::sscanf(date.c_str(), "%d-%d-%d", &y, &m, &d);
    return y + (m - 1) / 12.0 + (d - 1) / 365.0;
}

} // namespace

std::string ProgramRegisterLocation(std::string& error, int* intervalMonths) {
    const RegisterSettings s = LoadRegisterSettings(RegisterSettingsPathBeside(SettingsFilePath()));
    if (intervalMonths)
        *intervalMonths = s.dueIntervalMonths;
    return RegisterLocation(s, error);
}

namespace {
// The passwords given this run, by server (the connection string without a password).
std::map<std::string, std::string>& GivenPasswords() {
    static std::map<std::string, std::string> given;
    return given;
}
} // namespace

bool WindowPasswords::Password(const std::string& where, std::string& password) {
    auto known = GivenPasswords().find(where);
    if (known != GivenPasswords().end()) {
        password = known->second;
        return true;
    }
    wxPasswordEntryDialog dialog(
        m_parent,
        wxString::Format(_("The hydrant register's server %s asks for a password:"), W(where)),
        _("Hydrant register"));
    if (dialog.ShowModal() != wxID_OK)
        return false;
    password = std::string(dialog.GetValue().utf8_str());
    GivenPasswords()[where] = password;
    return true;
}

void WindowPasswords::Refused(const std::string& where) {
    GivenPasswords().erase(where);
}

HydrantHistoryPlot::HydrantHistoryPlot(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(420, 160), wxBORDER_SUNKEN,
              "history plot") {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &HydrantHistoryPlot::OnPaint, this);
}

void HydrantHistoryPlot::SetTests(const std::vector<FiledTest>& tests) {
    m_tests = tests;
    Refresh();
}

void HydrantHistoryPlot::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    Draw(dc, GetClientSize());
}

void HydrantHistoryPlot::Draw(wxDC& dc, const wxSize& size) const {
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    dc.SetTextForeground(*wxBLACK);
    dc.SetFont(*wxSMALL_FONT);
    const int left = 48, right = 12, top = 18, bottom = 22;
    const int w = size.x - left - right, h = size.y - top - bottom;
    if (w < 20 || h < 20)
        return;
    dc.DrawText(_("Available flow at 20 psi (US gal/min)"), left, 2);
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawLine(left, top, left, top + h);
    dc.DrawLine(left, top + h, left + w, top + h);
    if (m_tests.empty()) {
        dc.DrawText(_("No test yet"), left + 10, top + h / 2 - 6);
        return;
    }
    double y0 = m_tests.front().testedAt.empty() ? 0 : YearOf(m_tests.front().testedAt);
    double y1 = y0, q1 = 0;
    for (const FiledTest& t : m_tests) {
        y0 = std::min(y0, YearOf(t.testedAt));
        y1 = std::max(y1, YearOf(t.testedAt));
        q1 = std::max(q1, t.availableFlow20Gpm);
    }
    y0 = std::floor(y0);
    y1 = std::max(std::floor(y1) + 1, y0 + 1);
    // The flow axis from 0 to a round step above the largest flow.
    const double step = q1 > 2000 ? 1000 : q1 > 1000 ? 500 : 250;
    q1 = std::max(step, std::ceil(q1 / step) * step);
    auto px = [&](double year) { return left + static_cast<int>((year - y0) / (y1 - y0) * w); };
    auto py = [&](double q) { return top + h - static_cast<int>(q / q1 * h); };
    dc.SetPen(wxPen(wxColour(220, 220, 220)));
    for (double q = step; q <= q1 + 1e-9; q += step) {
        dc.DrawLine(left + 1, py(q), left + w, py(q));
        const wxString label = wxString::Format("%.0f", q);
        dc.DrawText(label, left - 4 - dc.GetTextExtent(label).x, py(q) - 6);
    }
    const int years = static_cast<int>(y1 - y0);
    for (int k = 0; k <= years; k += std::max(1, years / 8)) {
        const wxString label = wxString::Format("%d", static_cast<int>(y0) + k);
        dc.DrawText(label, px(y0 + k) - dc.GetTextExtent(label).x / 2, top + h + 4);
    }
    std::vector<wxPoint> line;
    for (const FiledTest& t : m_tests)
        line.emplace_back(px(YearOf(t.testedAt)), py(t.availableFlow20Gpm));
    dc.SetPen(wxPen(wxColour(40, 80, 160), 2));
    if (line.size() > 1)
        dc.DrawLines(static_cast<int>(line.size()), line.data());
    for (size_t i = 0; i < line.size(); ++i) {
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(wxBrush(ClassColour(m_tests[i].hydrantClass)));
        dc.DrawCircle(line[i], 4);
    }
}

enum { ID_HY_FILTER = wxID_HIGHEST + 300, ID_HY_LIST, ID_HY_TESTS, ID_HY_OPEN, ID_HY_REPORT, ID_HY_EXPORT };

HydrantsWindow::HydrantsWindow(wxWindow* parent, const std::string& location, int intervalMonths,
                               OpenRecording open)
    : wxFrame(parent, wxID_ANY, _("Hydrants"), wxDefaultPosition, wxSize(980, 640),
              wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT, kHydrantsWindowName),
      m_intervalMonths(intervalMonths), m_openRecording(std::move(open)) {
    auto* panel = new wxPanel(this);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* filterRow = new wxBoxSizer(wxHORIZONTAL);
    filterRow->Add(new wxStaticText(panel, wxID_ANY, _("Show:")), 0,
                   wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_filter = new wxChoice(panel, ID_HY_FILTER);
    m_filter->Append(_("all"));
    m_filter->Append(_("due"));
    m_filter->Append(_("never tested"));
    m_filter->SetSelection(0);
    filterRow->Add(m_filter, 0, wxRIGHT, 12);
    m_status = new wxStaticText(panel, wxID_ANY, wxEmptyString);
    filterRow->Add(m_status, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(filterRow, 0, wxEXPAND | wxALL, 8);

    m_hydrants = new wxListCtrl(panel, ID_HY_LIST, wxDefaultPosition, wxSize(-1, 220),
                                wxLC_REPORT | wxLC_SINGLE_SEL);
    const wxString hydrantColumns[] = {_("Hydrant"), _("Label"), _("Last test"), _("Class"),
                                       _("Available flow at 20 psi (US gal/min)"), _("Due")};
    const int hydrantWidths[] = {100, 190, 130, 50, 250, 200};
    for (int c = 0; c < 6; ++c)
        m_hydrants->AppendColumn(hydrantColumns[c], wxLIST_FORMAT_LEFT, hydrantWidths[c]);
    top->Add(m_hydrants, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);

    auto* lower = new wxBoxSizer(wxHORIZONTAL);
    m_tests = new wxListCtrl(panel, ID_HY_TESTS, wxDefaultPosition, wxSize(-1, 180),
                             wxLC_REPORT | wxLC_SINGLE_SEL);
    const wxString testColumns[] = {_("Tested"), _("Technician"), _("Static"), _("Residual"),
                                    _("Test flow"), _("At 20 psi (US gal/min)"), _("Class")};
    const int testWidths[] = {140, 100, 70, 70, 90, 90, 50};
    for (int c = 0; c < 7; ++c)
        m_tests->AppendColumn(testColumns[c], wxLIST_FORMAT_LEFT, testWidths[c]);
    lower->Add(m_tests, 1, wxEXPAND | wxRIGHT, 8);
    m_plot = new HydrantHistoryPlot(panel);
    lower->Add(m_plot, 0, wxEXPAND);
    top->Add(lower, 0, wxEXPAND | wxALL, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_open = new wxButton(panel, ID_HY_OPEN, _("Open as recording"));
    buttons->Add(m_open, 0, wxRIGHT, 6);
    m_report = new wxButton(panel, ID_HY_REPORT, _("Report (PDF)…"));
    buttons->Add(m_report);
    buttons->AddStretchSpacer();
    m_export = new wxButton(panel, ID_HY_EXPORT, _("Export…"));
    buttons->Add(m_export);
    EnableTestButtons(false);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    panel->SetSizer(top);

    m_filter->Bind(wxEVT_CHOICE, &HydrantsWindow::OnFilter, this);
    m_hydrants->Bind(wxEVT_LIST_ITEM_SELECTED, &HydrantsWindow::OnHydrantSelected, this);
    m_tests->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { EnableTestButtons(true); });
    m_tests->Bind(wxEVT_LIST_ITEM_ACTIVATED, &HydrantsWindow::OnTestActivated, this);
    m_open->Bind(wxEVT_BUTTON, &HydrantsWindow::OnOpen, this);
    m_report->Bind(wxEVT_BUTTON, &HydrantsWindow::OnReport, this);
    m_export->Bind(wxEVT_BUTTON, &HydrantsWindow::OnExport, this);

    std::string error;
    WindowPasswords passwords(this);
    m_register = HydrantRegister::Open(location, error, &passwords);
    if (!m_register) {
        m_status->SetLabel(W(error));
        wxLogError("%s", W(error));
        return;
    }
    Reload();
}

void HydrantsWindow::Reload() {
    if (!m_register)
        return;
    HydrantQuery query;
    query.filter = static_cast<HydrantFilter>(std::max(0, m_filter->GetSelection()));
    query.intervalMonths = m_intervalMonths;
    std::string error;
    if (!m_register->ListHydrants(query, m_rows, error)) {
        wxLogError("%s", W(error));
        return;
    }
    m_hydrants->Freeze();
    m_hydrants->DeleteAllItems();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const HydrantStatus& s = m_rows[i];
        const long row = m_hydrants->InsertItem(static_cast<long>(i), W(s.hydrant.identifier));
        m_hydrants->SetItem(row, 1, W(s.hydrant.label));
        if (s.lastTest) {
            m_hydrants->SetItem(row, 2, W(s.lastTest->testedAt.substr(0, 16)));
            m_hydrants->SetItem(row, 3, W(s.lastTest->hydrantClass));
            m_hydrants->SetItem(row, 4, Flow(s.lastTest->availableFlow20Gpm));
            m_hydrants->SetItem(row, 5, W(s.dueDate) + (s.due ? _(" (due)") : wxString()));
            if (s.due)
                m_hydrants->SetItemTextColour(row, wxColour(180, 0, 0));
        } else {
            m_hydrants->SetItem(row, 2, _("never tested"));
        }
    }
    m_hydrants->Thaw();
    m_status->SetLabel(wxString::Format(wxPLURAL("%zu hydrant", "%zu hydrants", m_rows.size()),
                                        m_rows.size()));
    m_tests->DeleteAllItems();
    m_history.clear();
    m_plot->SetTests(m_history);
    EnableTestButtons(false);
}

void HydrantsWindow::SelectHydrant(long row) {
    if (!m_register || row < 0 || row >= static_cast<long>(m_rows.size()))
        return;
    std::string error;
    if (!m_register->History(m_rows[static_cast<size_t>(row)].hydrant.id, m_history, error)) {
        wxLogError("%s", W(error));
        return;
    }
    m_tests->Freeze();
    m_tests->DeleteAllItems();
    for (size_t i = 0; i < m_history.size(); ++i) {
        const FiledTest& t = m_history[i];
        const wxString p = " " + PressureUnitLabel(t.Units().pressure);
        const long r = m_tests->InsertItem(static_cast<long>(i), W(t.testedAt.substr(0, 16)));
        m_tests->SetItem(r, 1, W(t.technician));
        m_tests->SetItem(r, 2, ShownNumber(t.staticPressure, 2) + p);
        m_tests->SetItem(r, 3, ShownNumber(t.residualPressure, 2) + p);
        m_tests->SetItem(r, 4, wxString::Format("%.0f ", t.testFlow) +
                                   FlowUnitReportName(ReportedFlowUnit(t.metric, t.Units().flow)));
        m_tests->SetItem(r, 5, Flow(t.availableFlow20Gpm));
        m_tests->SetItem(r, 6, W(t.hydrantClass));
    }
    m_tests->Thaw();
    m_plot->SetTests(m_history);
    EnableTestButtons(false);
}

void HydrantsWindow::OpenSelectedTest() {
    const long row = m_tests->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (!m_register || row < 0 || row >= static_cast<long>(m_history.size()))
        return;
    Storage recording("", 0, 1, false, 0, 0);
    std::string error;
    if (!m_register->LoadRecording(m_history[static_cast<size_t>(row)].id, recording, error)) {
        wxLogError("%s", W(error));
        return;
    }
    if (m_openRecording)
        m_openRecording(std::move(recording));
}

void HydrantsWindow::OnFilter(wxCommandEvent&) {
    Reload();
}

void HydrantsWindow::OnHydrantSelected(wxListEvent& event) {
    SelectHydrant(event.GetIndex());
}

void HydrantsWindow::OnTestActivated(wxListEvent&) {
    OpenSelectedTest();
}

void HydrantsWindow::OnOpen(wxCommandEvent&) {
    OpenSelectedTest();
}

void HydrantsWindow::EnableTestButtons(bool enable) {
    m_open->Enable(enable);
    m_report->Enable(enable);
}

bool HydrantsWindow::IsWorkspaceFile(const wxString& path) const {
    if (!m_workspaceFile || !IsSameFile(FileNameBytes(path), FileNameBytes(m_workspaceFile())))
        return false;
    wxLogError(_(kMsgOutputIsInput), path);
    return true;
}

bool HydrantsWindow::SaveSelectedTestReport(const wxString& path) {
    if (IsWorkspaceFile(path))
        return false;
    const long row = m_tests->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (!m_register || row < 0 || row >= static_cast<long>(m_history.size()))
        return false;
    std::string error;
    const std::optional<FlowTestReport> report =
        FiledTestReport(*m_register, m_history[static_cast<size_t>(row)].id, error);
    wxString why = W(error);
    if (report && WriteFlowTestReportPdf(*report, FileNameBytes(path), why))
        return true;
    wxLogError("%s", wxString::Format(_("The report cannot be saved to %s: %s"), path, why));
    return false;
}

void HydrantsWindow::OnReport(wxCommandEvent&) {
    wxFileDialog dialog(this, _("Save the report as"), FileDialogStartFolder(), "",
                        _("PDF (*.pdf)|*.pdf"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT,
                        wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return;
    RememberFileDialogFolder(dialog);
    SaveSelectedTestReport(AppendExtensionIfMissing(ChosenPath(dialog), ".pdf"));
}

bool HydrantsWindow::ExportRegister(const wxString& path, ExportFormat format) {
    static const char* const kNames[] = {"geojson", "csv", "xlsx"};
    return ExportRegister(path, *FindRegisterFormat(kNames[static_cast<int>(format)]));
}

bool HydrantsWindow::ExportRegister(const wxString& path, const RegisterFormat& format) {
    if (!m_register || IsWorkspaceFile(path))
        return false;
    HydrantQuery query;
    query.intervalMonths = m_intervalMonths;
    query.withNotes = true;
    std::vector<HydrantStatus> rows;
    std::vector<FiledTest> tests;
    std::string error;
    if (!m_register->ListHydrants(query, rows, error) ||
        (format.needsTests && !m_register->AllTests(tests, error))) {
        wxLogError("%s", W(error));
        return false;
    }
    const RegisterExportResult r = format.write({rows, tests}, FileNameBytes(path));
    if (!r.ok) {
        wxLogError("%s", W(r.error));
        return false;
    }
    wxString done = wxString::Format(wxPLURAL("Wrote %zu hydrant to %s", "Wrote %zu hydrants to %s",
                                              r.written),
                                     r.written, path);
    if (r.skipped)
        done += wxString::Format(_(" (%zu without coordinates left out)"), r.skipped);
    m_status->SetLabel(done);
    return true;
}

void HydrantsWindow::OnExport(wxCommandEvent&) {
    const std::vector<const RegisterFormat*> offered = AvailableRegisterFormats();
    wxFileDialog dialog(this, _("Export the register"), FileDialogStartFolder(), "",
                        FileDialogWildcard(offered), wxFD_SAVE | wxFD_OVERWRITE_PROMPT,
                        wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return;
    RememberFileDialogFolder(dialog);
    const int last = static_cast<int>(offered.size()) - 1;
    const RegisterFormat& format =
        *offered[static_cast<size_t>(std::clamp(dialog.GetFilterIndex(), 0, last))];
    ExportRegister(AppendExtensionIfMissing(ChosenPath(dialog), format.extension), format);
}
