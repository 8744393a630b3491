// The window speaks one language at a time: in Czech no window shows a text that only the
// English catalogue has, in English none shows a Czech one (nor a message id that the English
// catalogue would have translated).
#include "app/Application.h"
#include "app/CommandIds.h"
#include "app/TipsDialog.h"
#include "dialogs/FileUnderHydrantDialog.h"
#include "dialogs/FlowTestDialog.h"
#include "dialogs/HydrantsWindow.h"
#include "dialogs/JournalRecoveryDialog.h"
#include "dialogs/SettingsDialog.h"
#include "frame/MainFrame.h"
#include "graph/FilterDialog.h"
#include "graph/PenDialog.h"
#include "i18n/Language.h"
#include "live/LiveJournal.h"
#include "plot/mpWindow.h"
#include "register/Register.h"
#include "ui/FrameAccess.h"
#include "ui/ModalExpect.h"
#include "ui/UiTestSupport.h"

#include "RegisterRecordings.h"
#include "TestFiles.h"
#include "VirtualLogger.h"

#include <gtest/gtest.h>
#include <wx/anybutton.h>
#include <wx/bookctrl.h>
#include <wx/ctrlsub.h>
#include <wx/listctrl.h>
#include <wx/choicdlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>

#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// The texts keep the order of their msgstr lines, so two entries can be compared as whole vectors,
// as ForeignTexts does. An untranslated message has one empty string here, not an empty vector.
struct Entry {
    std::string id;
    std::vector<std::string> texts; // msgstr, or msgstr[n] of a plural
};

