// The live run's journal on the window's side: a new one in the data folder for each run, and
// at start the offer to recover the journals of live recordings that did not end.
#include "dialogs/JournalRecoveryDialog.h"
#include "files/DataFolder.h"
#include "frame/MainFrame.h"
#include "i18n/Translate.h"

#include <wx/datetime.h>
#include <wx/log.h>
#include <wx/utils.h>

std::unique_ptr<LiveJournal> MainFrame::CreateLiveJournal() {
    std::string why;
    const std::string data = DataFolder(&why);
    const std::string folder = data.empty() ? std::string() : JournalFolder(data);
    if (!folder.empty() && MakeFolders(folder, &why)) {
        auto journal = std::make_unique<LiveJournal>(LiveClockSource());
        const std::string stem = folder + "/live-" +
                                 wxDateTime::Now().Format("%Y%m%d-%H%M%S").ToStdString() + "-" +
                                 std::to_string(static_cast<long>(wxGetProcessId()));
        for (int n = 1; n <= 100; ++n) {
            const std::string path =
                stem + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".journal";
            if (journal->Create(path))
                return journal;
            if (!journal->NameTaken())
                break;
        }
        why = journal->Path() + ": " + journal->Error();
    }
    wxLogError(_("The live recording cannot start: its journal cannot be kept (%s)"),
               wxString::FromUTF8(why));
    return nullptr;
}

void MainFrame::OfferJournalRecovery() {
    const std::string data = DataFolder();
    if (data.empty())
        return;
    for (const WaitingJournal& waiting : FindWaitingJournals(JournalFolder(data))) {
        if (!waiting.contents.Recoverable()) {
            // Not one the window can read: left alone, and said once where it does not stop
            // the work.
            SetStatusText(JournalProblemText(waiting.path, waiting.contents), 0);
            continue;
        }
        JournalRecoveryDialog offer(this, waiting.path, waiting.contents);
        const int choice = offer.ShowModal();
        if (choice == JournalRecoveryDialog::Keep)
            continue;
        if (choice == JournalRecoveryDialog::Delete &&
            !ConfirmJournalDelete(this, waiting.contents))
            continue;
        // Read again under its lock: another program may have taken it meanwhile.
        std::unique_ptr<HeldJournal> held;
        JournalContents journal = TakeJournal(waiting.path, held);
        if (!journal.Recoverable()) {
            wxLogError("%s", JournalProblemText(waiting.path, journal));
            continue;
        }
        if (choice == JournalRecoveryDialog::Delete) {
            std::string error;
            if (!held->Remove(&error))
                wxLogError("%s: %s", wxString::FromUTF8(waiting.path), wxString::FromUTF8(error));
            continue;
        }
        AddRecording(std::move(*journal.recording));
        if (journal.state == JournalState::Damaged)
            SetStatusText(JournalProblemText(waiting.path, journal), 0);
        // The recording is only in the window until it is saved: its journal stays until the
        // window closes.
        m_heldJournals.push_back(std::move(held));
    }
}

void MainFrame::LetGoOfSavedJournals() {
    for (const std::unique_ptr<HeldJournal>& held : m_heldJournals)
        held->Remove();
    m_heldJournals.clear();
}
