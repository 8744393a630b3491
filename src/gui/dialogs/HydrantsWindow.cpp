/*
 * Shows a hydrant register in a window and lets the user reopen, compare, report on, export,
 * correct and delete what it holds. Reload fills the hydrant table from the register; selecting a
 * row calls SelectHydrant, which fills the tests table, the plot and the list of changes. Table
 * rows are plain indexes into m_rows, m_history and m_trail, so a table and its vector have to be
 * refilled together. A successful change leads back to Reload, directly or through ShowChanged.
 * When the register could not be opened m_register stays null, and the methods that need it return
 * early.
 */
#include "dialogs/HydrantsWindow.h"

#include "app/FileDialogs.h"
#include "dialogs/RegisterEditDialog.h"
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
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>

const char* const kHydrantsWindowName = "hydrants";

namespace {

// The register and file code hold UTF-8 in std::string while wxWidgets takes wxString; text
// crosses over through this function and U8. FromUTF8 gives an empty string when the bytes are not
// valid UTF-8.
wxString W(const std::string& s) {
    return wxString::FromUTF8(s);
}

std::string U8(const wxString& s) {
    return std::string(s.utf8_str());
}

// Rounds to a whole number for display: 1234.6 is shown as 1235.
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
    // Whatever is not AA, A or B ends here, an empty class included.
    return wxColour(210, 30, 30);
}

// Years since 2000 of "YYYY-MM-DD …", for the plot's abscissa.
double YearOf(const std::string& date) {
    // The month and day start at 1, so a text that breaks off early still counts from the start of
    // its year: "2024" gives 2024.0.
    int y = 0, m = 1, d = 1;
    std::sscanf(date.c_str(), "%d-%d-%d", &y, &m, &d);
    // "2024-07-01" gives 2024 + 6/12 + 0/365 = 2024.5. December 31 gives 11/12 + 30/365, about
    // 0.999, so a date never spills into the next year and the order of dates is kept.
    return y + (m - 1) / 12.0 + (d - 1) / 365.0;
}

} // namespace

// Reads the settings file anew at each call. The two numbers are handed out before the location is
// worked out, so a caller gets them even when the location fails and error is set; a null pointer
// skips that number.
std::string ProgramRegisterLocation(std::string& error, int* intervalMonths, int* fallPercent) {
    const RegisterSettings s = LoadRegisterSettings(RegisterSettingsPathBeside(SettingsFilePath()));
    if (intervalMonths)
        *intervalMonths = s.dueIntervalMonths;
    if (fallPercent)
        *fallPercent = s.flowFallPercent;
    return RegisterLocation(s, error);
}

namespace {
// The passwords given this run, by server (the connection string without a password).
std::map<std::string, std::string>& GivenPasswords() {
    // Being a function-local static, the map is created at the first call and shared by all
    // WindowPasswords objects, so a second window does not ask again for the same server.
    static std::map<std::string, std::string> given;
    return given;
}
} // namespace

// An answer given earlier is returned without a dialog. Cancelling returns false, leaves password
// as it was and stores nothing, so the next call asks again.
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
    // Stored before it is known whether the server accepts it; Refused takes it out again if not.
    GivenPasswords()[where] = password;
    return true;
}

// Without this the next call of Password would find the rejected answer in the map and return it
// again without asking.
void WindowPasswords::Refused(const std::string& where) {
    GivenPasswords().erase(where);
}

HydrantHistoryPlot::HydrantHistoryPlot(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(420, 160), wxBORDER_SUNKEN,
              "history plot") {
    // wxAutoBufferedPaintDC in OnPaint requires this style. It also stops the system from erasing
    // the background first, which would flicker; Draw clears the whole area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &HydrantHistoryPlot::OnPaint, this);
}

