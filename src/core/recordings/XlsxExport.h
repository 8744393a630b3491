#pragma once
// The recordings as an Excel workbook (.xlsx): one sheet per recording, its texts and units
// above a table of typed numbers (seconds, flow, volume, pressure) and the real date and time
// of every sample. A spreadsheet in any language reads it without guessing separators.

#include "recordings/Storage.h"

#include <optional>
#include <string>
#include <vector>

// The sheet names the workbook gives the recordings: "1 title", "2 title"... within the 31
// characters a sheet name may have, without the characters it may not hold, each unique.
std::vector<std::string> XlsxSheetNames(const std::vector<Storage>& recordings);

// Writes the workbook at nativePath; the previous file stays whole when anything fails.
// Returns false (and the reason in *error) when the file was not written. With a flow unit,
// every recording's flows are written in it and its volumes in the one beside it, values and
// labels together (units/ShownUnits.h WriteFlowIn); without one, as they were saved.
bool WriteXlsxFile(const std::string& nativePath, const std::vector<Storage>& recordings,
                   std::string* error = nullptr, std::optional<FlowUnit> flowUnit = std::nullopt);
