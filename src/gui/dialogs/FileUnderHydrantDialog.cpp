/*
 * Files a flow test in the hydrant register through a form the user fills in.
 * FileFlowTestUnderHydrant opens the register, refuses a read-only one and then shows the same
 * dialog again until the test is filed or the user cancels. On each OK, TransferFrom turns the
 * fields into a fresh FilingRequest, which FileTestUnderHydrant puts into the register. The dialog
 * keeps a reference to the register to look up picked hydrants, so the register has to outlive it.
 * Texts pass between the toolkit and the register as UTF-8.
 */
#include "dialogs/FileUnderHydrantDialog.h"

#include "dialogs/HydrantsWindow.h"
#include "i18n/NumberText.h"
#include "i18n/Translate.h"
#include "register/FileTest.h"

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/datetime.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>


namespace {

std::string U8(const wxString& s) {
    return std::string(s.utf8_str());
}

// No value gives an empty text, which ReadNumber takes back as no value, so an unknown position
// survives the trip through the fields.
wxString Number(const std::optional<double>& v) {
    return v ? ShownDecimals(wxString::FromCDouble(*v)) : wxString();
}

// A decimal number with either separator, or nothing for an empty field.
bool ReadNumber(const wxString& text, std::optional<double>& value) {
    // "1,4" reads as 1.4, while "1,234.5" turns into "1.234.5" and is refused. The value is
    // emptied before parsing, so a refused text leaves no earlier number behind.
    wxString t = text;
    t.Trim(true).Trim(false);
    value.reset();
    if (t.empty())
        return true;
    t.Replace(",", ".");
    double v = 0;
    if (!t.ToCDouble(&v))
        return false;
    value = v;
    return true;
}

// "YYYY-MM-DD" of a day that exists, or nothing.
bool IsDateOrEmpty(const wxString& text) {
    if (text.empty())
        return true;
    wxDateTime day;
    wxString::const_iterator end;
    // The length check demands leading zeros, since the parser alone would take "2024-6-5". The
    // end check refuses ten characters with a remainder, such as "2024-6-5 x".
    return text.size() == 10 && day.ParseFormat(text, "%Y-%m-%d", &end) && end == text.end();
}

} // namespace

FileUnderHydrantDialog::FileUnderHydrantDialog(wxWindow* parent, HydrantRegister& reg,
                                               const wxString& flowUnit)
    : wxDialog(parent, wxID_ANY, _("File under hydrant"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "file under hydrant"),
      m_register(reg) {
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->AddGrowableCol(1);
    auto row = [&](const wxString& label, wxWindow* field) {
        grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(field, 1, wxEXPAND);
    };
    m_hydrant = new wxComboBox(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(260, -1));
    std::vector<HydrantStatus> known;
    std::string error;
    // A list that cannot be read is not reported here: the box stays empty and an identifier can
    // still be typed.
    if (reg.ListHydrants({}, known, error))
        for (const HydrantStatus& s : known)
            m_hydrant->Append(wxString::FromUTF8(s.hydrant.identifier));
    row(_("Hydrant:"), m_hydrant);
    row(_("Label:"), m_label = new wxTextCtrl(this, wxID_ANY));
    row(_("Address:"), m_address = new wxTextCtrl(this, wxID_ANY));
    row(_("Latitude (°):"), m_latitude = new wxTextCtrl(this, wxID_ANY));
    row(_("Longitude (°):"), m_longitude = new wxTextCtrl(this, wxID_ANY));
    row(_("Technician:"), m_technician = new wxTextCtrl(this, wxID_ANY));
    row(_("Witness:"), m_witness = new wxTextCtrl(this, wxID_ANY));
    row(_("Gauges calibrated (YYYY-MM-DD):"), m_calibrated = new wxTextCtrl(this, wxID_ANY));
    row(flowUnit.empty() ? _("Required flow at 0.2 MPa:")
                         : wxString::Format(_("Required flow at 0.2 MPa (%s):"), flowUnit),
        m_required = new wxTextCtrl(this, wxID_ANY));
    m_form = new wxChoice(this, wxID_ANY);
    m_form->Append(_("NFPA 291"));
    m_form->Append(_("ČSN 73 0873"));
    m_form->SetSelection(0);
    row(_("Report form:"), m_form);
    row(_("Notes:"), m_notes = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition,
                                              wxSize(-1, 60), wxTE_MULTILINE));
    // The same technician usually files test after test with the same gauges.
    FiledTest last;
    // These are only starting values. The form "csn" selects entry 1 and any other text entry 0,
    // in the order of the Append calls above; TransferFrom relies on the same order.
    if (reg.LastFiling(last, error)) {
        m_technician->SetValue(wxString::FromUTF8(last.technician));
        m_calibrated->SetValue(wxString::FromUTF8(last.calibrationDate));
        m_form->SetSelection(last.form == "csn" ? 1 : 0);
    }
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY,
                              _("Pick a hydrant of the register or type a new identifier.")),
             0, wxALL, 10);
    top->Add(grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(top);
    // The event comes from picking in the list, not from typing, so a new identifier leaves the
    // other fields alone.
    m_hydrant->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { ShowKnown(); });
}