void HydrantHistoryPlot::SetTests(const std::vector<FiledTest>& tests) {
    // A copy is kept, so the window may clear or refill its own vector afterwards without touching
    // what a later repaint draws.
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
    // The margins make room for the flow labels on the left, the title above and the years below.
    // A size of 420 by 160 leaves a plot of 360 by 120 pixels.
    const int left = 48, right = 12, top = 18, bottom = 22;
    const int w = size.x - left - right, h = size.y - top - bottom;
    // Too small to plot: the area stays white. This also keeps the sizes below positive.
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
    // The range starts from the first test and is widened by the loop, so the tests need not be in
    // order of date for the axis to hold them all.
    double y0 = m_tests.front().testedAt.empty() ? 0 : YearOf(m_tests.front().testedAt);
    double y1 = y0, q1 = 0;
    for (const FiledTest& t : m_tests) {
        y0 = std::min(y0, YearOf(t.testedAt));
        y1 = std::max(y1, YearOf(t.testedAt));
        q1 = std::max(q1, t.availableFlow20Gpm);
    }
    // The axis runs over whole years and is at least one year long, so px never divides by zero. A
    // single test at 2024.5 gives an axis from 2024 to 2025.
    y0 = std::floor(y0);
    y1 = std::max(std::floor(y1) + 1, y0 + 1);
    // The flow axis from 0 to a round step above the largest flow.
    const double step = q1 > 2000 ? 1000 : q1 > 1000 ? 500 : 250;
    // A largest flow of 1340 takes the step 500 and rounds up to 1500, with grid lines at 500,
    // 1000 and 1500. With no flow above 0 the axis still reaches 250, which keeps py from dividing
    // by zero.
    q1 = std::max(step, std::ceil(q1 / step) * step);
    // On an axis from 2022 to 2025 and 360 pixels wide, 2023.5 lies halfway, at 48 + 180 = 228.
    auto px = [&](double year) { return left + static_cast<int>((year - y0) / (y1 - y0) * w); };
    // Pixels count downwards, so the flow is taken off the bottom edge: 750 of 1500 at a height of
    // 120 gives 18 + 120 - 60 = 78.
    auto py = [&](double q) { return top + h - static_cast<int>(q / q1 * h); };
    dc.SetPen(wxPen(wxColour(220, 220, 220)));
    // The small allowance keeps a rounding error from dropping the topmost grid line.
    for (double q = step; q <= q1 + 1e-9; q += step) {
        dc.DrawLine(left + 1, py(q), left + w, py(q));
        const wxString label = wxString::Format("%.0f", q);
        dc.DrawText(label, left - 4 - dc.GetTextExtent(label).x, py(q) - 6);
    }
    const int years = static_cast<int>(y1 - y0);
    // Thins the labels on a long axis: 17 years give 17 / 8 = 2, so every second year is named.
    // Below 8 years the division gives 0, and the max with 1 keeps the loop moving.
    for (int k = 0; k <= years; k += std::max(1, years / 8)) {
        const wxString label = wxString::Format("%d", static_cast<int>(y0) + k);
        dc.DrawText(label, px(y0 + k) - dc.GetTextExtent(label).x / 2, top + h + 4);
    }
    // Points are kept in the order of m_tests, so that line[i] and m_tests[i] are the same test
    // when the dots are coloured below. The joining line follows that order too.
    std::vector<wxPoint> line;
    for (const FiledTest& t : m_tests)
        line.emplace_back(px(YearOf(t.testedAt)), py(t.availableFlow20Gpm));
    dc.SetPen(wxPen(wxColour(40, 80, 160), 2));
    // A line needs two points; a single test is shown by its dot alone.
    if (line.size() > 1)
        dc.DrawLines(static_cast<int>(line.size()), line.data());
    // Drawn after the line, so that the dots lie on top of it.
    for (size_t i = 0; i < line.size(); ++i) {
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(wxBrush(ClassColour(m_tests[i].hydrantClass)));
        dc.DrawCircle(line[i], 4);
    }
}

enum {
    // Starts above wxID_HIGHEST so that these ids cannot collide with the stock ids of wxWidgets.
    ID_HY_FILTER = wxID_HIGHEST + 300,
    ID_HY_LIST,
    ID_HY_TESTS,
    ID_HY_OPEN,
    ID_HY_REPORT,
    ID_HY_EXPORT,
    ID_HY_EDIT_TEST,
    ID_HY_DELETE_TEST,
    ID_HY_EDIT_HYDRANT,
    ID_HY_DELETE_HYDRANT,
};

namespace {

// What an entry of the audit trail did, for the Changes table.
wxString ChangeText(const AuditEntry& e) {
    // An entry without a test id gives 0; the number is used only in the two texts about tests.
    const long long test = e.testId ? static_cast<long long>(*e.testId) : 0;
    if (e.action == "edit-hydrant")
        return _("hydrant corrected");
    if (e.action == "delete-hydrant")
        return _("hydrant deleted");
    if (e.action == "edit-test")
        return wxString::Format(_("test %lld corrected"), test);
    if (e.action == "delete-test")
        return wxString::Format(_("test %lld deleted"), test);
    // An action not known here is shown as the register stores it rather than left blank.
    return W(e.action);
}

} // namespace

