#pragma once
// The register for other programs: GeoJSON points for a GIS (each hydrant with coordinates,
// with its last class and available flow), and the hydrants as a CSV or xlsx table (the xlsx
// adds a sheet of every test). Files are written whole or not at all.

#include "register/Register.h"

#include <string>
#include <vector>

struct RegisterExportResult {
    bool ok = false;
    std::string error;  // the user's message when not ok
    size_t written = 0; // hydrants written
    size_t skipped = 0; // GeoJSON: hydrants without coordinates, left out
};

std::string FormatGeoJson(const std::vector<HydrantStatus>& hydrants, size_t* skipped = nullptr);
std::string FormatHydrantCsv(const std::vector<HydrantStatus>& hydrants);

RegisterExportResult ExportGeoJson(const std::vector<HydrantStatus>& hydrants,
                                   const std::string& path);
RegisterExportResult ExportHydrantCsv(const std::vector<HydrantStatus>& hydrants,
                                      const std::string& path);
// False with a message where the program was built without the xlsx library.
RegisterExportResult ExportRegisterXlsx(const std::vector<HydrantStatus>& hydrants,
                                        const std::vector<FiledTest>& tests,
                                        const std::string& path);
bool XlsxExportAvailable();
