// The register's hydrants and every test as an Excel workbook (register/RegisterExport.h).
#include "formats/Formats.h"

#include "i18n/Translate.h"

namespace {

RegisterExportResult Write(const RegisterExportInput& what, const std::string& path) {
    return ExportRegisterXlsx(what.hydrants, what.tests, path);
}

} // namespace

extern const RegisterFormat kRegisterXlsxFormat;
const RegisterFormat kRegisterXlsxFormat = {
    "xlsx",
    ".xlsx",
    wxTRANSLATE("Excel workbook (*.xlsx)|*.xlsx"),
    wxTRANSLATE("Hydrants and tests as an xlsx workbook"),
    true, // needs every test
    XlsxExportAvailable,
    Write,
};
