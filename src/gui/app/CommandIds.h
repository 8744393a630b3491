#pragma once
// Identifiers of the main window's commands and timers.

#include "units/Units.h"

#include <optional>

enum CommandId {
    ID_QUIT = 1,
    ID_OPEN_WORKSPACE = 3,
    ID_SAVE_WORKSPACE = 4,
    ID_SAVE_WORKSPACE_AS = 5,
    ID_PREVIEW_BUTTON = 6,
    ID_STATUS_TIMER = 7,
    ID_LIVE_TIMER = 8,
    ID_ZOOM_IN = 9,
    ID_ZOOM_OUT = 10,
    ID_SHOW_FLOW = 11,
    ID_SHOW_VOLUME = 12,
    ID_SHOW_PRESSURE = 13,
    ID_MEASURE_FLOW = 14,
    ID_GRID = 15,
    ID_SAMPLES = 16,
    ID_LIVE_START = 17,
    ID_LIVE_STOP = 18,
    ID_DEVICE_SETTINGS = 19,
    ID_ERASE_MEMORY = 20,
    ID_GAUGE = 21,
    ID_DOWNLOAD = 22,
    ID_DELETE_RECORDING = 23,
    ID_RENAME_RECORDING = 24,
    ID_COLOUR_FLOW = 25,
    ID_COLOUR_VOLUME = 26,
    ID_COLOUR_PRESSURE = 27,
    ID_RECORDING_LIST = 28,
    ID_OPEN_BUTTON = 29,
    ID_CAPTURE = 31,
    ID_LINE_FLOW = 32,
    ID_LINE_VOLUME = 33,
    ID_LINE_PRESSURE = 34,
    ID_EXPORT_CSV = 35,
    ID_PRINT = 36,
    ID_PRINT_PREVIEW = 37,
    ID_FILTER = 38,
    ID_FILTER_SETTINGS = 39,
    ID_NOTE = 48,
    ID_MEASURE_PRESSURE = 56,
    ID_TIPS = 58,
    ID_FLOW_UNIT_LMIN = 61,
    ID_FLOW_UNIT_M3H = 62,
    ID_FLOW_UNIT_LS = 63,
    ID_FLOW_UNIT_GPM = 64,
    ID_TEXT_FIELD = 65,
    ID_TARGET_FLOW = 66,
    ID_ABSOLUTE_TIME = 67,
    ID_FLOW_TEST = 68,
    ID_HYDRANTS = 69,
    ID_SPAN_TOOL = 70,
    ID_HELP = 71,
    ID_UNDO = 72,
    ID_REDO = 73,
    // The graph menu's comparison and view commands.
    ID_COMPARE_WITH = 84,
    ID_STOP_COMPARING = 85,
    ID_FIT_ALL = 86,
};

// The flow unit menu's command of each flow unit (their ids do not follow the units' order).
constexpr int FlowUnitCommand(FlowUnit unit) {
    switch (unit) {
    case FlowUnitLitresPerSecond:
        return ID_FLOW_UNIT_LS;
    case FlowUnitCubicMetresPerHour:
        return ID_FLOW_UNIT_M3H;
    case FlowUnitGallonsPerMinute:
        return ID_FLOW_UNIT_GPM;
    default:
        return ID_FLOW_UNIT_LMIN;
    }
}
// The flow unit a command of that menu chooses; nothing for another command.
inline std::optional<FlowUnit> FlowUnitOfCommand(int id) {
    for (FlowUnit unit : kFlowUnits)
        if (FlowUnitCommand(unit) == id)
            return unit;
    return std::nullopt;
}
