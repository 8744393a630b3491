#pragma once
// "File under hydrant…": pick a hydrant of the register (or type a new identifier, with its
// label and position), who tested, notes; on OK the flow test goes into the register with the
// recording's samples.

#include "register/Register.h"
#include "report/FlowTestReport.h"

#include <wx/dialog.h>

class wxChoice;
class wxComboBox;
class wxTextCtrl;

class FileUnderHydrantDialog : public wxDialog {
public:
    // flowUnit labels the required flow, which is in the unit the test is analysed in. Who
    // tested and the gauges' calibration date start as those of the register's last filing.
    FileUnderHydrantDialog(wxWindow* parent, HydrantRegister& reg,
                           const wxString& flowUnit = wxString());

    // The filing the fields describe; an error text when a number does not read.
    bool TransferFrom(FilingRequest& request, wxString& problem) const;
    // The known hydrant's details into the fields when its identifier is picked.
    void ShowKnown();

    wxComboBox* m_hydrant = nullptr;
    wxTextCtrl* m_label = nullptr;
    wxTextCtrl* m_address = nullptr;
    wxTextCtrl* m_latitude = nullptr;
    wxTextCtrl* m_longitude = nullptr;
    wxTextCtrl* m_technician = nullptr;
    wxTextCtrl* m_notes = nullptr;
    wxTextCtrl* m_witness = nullptr;
    wxTextCtrl* m_calibrated = nullptr; // YYYY-MM-DD
    wxTextCtrl* m_required = nullptr;   // at 0.2 MPa; empty for none
    wxChoice* m_form = nullptr;         // NFPA 291, ČSN 73 0873

private:
    HydrantRegister& m_register;
};

// Asks for the hydrant and files the test of recording (analysed with options) in the
// program's register; reports the outcome. True when it was filed; then `report` (when given,
// a report of this recording) gains the hydrant's section: its name and earlier tests.
bool FileFlowTestUnderHydrant(wxWindow* parent, const Storage& recording,
                              const FlowTestOptions& options, FlowTestReport* report = nullptr);
