// The main window as it opens and closes: menus, enabled states, unit labels, the close
// question and the settings written at exit.
#include "settings/AppSettings.h"
#include "app/Application.h"
#include "app/CommandIds.h"
#include "recordings/Commands.h"
#include <wx/filehistory.h>
#include <wx/listctrl.h>
#include "graph/GraphModes.h"
#include "frame/MainFrame.h"
#include "ui/FrameAccess.h"
#include "files/SafeFile.h"
#include "ui/ModalExpect.h"
#include "ui/UiTestSupport.h"

#include "TestFiles.h"
#include <cstdio>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/bmpbuttn.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/testing.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Opens the real main window on a chosen settings file and checks how it starts, how it asks about
// unsaved work, and what it writes or remembers when it goes. Open writes the settings before it
// creates the window, and the window writes them back when it is destroyed, so one window must be
// fully gone before the next is opened. Destruction is finished in an idle pass, which TearDown
// and several tests run themselves. SettingsFolder repeats the start and exit with the home folder
// redirected, to cover settings folders that are absent or blocked.
wxString U8(const char* s) {
    return wxString::FromUTF8(s);
}

// A top-level window that closes is queued for deletion at the next idle time.
bool Closing(wxWindow* w) {
    // Ask this before the next idle pass. After that the window is deleted and the pointer no
    // longer names an object, which is why tests set frame to null once it is closing.
    return wxPendingDelete.Member(w);
}

// Opens the main window with the given settings file lines and destroys it at the end.
class MainWindow : public ::testing::Test {
protected:
    // The position of a line gives its meaning: the second holds the pressure unit, the fifth the
    // flow unit and the seventh the absolute time switch. The file has to be there before the
    // window is created, since the window starts up with it.
    void Open(const std::vector<std::string>& settings = {"1", "98", "0", "0", "0", "0", "0"}) {
        WriteTestSettings(settings);
        frame = CreateMainWindow();
    }
    // Handles the three ways a test can end: window still open, already queued for deletion, or
    // frame set to null. The idle pass runs in each case, so a queued window is gone before the
    // next test. The close question test also calls this by hand between its rounds.
    void TearDown() override {
        if (frame && !Closing(frame)) {
            frame->Session().MarkSaved(); // no question on the way out
            frame->Destroy();
        }
        wxTheApp->ProcessIdle();
    }
    // Not owned here: wxWidgets deletes the window after Destroy or Close. Null means that there
    // is nothing left to clean up.
    MainFrame* frame = nullptr;
};

TEST_F(MainWindow, OpensWithTitleMenusAndStatusText) {
    Open();
    EXPECT_EQ(frame->GetTitle(), U8("Bez názvu"));
    EXPECT_EQ(frame->GetName(), "frame");
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), 5u);
    EXPECT_EQ(bar->GetMenuLabelText(0), "Soubor");
    EXPECT_EQ(bar->GetMenuLabelText(1), U8("Úpravy"));
    EXPECT_EQ(bar->GetMenuLabelText(2), "Graf");
    EXPECT_EQ(bar->GetMenuLabelText(3), "Data");
    EXPECT_EQ(bar->GetMenuLabelText(4), "Pomoc");
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), U8("Vítejte ve KTX-4.8 Hydrovista"));
    EXPECT_EQ(frame->GetStatusBar()->GetName(), "status_line");
}

