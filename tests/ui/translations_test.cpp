// The program in Czech, in English and in its own texts: the language follows the
// environment, and no text of a window is left out of the catalogue.
#include "app/Application.h"
#include "app/CommandIds.h"
#include "frame/MainFrame.h"
#include "ui/FrameAccess.h"
#include "app/ArdoButton.h"
#include "app/TipsDialog.h"
#include "dialogs/FlowTestDialog.h"
#include "dialogs/SettingsDialog.h"
#include "graph/FilterDialog.h"
#include "graph/PenDialog.h"
#include "i18n/Language.h"
#include "output/MyPrintout.h"
#include "plot/mpWindow.h"
#include "ui/ModalExpect.h"
#include "ui/UiTestSupport.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/print.h>
#include <wx/statusbr.h>
#include <wx/testing.h>
#include <wx/tooltip.h>
#include <wx/translation.h>

#include "VirtualLogger.h"

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// Each test picks a language, builds real windows in it and compares the texts they show with the
// expected ones or with the catalogue. The fixture does this through the process environment and
// keeps the one main window of a case in frame, so the language has to be set before
// CreateMainWindow is called. MissedTexts walks a window tree and gathers, across as many walks as
// a test makes, the texts the current catalogue would have changed. The last test stands outside
// the fixture, switches with UseLanguage and puts the earlier language back itself.
wxString U8(const char* s) {
    return wxString::FromUTF8(s);
}

// Sets the locale variables for one case and gives the program's own texts back afterwards.
class Language : public ::testing::Test {
protected:
    // By the gettext convention LANGUAGE outranks LANG, so a value inherited from the shell is
    // removed unless the case names its own.
    void Speak(const char* lang, const char* language = nullptr) {
        ::setenv("LANG", lang, 1);
        if (language)
            ::setenv("LANGUAGE", language, 1);
        else
            ::unsetenv("LANGUAGE");
        // Comes after both variables are set, because the language is chosen from the environment
        // during this call.
        SetUpTranslations();
    }
    // The window goes first and the language last. Destroy only queues a top-level window for
    // deletion, and the idle processing is what lets wxWidgets delete it before the texts change.
    void TearDown() override {
        if (frame) {
            frame->Session().MarkSaved();
            frame->Destroy();
        }
        wxTheApp->ProcessIdle();
        Speak("C");
    }
    // Null while no window is open. A test that destroys its window itself must clear this, or
    // TearDown would use the window again.
    MainFrame* frame = nullptr;
};