// Builds the controls first and opens the register last, because a failure is written to m_status
// and Reload works on all the tables and buttons. The frame floats on its parent, so parent must
// not be null.
HydrantsWindow::HydrantsWindow(wxWindow* parent, const std::string& location, int intervalMonths,
                               OpenRecording open)
    : wxFrame(parent, wxID_ANY, _("Hydrants"), wxDefaultPosition, wxSize(980, 780),
              wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT, kHydrantsWindowName),
      m_intervalMonths(intervalMonths), m_openRecording(std::move(open)) {
    auto* panel = new wxPanel(this);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* filterRow = new wxBoxSizer(wxHORIZONTAL);
    filterRow->Add(new wxStaticText(panel, wxID_ANY, _("Show:")), 0,
                   wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_filter = new wxChoice(panel, ID_HY_FILTER);
    // The order of these entries is part of the logic: Reload casts the selected index straight to
    // HydrantFilter.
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
    // Reload writes its cells by these positions, 0 to 6. A column added or moved has to be
    // changed here, in the widths, in the loop's count and in Reload.
    const wxString hydrantColumns[] = {_("Hydrant"),
                                       _("Label"),
                                       _("Last test"),
                                       _("Class"),
                                       _("Available flow at 20 psi (US gal/min)"),
                                       _("Due"),
                                       _("Change since the test before")};
    const int hydrantWidths[] = {100, 190, 130, 50, 250, 200, 190};
    for (int c = 0; c < 7; ++c)
        m_hydrants->AppendColumn(hydrantColumns[c], wxLIST_FORMAT_LEFT, hydrantWidths[c]);
    top->Add(m_hydrants, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);

    auto* lower = new wxBoxSizer(wxHORIZONTAL);
    m_tests = new wxListCtrl(panel, ID_HY_TESTS, wxDefaultPosition, wxSize(-1, 180),
                             wxLC_REPORT | wxLC_SINGLE_SEL);
    // SelectHydrant fills these by position, 0 to 10. The loop takes its count from this array, so
    // testWidths must have as many entries.
    const wxString testColumns[] = {
        _("Tested"),      _("Technician"),   _("Static"),
        _("Residual"),    _("Test flow"),    _("At 20 psi (US gal/min)"),
        _("Class"),       _("Flowing time"), _("Water used"),
        _("Report form"), _("Notes")};
    const int testWidths[] = {140, 100, 70, 70, 90, 90, 50, 80, 90, 90, 200};
    for (size_t c = 0; c < std::size(testColumns); ++c)
        m_tests->AppendColumn(testColumns[c], wxLIST_FORMAT_LEFT, testWidths[c]);
    lower->Add(m_tests, 1, wxEXPAND | wxRIGHT, 8);
    m_plot = new HydrantHistoryPlot(panel);
    lower->Add(m_plot, 0, wxEXPAND);
    top->Add(lower, 0, wxEXPAND | wxALL, 8);

    top->Add(new wxStaticText(panel, wxID_ANY, _("Corrections and deletions:")), 0,
             wxLEFT | wxRIGHT, 8);
    m_changes = new wxListCtrl(panel, wxID_ANY, wxDefaultPosition, wxSize(-1, 120),
                               wxLC_REPORT | wxLC_SINGLE_SEL, wxDefaultValidator, "changes");
    // The same holds here: SelectHydrant fills positions 0 to 4, and the loop's count is written
    // out.
    const wxString changeColumns[] = {_("When (UTC)"), _("Who"), _("Change"), _("Reason"),
                                      _("Values before")};
    const int changeWidths[] = {160, 90, 130, 230, 340};
    for (int c = 0; c < 5; ++c)
        m_changes->AppendColumn(changeColumns[c], wxLIST_FORMAT_LEFT, changeWidths[c]);
    top->Add(m_changes, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_open = new wxButton(panel, ID_HY_OPEN, _("Open as recording"));
    buttons->Add(m_open, 0, wxRIGHT, 6);
    m_compare = new wxButton(panel, wxID_ANY, _("Compare on the graph"));
    m_compare->SetToolTip(_("Draws the test's recording over the one the main window shows"));
    buttons->Add(m_compare, 0, wxRIGHT, 6);
    m_report = new wxButton(panel, ID_HY_REPORT, _("Report (PDF)…"));
    buttons->Add(m_report, 0, wxRIGHT, 6);
    m_editTest = new wxButton(panel, ID_HY_EDIT_TEST, _("Edit test…"));
    buttons->Add(m_editTest, 0, wxRIGHT, 6);
    m_deleteTest = new wxButton(panel, ID_HY_DELETE_TEST, _("Delete test…"));
    buttons->Add(m_deleteTest);
    buttons->AddStretchSpacer();
    m_editHydrant = new wxButton(panel, ID_HY_EDIT_HYDRANT, _("Edit hydrant…"));
    buttons->Add(m_editHydrant, 0, wxRIGHT, 6);
    m_deleteHydrant = new wxButton(panel, ID_HY_DELETE_HYDRANT, _("Delete hydrant…"));
    buttons->Add(m_deleteHydrant, 0, wxRIGHT, 18);
    m_export = new wxButton(panel, ID_HY_EXPORT, _("Export…"));
    buttons->Add(m_export);
    // Nothing is selected yet, so the buttons that act on a test or a hydrant start disabled;
    // Export needs no selection and stays enabled.
    EnableTestButtons(false);
    EnableHydrantButtons(false);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    panel->SetSizer(top);

    m_filter->Bind(wxEVT_CHOICE, &HydrantsWindow::OnFilter, this);
    m_hydrants->Bind(wxEVT_LIST_ITEM_SELECTED, &HydrantsWindow::OnHydrantSelected, this);
    // Only switches the buttons on. Which test they act on is looked up in the table when one is
    // pressed.
    m_tests->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { EnableTestButtons(true); });
    m_tests->Bind(wxEVT_LIST_ITEM_ACTIVATED, &HydrantsWindow::OnTestActivated, this);
    m_open->Bind(wxEVT_BUTTON, &HydrantsWindow::OnOpen, this);
    m_compare->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CompareSelectedTest(); });
    m_report->Bind(wxEVT_BUTTON, &HydrantsWindow::OnReport, this);
    m_export->Bind(wxEVT_BUTTON, &HydrantsWindow::OnExport, this);
    // The lambdas drop the bool that the edit and delete methods return; it is of use to callers
    // other than the buttons.
    m_editTest->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EditSelectedTest(); });
    m_deleteTest->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteSelectedTest(); });
    m_editHydrant->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EditSelectedHydrant(); });
    m_deleteHydrant->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteSelectedHydrant(); });

    std::string error;
    WindowPasswords passwords(this);
    m_register = HydrantRegister::Open(location, error, &passwords);
    // The window stays up with the reason in its status line, and IsOpen tells the caller that
    // there is no register behind it.
    if (!m_register) {
        m_status->SetLabel(W(error));
        // Passed through "%s" because the text may contain a percent sign, which would otherwise
        // be read as a format.
        wxLogError("%s", W(error));
        return;
    }
    Reload();
}