// Leaves the fields as they are when the lookup finds nothing or fails. A hydrant that is found
// replaces all four texts, so one without a position also blanks the coordinates.
void FileUnderHydrantDialog::ShowKnown() {
    std::string error;
    const std::optional<Hydrant> h = m_register.FindHydrant(U8(m_hydrant->GetValue()), error);
    if (!h)
        return;
    m_label->SetValue(wxString::FromUTF8(h->label));
    m_address->SetValue(wxString::FromUTF8(h->address));
    m_latitude->SetValue(Number(h->latitude));
    m_longitude->SetValue(Number(h->longitude));
}

// Stops at the first field that does not read, with the request partly filled, so a caller must
// drop the request on false. The recording and the other analysis options are not touched here;
// the caller sets them beforehand.
bool FileUnderHydrantDialog::TransferFrom(FilingRequest& request, wxString& problem) const {
    // Blanks around a typed identifier are cut off so that they do not become part of it.
    wxString id = m_hydrant->GetValue();
    id.Trim(true).Trim(false);
    request.hydrant.identifier = U8(id);
    request.hydrant.label = U8(m_label->GetValue());
    request.hydrant.address = U8(m_address->GetValue());
    if (!ReadNumber(m_latitude->GetValue(), request.hydrant.latitude)) {
        problem = _("The latitude is not a number.");
        return false;
    }
    if (!ReadNumber(m_longitude->GetValue(), request.hydrant.longitude)) {
        problem = _("The longitude is not a number.");
        return false;
    }
    wxString calibrated = m_calibrated->GetValue();
    calibrated.Trim(true).Trim(false);
    if (!IsDateOrEmpty(calibrated)) {
        problem = _("The calibration date is not a date YYYY-MM-DD.");
        return false;
    }
    std::optional<double> required;
    if (!ReadNumber(m_required->GetValue(), required) || (required && *required < 0)) {
        problem = _("The required flow is not a number of 0 or more.");
        return false;
    }
    request.technician = U8(m_technician->GetValue());
    request.notes = U8(m_notes->GetValue());
    request.witness = U8(m_witness->GetValue());
    request.calibrationDate = U8(calibrated);
    request.analysis.requiredFlow = required;
    request.csnForm = m_form->GetSelection() == 1;
    return true;
}

bool FileFlowTestUnderHydrant(wxWindow* parent, const Storage& recording,
                              const FlowTestOptions& options, FlowTestReport* report) {
    std::string error;
    const std::string location = ProgramRegisterLocation(error);
    // Declared before the register, which is given its address, and so destroyed after it. In the
    // same way the register is declared before the dialog that refers to it.
    WindowPasswords passwords(parent);
    std::unique_ptr<HydrantRegister> reg =
        location.empty() ? nullptr : HydrantRegister::Open(location, error, &passwords);
    if (!reg) {
        // The text goes in as an argument, not as the format, so a percent sign in it is printed
        // as it stands.
        wxLogError("%s", wxString::FromUTF8(error));
        return false;
    }
    if (reg->ReadOnly()) {
        wxLogError("%s", _("The hydrant register is read-only: no test can be filed in it."));
        return false;
    }
    FileUnderHydrantDialog dialog(parent, *reg, report ? report->flowUnit : wxString());
    if (options.requiredFlow)
        dialog.m_required->SetValue(Number(options.requiredFlow));
    // A report already in the ČSN form overrides the form preset from the last filing.
    if (report && report->csnForm)
        dialog.m_form->SetSelection(1);
    for (;;) {
        if (dialog.ShowModal() != wxID_OK)
            return false;
        FilingRequest request;
        request.recording = &recording;
        // Copied before TransferFrom, which then replaces the required flow by the field's:
        // emptying the field files the test without one.
        request.analysis = options;
        wxString problem;
        if (dialog.TransferFrom(request, problem)) {
            const FilingOutcome outcome = FileTestUnderHydrant(*reg, request, report);
            if (const std::optional<FiledTest>& t = outcome.test) {
                // The test is filed; a report without its hydrant is only a lesser report.
                if (!outcome.reportProblem.empty())
                    wxLogWarning("%s", wxString::FromUTF8(outcome.reportProblem));
                wxMessageBox(wxString::Format(_("The test of %s is filed under hydrant %s: "
                                                "%.0f US gal/min at 20 psi, class %s."),
                                              wxString::FromUTF8(t->testedAt),
                                              wxString::FromUTF8(request.hydrant.identifier),
                                              t->availableFlow20Gpm,
                                              wxString::FromUTF8(t->hydrantClass)),
                             _("File under hydrant"), wxOK | wxICON_INFORMATION, parent);
                // The cast gives null when no such window is open, and then there is no list to
                // reload.
                if (auto* hydrants = dynamic_cast<HydrantsWindow*>(
                        wxWindow::FindWindowByName(kHydrantsWindowName)))
                    hydrants->Reload();
                return true;
            }
            problem = wxString::FromUTF8(outcome.error);
        }
        // The fields stay as typed, so that the user can mend them.
        wxMessageBox(problem, _("File under hydrant"), wxOK | wxICON_ERROR, parent);
    }
}
