// The register's hydrants with coordinates as GeoJSON points (register/RegisterExport.h).
#include "formats/Formats.h"

#include "i18n/Translate.h"

namespace {

RegisterExportResult Write(const RegisterExportInput& what, const std::string& path) {
    return ExportGeoJson(what.hydrants, path);
}

} // namespace

extern const RegisterFormat kRegisterGeoJsonFormat;
const RegisterFormat kRegisterGeoJsonFormat = {
    "geojson",
    ".geojson",
    wxTRANSLATE("GeoJSON points (*.geojson)|*.geojson"),
    wxTRANSLATE("GeoJSON points for a map"),
    false,   // needs every test
    nullptr, // always available
    Write,
};
