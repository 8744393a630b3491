#include "register/RegisterExport.h"

#include "i18n/Translate.h"
#include "files/CsvText.h"
#include "files/SafeFile.h"
#include "formats/Verify.h"
#include "units/UnitLabels.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstring>
#include <cstdio>
#include <optional>
#include <unordered_map>

#ifdef PULVANE_HAVE_XLSX
#include "formats/XlsxWorkbook.h"
#endif

namespace {

using Json = nlohmann::ordered_json;

std::string U8(const wxString& s) {
    return std::string(s.utf8_str());
}

std::string Number(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string FlowUnitName(const FiledTest& t) {
    // A gallon logger's flow unit 0 is US gal/min.
    return U8(FlowUnitReportName(ReportedFlowUnit(t.metric, t.Units().flow)));
}

// Guarded against formulas and quoted as the recording's CSV is (files/CsvText.h).
std::string CsvField(const std::string& text) {
    return CsvTextCell(text);
}

const char* const kColumns[] = {
    "identifier",        "label",         "address",         "latitude",
    "longitude",         "tests",         "last test",       "technician",
    "static pressure",   "residual pressure", "pressure unit", "test flow",
    "available flow at 20 psi", "flow unit", "available flow at 20 psi (US gal/min)",
    "class",             "due",           "notes",
};

// One hydrant's row of the table: text or number per column, empty where there is none.
struct Cell {
    std::string text;
    std::optional<double> number;
};
std::vector<Cell> RowOf(const HydrantStatus& s) {
    const Hydrant& h = s.hydrant;
    std::vector<Cell> row{{h.identifier, {}}, {h.label, {}}, {h.address, {}},
                          {"", h.latitude}, {"", h.longitude}, {"", double(s.testCount)}};
    if (const auto& t = s.lastTest) {
        row.insert(row.end(), {{t->testedAt, {}},
                               {t->technician, {}},
                               {"", t->staticPressure},
                               {"", t->residualPressure},
                               {U8(PressureUnitFileLabel(t->Units().pressure)), {}},
                               {"", t->testFlow},
                               {"", t->availableFlow20},
                               {FlowUnitName(*t), {}},
                               {"", t->availableFlow20Gpm},
                               {t->hydrantClass, {}},
                               {s.dueDate, {}}});
    } else {
        row.resize(std::size(kColumns) - 1);
    }
    row.push_back({h.notes, {}});
    return row;
}

RegisterExportResult WriteWhole(const std::string& path, const std::string& bytes,
                                const SafeFile::Check& check) {
    RegisterExportResult result;
    SafeFile file(path);
    if (!file.Open() || (file.Write(bytes), !file.Commit(check))) {
        result.error = U8(wxString::Format(_("Cannot write the file %s: %s"),
                                           wxString::FromUTF8(path),
                                           wxString::FromUTF8(file.Error())));
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace

std::string FormatGeoJson(const std::vector<HydrantStatus>& hydrants, size_t* skipped) {
    Json features = Json::array();
    size_t left = 0;
    for (const HydrantStatus& s : hydrants) {
        const Hydrant& h = s.hydrant;
        if (!h.latitude || !h.longitude) {
            ++left;
            continue;
        }
        Json p;
        p["identifier"] = h.identifier;
        p["label"] = h.label;
        p["address"] = h.address;
        p["tests"] = s.testCount;
        if (const auto& t = s.lastTest) {
            p["lastTest"] = t->testedAt;
            p["class"] = t->hydrantClass;
            p["availableFlow20Gpm"] = t->availableFlow20Gpm;
            p["availableFlow20"] = t->availableFlow20;
            p["flowUnit"] = FlowUnitName(*t);
            p["due"] = s.dueDate;
        } else {
            p["lastTest"] = nullptr;
            p["class"] = nullptr;
            p["availableFlow20Gpm"] = nullptr;
            p["availableFlow20"] = nullptr;
            p["flowUnit"] = nullptr;
            p["due"] = nullptr;
        }
        // GeoJSON positions are longitude first.
        features.push_back(Json{{"type", "Feature"},
                                {"geometry",
                                 {{"type", "Point"}, {"coordinates", {*h.longitude, *h.latitude}}}},
                                {"properties", p}});
    }
    if (skipped)
        *skipped = left;
    Json j{{"type", "FeatureCollection"}, {"features", features}};
    return j.dump(1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string FormatHydrantCsv(const std::vector<HydrantStatus>& hydrants) {
    std::string out;
    for (size_t i = 0; i < std::size(kColumns); ++i)
        out += (i ? "," : "") + std::string(kColumns[i]);
    out += "\n";
    for (const HydrantStatus& s : hydrants) {
        const std::vector<Cell> row = RowOf(s);
        for (size_t i = 0; i < row.size(); ++i) {
            if (i)
                out += ',';
            out += row[i].number ? Number(*row[i].number) : CsvField(row[i].text);
        }
        out += "\n";
    }
    return out;
}

RegisterExportResult ExportGeoJson(const std::vector<HydrantStatus>& hydrants,
                                   const std::string& path) {
    size_t skipped = 0;
    const std::string text = FormatGeoJson(hydrants, &skipped);
    RegisterExportResult r =
        WriteWhole(path, text, [&](const std::string& temporary, std::string& why) {
            return VerifyGeoJsonFile(temporary, hydrants.size() - skipped, why);
        });
    r.skipped = skipped;
    r.written = r.ok ? hydrants.size() - skipped : 0;
    return r;
}

RegisterExportResult ExportHydrantCsv(const std::vector<HydrantStatus>& hydrants,
                                      const std::string& path) {
    const std::string text = FormatHydrantCsv(hydrants);
    // The header and a line per hydrant.
    RegisterExportResult r =
        WriteWhole(path, text, [&](const std::string& temporary, std::string& why) {
            return VerifyCsvFile(temporary, text, hydrants.size() + 1, why);
        });
    r.written = r.ok ? hydrants.size() : 0;
    return r;
}

#ifdef PULVANE_HAVE_XLSX
bool XlsxExportAvailable() {
    return true;
}

namespace {

// xlsx cells hold at most 32767 characters.
std::string CellText(const std::string& s) {
    return XlsxWorkbook::CellText(s);
}

} // namespace

RegisterExportResult ExportRegisterXlsx(const std::vector<HydrantStatus>& hydrants,
                                        const std::vector<FiledTest>& tests,
                                        const std::string& path) {
    RegisterExportResult result;
    // Written beside the target, synced and read back before it replaces it.
    XlsxWorkbook book(path);
    auto failed = [&]() {
        result.error =
            U8(wxString::Format(_("Cannot write the file %s: %s"), wxString::FromUTF8(path),
                                wxString::FromUTF8(book.Error())));
        return result;
    };
    if (!book.Open(false))
        return failed();
    lxw_worksheet* sheet = book.AddSheet("Hydrants");
    if (!sheet)
        return failed();
    for (size_t c = 0; c < std::size(kColumns); ++c)
        book.String(sheet, 0, static_cast<lxw_col_t>(c), kColumns[c]);
    lxw_row_t r = 1;
    std::unordered_map<int64_t, std::string> identifiers;
    for (const HydrantStatus& s : hydrants) {
        identifiers[s.hydrant.id] = s.hydrant.identifier;
        const std::vector<Cell> row = RowOf(s);
        for (size_t c = 0; c < row.size(); ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            if (row[c].number)
                book.Number(sheet, r, col, *row[c].number);
            else if (!row[c].text.empty())
                book.String(sheet, r, col, CellText(row[c].text));
        }
        ++r;
    }
    lxw_worksheet* testSheet = book.AddSheet("Tests");
    if (!testSheet)
        return failed();
    const char* const testColumns[] = {
        "identifier",      "tested at",         "technician",    "static pressure",
        "residual pressure", "pressure unit",   "test flow",     "available flow at 20 psi",
        "chosen residual", "available flow at chosen residual", "flow unit",
        "available flow at 20 psi (US gal/min)", "class"};
    for (size_t c = 0; c < std::size(testColumns); ++c)
        book.String(testSheet, 0, static_cast<lxw_col_t>(c), testColumns[c]);
    r = 1;
    for (const FiledTest& t : tests) {
        book.String(testSheet, r, 0, CellText(identifiers[t.hydrantId]));
        book.String(testSheet, r, 1, t.testedAt);
        book.String(testSheet, r, 2, CellText(t.technician));
        book.Number(testSheet, r, 3, t.staticPressure);
        book.Number(testSheet, r, 4, t.residualPressure);
        book.String(testSheet, r, 5, U8(PressureUnitFileLabel(t.Units().pressure)));
        book.Number(testSheet, r, 6, t.testFlow);
        book.Number(testSheet, r, 7, t.availableFlow20);
        book.Number(testSheet, r, 8, t.targetResidual);
        book.Number(testSheet, r, 9, t.availableFlowTarget);
        book.String(testSheet, r, 10, FlowUnitName(t));
        book.Number(testSheet, r, 11, t.availableFlow20Gpm);
        book.String(testSheet, r, 12, t.hydrantClass);
        ++r;
    }
    if (!book.Commit())
        return failed();
    result.ok = true;
    result.written = hydrants.size();
    return result;
}
#else
bool XlsxExportAvailable() {
    return false;
}

RegisterExportResult ExportRegisterXlsx(const std::vector<HydrantStatus>&,
                                        const std::vector<FiledTest>&, const std::string&) {
    RegisterExportResult result;
    result.error = U8(_("This build of the program cannot write xlsx files."));
    return result;
}
#endif