// The C case expects the texts as the source holds them, which are Czech too. Only some entries
// tell it from the Czech catalogue: the title and the Graph menu read the same in both, while the
// tips title has "nápovedu" in the source and "nápovědu" in the catalogue.
TEST_F(Language, MainWindowTipsAndCloseQuestionFollowTheLocale) {
    struct Case {
        const char* lang;
        const char* title;
        const char* graphMenu;
        const char* tipsTitle;
        const char* question;
        const char* yes; // the button, also where the locale is not generated
    } cases[] = {
        {"cs_CZ.UTF-8", "Bez názvu", "Graf", "Tipy pro nápovědu",
         "Přejete si uložit data před zavřením?", "Ano"},
        {"en_US.UTF-8", "Untitled", "Graph", "Help tips",
         "Do you want to save the data before closing?", "Yes"},
        {"C", "Bez názvu", "Graf", "Tipy pro nápovedu", "Prejete si uložit data prd zavrením?",
         "Yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        Speak(c.lang);
        frame = CreateMainWindow();
        EXPECT_EQ(frame->GetTitle(), U8(c.title));
        EXPECT_EQ(frame->GetMenuBar()->GetMenuLabelText(2), U8(c.graphMenu));

        auto* tips = new TipsDialog(frame, false);
        EXPECT_EQ(tips->GetTitle(), U8(c.tipsTitle));
        tips->Destroy();

        // Gives Close a recording to ask about; the question would have no cause in an empty
        // session.
        frame->Session().Recordings().emplace_back("28/02/2019 13:05:09", 1000, 1, false, 0, 1);
        wxString asked, yes;
        // The dialog can be read only while the handler runs, so its texts are copied into locals
        // and compared after it has closed.
        wxTEST_DIALOG(frame->Close(), ExpectModalDo<wxMessageDialog>([&](wxMessageDialog* d) {
                          asked = d->GetMessage();
                          yes = d->GetYesLabel(); // with its mnemonic: "_Ano"
                          yes.Replace("_", "");
                          return wxID_CANCEL; // keeps the window open
                      }));
        EXPECT_EQ(asked, U8(c.question));
        EXPECT_EQ(yes, U8(c.yes));
        frame->Session().MarkSaved();
        frame->Destroy();
        // Cleared so that TearDown skips the destroyed window after the last case.
        frame = nullptr;
        wxTheApp->ProcessIdle();
    }
}

// Collects the texts a window shows that the current catalogue has a different text for: each
// reached the window without passing through the lookup.
class MissedTexts {
public:
    // The lookup gives null when the catalogue has no such entry, which is normal for a text
    // already translated. "Tipy pro nápovedu" on a Czech window is recorded, since the catalogue
    // answers "Tipy pro nápovědu". A text whose translation is identical cannot be noticed here.
    void Check(const wxString& text, const wxString& where) {
        // In a gettext catalogue the empty text is the key of the header entry, so a blank label
        // must not be looked up.
        if (text.empty())
            return;
        const wxString* translated = wxTranslations::Get()->GetTranslatedString(text);
        if (translated && *translated != text)
            missed.insert(where + ": \"" + text + "\"");
    }
    // Descends into submenus and lengthens the place as it goes: an item in submenu B of menu A is
    // reported as "A > B item".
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
    // Depth first through the children. The casts are independent of each other, so a window gets
    // every check that fits its class besides the label and tool tip.
    void Window(wxWindow* w) {
        const wxString where = w->GetClassInfo()->GetClassName();
        Check(w->GetLabel(), where + " label");
        if (auto* top = dynamic_cast<wxTopLevelWindow*>(w))
            Check(top->GetTitle(), where + " title");
        Check(w->GetToolTipText(), where + " tool tip");
        if (auto* button = dynamic_cast<wxArdoButton*>(w))
            Check(button->GetButtonLabel(), where + " label");
        if (auto* choice = dynamic_cast<wxChoice*>(w))
            for (unsigned i = 0; i < choice->GetCount(); ++i)
                Check(choice->GetString(i), where + " choice");
        if (auto* list = dynamic_cast<wxListCtrl*>(w)) {
            for (int c = 0; c < list->GetColumnCount(); ++c) {
                wxListItem column;
                // wxListCtrl fills in only the fields the mask asks for; without it the heading
                // would come back empty.
                column.SetMask(wxLIST_MASK_TEXT);
                list->GetColumn(c, column);
                Check(column.GetText(), where + " column");
            }
        }
        if (auto* status = dynamic_cast<wxStatusBar*>(w))
            for (int i = 0; i < status->GetFieldsCount(); ++i)
                Check(status->GetStatusText(i), where + " field");
        // A wxMenu is no wxWindow, so the walk over the children would not reach the menus.
        if (auto* frame = dynamic_cast<wxFrame*>(w); frame && frame->GetMenuBar()) {
            wxMenuBar* bar = frame->GetMenuBar();
            for (size_t i = 0; i < bar->GetMenuCount(); ++i) {
                Check(bar->GetMenuLabelText(i), "menu");
                Menu(bar->GetMenu(i), bar->GetMenuLabelText(i));
            }
        }
        if (auto* plot = dynamic_cast<mpWindow*>(w))
            Menu(&plot->GetContextMenu(), "graph pop-up menu");
        for (wxWindow* child : w->GetChildren())
            Window(child);
    }
    // A set, because the same window is walked several times and a text should be reported once
    // for each place.
    std::set<wxString> missed;
};

std::string Listed(const std::set<wxString>& texts) {
    std::string out;
    for (const wxString& t : texts)
        out += "\n  " + t.utf8_string();
    return out;
}

// Every window and dialog, built in Czech (whose catalogue differs from the program's own texts
// in most of them): none shows a text the catalogue would have translated.
TEST_F(Language, NoTextOfAWindowMissesTheCatalogue) {
    Speak("cs_CZ.UTF-8");
    // Without the Czech catalogue every lookup would give null and the test would pass having
    // checked nothing.
    ASSERT_EQ(CurrentLanguage(), "cs");
    vlog::ResetToDefaultScenario();
    WriteTestSettings({"1", "98", "0", "1", "0", "0", "0"}); // tips at start
    frame = CreateMainWindow();
    MissedTexts texts;

    // The main window as it opens, then with a recording selected and each graph and tool on.
    texts.Window(frame);
    // The test has no pointer to the tips dialog, so it is found in the toolkit's list of
    // top-level windows.
    for (wxWindow* top : wxTopLevelWindows)
        texts.Window(top); // the tips dialog
    frame->Session().Recordings().emplace_back("28/02/2019 13:05:09", 1000, 1, false, 0, 1);
    frame->RefreshRecordingList();
    Inside(frame).m_list->Select(0);
    for (int id : {ID_SHOW_VOLUME, ID_SHOW_PRESSURE, ID_SHOW_FLOW, ID_MEASURE_FLOW,
                   ID_MEASURE_PRESSURE, ID_GRID, ID_SAMPLES, ID_FILTER}) {
        // The handler runs before ProcessWindowEvent returns, so the walk sees its result. Nothing
        // is reset between presses, so their effects add up.
        wxCommandEvent press(wxEVT_BUTTON, id);
        frame->ProcessWindowEvent(press);
        texts.Window(frame);
    }

    // The dialogs.
    wxWindow* dialogs[] = {new SettingsDialog(frame, *Inside(frame).m_usb), new FilterDialog(frame, 2),
                           new PenDialog(frame, 1),
                           new FlowTestDialog(frame, *Inside(frame).m_plot, frame->Session().Recordings()[0], FlowUnitLitresPerMinute)};
    // The dialogs are never shown: what their constructors built is what gets checked.
    for (wxWindow* dialog : dialogs) {
        texts.Window(dialog);
        dialog->Destroy();
    }
    const PrintSetup setup = MakePrintSetup();
    // The preview takes ownership of both printouts, one for the screen and one for printing.
    auto* preview = new wxPrintPreview(new MyPrintout("1", Inside(frame).m_plot, setup.pageSetup),
                                       new MyPrintout("2", Inside(frame).m_plot, setup.pageSetup));
    if (wxWindow* previewFrame = OpenPreviewFrame(frame, preview)) {
        texts.Window(previewFrame);
        previewFrame->Destroy();
    }
    EXPECT_TRUE(texts.missed.empty())
        << "Texts that do not pass through _():" << Listed(texts.missed);
}

} // namespace

// The toolkit's own buttons speak the window's language: wxWidgets' catalogue (wxstd) is
// found beside the program's.
TEST(ToolkitTexts, StockButtonsAreCzechInACzechWindow) {
    if (!wxFileName::FileExists("/usr/share/locale/cs/LC_MESSAGES/wxstd-3.2.mo"))
        GTEST_SKIP() << "no wxWidgets Czech catalogue on this machine";
    const std::string before = CurrentLanguage();
    UseLanguage("cs");
    auto* frame = new wxFrame(nullptr, wxID_ANY, "stock");
    // A button with a stock id and no label takes its text from the toolkit, in the language
    // current at that moment.
    auto* cancel = new wxButton(frame, wxID_CANCEL);
    auto* close = new wxButton(frame, wxID_CLOSE);
    // Copied out before the frame takes its buttons with it, so the language is already restored
    // when the comparisons run.
    const wxString cancelLabel = cancel->GetLabelText(), closeLabel = close->GetLabelText();
    frame->Destroy();
    UseLanguage(before);
    EXPECT_EQ(cancelLabel, "Storno");
    EXPECT_EQ(closeLabel, wxString::FromUTF8("Zavřít"));
}