TEST_F(MainWindow, MenuItemsHaveTheirIdsLabelsAndHelp) {
    Open();
    struct Item {
        int menu;
        int id;
        const char* label;
        const char* help;
    } items[] = {
        {0, ID_OPEN_WORKSPACE, "Otevrít pracovní plochu", "Otevre uloženou pracovní plochu"},
        {0, ID_SAVE_WORKSPACE, "Uložit pracovní plochu", "Uloží aktuální pracovní plochu"},
        {0, ID_SAVE_WORKSPACE_AS, "Uložit pracovní plochu jako", "Uloží aktuální pracovní plochu"},
        {0, ID_PRINT, "Vytisknout graf", "Vytiskne aktuální graf"},
        {0, ID_PRINT_PREVIEW, "Tisk s náhledem", "Náhled a tisk aktuálního grafu"},
        {0, ID_QUIT, "UkonCit", "Uzavre aplikaci"},
        {1, ID_UNDO, "Zpět", "Vrátí poslední úpravu záznamů"},
        {1, ID_REDO, "Znovu", "Znovu provede vrácenou úpravu"},
        {2, ID_COLOUR_FLOW, "Prutok", "Zmena barvy prutoku"},
        {2, ID_COLOUR_VOLUME, "Množství", "Zmena barvy množství"},
        {2, ID_COLOUR_PRESSURE, "Tlak", "Zmena barvy tlaku"},
        {2, ID_LINE_FLOW, "Prutok", "Zmena tlouštky grafu prutoku"},
        {2, ID_LINE_VOLUME, "Množství", "Zmena tlouštky grafu množství"},
        {2, ID_LINE_PRESSURE, "Tlak", "Zmena tlouštky grafu tlaku"},
        {2, ID_FIT_ALL, "Fit all", "Shows the whole recording"},
        {2, ID_COMPARE_WITH, "Compare with…", "Draws another recording over the shown one"},
        {2, ID_STOP_COMPARING, "Stop comparing", "Removes the compared recording"},
        {3, ID_FLOW_UNIT_LMIN, "Prutok jednotky L/M", "Prutok jednotky L/M"},
        {3, ID_FLOW_UNIT_LS, "Prutok jednotky L/S", "Prutok jednotky L/S"},
        {3, ID_FLOW_UNIT_M3H, "Prutok jednotky M³/h", "Prutok jednotky M³/h"},
        {3, ID_FLOW_UNIT_GPM, "Prutok jednotky GPM", "Prutok jednotky GPM"},
        {3, ID_ABSOLUTE_TIME, "Absolutní čas", "Absolutní čas"},
        {3, ID_EXPORT_CSV, "Export do Excelu", "Exportuje aktuálne vybraná data do Excelu"},
        {3, ID_FLOW_TEST, "Zkouška hydrantu…", "Dostupný průtok hydrantu podle NFPA 291"},
        {3, ID_FILTER_SETTINGS, "Nastavení filtru", "Zmenit nastavení filtru dat"},
        {4, ID_TIPS, "Zobrazit tipy pro spuštení", "Zobrazte tipy pro nápovedu pri spuštení"},
    };
    wxMenuBar* bar = frame->GetMenuBar();
    for (const Item& it : items) {
        wxMenu* owner = nullptr;
        // FindItem also searches submenus and sets owner to the menu that directly holds the item.
        // For the colour and line items that is a submenu, so the loop below climbs to the top
        // menu before comparing it with the bar.
        wxMenuItem* item = bar->FindItem(it.id, &owner);
        ASSERT_NE(item, nullptr) << it.id;
        EXPECT_EQ(item->GetItemLabelText(), U8(it.label)) << it.id;
        EXPECT_EQ(item->GetHelp(), U8(it.help)) << it.id;
        wxMenu* top = owner;
        while (top->GetParent())
            top = top->GetParent();
        EXPECT_EQ(top, bar->GetMenu(it.menu)) << it.id;
    }
    // Order of the Data menu: units in FlowUnit order, then absolute time, export, the hydrant
    // flow test, the hydrant register, filter.
    wxMenu* data = bar->GetMenu(3);
    const int order[] = {ID_FLOW_UNIT_LMIN, ID_FLOW_UNIT_LS, ID_FLOW_UNIT_M3H,
                         ID_FLOW_UNIT_GPM,  ID_ABSOLUTE_TIME, ID_EXPORT_CSV,
                         ID_FLOW_TEST,      ID_HYDRANTS,      ID_FILTER_SETTINGS};
    // The count is checked first because the loop dereferences what FindItemByPosition returns,
    // and that is null past the last item.
    ASSERT_EQ(data->GetMenuItemCount(), std::size(order));
    for (size_t i = 0; i < std::size(order); ++i)
        EXPECT_EQ(data->FindItemByPosition(i)->GetId(), order[i]);
    EXPECT_TRUE(data->FindItemByPosition(0)->IsCheckable());
    EXPECT_EQ(Inside(frame).m_dataMenu, data);
    wxMenu* graph = bar->GetMenu(2);
    // Colours, line styles, the span tool, fit all, compare with and stop comparing, then a
    // separator and the graph modes.
    ASSERT_EQ(graph->GetMenuItemCount(), 7u + GraphModes().size());
    EXPECT_EQ(graph->FindItemByPosition(0)->GetItemLabelText(), "Barva grafu");
    EXPECT_EQ(graph->FindItemByPosition(1)->GetItemLabelText(), U8("Styl Cáry"));
    EXPECT_EQ(graph->FindItemByPosition(0)->GetHelp(), "Zmena barvy grafu");
    EXPECT_EQ(graph->FindItemByPosition(1)->GetHelp(), U8("Zmena Cáry grafu"));
    // The span tool, checked while it is on.
    wxMenuItem* span = graph->FindItemByPosition(2);
    EXPECT_EQ(span->GetId(), ID_SPAN_TOOL);
    EXPECT_EQ(span->GetItemLabelText(), U8("Úsek"));
    EXPECT_EQ(span->GetHelp(), "Statistika mezi dvema kurzory");
    EXPECT_TRUE(span->IsCheckable());
}

