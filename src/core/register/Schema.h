#pragma once
// The statements that bring the register to each schema version: version 1 creates the
// tables, every later one migrates from the version before.

#include "register/SqlConnection.h"

#include <string>
#include <vector>

std::vector<std::string> SchemaStatements(int version, SqlDialect dialect);
// Sets every hydrant's count of tests and last test from its tests.
extern const char* const kRefreshHydrantSummaries;
