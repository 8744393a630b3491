// The register's hydrants as a CSV table (register/RegisterExport.h).
#include "formats/Formats.h"

#include "i18n/Translate.h"

namespace {

RegisterExportResult Write(const RegisterExportInput& what, const std::string& path) {
    return ExportHydrantCsv(what.hydrants, path);
}

} // namespace

extern const RegisterFormat kRegisterCsvFormat;
const RegisterFormat kRegisterCsvFormat = {
    "csv",
    ".csv",
    wxTRANSLATE("CSV table (*.csv)|*.csv"),
    wxTRANSLATE("The hydrants as a CSV table"),
    false,   // needs every test
    nullptr, // always available
    Write,
};