TEST_F(MainWindow, EnabledStatesAtStart) {
    Open();
    EXPECT_TRUE(Inside(frame).m_liveStartButton->IsEnabled());
    EXPECT_FALSE(Inside(frame).m_liveStopButton->IsEnabled());
    // The casts give the braced list one element type. The compiler could not deduce one from
    // pointers to different button classes.
    for (wxWindow* w : {static_cast<wxWindow*>(Inside(frame).m_deleteButton),
                        static_cast<wxWindow*>(Inside(frame).m_renameButton),
                        static_cast<wxWindow*>(Inside(frame).m_noteButton),
                        static_cast<wxWindow*>(Inside(frame).m_textFieldButton),
                        static_cast<wxWindow*>(Inside(frame).m_targetFlowButton)})
        EXPECT_FALSE(w->IsEnabled()) << w->GetLabel();
    EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(ID_EXPORT_CSV));
    EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(ID_UNDO));
    EXPECT_FALSE(frame->GetMenuBar()->IsEnabled(ID_REDO));
    for (int id : {ID_OPEN_WORKSPACE, ID_SAVE_WORKSPACE, ID_SAVE_WORKSPACE_AS, ID_PRINT,
                   ID_PRINT_PREVIEW, ID_QUIT, ID_FILTER_SETTINGS, ID_TIPS})
        EXPECT_TRUE(frame->GetMenuBar()->IsEnabled(id)) << id;
    for (int id : {ID_DOWNLOAD, ID_ERASE_MEMORY, ID_DEVICE_SETTINGS, ID_ZOOM_IN, ID_FILTER})
        EXPECT_TRUE(frame->FindWindow(id)->IsEnabled()) << id;
    // With nothing selected there is no recording to delete, rename or annotate, which matches the
    // disabled buttons above.
    EXPECT_EQ(frame->Session().Selected(), -1);
    // A new workspace does not count as saved, yet closing it empty asks nothing, as a later test
    // shows. The close question therefore cannot depend on this flag alone.
    EXPECT_FALSE(frame->Session().Saved());
    EXPECT_TRUE(frame->Session().FileName().empty());
    EXPECT_TRUE(Inside(frame).m_statusTimer.IsRunning());
    EXPECT_EQ(Inside(frame).m_statusTimer.GetInterval(), 5000);
    EXPECT_FALSE(Inside(frame).m_liveTimer.IsRunning());
    EXPECT_EQ(Inside(frame).m_filterWidth, 2);
    EXPECT_FALSE(Inside(frame).m_filterOn);
}