// Fills the hydrant table for the chosen filter and drops the selection with all that hangs on it.
// Callers that want a hydrant selected afterwards go through ShowChanged.
void HydrantsWindow::Reload() {
    if (!m_register)
        return;
    HydrantQuery query;
    // GetSelection returns -1 when nothing is chosen; the max turns that into 0, the entry "all".
    query.filter = static_cast<HydrantFilter>(std::max(0, m_filter->GetSelection()));
    query.intervalMonths = m_intervalMonths;
    query.fallPercent = m_fallPercent;
    std::string error;
    if (!m_register->ListHydrants(query, m_rows, error)) {
        wxLogError("%s", W(error));
        return;
    }
    // Freeze holds back repainting while the rows are rebuilt. It has to be matched by Thaw, so no
    // return may come in between.
    m_hydrants->Freeze();
    m_hydrants->DeleteAllItems();
    // Row i of the table is m_rows[i]. SelectHydrant and SelectedHydrant rely on this, so the
    // table must not be sorted by itself.
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const HydrantStatus& s = m_rows[i];
        const long row = m_hydrants->InsertItem(static_cast<long>(i), W(s.hydrant.identifier));
        m_hydrants->SetItem(row, 1, W(s.hydrant.label));
        if (s.lastTest) {
            // Cuts the seconds off: "2024-05-06 14:30:12" becomes "2024-05-06 14:30". A shorter
            // text is taken whole.
            m_hydrants->SetItem(row, 2, W(s.lastTest->testedAt.substr(0, 16)));
            m_hydrants->SetItem(row, 3, W(s.lastTest->hydrantClass));
            m_hydrants->SetItem(row, 4, Flow(s.lastTest->availableFlow20Gpm));
            m_hydrants->SetItem(row, 5, W(s.dueDate) + (s.due ? _(" (due)") : wxString()));
            // Without a value to compare, the cell stays empty instead of showing a change of 0.
            if (const std::optional<double> change = s.ChangePercent())
                m_hydrants->SetItem(row, 6,
                                    W(FlowChangeText(*change)) +
                                        (s.fallFlagged ? _(" (fall)") : wxString()));
            if (s.due || s.fallFlagged)
                m_hydrants->SetItemTextColour(row, wxColour(180, 0, 0));
        } else {
            // The columns after this one stay empty, the due date included.
            m_hydrants->SetItem(row, 2, _("never tested"));
        }
    }
    m_hydrants->Thaw();
    wxString status =
        wxString::Format(wxPLURAL("%zu hydrant", "%zu hydrants", m_rows.size()), m_rows.size());
    if (m_register->ReadOnly())
        status += _(" — the register is read-only: nothing can be filed, corrected or deleted");
    m_status->SetLabel(status);
    // The old row numbers mean nothing in the new list, so the details go with it. m_history is
    // cleared before SetTests, which copies it and so empties the plot.
    m_tests->DeleteAllItems();
    m_history.clear();
    m_plot->SetTests(m_history);
    m_changes->DeleteAllItems();
    m_trail.clear();
    m_selectedHydrant = -1;
    EnableTestButtons(false);
    EnableHydrantButtons(false);
}