// Takes what stands between the first and the last quote, so the keyword in front is skipped:
// msgstr[1] "two\tbars" gives the two words with a tab between them.
std::string Unquote(const std::string& line) {
    const size_t open = line.find('"'), close = line.rfind('"');
    std::string out;
    for (size_t i = open + 1; i < close; ++i) {
        if (line[i] == '\\' && i + 1 < close) {
            const char c = line[++i];
            // An escape other than \n and \t stands for the character after the backslash, which
            // covers \" and \\.
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else {
            out += line[i];
        }
    }
    return out;
}

// The entries of a catalogue of the source tree, the header left out.
std::vector<Entry> ReadCatalogue(const std::string& path) {
    std::ifstream in(path);
    std::vector<Entry> entries;
    // The string that a continuation line extends: the id or the latest msgstr. Null means that
    // such lines are dropped.
    std::string line, *target = nullptr;
    Entry current;
    // Closes the entry read so far. The id is tested here and not at its msgid line, because a
    // long id starts as msgid "" and is filled by the lines after it; the header's id is still
    // empty at this point. The target has to be cleared, as it pointed into the entry just reset.
    auto finish = [&] {
        if (!current.id.empty())
            entries.push_back(current);
        current = Entry();
        target = nullptr;
    };
    while (std::getline(in, line)) {
        // The blank after the keyword keeps msgid_plural out of this branch. Lines that start with
        // # match no branch, so comments and commented-out entries are passed over.
        if (line.rfind("msgid ", 0) == 0) {
            finish();
            current.id = Unquote(line);
            target = &current.id;
        } else if (line.rfind("msgid_plural ", 0) == 0) {
            target = nullptr; // the plural's id is not shown as such
        } else if (line.rfind("msgstr", 0) == 0) {
            current.texts.push_back(Unquote(line));
            // Taken anew after each push_back, since growing the vector may move its strings.
            target = &current.texts.back();
        } else if (!line.empty() && line[0] == '"' && target) {
            *target += Unquote(line);
        }
    }
    // The last entry has no msgid after it that would close it.
    finish();
    return entries;
}

// A text as the window shows it: no mnemonic, no accelerator, no surrounding blanks.
wxString Shown(wxString text) {
    // Catalogue texts and window texts both go through here, so that they compare equal: "&Open
    // \tCtrl+O" and "Open" both become "Open". The blanks are trimmed last, because cutting at the
    // tab can leave one at the end.
    text = wxControl::RemoveMnemonics(text);
    const int tab = text.Find('\t');
    if (tab != wxNOT_FOUND)
        text.Truncate(tab);
    return text.Trim(true).Trim(false);
}

// What one language's window must never show: the other catalogue's texts and the message
// ids this catalogue translates to something else, less every text this catalogue has itself.
// A text with numbers filled in is matched by its fixed pieces.
class ForeignTexts {
public:
    // Gathers the candidates in a set first, which drops duplicates, and then sorts them into
    // whole texts and patterns. The own texts must be complete before that, since they decide
    // which candidates are dropped.
    ForeignTexts(const std::vector<Entry>& own, const std::vector<Entry>& other) {
        std::set<wxString> ownTexts;
        for (const Entry& e : own)
            for (const std::string& t : e.texts)
                ownTexts.insert(Shown(wxString::FromUTF8(t)));
        std::set<wxString> foreign;
        for (const Entry& e : other)
            for (const std::string& t : e.texts)
                foreign.insert(Shown(wxString::FromUTF8(t)));
        // An id both catalogues give one text ("Bar" is "bar") names a unit, not a language.
        std::map<std::string, std::vector<std::string>> otherById;
        for (const Entry& e : other)
            otherById[e.id] = e.texts;
        // An id without a translation here is what the window rightly shows, so it cannot count as
        // foreign; the same goes for one translated to itself. An id that the other catalogue
        // lacks gets an empty vector from the map, differs from this one's texts and is therefore
        // taken.
        for (const Entry& e : own)
            if (!e.texts.empty() && !e.texts[0].empty() && e.texts[0] != e.id &&
                otherById[e.id] != e.texts)
                foreign.insert(Shown(wxString::FromUTF8(e.id)));
        // One printf placeholder: flags, width, precision, length and conversion, as in %d, %5.1f
        // or %%.
        static const std::regex format("%[-+ #0]*[0-9*]*(\\.[0-9*]+)?(ll|l|h|z)?[a-zA-Z%]");
        for (const wxString& t : foreign) {
            if (ownTexts.count(t) || !Worded(t))
                continue;
            const std::string u = t.utf8_string();
            if (!std::regex_search(u, format)) {
                whole.insert(t);
                continue;
            }
            std::vector<wxString> pieces;
            size_t longest = 0;
            // The index -1 yields the text between the placeholders: "Delete %d samples now?"
            // gives "Delete" and "samples now?" once trimmed. A text that starts with a
            // placeholder yields an empty first piece, which is skipped.
            for (std::sregex_token_iterator it(u.begin(), u.end(), format, -1), end; it != end;
                 ++it) {
                wxString piece = wxString::FromUTF8(it->str());
                piece.Trim(true).Trim(false);
                if (piece.empty())
                    continue;
                longest = std::max(longest, piece.length());
                pieces.push_back(piece);
            }
            // Short pieces would turn up by chance in the window's own language, so one piece
            // needs at least 12 characters. "samples now?" has just 12 and is enough; "%d of %d"
            // leaves "of" and is not looked for at all.
            if (longest >= 12)
                patterns.push_back({t, pieces});
        }
    }

    // The foreign text the shown one is, if any.
    wxString Find(const wxString& shown) const {
        // The text is tried as a whole and then line by line, so that one foreign line within a
        // longer message is found too.
        std::vector<wxString> candidates{Shown(shown)};
        for (const wxString& line : wxStringTokenize(shown, "\n"))
            candidates.push_back(Shown(line));
        for (const wxString& c : candidates) {
            // A text without placeholders must match entirely; a foreign word inside a longer line
            // is no hit.
            if (whole.count(c))
                return c;
            for (const auto& [text, pieces] : patterns) {
                // The pieces must follow one another without overlap, with anything between,
                // before or after them. In "Delete 12 samples now?" the piece "Delete" is found at
                // 0, the search goes on from 6 and "samples now?" is found at 10.
                size_t at = 0;
                bool all = true;
                for (const wxString& piece : pieces) {
                    const size_t found = c.find(piece, at);
                    if (found == wxString::npos) {
                        all = false;
                        break;
                    }
                    at = found + piece.length();
                }
                if (all)
                    return text;
            }
        }
        // Empty can stand for "none found", because Worded keeps empty texts out of both
        // collections.
        return {};
    }

private:
    // A word of three letters or more: numbers, units and signs read the same in both.
    static bool Worded(const wxString& t) {
        // Letters are counted over the whole text and need not stand together: "l/min" has four
        // and is kept. The letters of placeholders count as well, since the text is not yet split
        // here.
        int letters = 0;
        for (wxUniChar c : t)
            if (wxIsalpha(c))
                ++letters;
        return letters >= 3;
    }
    std::set<wxString> whole;
    // The catalogue's text, kept for the report, with the pieces to look for in their order.
    std::vector<std::pair<wxString, std::vector<wxString>>> patterns;
};

// Walks every text a window and its children show.
class TextWalk {
public:
    explicit TextWalk(const ForeignTexts& foreign) : m_foreign(foreign) {}
    void Check(const wxString& text, const wxString& where) {
        if (text.empty())
            return;
        // Counts the texts that were not empty, so that the test can tell a walk that found
        // nothing foreign from one that saw hardly anything.
        ++checked;
        const wxString found = m_foreign.Find(text);
        // A set, so a text met again in a later walk of the same window is reported once. The
        // place is part of the entry, so the same text elsewhere is listed separately.
        if (!found.empty())
            offending.insert(where + ": \"" + text + "\" (\"" + found + "\")");
    }
    void Menu(wxMenu* menu, const wxString& where) {
        for (wxMenuItem* item : menu->GetMenuItems()) {
            if (item->IsSeparator())
                continue;
            Check(item->GetItemLabelText(), where + " item");
            Check(item->GetHelp(), where + " help");
            if (item->GetSubMenu())
                Menu(item->GetSubMenu(), where + " > " + item->GetItemLabelText());
        }
    }
    // The casts are separate tests and not an else chain, because one window can match several: a
    // frame is also a top-level window. The class and name in the place tell which control to look
    // for when the test fails.
    void Window(wxWindow* w, const wxString& owner) {
        const wxString where = owner + " " + w->GetClassInfo()->GetClassName() + " " + w->GetName();
        Check(w->GetLabel(), where + " label");
        if (auto* top = dynamic_cast<wxTopLevelWindow*>(w))
            Check(top->GetTitle(), where + " title");
        Check(w->GetToolTipText(), where + " tool tip");
        if (auto* items = dynamic_cast<wxItemContainerImmutable*>(w))
            for (unsigned i = 0; i < items->GetCount(); ++i)
                Check(items->GetString(i), where + " item");
        if (auto* text = dynamic_cast<wxTextCtrl*>(w))
            Check(text->GetValue(), where + " value");
        if (auto* book = dynamic_cast<wxBookCtrlBase*>(w))
            for (size_t i = 0; i < book->GetPageCount(); ++i)
                Check(book->GetPageText(i), where + " page");
        if (auto* list = dynamic_cast<wxListCtrl*>(w)) {
            for (int c = 0; c < list->GetColumnCount(); ++c) {
                wxListItem column;
                // GetColumn fills in just the fields that the mask asks for.
                column.SetMask(wxLIST_MASK_TEXT);
                list->GetColumn(c, column);
                Check(column.GetText(), where + " column");
            }
            // A virtual list stores no cells of its own, so just its column titles are checked.
            if (!list->IsVirtual())
                for (long r = 0; r < list->GetItemCount(); ++r)
                    for (int c = 0; c < list->GetColumnCount(); ++c)
                        Check(list->GetItemText(r, c), where + " cell");
        }
        if (auto* status = dynamic_cast<wxStatusBar*>(w))
            for (int i = 0; i < status->GetFieldsCount(); ++i)
                Check(status->GetStatusText(i), where + " field");
        if (auto* frame = dynamic_cast<wxFrame*>(w); frame && frame->GetMenuBar()) {
            wxMenuBar* bar = frame->GetMenuBar();
            for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
                Check(bar->GetMenuLabelText(i), owner + " menu");
                Menu(bar->GetMenu(i), owner + " " + bar->GetMenuLabelText(i));
            }
        }
        // The graph's pop-up menu is no child window, so the walk below would not reach it.
        if (auto* plot = dynamic_cast<mpWindow*>(w))
            Menu(&plot->GetContextMenu(), owner + " graph pop-up menu");
        // Dialogs and frames owned by this window are left out; the test walks those it opens
        // itself, under their own names.
        for (wxWindow* child : w->GetChildren())
            if (!dynamic_cast<wxTopLevelWindow*>(child))
                Window(child, owner);
    }
    std::set<wxString> offending;
    int checked = 0;

private:
    // Held by reference: the ForeignTexts must outlive the walk.
    const ForeignTexts& m_foreign;
};