TEST_F(MainWindow, ControlsCarryTheirTooltipsAndNames) {
    Open();
    struct Control {
        int id;
        const char* tooltip;
    } controls[] = {
        {ID_OPEN_BUTTON, "Otevrít dríve uloženou práci"},
        {ID_SAVE_WORKSPACE, "Uložit aktuální data"},
        {ID_PREVIEW_BUTTON, "Vytisknout aktuální graf"},
        {ID_CAPTURE, "Uložit obrázek s aktuálním grafem"},
        {ID_SHOW_FLOW, "Zobrazit nebo skrýt údaje o prutoku"},
        {ID_ZOOM_IN, "Priblížit na aktuální graf"},
        {ID_FILTER, "Použít prumerování filtru na graf dat"},
        {ID_LIVE_START, "Nahrávat živá data"},
        {ID_LIVE_STOP, "Zastavit živé nahrávání"},
        {ID_DEVICE_SETTINGS, "Zmena nastavení zarízení"},
        {ID_ERASE_MEMORY, "Vymazat pamet zarízení"},
        {ID_DOWNLOAD, "Nahrát všechna data ze zarízení"},
        {ID_DELETE_RECORDING, "Odstranit nahraná data z práce"},
        {ID_RENAME_RECORDING, "Pridat nebo zmenit název datového záznamu"},
        {ID_NOTE, "Pridat další graf informací"},
    };
    for (const Control& c : controls) {
        wxWindow* w = frame->FindWindow(c.id);
        ASSERT_NE(w, nullptr) << c.id;
        // A control without a tooltip returns null here, while GetToolTipText would give an empty
        // text. Checking the pointer first tells an absent tooltip from a wrong one.
        ASSERT_NE(w->GetToolTip(), nullptr) << c.id;
        EXPECT_EQ(w->GetToolTipText(), U8(c.tooltip)) << c.id;
    }
    EXPECT_EQ(frame->FindWindow(ID_RECORDING_LIST)->GetName(), "listCtrl");
    EXPECT_EQ(frame->FindWindow(ID_DOWNLOAD)->GetName(), "button");
}

TEST_F(MainWindow, UnitLabelsAndChecksFollowTheSettings) {
    struct Case {
        const char* flowLine;
        const char* pressureLine;
        const char* flowLabel;
        const char* pressureLabel;
        // Also the index into m_flowUnitItems, in the same order as the values of the flow line:
        // line "2" checks item 2, M³/h.
        int checked; // -1: none
    } cases[] = {
        {"0", "98", "l/min", "Bar", 0},
        {"1", "112", "l/s ", "PSI", 1},
        {"2", "8", "M³/h ", "MtrH", 2},
        {"3", "16", "GPM ", "KPa", 3},
        // Lines that name no unit give the defaults, L/min and bar.
        {"7", "55", "l/min", "Bar", 0},
        {"300", "98", "l/min", "Bar", 0},
        {"-1", "368", "l/min", "Bar", 0},
    };
    // Some rows test the range and not just the lookup. 368 is 256 + 112, so a value cut to one
    // byte would turn into 112 and show PSI; the expected Bar shows that the whole number is
    // judged.
    for (const Case& c : cases) {
        Open({"1", c.pressureLine, "0", "0", c.flowLine, "0", "0"});
        EXPECT_EQ(Inside(frame).m_flowUnitLabel->GetLabel(), U8(c.flowLabel)) << c.flowLine;
        EXPECT_EQ(Inside(frame).m_pressureUnitLabel->GetLabel(), U8(c.pressureLabel)) << c.pressureLine;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Inside(frame).m_flowUnitItems[i]->IsChecked(), i == c.checked) << c.flowLine;
        // The old window writes the settings file as it goes. The idle pass has to finish that
        // before the next round's Open, or the write could replace the lines just prepared.
        frame->Destroy();
        frame = nullptr;
        wxTheApp->ProcessIdle();
    }
}

