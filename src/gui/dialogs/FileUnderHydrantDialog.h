#pragma once
// "File under hydrant…": pick a hydrant of the register (or type a new identifier, with its
// label and position), who tested, notes; on OK the flow test goes into the register with the
// recording's samples.

#include "register/Register.h"
#include "report/FlowTestReport.h"

#include <wx/dialog.h>

class wxComboBox;
class wxTextCtrl;

class FileUnderHydrantDialog : public wxDialog {
public:
    FileUnderHydrantDialog(wxWindow* parent, HydrantRegister& reg);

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

private:
    HydrantRegister& m_register;
};

// Asks for the hydrant and files the test of recording (analysed with options) in the
// program's register; reports the outcome. True when it was filed; then `report` (when given,
// a report of this recording) gains the hydrant's section: its name and earlier tests.
bool FileFlowTestUnderHydrant(wxWindow* parent, const Storage& recording,
                              const FlowTestOptions& options, FlowTestReport* report = nullptr);