std::string Listed(const std::set<wxString>& texts) {
    std::string out;
    for (const wxString& t : texts)
        out += "\n  " + t.utf8_string();
    return out;
}

class OneLanguage : public ::testing::TestWithParam<const char*> {
protected:
    // Also runs after a failed ASSERT, when the frame may not have been created yet.
    void TearDown() override {
        if (frame) {
            frame->Session().MarkSaved();
            frame->Destroy();
        }
        // Destroy only queues a top-level window for deletion; the idle processing deletes it,
        // before the translations are replaced.
        wxTheApp->ProcessIdle();
        ::setenv("LANG", "C", 1);
        // Loads the translations again for the restored LANG, so that later tests do not inherit
        // this one's language.
        SetUpTranslations();
    }
    MainFrame* frame = nullptr;
};

TEST_P(OneLanguage, NoWindowShowsATextOfTheOtherLanguage) {
    const std::string lang = GetParam();
    const std::string po = std::string(PULVANE_TEST_DATA) + "/../../po/";
    const std::vector<Entry> cs = ReadCatalogue(po + "cs.po"), en = ReadCatalogue(po + "en.po");
    // ReadCatalogue reports no error and gives an empty list for a file it cannot open. Without
    // these two checks the test could then pass with nothing to compare.
    ASSERT_GT(cs.size(), 100u);
    ASSERT_GT(en.size(), 100u);
    const ForeignTexts foreign = lang == "cs" ? ForeignTexts(cs, en) : ForeignTexts(en, cs);
    // The other language's title of a new workspace, and a filled-in text of it, are caught.
    const bool czech = lang == "cs";
    EXPECT_EQ(foreign.Find(czech ? "Untitled" : wxString::FromUTF8("Bez názvu")),
              czech ? "Untitled" : wxString::FromUTF8("Bez názvu"));
    // Find gives back the catalogue's text with its placeholder, not the filled-in one, so this
    // asks just for some result.
    EXPECT_FALSE(foreign
                     .Find(czech ? "Delete the journal of this live recording? Its 12 samples "
                                   "cannot be recovered afterwards."
                                 : wxString::FromUTF8("Odstranit záznam „28/02/2019“?"))
                     .empty());

    ::setenv("LANG", lang == "cs" ? "cs_CZ.UTF-8" : "en_US.UTF-8", 1);
    ::unsetenv("LANGUAGE");
    // The environment has to be set before this call. LANGUAGE is removed because gettext prefers
    // it to LANG.
    SetUpTranslations();
    // In the wrong language the walk would compare against the wrong catalogue, so the test stops
    // here.
    ASSERT_EQ(CurrentLanguage(), lang);
    vlog::ResetToDefaultScenario();
    WriteTestSettings({"1", "98", "0", "0", "0", "0", "0"});
    frame = CreateMainWindow();
    TextWalk walk(foreign);

    // Walked once with an empty workspace, before the recordings are put in.
    walk.Window(frame, "main window");
    frame->Session().Recordings() = ScenarioRecordings();
    frame->RefreshRecordingList();
    Inside(frame).m_list->Select(0);
    for (int id : {ID_SHOW_VOLUME, ID_SHOW_PRESSURE, ID_SHOW_FLOW, ID_MEASURE_FLOW,
                   ID_MEASURE_PRESSURE, ID_GRID, ID_SAMPLES, ID_FILTER}) {
        // The handler runs within ProcessWindowEvent, so the walk that follows sees the window as
        // the command left it.
        wxCommandEvent press(wxEVT_BUTTON, id);
        frame->ProcessWindowEvent(press);
        walk.Window(frame, "main window");
    }

    const std::string dir = MakeTempDir("pulvane-one-language");
    std::string error;
    std::unique_ptr<HydrantRegister> reg = HydrantRegister::Open(dir + "/hydrants.sqlite", error);
    ASSERT_TRUE(reg) << error;
    // One filed test, so that the register's list and the test's details have rows.
    const Storage filed = HydrantRecording(70, 50, 3000, "3/06/2019 10:00:00");
    // The request holds a pointer to the recording, which must live until FileTest returns.
    FilingRequest request;
    request.hydrant.identifier = "H-1";
    request.recording = &filed;
    request.technician = "J. Novák";
    ASSERT_TRUE(reg->FileTest(request, error)) << error;
    JournalContents journal;
    journal.state = JournalState::Damaged;
    journal.samples = 120;
    journal.header.startText = "29/02/2024 13:05:09";
    // All the windows are built before the first is walked, and the loop below destroys them one
    // by one. The hydrants window has no parent that would take it along, so it depends on that
    // Destroy.
    const std::pair<const char*, wxWindow*> windows[] = {
        {"settings", new SettingsDialog(frame, *Inside(frame).m_usb)},
        {"filter", new FilterDialog(frame, 2)},
        {"line style", new PenDialog(frame, 1)},
        {"flow test",
         new FlowTestDialog(frame, *Inside(frame).m_plot, frame->Session().Recordings()[0],
                            FlowUnitLitresPerMinute)},
        {"tips", new TipsDialog(frame, false)},
        {"hydrants", new HydrantsWindow(nullptr, dir + "/hydrants.sqlite", 12, nullptr)},
        {"file under hydrant", new FileUnderHydrantDialog(frame, *reg)},
        {"recovery offer", new JournalRecoveryDialog(frame, dir + "/live.journal", journal)},
    };
    for (const auto& [name, window] : windows) {
        // Selects the one hydrant filed above, so that its details are filled before the walk.
        if (auto* hydrants = dynamic_cast<HydrantsWindow*>(window))
            hydrants->SelectHydrant(0);
        walk.Window(window, name);
        window->Destroy();
    }

    // The questions, answered with No or Cancel.
    auto question = [&walk](const char* name) {
        // The lambda runs in place of showing the dialog, and the value it returns is the button
        // pressed.
        return ExpectModalDo<wxMessageDialog>([&walk, name](wxMessageDialog* d) {
            const wxString where = wxString(name) + " question";
            walk.Check(d->GetTitle(), where + " title");
            walk.Check(d->GetMessage(), where + " message");
            walk.Check(d->GetExtendedMessage(), where + " extended message");
            // Only labels of buttons that the style includes are checked.
            const long style = d->GetMessageDialogStyle();
            if (style & wxYES_NO) {
                walk.Check(d->GetYesLabel(), where + " Yes");
                walk.Check(d->GetNoLabel(), where + " No");
            } else {
                walk.Check(d->GetOKLabel(), where + " OK");
            }
            if (style & wxCANCEL)
                walk.Check(d->GetCancelLabel(), where + " Cancel");
            // Cancel wherever it is offered, otherwise No: the recordings and the window are still
            // needed by the steps that follow.
            return (style & wxCANCEL) ? wxID_CANCEL : wxID_NO;
        });
    };
    auto press = [this](wxEventType type, int id) {
        wxCommandEvent e(type, id);
        frame->ProcessWindowEvent(e);
    };
    Inside(frame).m_list->Select(0);
    Inside(frame).m_list->Focus(0);
    wxTEST_DIALOG(press(wxEVT_BUTTON, ID_DELETE_RECORDING), question("delete"));
    wxTEST_DIALOG(press(wxEVT_BUTTON, ID_ERASE_MEMORY), question("erase"));
    wxTEST_DIALOG(press(wxEVT_MENU, ID_COMPARE_WITH),
                  ExpectModalDo<wxSingleChoiceDialog>([&walk](wxSingleChoiceDialog* d) {
                      walk.Window(d, "compare with");
                      return wxID_CANCEL;
                  }));
    // Marked as changed so that closing asks its question. The answer is Cancel, which keeps the
    // frame open for the help below and for TearDown.
    frame->Session().MarkChanged();
    wxTEST_DIALOG(frame->Close(), question("close"));
    frame->Session().MarkSaved();

    wxCommandEvent help(wxEVT_MENU, ID_HELP);
    frame->ProcessWindowEvent(help);
    for (wxWindow* child : frame->GetChildren())
        if (child->GetName() == "program_help") {
            walk.Window(child, "help");
            child->Destroy();
        }
    reg.reset();
    // Guards against a pass by a walk that reached too few texts.
    EXPECT_GT(walk.checked, 300);
    // The offending texts are collected over all the walks and listed together, so one run shows
    // them all.
    EXPECT_TRUE(walk.offending.empty())
        << "Texts of the other language in a " << lang << " window:" << Listed(walk.offending);
}

// The values are compared with CurrentLanguage and choose the catalogue; the test treats anything
// but "cs" as English.
INSTANTIATE_TEST_SUITE_P(CzechAndEnglish, OneLanguage, ::testing::Values("cs", "en"));

} // namespace