// The unit applies at once: no message asks for a restart.
TEST_F(MainWindow, FlowUnitCommandChecksItsItemWithoutARestart) {
    Open();
    wxCommandEvent gpm(wxEVT_MENU, ID_FLOW_UNIT_GPM);
    // A hook without expectations turns any modal dialog into a test failure, so it has to exist
    // before the command is sent.
    wxTestingModalHook none(__FILE__, __LINE__); // fails on any dialog
    frame->ProcessWindowEvent(gpm);
    EXPECT_EQ(TheSettings().flowUnit, 3);
    EXPECT_FALSE(Inside(frame).m_flowUnitItems[0]->IsChecked());
    EXPECT_TRUE(Inside(frame).m_flowUnitItems[3]->IsChecked());
    // Choosing the checked item again keeps it the only one checked.
    frame->ProcessWindowEvent(gpm);
    none.CheckUnmetExpectations();
    // Adds up the check marks as 0 or 1. The sum must stay 1 after the second command, which a
    // plain toggle would have brought down to 0.
    int checked = 0;
    for (auto* item : Inside(frame).m_flowUnitItems)
        checked += item->IsChecked();
    EXPECT_EQ(checked, 1);
}

TEST_F(MainWindow, ClosingWithAnEmptyWorkspaceAsksNothing) {
    Open();
    wxTestingModalHook hook; // fails on any dialog
    EXPECT_TRUE(frame->Close());
    EXPECT_TRUE(Closing(frame));
    // The window is queued and will be deleted, so the pointer is dropped at once and TearDown
    // only runs the idle pass.
    frame = nullptr;
    hook.CheckUnmetExpectations();
}

