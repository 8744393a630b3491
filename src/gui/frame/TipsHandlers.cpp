/*
 * Opens the two help windows of the main frame, the tips and the program help with its list of
 * shortcuts. Both are modeless children of the frame, so the graph stays usable beside them. The
 * tips dialog is created anew on each call, while the help window is looked up by its name first
 * and created only when there is none. The help window also has a button that leads to the tips.
 */
#include "settings/AppSettings.h"
#include "frame/MainFrame.h"
#include "app/TipsDialog.h"
#include "app/CommandIds.h"
#include "i18n/Translate.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

// A new modeless dialog every time; earlier ones live on, hidden, until the main window goes.
void MainFrame::OnTips(wxCommandEvent&) {
    auto* tips = new TipsDialog(this, TheSettings().showTips);
    tips->Show(true);
    tips->Raise(); // in front of the main window, also when that came up after it
}

namespace {
// OnHelp creates the window under this name and finds it again by it, so both places must use the
// same constant.
const char* const kHelpWindowName = "program_help";

// Builds the text as one string, with the key names left out of the translated parts. The keys are
// typed here by hand and not read from MainFrameShortcuts, so a shortcut changed there has to be
// changed here as well.
wxString HelpText() {
    wxString text;
    text << _("Pulvane reads flow and pressure from a Pulvane logger: live, as a recording "
              "made now, or downloaded from the logger's memory. Recordings are shown as "
              "graphs, measured with the cursor and the span tool, saved as workspaces (.zorq), "
              "printed, exported and used for hydrant flow tests.")
         << "\n\n"
         << _("Keyboard shortcuts (also shown beside the menu items):") << "\n"
         << "  Ctrl+O\t" << _("open a workspace") << "\n"
         << "  Ctrl+S\t" << _("save the workspace") << "\n"
         << "  Ctrl+Shift+S\t" << _("save the workspace under a new name") << "\n"
         << "  Ctrl+P\t" << _("print the graph") << "\n"
         << "  Ctrl+E\t" << _("export the selected recording") << "\n"
         << "  Ctrl+Z\t" << _("undo the last edit of the recordings") << "\n"
         << "  Ctrl+Y / Ctrl+Shift+Z\t" << _("redo the edit undone") << "\n"
         << "  Ctrl++ / Ctrl+-\t" << _("zoom the graph in and out") << "\n"
         << "  F1\t" << _("this help") << "\n"
         << "  Ctrl+Q\t" << _("quit") << "\n\n"
         << _("To try the program without a logger, start it as \"pulvane --virtual-logger\": "
              "a simulated logger with recordings in its memory answers instead.");
#ifdef _WIN32
    text << "\n\n"
         << _("On Windows the logger needs Microsoft's WinUSB driver, bound to it once on each "
              "computer: plug the logger in, start Zadig (zadig.akeo.ie) as administrator, tick "
              "Options > List All Devices, choose the logger (USB ID 04D8 FFFD), choose WinUSB, "
              "press Install Driver, then unplug the logger and plug it in again.");
#endif
    return text;
}
} // namespace

void MainFrame::OnHelp(wxCommandEvent&) {
    // One help window: a second F1 brings the open one forward.
    if (wxWindow* open = wxWindow::FindWindowByName(kHelpWindowName, this)) {
        // The search covers only the children of the main window, which is the parent given to the
        // dialog below.
        open->Show();
        open->Raise();
        return;
    }
    auto* help = new wxDialog(this, wxID_ANY, _("Pulvane help"), wxDefaultPosition,
                              wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
                              kHelpWindowName);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* text = new wxStaticText(help, wxID_ANY, HelpText());
    // Breaks the lines at 520 pixels before the sizer measures the text; unwrapped, the long
    // paragraphs would make the dialog as wide as their longest line.
    text->Wrap(520);
    sizer->Add(text, 1, wxEXPAND | wxALL, 12);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* tips = new wxButton(help, wxID_ANY, _("Show the tips"));
    // OnTips ignores its event, so one made up on the spot will do. Capturing the frame is sound
    // because it is the dialog's parent and outlives it.
    tips->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        wxCommandEvent open(wxEVT_MENU, ID_TIPS);
        OnTips(open);
    });
    buttons->Add(tips, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(help, wxID_CLOSE, _("Close")), 0);
    // A modeless dialog is not deleted by closing it, so both ways of closing call Destroy. If it
    // were only hidden, the lookup by name would find the old window again. The button's event
    // climbs to the dialog, where this handler picks it out by its id.
    help->Bind(wxEVT_BUTTON, [help](wxCommandEvent&) { help->Destroy(); }, wxID_CLOSE);
    help->Bind(wxEVT_CLOSE_WINDOW, [help](wxCloseEvent&) { help->Destroy(); });
    help->SetEscapeId(wxID_CLOSE); // Escape closes it, as any dialog
    sizer->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 12);
    // Fits the dialog to its contents and makes that its smallest size, so dragging the border can
    // only enlarge it. Centring has to follow, as it needs the final size.
    help->SetSizerAndFit(sizer);
    help->CentreOnParent();
    help->Show();
}
