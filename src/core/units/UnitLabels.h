#pragma once
// Unit names and labels for files, menus, dialogs and the command line: the CSV header's labels,
// the recordings list's volume column, the flow unit menu, the names of the units on the
// command line and in its reports, and the parsing of those names.

#include "units/PressureUnitNames.h"
#include "units/ShownUnits.h"
#include "units/Units.h"

#include <wx/string.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct CsvUnitLabels {
    wxString flow;
    wxString volume;
    wxString pressure;
};
// Flow and volume labels follow the recording's metric flag and the flow unit its values are
// in; the pressure label follows the recording's pressure unit.
CsvUnitLabels CsvLabels(const RecordingUnits& units);
// The labels of values shown or written in other units (units/ShownUnits.h): the volume label
// names the volume they were converted into.
CsvUnitLabels CsvLabels(const ShownUnits& shown);

// A pressure unit's label: "Bar", "MtrH", "KPa", and "PSI" for PSI and for every code that
// left the values in PSI.
wxString PressureUnitLabel(PressureUnit unit);
// A pressure scale's label in the window's language: PressureUnitLabel's for the logger's
// units, "MPa" for megapascals (a dialog's unit choice).
wxString PressureScaleLabel(PressureScale scale);
// The same words untranslated, for files whose format does not change with the window's
// language (the CSV header, the register's tables).
wxString PressureUnitFileLabel(PressureUnit unit);
// The symbol a sentence names a logger's pressure unit with: "PSI", "bar", "kPa", "mH2O";
// empty for a code that names no unit.
wxString PressureUnitSymbol(PressureUnit unit);
// The symbols the flow test report's forms write their figures with: "psi", "bar", "mH2O",
// "kPa", "MPa"; "l/min", "l/s", "m³/h", "gpm"; "l", "m³", "US gal". The same in every language.
wxString PressureScaleSymbol(PressureScale scale);
wxString FlowScaleSymbol(FlowScale scale);
wxString VolumeUnitSymbol(VolumeUnit unit);
// The flow a logger measures in by itself: "L/min" for a metric logger, else "G/min".
wxString LoggerFlowLabel(int32_t metric);
// The unit beside the settings dialog's flow thresholds: " L/min" (with its leading blank) for
// a metric logger, else "G/min".
wxString ThresholdUnitText(int32_t metric);

// Header of the list's volume column: "Množství (L)", "Množství (M³)" or "Množství (G)".
wxString VolumeColumnHeader(int32_t metric, FlowUnit unit);
// The same header for a volume unit.
wxString VolumeColumnHeader(VolumeUnit unit);

// The label (and help text) of a flow unit's menu item: "Prutok jednotky L/M", "… L/S",
// "… M³/h", "… GPM"; empty for a code that names no unit.
wxString FlowUnitMenuLabel(FlowUnit unit);

// The command line's name of a flow unit ("lmin", "ls", "m3h", "gpm"; "?" for another code).
const char* FlowUnitOptionName(FlowUnit unit);
// The flow unit of a command-line name, in any letter case; nothing for another name.
std::optional<FlowUnit> FlowUnitFromOptionName(const std::string& name);
// "lmin, ls, m3h, gpm"
std::string FlowUnitOptionNames();
// "lmin (L/min), ls (L/s), m3h (m³/h) or gpm (US gal/min)"
std::string FlowUnitOptionHelp();
// A flow unit as reports name it: "L/min", "L/s", "m³/h", "US gal/min", "unknown (7)".
wxString FlowUnitReportName(FlowUnit unit);
// The flow unit a recording's flow values are in as reports name them: a US logger's values
// with flow unit 0 are US gallons per minute; otherwise the recording's flow unit.
FlowUnit ReportedFlowUnit(int32_t metric, FlowUnit unit);
// The flow unit of values shown or written in other units, as reports name it.
FlowUnit ReportedFlowUnit(const ShownUnits& shown);

// The command line's names of the two pressure units a logger records in ("psi", "bar").
std::vector<std::string> LoggerPressureUnitOptionNames();
// The logger's pressure unit of such a name, in any letter case; nothing for another name.
std::optional<PressureUnit> LoggerPressureUnitFromOptionName(const std::string& name);
// "psi" or "bar"; the code in decimal for another unit.
std::string LoggerPressureUnitOptionName(PressureUnit unit);
