// Commands that must wait for the end of a live run: opening or downloading would replace the
// recording under it, erasing would clear the logger's memory while it logs, and the device
// settings would change its rate and units.
#include "frame/MainFrame.h"
#include "i18n/Translate.h"
#include "device/LoggerAccess.h"
#include "device/LoggerChoice.h"

#include <wx/choicdlg.h>
#include <wx/log.h>

#include <wx/bmpbuttn.h>
#include <wx/msgdlg.h>

bool MainFrame::LiveRunOn() const {
    // A start whose logging was refused leaves the stop button on as well: the user ends it
    // there, so it counts as a run.
    return m_liveTimer.IsRunning() || m_liveStopButton->IsEnabled();
}

bool MainFrame::RefuseDuringLiveRun() {
    if (!LiveRunOn())
        return false;
    wxMessageBox(_("Probíhá živé nahrávání. Nejprve ho zastavte."), _("Live recording"),
                 wxOK | wxCENTRE | wxICON_INFORMATION, this);
    return true;
}

bool MainFrame::ChooseLoggerForCommand() {
    LoggerChoice choice = ChooseLogger(*m_usb, std::nullopt, kWindowProgramName);
    if (choice.status != LoggerChoiceStatus::Several)
        return true;
    auto sameAs = [&](const LoggerIdentity& id) {
        int count = 0, at = -1;
        for (size_t i = 0; i < choice.loggers.size(); ++i)
            if (choice.loggers[i].identity.SameLogger(id)) {
                ++count;
                at = static_cast<int>(i);
            }
        return count == 1 ? at : (count > 1 ? -2 : -1);
    };
    int pick = m_chosenLogger ? sameAs(*m_chosenLogger) : -1;
    if (pick < 0) {
        wxArrayString names;
        for (const AttachedLogger& logger : choice.loggers)
            names.Add(AttachedText(logger));
        wxSingleChoiceDialog ask(this,
                                 _("Several loggers are attached. Which one should the program "
                                   "use? It keeps to it until the program ends."),
                                 _("Choose the logger"), names);
        if (ask.ShowModal() != wxID_OK)
            return false;
        pick = ask.GetSelection();
        if (pick < 0 || pick >= static_cast<int>(choice.loggers.size()))
            return false;
        const AttachedLogger& chosen = choice.loggers[static_cast<size_t>(pick)];
        if (chosen.busy) {
            wxLogError("%s", LoggerBusyMessage(chosen.holder));
            return false;
        }
        if (!chosen.identity.known || sameAs(chosen.identity) != pick) {
            wxLogError("%s", wxString::Format(_("The program cannot tell this logger from the "
                                                "others attached (%s): unplug all but one"),
                                              AttachedListText(choice.loggers)));
            return false;
        }
        m_chosenLogger = chosen.identity;
    }
    UseChosenLogger(*m_usb, choice, pick);
    SetStatusText(wxString::Format(_("The program uses the logger %s"),
                                   AttachedText(choice.loggers[static_cast<size_t>(pick)])),
                  0);
    return true;
}

bool MainFrame::TakeLogger(LoggerHold& hold) {
    // The command's own hold is already there: taking it again would find it taken.
    if (m_commandHold)
        return true;
    if (!ChooseLoggerForCommand())
        return false;
    hold = HoldLogger(*m_usb, kWindowProgramName);
    if (!hold.Refused())
        return true;
    wxLogError("%s", LoggerBusyMessage(hold.holder));
    return false;
}