void HydrantsWindow::SelectHydrant(long row) {
    if (!m_register || row < 0 || row >= static_cast<long>(m_rows.size()))
        return;
    std::string error;
    // Read before any table is touched: if it fails, m_selectedHydrant and the tests table stay as
    // they were.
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
        // How long the water flowed and how much of it, in the volume beside the test's flow
        // unit; empty for the tests filed before the register kept them.
        if (t.flowingSeconds)
            m_tests->SetItem(r, 7, ShownNumber(*t.flowingSeconds, 1) + " s");
        if (t.waterUsed) {
            const VolumeUnit volume = VolumeUnitFor(t.metric, t.Units().flow);
            m_tests->SetItem(r, 8,
                             ShownNumber(*t.waterUsed, volume == VolumeUnit::CubicMetre ? 3 : 1) +
                                 " " + CsvLabels(t.Units()).volume);
        }
        // Any form other than "csn" is shown as NFPA 291.
        m_tests->SetItem(r, 9, t.form == "csn" ? _("ČSN 73 0873") : _("NFPA 291"));
        // A list row has one line: the note's lines side by side.
        wxString notes = W(t.notes);
        // The pair goes first; replacing only "\n" would leave a stray "\r" in the row. "a\r\nb"
        // becomes "a b".
        notes.Replace("\r\n", " ");
        notes.Replace("\n", " ");
        m_tests->SetItem(r, 10, notes);
    }
    m_tests->Thaw();
    m_plot->SetTests(m_history);
    // Kept as a number of its own, so that the hydrant buttons and the details shown agree even if
    // the highlight in the table changes. It is set only once the history has been read.
    m_selectedHydrant = row;
    // Refilling the table has dropped any selected test, so its buttons go off until one is chosen
    // again.
    EnableTestButtons(false);
    EnableHydrantButtons(true);

    m_changes->Freeze();
    m_changes->DeleteAllItems();
    // The trail is looked up by the hydrant's identifier, while the history above goes by its id.
    if (!m_register->AuditTrail(m_rows[static_cast<size_t>(row)].hydrant.identifier, m_trail,
                                error))
        wxLogError("%s", W(error));
    for (size_t i = 0; i < m_trail.size(); ++i) {
        const AuditEntry& e = m_trail[i];
        const long r = m_changes->InsertItem(static_cast<long>(i), W(e.changedAt));
        m_changes->SetItem(r, 1, W(e.changedBy));
        m_changes->SetItem(r, 2, ChangeText(e));
        m_changes->SetItem(r, 3, W(e.reason));
        m_changes->SetItem(r, 4, W(e.oldValues));
    }
    m_changes->Thaw();
}