TEST_F(MainWindow, CloseQuestionSavesOnYesClosesOnNoAndCancelKeepsTheWindow) {
    const std::string dir = MakeTempDir("pulvane-close");
    enum class Name { Known, None };
    // Each row fixes the starting state, the answers given and the outcome. It is run through the
    // close box and through the Quit menu item, which must behave alike. The window may close only
    // after a finished save or an explicit No; a cancelled name dialog and a failed save both keep
    // it open.
    struct Case {
        const char* what;
        Name name;
        int answer;
        int fileDialog; // 0: no dialog expected
        bool fullDisk;  // the save fails
        bool closes;
        bool written;
    } cases[] = {
        {"Yes saves to the file and closes", Name::Known, wxID_YES, 0, false, true, true},
        {"Yes asks for a name, saves, closes", Name::None, wxID_YES, wxID_OK, false, true, true},
        {"Yes, name dialog cancelled: open", Name::None, wxID_YES, wxID_CANCEL, false, false,
         false},
        {"Yes, the save fails: open", Name::Known, wxID_YES, 0, true, false, false},
        {"No closes unsaved", Name::Known, wxID_NO, 0, false, true, false},
        {"Cancel keeps the window", Name::Known, wxID_CANCEL, 0, false, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (int quitByMenu = 0; quitByMenu < 2; ++quitByMenu) {
            SCOPED_TRACE(testing::Message() << c.what << (quitByMenu ? " (menu)" : " (close box)"));
            Open();
            frame->Session().Recordings().emplace_back("28/02/2019 13:05:09", 1000, 1, false, 0, 1);
            // Each round gets its own file name, so a file written by an earlier round cannot
            // satisfy the check for this one. The file dialog is given the name without its
            // ending, while the check looks for name + ".zorq", so saving has to add the ending.
            const std::string name = dir + "/close" + std::to_string(++n);
            const std::string path = name + ".zorq";
            if (c.name == Name::Known) {
                // The workspace has this file name; the file itself is not there yet.
                ASSERT_TRUE(frame->Session().SaveAs(wxString(path)));
                std::remove(path.c_str());
                frame->Session().MarkChanged();
            }
            LogCatcher log;
            auto close = [&] {
                // The simulated full disk covers just the closing itself. It is set after the
                // SaveAs above and taken back below, so neither that call nor the settings written
                // when the window goes meets the fault.
                SafeFile::SimulateFullDiskAfter(c.fullDisk ? 3 : -1);
                if (quitByMenu) {
                    wxCommandEvent quit(wxEVT_MENU, ID_QUIT);
                    frame->ProcessWindowEvent(quit);
                } else {
                    frame->Close();
                }
                SafeFile::SimulateFullDiskAfter(-1);
            };
            wxString asked, caption;
            auto question = ExpectModalDo<wxMessageDialog>([&](wxMessageDialog* d) {
                asked = d->GetMessage();
                caption = d->GetCaption();
                EXPECT_TRUE(d->GetMessageDialogStyle() & wxCANCEL);
                return c.answer;
            });
            // Where no file dialog is expected, an unexpected one fails the test. That is how the
            // rows with a known name prove that the save goes straight to the file.
            if (c.fileDialog) {
                wxTEST_DIALOG(close(), question, wxExpectModal<wxFileDialog>(name, c.fileDialog));
            } else {
                wxTEST_DIALOG(close(), question);
            }
            EXPECT_EQ(asked, U8("Prejete si uložit data prd zavrením?"));
            EXPECT_EQ(caption, U8("Než zavrete"));
            EXPECT_EQ(Closing(frame), c.closes);
            EXPECT_EQ(wxFileExists(path), c.written);
            EXPECT_EQ(log.errors.size(), c.fullDisk ? 1u : 0u);
            // Must come before TearDown, whose idle pass deletes a closing window. A window that
            // stayed open keeps its pointer here and is destroyed by TearDown.
            if (Closing(frame))
                frame = nullptr;
            // gtest calls this only after the whole test, but each round opens a window of its
            // own. Without this call the old window would stay alive behind the new one.
            TearDown();
            frame = nullptr;
        }
    }
}

TEST_F(MainWindow, SavedWorkspaceClosesWithoutAsking) {
    Open();
    frame->Session().Recordings().emplace_back("28/02/2019 13:05:09", 1000, 1, false, 0, 1);
    // The workspace is not empty here, so it is the saved state alone that keeps the question
    // away.
    frame->Session().MarkSaved();
    wxTestingModalHook hook;
    frame->Close();
    EXPECT_TRUE(Closing(frame));
    frame = nullptr;
    hook.CheckUnmetExpectations();
}

TEST_F(MainWindow, DestroyingTheWindowWritesTheSettingsFile) {
    Open({"1", "98", "0", "0", "0", "0", "0"});
    // Changes the settings in memory after the file was read, so the 2 in the fifth line and the 1
    // in the seventh can come only from the write at destruction. That write happens by the end of
    // the idle pass, hence the order of the steps below.
    TheSettings().flowUnit = 2;
    TheSettings().absoluteTime = true;
    frame->Destroy();
    frame = nullptr;
    wxTheApp->ProcessIdle();
    EXPECT_EQ(ReadAll(TestSettingsPath()), "1\n98\n0\n0\n2\n0\n1\n");
}

// The folder of the settings file as an account may have it: missing, or not a folder.
class SettingsFolder : public MainWindow {
protected:
    // Points HOME at a new temporary folder and removes XDG_CONFIG_HOME, so that the settings go
    // to .config below that folder. It opens no window: each test first arranges the folder as it
    // needs it.
    void SetUp() override {
        home = MakeTempDir("pulvane-home");
        const char* config = std::getenv("XDG_CONFIG_HOME");
        savedConfig = config ? config : "";
        savedHome = std::getenv("HOME");
        ::unsetenv("XDG_CONFIG_HOME");
        ::setenv("HOME", home.c_str(), 1);
    }
    void TearDown() override {
        // The window has to be gone before the variables are restored. In the other order its
        // write at destruction could go to the real settings folder of whoever runs the tests.
        MainWindow::TearDown();
        ::setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
        ::setenv("HOME", savedHome.c_str(), 1);
    }
    // Opens the window with the defaults (no settings file) and no tips dialog in the way.
    void OpenWithoutSettings() {
        // Open is not used because it would write the settings file whose absence is under test.
        frame = CreateMainWindow();
        // Without settings a tips dialog may come up as a child of the window. Destroy only queues
        // a top-level window for the next idle pass, so the list can be walked while its members
        // are being destroyed.
        for (wxWindow* w : wxTopLevelWindows)
            if (w != frame && w->GetParent() == frame)
                w->Destroy();
    }
    // Runs the idle pass itself, so when this returns the settings have been written, or the
    // attempt has failed, and a test can look at the file or at stderr straight away.
    void DestroyWindow() {
        frame->Session().MarkSaved();
        frame->Destroy();
        frame = nullptr;
        wxTheApp->ProcessIdle();
    }
    std::string home, savedConfig, savedHome;
};

TEST_F(SettingsFolder, AnAccountWithoutConfigGetsTheFolderAndTheFile) {
    OpenWithoutSettings();
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), U8("Vítejte ve KTX-4.8 Hydrovista"));
    TheSettings().flowUnit = 1;
    DestroyWindow();
    // The fifth line is the unit set above. The others are the program's defaults, and the fourth
    // is 1 here, unlike the 0 in the lines that Open writes.
    EXPECT_EQ(ReadAll(home + "/.config/ktxv48.ini"), "1\n98\n0\n1\n1\n0\n0\n");
}

