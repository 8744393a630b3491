/*
 * Holds the table of graph modes from which the menu, and other users of a mode's command, take
 * their texts and actions. A row changes or reads a GraphState only through its two functions, so
 * the table itself has no state.
 */
#include "graph/GraphModes.h"

#include "app/CommandIds.h"
#include "i18n/Translate.h"

PULVANE_DECLARE_PICTURE(btn_flowgraph);
PULVANE_DECLARE_PICTURE(btn_pressuregraph);
PULVANE_DECLARE_PICTURE(btn_volumegraph);

// Built at the first call and kept until the program ends, so references to the table and pointers
// to its rows stay valid.
const std::vector<GraphModeEntry>& GraphModes() {
    // wxTRANSLATE only marks a text for the translators and returns it unchanged; the reader of
    // the table translates it. The lambdas capture nothing, which lets them turn into the plain
    // function pointers of GraphModeEntry.
    static const std::vector<GraphModeEntry> modes = {
        {ID_SHOW_FLOW, wxTRANSLATE("Graf prutoku"),
         wxTRANSLATE("Zobrazit nebo skrýt údaje o prutoku"), PULVANE_PICTURE(btn_flowgraph),
         [](GraphState& s) { s.PressFlow(); },
         [](const GraphState& s) { return s.IsPressed(GraphButton::Flow); }},
        {ID_SHOW_VOLUME, wxTRANSLATE("Graf objemu"),
         wxTRANSLATE("Zobrazit nebo skrýt údaje o množství"), PULVANE_PICTURE(btn_volumegraph),
         [](GraphState& s) { s.PressVolume(); },
         [](const GraphState& s) { return s.IsPressed(GraphButton::Volume); }},
        {ID_SHOW_PRESSURE, wxTRANSLATE("Graf tlaku"),
         wxTRANSLATE("Zobrazit nebo skrýt údaje o tlaku"), PULVANE_PICTURE(btn_pressuregraph),
         [](GraphState& s) { s.PressPressure(); },
         [](const GraphState& s) { return s.IsPressed(GraphButton::Pressure); }},
    };
    return modes;
}

// Searches row by row. The pointer leads into the static table and must not be deleted.
const GraphModeEntry* FindGraphMode(int id) {
    for (const GraphModeEntry& mode : GraphModes())
        if (mode.id == id)
            return &mode;
    return nullptr;
}
