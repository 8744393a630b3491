/*
 * Puts together the main window's menu bar, from the file menu to the help menu, and binds the
 * handlers of some of its commands to the frame. The menus are filled first, joined to one bar,
 * and the bar is then given to the frame, which owns it with its menus and items. Pointers to the
 * edit menu, the data menu and its check items are kept as members so that later code can change
 * labels, ticks and enabled states. The graph modes come from the GraphModes table and the flow
 * units from kFlowUnits, so both parts follow their lists.
 */
#include "settings/AppSettings.h"
#include "app/CommandIds.h"
#include "app/Images.h"
#include "frame/MainFrame.h"
#include "settings/WindowState.h"
#include "units/UnitLabels.h"
#include "i18n/Translate.h"

#include <wx/menu.h>

// Meant to run once for a frame: a second run would bind the same handlers again and replace
// m_recentFiles. It has to come before RestoreWindowState, which adds to m_recentFiles without
// testing it for null.
void MainFrame::BuildMenuBar() {
    auto* file = new wxMenu;
    // The picture is set before the item is appended, because some wxWidgets ports build the
    // native item in Append and take the picture from the item at that moment.
    auto addWithImage = [](wxMenu* menu, int id, const wxString& label, const wxString& help,
                           Art art) {
        auto* item = new wxMenuItem(menu, id, label, help);
        item->SetBitmap(MenuImage(art));
        menu->Append(item);
    };
    // The text after the tab is the shortcut, kept outside _() so that a translation cannot change
    // it. Ctrl+N is not in MainFrameShortcuts, so the key comes from this label alone.
    file->Append(wxID_NEW, _("New workspace") + "\tCtrl+N",
                 _("Closes the recordings shown and starts an empty workspace"));
    Bind(wxEVT_MENU, &MainFrame::OnNewWorkspace, this, wxID_NEW);
    addWithImage(file, ID_OPEN_WORKSPACE, _("Otevrít pracovní plochu") + "\tCtrl+O",
                 _("Otevre uloženou pracovní plochu"), Art::Open);
    addWithImage(file, ID_SAVE_WORKSPACE, _("Uložit pracovní plochu") + "\tCtrl+S",
                 _("Uloží aktuální pracovní plochu"), Art::Save);
    addWithImage(file, ID_SAVE_WORKSPACE_AS, _("Uložit pracovní plochu jako") + "\tCtrl+Shift+S",
                 _("Uloží aktuální pracovní plochu"), Art::Save);
    // The workspaces opened or saved last, the latest first.
    auto* recent = new wxMenu;
    m_recentFiles = std::make_unique<wxFileHistory>(kRecentFiles, wxID_FILE1);
    // The history writes its entries into this menu itself whenever a path is added or removed. It
    // does not own the menu, which belongs to the file menu once appended below.
    m_recentFiles->UseMenu(recent);
    file->AppendSubMenu(recent, _("Recent workspaces"), _("Opens a workspace used lately"));
    // Both ends of the id range are included, hence the - 1: a list of 4 would take wxID_FILE1 to
    // wxID_FILE1 + 3. OnRecentFile subtracts wxID_FILE1 again to get the position in the list.
    Bind(wxEVT_MENU, &MainFrame::OnRecentFile, this, wxID_FILE1,
         wxID_FILE1 + static_cast<int>(kRecentFiles) - 1);
    file->AppendSeparator();
    addWithImage(file, ID_PRINT, _("Vytisknout graf") + "\tCtrl+P", _("Vytiskne aktuální graf"), Art::Print);
    addWithImage(file, ID_PRINT_PREVIEW, _("Tisk s náhledem"), _("Náhled a tisk aktuálního grafu"),
                 Art::Print);
    file->Append(ID_QUIT, _("UkonCit") + "\tCtrl+Q", _("Uzavre aplikaci"));

    auto* bar = new wxMenuBar;
    bar->Append(file, _("Soubor"));

    // Undo and Redo carry the names of their commands (UpdateEditMenu).
    m_editMenu = new wxMenu;
    m_editMenu->Append(ID_UNDO, _("Zpět") + "\tCtrl+Z", _("Vrátí poslední úpravu záznamů"));
    m_editMenu->Append(ID_REDO, _("Znovu") + "\tCtrl+Y", _("Znovu provede vrácenou úpravu"));
    bar->Append(m_editMenu, _("Úpravy"));

    auto* colours = new wxMenu;
    colours->Append(ID_COLOUR_FLOW, _("Prutok"), _("Zmena barvy prutoku"));
    colours->Append(ID_COLOUR_VOLUME, _("Množství"), _("Zmena barvy množství"));
    colours->Append(ID_COLOUR_PRESSURE, _("Tlak"), _("Zmena barvy tlaku"));
    auto* widths = new wxMenu;
    widths->Append(ID_LINE_FLOW, _("Prutok"), _("Zmena tlouštky grafu prutoku"));
    widths->Append(ID_LINE_VOLUME, _("Množství"), _("Zmena tlouštky grafu množství"));
    widths->Append(ID_LINE_PRESSURE, _("Tlak"), _("Zmena tlouštky grafu tlaku"));
    auto* graph = new wxMenu;
    graph->AppendSubMenu(colours, _("Barva grafu"), _("Zmena barvy grafu"));
    graph->AppendSubMenu(widths, _("Styl Cáry"), _("Zmena Cáry grafu"));
    graph->AppendCheckItem(ID_SPAN_TOOL, _("Úsek"), _("Statistika mezi dvema kurzory"));
    graph->Append(ID_FIT_ALL, _("Fit all") + "\tCtrl+0", _("Shows the whole recording"));
    graph->Append(ID_COMPARE_WITH, _("Compare with…"),
                  _("Draws another recording over the shown one"));
    graph->Append(ID_STOP_COMPARING, _("Stop comparing"), _("Removes the compared recording"));
    Bind(wxEVT_MENU, &MainFrame::OnFitAll, this, ID_FIT_ALL);
    Bind(wxEVT_MENU, &MainFrame::OnCompareWith, this, ID_COMPARE_WITH);
    Bind(wxEVT_MENU, &MainFrame::OnStopComparing, this, ID_STOP_COMPARING);
    // The graph modes, as the button row offers them.
    graph->AppendSeparator();
    // The table holds untranslated message ids, so the label and help are translated here, when
    // the menu is built.
    for (const GraphModeEntry& mode : GraphModes())
        graph->AppendCheckItem(mode.id, _(mode.label), _(mode.help));
    bar->Append(graph, _("Graf"));

    m_dataMenu = new wxMenu;
    // One check item per flow unit, in the units' order; the label is also the help text.
    for (FlowUnit unit : kFlowUnits) {
        const wxString label = FlowUnitMenuLabel(unit);
        // The menu owns the item after Append; the member is a plain pointer, valid as long as the
        // menu lives.
        m_flowUnitItems[unit] =
            new wxMenuItem(m_dataMenu, FlowUnitCommand(unit), label, label, wxITEM_CHECK);
        m_dataMenu->Append(m_flowUnitItems[unit]);
    }
    m_absoluteTimeItem = new wxMenuItem(m_dataMenu, ID_ABSOLUTE_TIME, _("Absolutní čas"),
                                        _("Absolutní čas"), wxITEM_CHECK);
    m_dataMenu->Append(m_absoluteTimeItem);
    // A new check item starts unticked, so only a setting that is on needs a call.
    if (TheSettings().absoluteTime)
        m_absoluteTimeItem->Check(true);
    UpdateFlowUnitChecks();
    m_dataMenu->Append(ID_EXPORT_CSV, _("Export do Excelu") + "\tCtrl+E",
                       _("Exportuje aktuálne vybraná data do Excelu"));
    // Enable looks the item up by its id and so must follow the Append above. The export starts
    // greyed out until other code enables it.
    m_dataMenu->Enable(ID_EXPORT_CSV, false);
    m_dataMenu->Append(ID_FLOW_TEST, _("Zkouška hydrantu…"),
                       _("Dostupný průtok hydrantu podle NFPA 291"));
    m_dataMenu->Append(ID_HYDRANTS, _("Hydrants…"),
                       _("The hydrant register: tests, classes, due dates"));
    m_dataMenu->Append(ID_FILTER_SETTINGS, _("Nastavení filtru"), _("Zmenit nastavení filtru dat"));
    bar->Append(m_dataMenu, _("Data"));

    auto* help = new wxMenu;
    help->Append(ID_HELP, _("Help") + "\tF1", _("What the program does and its shortcuts"));
    help->Append(ID_TIPS, _("Zobrazit tipy pro spuštení"),
                 _("Zobrazte tipy pro nápovedu pri spuštení"));
    help->Append(wxID_ABOUT, _("O programu"), _("Zobrazí název, verzi a licenci programu"));
    bar->Append(help, _("Pomoc"));

    SetMenuBar(bar);
    // Comes last because it works on the edit menu, which has to hold its Undo and Redo items by
    // then.
    UpdateEditMenu();
}