TEST_F(SettingsFolder, AFolderThatCannotBeMadeIsReportedOnce) {
    WriteAll(home + "/.config", "a file where the folder would be");
    // Capturing starts before the window opens and ends after it is gone, so a second report at
    // exit would be caught as well as the one at the start.
    testing::internal::CaptureStderr();
    OpenWithoutSettings();
    const wxString status = frame->GetStatusBar()->GetStatusText(0);
    DestroyWindow();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(status.StartsWith(U8("Nastavení nelze uložit: "))) << status;
    EXPECT_NE(status.Find(".config"), wxNOT_FOUND) << status;
    const std::string line = std::string(status.utf8_str()) + "\n";
    ASSERT_NE(err.find(line), std::string::npos) << err;
    // The first and the last place of the line are the same only if it occurs once. The newline
    // added above makes the match run to the end of the line.
    EXPECT_EQ(err.find(line), err.rfind(line)) << "reported once: " << err;
}

TEST_F(SettingsFolder, ASaveThatFailsAtExitIsReportedOnStderr) {
    OpenWithoutSettings();
    // The folder goes away while the program runs and a file takes its place.
    wxFileName::Rmdir(home + "/.config", wxPATH_RMDIR_RECURSIVE);
    WriteAll(home + "/.config", "in the way");
    // Capturing starts only now, after the window has opened normally, so whatever is found below
    // comes from the save at exit. By then the status line is no help, as its window is going
    // away.
    testing::internal::CaptureStderr();
    DestroyWindow();
    const std::string err = testing::internal::GetCapturedStderr();
    // The escapes are the UTF-8 bytes of the same opening text that the test before this one
    // expects, since stderr is compared byte by byte.
    EXPECT_NE(err.find("Nastaven\xc3\xad nelze ulo\xc5\xbeit: "), std::string::npos) << err;
}

} // namespace

