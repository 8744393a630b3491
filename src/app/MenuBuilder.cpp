/*
 * Builds the main window's menu bar with the file, graph, data and help menus, in that order.
 * Menus pass to the bar as they are appended and the bar passes to the frame at the end, so the
 * members kept here, the data menu and its checkable items, are pointers that own nothing and hold
 * only while the bar exists. Labels with letters outside ASCII go through FromUTF8, so that they
 * do not depend on the locale's encoding.
 */
#include "app/AppSettings.h"
#include "app/CommandIds.h"
#include "app/Images.h"
#include "app/MainFrame.h"

#include <wx/menu.h>

void MainFrame::BuildMenuBar() {
    auto* file = new wxMenu;
    auto addWithImage = [](wxMenu* menu, int id, const wxString& label, const wxString& help,
                           Art art) {
        auto* item = new wxMenuItem(menu, id, label, help);
        // Set before Append, because some wxWidgets ports build the native entry at that moment
        // and would miss a later picture.
        item->SetBitmap(MenuImage(art));
        menu->Append(item);
    };
    addWithImage(file, ID_OPEN_WORKSPACE, wxString::FromUTF8("Otevrít pracovní plochu"),
                 wxString::FromUTF8("Otevre uloženou pracovní plochu"), Art::Open);
    addWithImage(file, ID_SAVE_WORKSPACE, wxString::FromUTF8("Uložit pracovní plochu"),
                 wxString::FromUTF8("Uloží aktuální pracovní plochu"), Art::Save);
    addWithImage(file, ID_SAVE_WORKSPACE_AS, wxString::FromUTF8("Uložit pracovní plochu jako"),
                 wxString::FromUTF8("Uloží aktuální pracovní plochu"), Art::Save);
    file->AppendSeparator();
    addWithImage(file, ID_PRINT, "Vytisknout graf", wxString::FromUTF8("Vytiskne aktuální graf"),
                 Art::Print);
    addWithImage(file, ID_PRINT_PREVIEW, wxString::FromUTF8("Tisk s náhledem"),
                 wxString::FromUTF8("Náhled a tisk aktuálního grafu"), Art::Print);
    file->Append(ID_QUIT, "UkonCit", "Uzavre aplikaci");

    auto* bar = new wxMenuBar;
    bar->Append(file, "Soubor");

    auto* colours = new wxMenu;
    colours->Append(ID_COLOUR_FLOW, "Prutok", "Zmena barvy prutoku");
    colours->Append(ID_COLOUR_VOLUME, wxString::FromUTF8("Množství"),
                    wxString::FromUTF8("Zmena barvy množství"));
    colours->Append(ID_COLOUR_PRESSURE, "Tlak", "Zmena barvy tlaku");
    auto* widths = new wxMenu;
    widths->Append(ID_LINE_FLOW, "Prutok", wxString::FromUTF8("Zmena tlouštky grafu prutoku"));
    widths->Append(ID_LINE_VOLUME, wxString::FromUTF8("Množství"),
                   wxString::FromUTF8("Zmena tlouštky grafu množství"));
    widths->Append(ID_LINE_PRESSURE, "Tlak", wxString::FromUTF8("Zmena tlouštky grafu tlaku"));
    auto* graph = new wxMenu;
    // A submenu belongs to its parent menu from here on, so it needs no separate deletion.
    graph->AppendSubMenu(colours, "Barva grafu", "Zmena barvy grafu");
    graph->AppendSubMenu(widths, wxString::FromUTF8("Styl Cáry"), wxString::FromUTF8("Zmena Cáry grafu"));
    bar->Append(graph, "Graf");

    m_dataMenu = new wxMenu;
    // The index in m_flowUnitItems follows the flow unit numbers: 0 L/min, 1 L/s, 2 m³/h, 3 US
    // gal/min. Reordering the menu must not change these indices.
    m_flowUnitItems[0] = new wxMenuItem(m_dataMenu, ID_FLOW_UNIT_LMIN, "Prutok jednotky L/M",
                                        "Prutok jednotky L/M", wxITEM_CHECK);
    m_flowUnitItems[1] = new wxMenuItem(m_dataMenu, ID_FLOW_UNIT_LS, "Prutok jednotky L/S",
                                        "Prutok jednotky L/S", wxITEM_CHECK);
    m_flowUnitItems[2] =
        new wxMenuItem(m_dataMenu, ID_FLOW_UNIT_M3H, wxString::FromUTF8("Prutok jednotky M³/h"),
                       wxString::FromUTF8("Prutok jednotky M³/h"), wxITEM_CHECK);
    m_dataMenu->Append(m_flowUnitItems[0]);
    m_dataMenu->Append(m_flowUnitItems[1]);
    m_dataMenu->Append(m_flowUnitItems[2]);
    m_flowUnitItems[3] = new wxMenuItem(m_dataMenu, ID_FLOW_UNIT_GPM, "Prutok jednotky GPM",
                                        "Prutok jednotky GPM", wxITEM_CHECK);
    m_dataMenu->Append(m_flowUnitItems[3]);
    m_absoluteTimeItem =
        new wxMenuItem(m_dataMenu, ID_ABSOLUTE_TIME, wxString::FromUTF8("Absolutní čas"),
                       wxString::FromUTF8("Absolutní čas"), wxITEM_CHECK);
    m_dataMenu->Append(m_absoluteTimeItem);
    // A new check item starts unchecked, so only the set case needs work. The settings have to be
    // loaded before the menu is built for the mark to match them.
    if (TheSettings().absoluteTime)
        m_absoluteTimeItem->Check(true);
    // Called only now because the four flow unit items must exist and be in the menu first.
    UpdateFlowUnitChecks();
    m_dataMenu->Append(ID_EXPORT_CSV, "Export do Excelu",
                       wxString::FromUTF8("Exportuje aktuálne vybraná data do Excelu"));
    // Enable finds the entry by its id, so it has to come after the Append. The export starts out
    // greyed.
    m_dataMenu->Enable(ID_EXPORT_CSV, false);
    m_dataMenu->Append(ID_FILTER_SETTINGS, wxString::FromUTF8("Nastavení filtru"),
                       wxString::FromUTF8("Zmenit nastavení filtru dat"));
    bar->Append(m_dataMenu, "Data");

    auto* help = new wxMenu;
    help->Append(ID_TIPS, wxString::FromUTF8("Zobrazit tipy pro spuštení"),
                 wxString::FromUTF8("Zobrazte tipy pro nápovedu pri spuštení"));
    bar->Append(help, "Pomoc");

    // Attached last, when the menus are complete.
    SetMenuBar(bar);
}
