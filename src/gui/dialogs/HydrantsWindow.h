#pragma once
// The Hydrants window: every hydrant of the register with its last test, class and due date,
// filtered to those due or never tested; the tests of the one selected in a table (with how
// long the water flowed, how much of it and the report's form), with its available flow over
// the years as a small plot and its corrections and deletions; any test
// reopens as a recording in the graph, and hydrants and tests can be corrected and deleted,
// each change with its reason.

#include "register/Register.h"

#include <wx/frame.h>
#include <wx/panel.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct RegisterFormat;

class wxChoice;
class wxListCtrl;
class wxListEvent;
class wxStaticText;
class wxButton;

// The window name the main window finds the open Hydrants window by.
extern const char* const kHydrantsWindowName;

// Available flow at 20 psi (US gal/min) against the date of each test: dots joined by a line,
// coloured by class.
class HydrantHistoryPlot : public wxPanel {
public:
    explicit HydrantHistoryPlot(wxWindow* parent);
    void SetTests(const std::vector<FiledTest>& tests);
    // Paints into any DC of this size (the window, or a picture in a test).
    void Draw(wxDC& dc, const wxSize& size) const;

private:
    void OnPaint(wxPaintEvent& event);
    std::vector<FiledTest> m_tests;
};

class HydrantsWindow : public wxFrame {
public:
    using OpenRecording = std::function<void(Storage&& recording)>;
    // The register at location, a test due intervalMonths after the last one.
    HydrantsWindow(wxWindow* parent, const std::string& location, int intervalMonths,
                   OpenRecording open);
    bool IsOpen() const { return m_register != nullptr; }
    // The workspace file open in the main window, asked at the time of a save: neither a
    // report nor an export is ever written over it.
    void SetWorkspaceFile(std::function<wxString()> current) { m_workspaceFile = std::move(current); }

    // Reads the list again (after a filing, a filter change).
    void Reload();
    void SelectHydrant(long row);
    void OpenSelectedTest();
    // Where "Compare on the graph" hands the selected test's recording; without it the button
    // stays disabled.
    void SetCompareRecording(OpenRecording compare) { m_compareRecording = std::move(compare); }
    // A fall of the flow at 20 psi by more than this many per cent since the test before is
    // flagged in the list and the exports (the register settings' flow-fall-percent).
    void SetFallPercent(int percent) {
        m_fallPercent = percent;
        Reload();
    }
    void CompareSelectedTest();
    // The report of the selected test, naming the hydrant with its earlier tests, as PDF at
    // path; false after telling the user why not.
    bool SaveSelectedTestReport(const wxString& path);
    enum class ExportFormat { GeoJson, Csv, Xlsx };
    // Every hydrant of the register (whatever the filter shows) to path in a format of
    // formats/Formats.h; false after telling the user why not.
    bool ExportRegister(const wxString& path, const RegisterFormat& format);
    bool ExportRegister(const wxString& path, ExportFormat format);
    // Corrections and deletions of the selected hydrant or test: the fields and the reason
    // asked for, a deletion confirmed (No by default); false when nothing changed (cancelled,
    // or refused after telling the user why).
    bool EditSelectedHydrant();
    bool DeleteSelectedHydrant();
    bool EditSelectedTest();
    bool DeleteSelectedTest();

    wxChoice* m_filter = nullptr;
    wxListCtrl* m_hydrants = nullptr;
    wxListCtrl* m_tests = nullptr;
    HydrantHistoryPlot* m_plot = nullptr;
    wxStaticText* m_status = nullptr;
    wxButton* m_open = nullptr;
    wxButton* m_compare = nullptr;
    wxButton* m_report = nullptr;
    wxButton* m_export = nullptr;
    wxButton* m_editTest = nullptr;
    wxButton* m_deleteTest = nullptr;
    wxButton* m_editHydrant = nullptr;
    wxButton* m_deleteHydrant = nullptr;
    wxListCtrl* m_changes = nullptr; // the selected hydrant's audit trail
    std::vector<HydrantStatus> m_rows;
    std::vector<FiledTest> m_history;
    std::vector<AuditEntry> m_trail;

private:
    void OnFilter(wxCommandEvent& event);
    void OnHydrantSelected(wxListEvent& event);
    void OnTestActivated(wxListEvent& event);
    void OnOpen(wxCommandEvent& event);
    void OnReport(wxCommandEvent& event);
    void OnExport(wxCommandEvent& event);
    void EnableTestButtons(bool enable);
    void EnableHydrantButtons(bool enable);
    // The hydrant and test the buttons act on; nullptr when none is selected.
    const HydrantStatus* SelectedHydrant() const;
    const FiledTest* SelectedTest() const;
    // The list read again with this hydrant selected (when it is still there).
    void ShowChanged(const std::string& identifier);
    // Tells the user why a change was refused.
    void Refused(const std::string& error, const wxString& caption);
    long m_selectedHydrant = -1;

    std::unique_ptr<HydrantRegister> m_register;
    int m_intervalMonths;
    int m_fallPercent = 20;
    OpenRecording m_openRecording;
    OpenRecording m_compareRecording;
    // The selected test's recording as it was filed; false (after saying why) without one.
    bool LoadSelectedTest(Storage& recording);
    std::function<wxString()> m_workspaceFile;
    bool IsWorkspaceFile(const wxString& path) const;
};

// The register of the program's settings, its interval and the share of a fall that is
// flagged; empty, with the reason in error, when the default register has no folder.
std::string ProgramRegisterLocation(std::string& error, int* intervalMonths = nullptr,
                                    int* fallPercent = nullptr);

// A PostgreSQL register's password asked for in a dialog over parent, when libpq's password
// file has none. The answer is kept in memory for the rest of the program's run (unless the
// server refused it), never written anywhere.
class WindowPasswords : public PasswordSource {
public:
    explicit WindowPasswords(wxWindow* parent) : m_parent(parent) {}
    bool Password(const std::string& where, std::string& password) override;
    void Refused(const std::string& where) override;

private:
    wxWindow* m_parent;
};