namespace {

// The window's size and the workspaces used last come back at the next start; the File menu
// lists those, the latest first, and one that has gone is taken off the list.
TEST_F(MainWindow, RemembersItsSizeAndTheRecentWorkspaces) {
    Open();
    const std::string dir = MakeTempDir("pulvane-recent");
    const wxString first = wxString::FromUTF8(dir + "/first.zorq");
    const wxString second = wxString::FromUTF8(dir + "/second.zorq");
    // What the tests before this one in the same process opened and saved.
    while (frame->RecentFiles()->GetCount() > 0)
        frame->RecentFiles()->RemoveFileFromHistory(0);
    frame->Session().Recordings().emplace_back("28/02/2019 13:05:09", 1000, 1, false, 0, 1);
    ASSERT_TRUE(frame->Session().SaveAs(first));
    frame->RememberRecentFile(first);
    // Added after the first one, so it must head the list. As no such file exists, choosing it
    // later has to fail.
    frame->RememberRecentFile(second);                     // never written
    const wxSize size = frame->GetSize() + wxSize(40, 30); // above the window's least size
    frame->SetSize(size);
    frame->Session().MarkSaved();
    frame->Destroy();
    wxTheApp->ProcessIdle();

    Open();
    EXPECT_EQ(frame->GetSize(), size);
    // Fetched from the new window. The history belongs to the window, so a pointer taken from the
    // first one would no longer be valid.
    wxFileHistory* recent = frame->RecentFiles();
    ASSERT_EQ(recent->GetCount(), 2u);
    EXPECT_EQ(recent->GetHistoryFile(0), second);
    EXPECT_EQ(recent->GetHistoryFile(1), first);
    EXPECT_NE(frame->GetMenuBar()->FindItem(wxID_FILE1), nullptr);
    {
        LogCatcher log;
        // wxID_FILE1 stands for the top entry of the list, whichever file that is. Here it is the
        // second workspace; once that is taken off, the first one moves up and the same id opens
        // it below.
        wxCommandEvent gone(wxEVT_MENU, wxID_FILE1);
        frame->ProcessWindowEvent(gone);
        EXPECT_EQ(log.errors.size(), 1u);
    }
    ASSERT_EQ(recent->GetCount(), 1u);
    wxCommandEvent open(wxEVT_MENU, wxID_FILE1);
    frame->ProcessWindowEvent(open);
    EXPECT_EQ(frame->Session().Recordings().size(), 1u);
    EXPECT_EQ(frame->GetTitle(), "first.zorq");
}

// File > New asks about unsaved work first, then leaves an empty workspace with nothing to
// undo.
TEST_F(MainWindow, NewClearsTheWorkspaceAfterAskingAndForgetsTheEdits) {
    Open();
    frame->Session().Recordings().emplace_back("28/02/2019 13:05:09", 1000, 1, false, 0, 1);
    frame->RefreshRecordingList();
    frame->Session().Select(0);
    // Makes one edit that can be undone, so that the later check on CanUndo shows the history
    // being cleared and not one that was empty from the start.
    ASSERT_TRUE(frame->Session().Apply(edits::Rename(0, "renamed")));
    ASSERT_TRUE(frame->Session().Edits().CanUndo());
    wxCommandEvent make(wxEVT_MENU, wxID_NEW);
    // Cancel must leave the workspace alone. The same event is then sent again and answered No,
    // which drops the recording without saving it; the question comes up both times because the
    // work is still unsaved.
    wxTEST_DIALOG(frame->ProcessWindowEvent(make), wxExpectModal<wxMessageDialog>(wxID_CANCEL));
    EXPECT_EQ(frame->Session().Recordings().size(), 1u);
    wxTEST_DIALOG(frame->ProcessWindowEvent(make), wxExpectModal<wxMessageDialog>(wxID_NO));
    EXPECT_TRUE(frame->Session().Empty());
    EXPECT_FALSE(frame->Session().Edits().CanUndo());
    EXPECT_EQ(Inside(frame).m_list->GetItemCount(), 0);
    EXPECT_EQ(frame->GetTitle(), U8("Bez názvu"));
}

} // namespace
