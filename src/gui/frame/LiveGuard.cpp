// Commands that must wait for the end of a live run: opening or downloading would replace the
// recording under it, erasing would clear the logger's memory while it logs, and the device
// settings would change its rate and units.
#include "frame/MainFrame.h"
#include "i18n/Translate.h"
#include "device/LoggerAccess.h"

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
    wxMessageBox(_("Probíhá živé nahrávání. Nejprve ho zastavte."), _("Message"), wxOK | wxCENTRE,
                 nullptr);
    return true;
}

bool MainFrame::TakeLogger(LoggerHold& hold) {
    hold = HoldLogger(*m_usb, kWindowProgramName);
    if (!hold.Refused())
        return true;
    wxLogError("%s", LoggerBusyMessage(hold.holder));
    return false;
}