// The common first step of opening and comparing. The selection is read from the table itself;
// without one it returns false silently, while a failed read is logged.
bool HydrantsWindow::LoadSelectedTest(Storage& recording) {
    const long row = m_tests->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (!m_register || row < 0 || row >= static_cast<long>(m_history.size()))
        return false;
    std::string error;
    if (!m_register->LoadRecording(m_history[static_cast<size_t>(row)].id, recording, error)) {
        wxLogError("%s", W(error));
        return false;
    }
    return true;
}

void HydrantsWindow::OpenSelectedTest() {
    Storage recording("", 0, 1, false, 0, 0);
    // The recording is read before the receiver is checked, and moved because the receiver takes
    // an rvalue.
    if (LoadSelectedTest(recording) && m_openRecording)
        m_openRecording(std::move(recording));
}

void HydrantsWindow::CompareSelectedTest() {
    Storage recording("", 0, 1, false, 0, 0);
    // Here the receiver is checked first, so that nothing is read from the register when there is
    // nowhere to draw it.
    if (m_compareRecording && LoadSelectedTest(recording))
        m_compareRecording(std::move(recording));
}

void HydrantsWindow::OnFilter(wxCommandEvent&) {
    Reload();
}

void HydrantsWindow::OnHydrantSelected(wxListEvent& event) {
    SelectHydrant(event.GetIndex());
}

// Activation is a double click or Enter on a row and does the same as the open button.
void HydrantsWindow::OnTestActivated(wxListEvent&) {
    OpenSelectedTest();
}

void HydrantsWindow::OnOpen(wxCommandEvent&) {
    OpenSelectedTest();
}

void HydrantsWindow::EnableTestButtons(bool enable) {
    m_open->Enable(enable);
    // The receiver is looked at on each call, so one set after the window was built counts from
    // the next selected test.
    m_compare->Enable(enable && m_compareRecording);
    m_report->Enable(enable);
    // A read-only register still lets a test be opened, compared and reported; only the changing
    // buttons stay off.
    const bool mayChange = enable && m_register && !m_register->ReadOnly();
    m_editTest->Enable(mayChange);
    m_deleteTest->Enable(mayChange);
}

void HydrantsWindow::EnableHydrantButtons(bool enable) {
    const bool mayChange = enable && m_register && !m_register->ReadOnly();
    m_editHydrant->Enable(mayChange);
    m_deleteHydrant->Enable(mayChange);
}

// The pointer leads into m_rows and is valid only until the next Reload. The edit and delete
// methods therefore copy what they need before they change anything.
const HydrantStatus* HydrantsWindow::SelectedHydrant() const {
    if (!m_register || m_selectedHydrant < 0 ||
        m_selectedHydrant >= static_cast<long>(m_rows.size()))
        return nullptr;
    return &m_rows[static_cast<size_t>(m_selectedHydrant)];
}

// Unlike the hydrant, the test is taken from the table's own highlight. The pointer leads into
// m_history, which Reload clears and SelectHydrant refills.
const FiledTest* HydrantsWindow::SelectedTest() const {
    const long row = m_tests->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (!m_register || row < 0 || row >= static_cast<long>(m_history.size()))
        return nullptr;
    return &m_history[static_cast<size_t>(row)];
}

// Finds the hydrant by identifier because its row may have moved. Under the filter "due" it may
// also have left the list; then nothing is selected and the details stay empty. The identifier
// must be the caller's own copy, since Reload replaces m_rows.
void HydrantsWindow::ShowChanged(const std::string& identifier) {
    Reload();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].hydrant.identifier == identifier) {
            const long row = static_cast<long>(i);
            m_hydrants->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
            m_hydrants->EnsureVisible(row);
            SelectHydrant(row); // the selection's event may not have come
            return;
        }
    }
}

// Changes answer with a message box over this window, while reading and saving report through
// wxLogError.
void HydrantsWindow::Refused(const std::string& error, const wxString& caption) {
    wxMessageBox(W(error), caption, wxOK | wxICON_ERROR, this);
}

