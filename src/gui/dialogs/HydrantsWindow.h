#pragma once
// The Hydrants window: every hydrant of the register with its last test, class and due date,
// filtered to those due or never tested; the tests of the one selected in a table, with its
// available flow over the years as a small plot; any test reopens as a recording in the graph.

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
    // The report of the selected test, naming the hydrant with its earlier tests, as PDF at
    // path; false after telling the user why not.
    bool SaveSelectedTestReport(const wxString& path);
    enum class ExportFormat { GeoJson, Csv, Xlsx };
    // Every hydrant of the register (whatever the filter shows) to path in a format of
    // formats/Formats.h; false after telling the user why not.
    bool ExportRegister(const wxString& path, const RegisterFormat& format);
    bool ExportRegister(const wxString& path, ExportFormat format);

    wxChoice* m_filter = nullptr;
    wxListCtrl* m_hydrants = nullptr;
    wxListCtrl* m_tests = nullptr;
    HydrantHistoryPlot* m_plot = nullptr;
    wxStaticText* m_status = nullptr;
    wxButton* m_open = nullptr;
    wxButton* m_report = nullptr;
    wxButton* m_export = nullptr;
    std::vector<HydrantStatus> m_rows;
    std::vector<FiledTest> m_history;

private:
    void OnFilter(wxCommandEvent& event);
    void OnHydrantSelected(wxListEvent& event);
    void OnTestActivated(wxListEvent& event);
    void OnOpen(wxCommandEvent& event);
    void OnReport(wxCommandEvent& event);
    void OnExport(wxCommandEvent& event);
    void EnableTestButtons(bool enable);

    std::unique_ptr<HydrantRegister> m_register;
    int m_intervalMonths;
    OpenRecording m_openRecording;
    std::function<wxString()> m_workspaceFile;
    bool IsWorkspaceFile(const wxString& path) const;
};

// The register of the program's settings and its interval; empty, with the reason in error,
// when the default register has no folder.
std::string ProgramRegisterLocation(std::string& error, int* intervalMonths = nullptr);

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
