#pragma once
// Short unit labels for files and the command line: the CSV header's labels, the recordings
// list's volume column, and the names of the flow units on the command line and in its reports.

#include "units/Units.h"

#include <wx/string.h>

#include <cstdint>
#include <optional>
#include <string>

struct CsvUnitLabels {
    wxString flow;
    wxString volume;
    wxString pressure;
};
// Flow and volume labels follow the recording's metric flag and the flow unit its values are
// in; the pressure label follows the recording's pressure unit.
CsvUnitLabels CsvLabels(int32_t metric, int32_t flowUnit, uint8_t pressureUnit);

// A pressure unit code's label: "Bar", "MtrH", "KPa", and "PSI" for 112 and for every code
// that left the values in PSI.
wxString PressureUnitLabel(int pressureUnit);
// The flow a logger measures in by itself: "L/min" for a metric logger, else "G/min".
wxString LoggerFlowLabel(int32_t metric);

// Header of the list's volume column: "Množství (L)", "Množství (M³)" or "Množství (G)".
wxString VolumeColumnHeader(int32_t metric, int32_t flowUnit);

// The command line's name of a flow unit code ("lmin", "ls", "m3h", "gpm"; "?" for another).
const char* FlowUnitOptionName(int code);
// The code of a command-line name, in any letter case; nothing for another name.
std::optional<int> FlowUnitFromOptionName(const std::string& name);
// "lmin, ls, m3h, gpm"
std::string FlowUnitOptionNames();
// "lmin (L/min), ls (L/s), m3h (m³/h) or gpm (US gal/min)"
std::string FlowUnitOptionHelp();
// A flow unit code as reports name it: "L/min", "L/s", "m³/h", "US gal/min", "unknown (7)".
wxString FlowUnitReportName(int code);