bool HydrantsWindow::EditSelectedHydrant() {
    const HydrantStatus* selected = SelectedHydrant();
    if (!selected)
        return false;
    Hydrant h = selected->hydrant;
    std::string error;
    // The list leaves the notes out: the hydrant as the register holds it.
    if (const std::optional<Hydrant> full = m_register->GetHydrant(h.id, error))
        h = *full;
    // A missing coordinate becomes an empty field, not 0, which would be a real position.
    // FromCDouble writes a decimal point whatever the locale, and ShownDecimals takes it from
    // there.
    auto number = [](const std::optional<double>& v) {
        return v ? ShownDecimals(wxString::FromCDouble(*v)) : wxString();
    };
    const wxString caption = _("Edit hydrant");
    // The order of these fields is the order of dialog.m_fields: label 0, address 1, latitude 2,
    // longitude 3 and notes 4 are read back by number below.
    RegisterEditDialog dialog(this, caption, wxString::Format(_("Hydrant %s"), W(h.identifier)),
                              {{_("Label:"), W(h.label)},
                               {_("Address:"), W(h.address)},
                               {_("Latitude (°):"), number(h.latitude)},
                               {_("Longitude (°):"), number(h.longitude)},
                               {_("Notes:"), W(h.notes), true}});
    // The same dialog is shown again after a refusal, and the loop ends only by cancelling or by a
    // correction the register accepts.
    for (;;) {
        if (dialog.ShowModal() != wxID_OK)
            return false;
        // Each try starts from the unchanged hydrant, so nothing from a refused try carries over,
        // and the id and identifier stay as they were.
        Hydrant corrected = h;
        corrected.label = U8(dialog.m_fields[0]->GetValue());
        corrected.address = U8(dialog.m_fields[1]->GetValue());
        corrected.notes = U8(dialog.m_fields[4]->GetValue());
        if (!ReadOptionalNumber(dialog.m_fields[2]->GetValue(), corrected.latitude)) {
            Refused(U8(_("The latitude is not a number.")), caption);
            continue;
        }
        if (!ReadOptionalNumber(dialog.m_fields[3]->GetValue(), corrected.longitude)) {
            Refused(U8(_("The longitude is not a number.")), caption);
            continue;
        }
        if (m_register->CorrectHydrant(corrected, {U8(dialog.m_reason->GetValue())}, error))
            break;
        // The fields stay as typed, so that the user can mend them.
        Refused(error, caption);
    }
    ShowChanged(h.identifier);
    return true;
}

// Checks for tests, then asks, then deletes; the list is read again only after the register has
// agreed.
bool HydrantsWindow::DeleteSelectedHydrant() {
    const HydrantStatus* selected = SelectedHydrant();
    if (!selected)
        return false;
    const Hydrant h = selected->hydrant;
    const wxString caption = _("Delete hydrant");
    std::string error;
    if (selected->testCount > 0) {
        // Refused before any question: its tests go first, each with its reason.
        Refused(HydrantHasTestsText(h.identifier, selected->testCount), caption);
        return false;
    }
    const std::optional<wxString> reason =
        AskDeletion(this, caption,
                    wxString::Format(_("Delete hydrant %s from the register?"), W(h.identifier)));
    // No reason means that the user backed out, so this ends without a message.
    if (!reason)
        return false;
    if (!m_register->DeleteHydrant(h.id, {U8(*reason)}, error)) {
        Refused(error, caption);
        return false;
    }
    // The hydrant is gone, so there is no row to select again as ShowChanged would.
    Reload();
    return true;
}

bool HydrantsWindow::EditSelectedTest() {
    const FiledTest* selected = SelectedTest();
    const HydrantStatus* hydrant = SelectedHydrant();
    // Both are needed: the test to change, and its hydrant to name in the dialog and to select
    // again afterwards.
    if (!selected || !hydrant)
        return false;
    const FiledTest t = *selected;
    const wxString caption = _("Edit test");
    RegisterEditDialog dialog(
        this, caption,
        wxString::Format(_("Test %lld of hydrant %s, %s"), static_cast<long long>(t.id),
                         W(hydrant->hydrant.identifier), W(t.testedAt)),
        {{_("Technician:"), W(t.technician)}, {_("Notes:"), W(t.notes), true}});
    const std::string identifier = hydrant->hydrant.identifier;
    std::string error;
    for (;;) {
        if (dialog.ShowModal() != wxID_OK)
            return false;
        // Only the technician and the notes are filled in for a correction; the measured values
        // are not offered.
        TestCorrection correction;
        correction.technician = U8(dialog.m_fields[0]->GetValue());
        correction.notes = U8(dialog.m_fields[1]->GetValue());
        if (m_register->CorrectTest(t.id, correction, {U8(dialog.m_reason->GetValue())}, error))
            break;
        Refused(error, caption);
    }
    ShowChanged(identifier);
    return true;
}

