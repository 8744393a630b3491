#pragma once
// The graph modes, one row each: the command id, label, help text and picture of its button in
// the button row and of its item in the "Graf" menu, what choosing it does to the graph state
// and when its button shows pressed. The window builds the buttons, the menu items and their
// handlers from this table; what a mode draws follows from the state (LayersFor).

#include "app/Picture.h"
#include "graph/GraphMode.h"

#include <vector>

struct GraphModeEntry {
    int id;                      // command of its button and menu item
    const char* label;           // message id: button label and menu text
    const char* help;            // message id: tooltip and menu help
    PngPicture picture;          // 55 × 60 button picture
    void (*choose)(GraphState& state);
    bool (*shown)(const GraphState& state); // its button looks pressed, its item is checked
};

// Every mode, in the order of the button row and the menu.
const std::vector<GraphModeEntry>& GraphModes();
// The mode of a command; null for another command.
const GraphModeEntry* FindGraphMode(int id);
