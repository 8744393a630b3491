#pragma once
// The options of `export` and `register export` that name the formats of formats/Formats.h:
// their names and help come from its tables.

#include "Commands.h"

#include <string>

namespace CLI {
class App;
class Option;
} // namespace CLI

// --format NAME; --xlsx, the workbook's older spelling, goes without it.
void AddExportFormatOption(CLI::App* exportCmd, ExportOptions& options, CLI::Option* xlsxFlag);
// One option --NAME OUT per register format.
void AddRegisterExportOptions(CLI::App* registerExport, RegisterCliOptions& options);
// True when the options name a file of at least one format.
bool NamesRegisterExport(const RegisterCliOptions& options);
// The usage error when they name none: "give --geojson, --csv or --xlsx".
std::string NoRegisterExportText();