bool HydrantsWindow::DeleteSelectedTest() {
    const FiledTest* selected = SelectedTest();
    const HydrantStatus* hydrant = SelectedHydrant();
    if (!selected || !hydrant)
        return false;
    const FiledTest t = *selected;
    // Copied because ShowChanged reloads m_rows, which the hydrant pointer leads into.
    const std::string identifier = hydrant->hydrant.identifier;
    const wxString caption = _("Delete test");
    const std::optional<wxString> reason =
        AskDeletion(this, caption,
                    wxString::Format(_("Delete test %lld of hydrant %s (%s) with its recording?"),
                                     static_cast<long long>(t.id), W(identifier), W(t.testedAt)));
    if (!reason)
        return false;
    std::string error;
    if (!m_register->DeleteTest(t.id, {U8(*reason)}, error)) {
        Refused(error, caption);
        return false;
    }
    // The hydrant stays in the register, but its last test, class and due date may now be
    // different, so the whole list is read again.
    ShowChanged(identifier);
    return true;
}

// Logs the refusal itself, so callers just return false. Without a callback from SetWorkspaceFile
// no path counts as the workspace file. The comparison goes through IsSameFile rather than
// comparing the texts of the paths.
bool HydrantsWindow::IsWorkspaceFile(const wxString& path) const {
    if (!m_workspaceFile || !IsSameFile(FileNameBytes(path), FileNameBytes(m_workspaceFile())))
        return false;
    wxLogError(_(kMsgOutputIsInput), path);
    return true;
}

bool HydrantsWindow::SaveSelectedTestReport(const wxString& path) {
    // Checked before the report is built, so that a refused path costs no reading from the
    // register.
    if (IsWorkspaceFile(path))
        return false;
    const long row = m_tests->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (!m_register || row < 0 || row >= static_cast<long>(m_history.size()))
        return false;
    std::string error;
    const std::optional<FlowTestReport> report =
        FiledTestReport(*m_register, m_history[static_cast<size_t>(row)].id, error);
    // Starts with the register's reason, for the case where no report comes back and the PDF
    // writer is never called.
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
    // The folder is remembered once a file has been chosen, whether or not the save then succeeds.
    RememberFileDialogFolder(dialog);
    SaveSelectedTestReport(AppendExtensionIfMissing(ChosenPath(dialog), ".pdf"));
}

bool HydrantsWindow::ExportRegister(const wxString& path, ExportFormat format) {
    // Indexed by the value of ExportFormat, so the names must stay in its order: GeoJson is 0, Csv
    // 1 and Xlsx 2.
    static const char* const kNames[] = {"geojson", "csv", "xlsx"};
    return ExportRegister(path, *FindRegisterFormat(kNames[static_cast<int>(format)]));
}

bool HydrantsWindow::ExportRegister(const wxString& path, const RegisterFormat& format) {
    if (!m_register || IsWorkspaceFile(path))
        return false;
    // A query of its own, with the filter on screen left out of it and the notes asked for. The
    // results go into local vectors, so the rows shown and the selection are not disturbed.
    HydrantQuery query;
    query.intervalMonths = m_intervalMonths;
    query.fallPercent = m_fallPercent;
    query.withNotes = true;
    std::vector<HydrantStatus> rows;
    std::vector<FiledTest> tests;
    std::string error;
    // All the tests are read only for a format that needs them; for the others the list handed
    // over is empty.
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
    // Takes the place of the hydrant count in the status line until the next Reload.
    m_status->SetLabel(done);
    return true;
}

void HydrantsWindow::OnExport(wxCommandEvent&) {
    // The dialog's file types are built from this list, so the index of the chosen type is also
    // the index of the format.
    const std::vector<const RegisterFormat*> offered = AvailableRegisterFormats();
    wxFileDialog dialog(this, _("Export the register"), FileDialogStartFolder(), "",
                        FileDialogWildcard(offered), wxFD_SAVE | wxFD_OVERWRITE_PROMPT,
                        wxDefaultPosition, wxDefaultSize, "filedlg");
    if (dialog.ShowModal() != wxID_OK)
        return;
    RememberFileDialogFolder(dialog);
    const int last = static_cast<int>(offered.size()) - 1;
    // The index may be -1 when the dialog reports no type; clamping makes that the first format.
    // With three formats last is 2. At least one format has to be offered, since clamp needs last
    // to be 0 or more.
    const RegisterFormat& format =
        *offered[static_cast<size_t>(std::clamp(dialog.GetFilterIndex(), 0, last))];
    ExportRegister(AppendExtensionIfMissing(ChosenPath(dialog), format.extension), format);
}
