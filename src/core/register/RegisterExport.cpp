#include "register/RegisterExport.h"

#include "i18n/Translate.h"
#include "files/SafeFile.h"
#include "units/UnitLabels.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <unordered_map>

#ifdef PULVANE_HAVE_XLSX
#include <xlsxwriter.h>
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

// A text a spreadsheet would read as a formula (= + - @ first, or a tab or carriage return
// that some of them skip) starts with a single quote, so that it opens as the text it is.
std::string SpreadsheetSafe(const std::string& s) {
    if (!s.empty() && std::strchr("=+-@\t\r", s[0]) != nullptr)
        return "'" + s;
    return s;
}

std::string CsvField(const std::string& text) {
    const std::string s = SpreadsheetSafe(text);
    if (s.find_first_of(",\"\r\n") == std::string::npos)
        return s;
    std::string q = "\"";
    for (char c : s) {
        if (c == '"')
            q += '"';
        q += c;
    }
    return q + "\"";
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

RegisterExportResult WriteWhole(const std::string& path, const std::string& bytes) {
    RegisterExportResult result;
    SafeFile file(path);
    if (!file.Open() || (file.Write(bytes), !file.Commit())) {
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
    RegisterExportResult r = WriteWhole(path, FormatGeoJson(hydrants, &skipped));
    r.skipped = skipped;
    r.written = r.ok ? hydrants.size() - skipped : 0;
    return r;
}

RegisterExportResult ExportHydrantCsv(const std::vector<HydrantStatus>& hydrants,
                                      const std::string& path) {
    RegisterExportResult r = WriteWhole(path, FormatHydrantCsv(hydrants));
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
    if (s.size() <= 32767)
        return s;
    size_t cut = 32767;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
        --cut;
    return s.substr(0, cut);
}

} // namespace

RegisterExportResult ExportRegisterXlsx(const std::vector<HydrantStatus>& hydrants,
                                        const std::vector<FiledTest>& tests,
                                        const std::string& path) {
    namespace fs = std::filesystem;
    RegisterExportResult result;
    // Written beside the target and renamed over it once complete.
    const std::string temp = path + ".pulvane-part";
    lxw_workbook* book = workbook_new(temp.c_str());
    auto failed = [&](const std::string& why) {
        std::error_code ec;
        fs::remove(temp, ec);
        result.error = U8(wxString::Format(_("Cannot write the file %s: %s"),
                                           wxString::FromUTF8(path), wxString::FromUTF8(why)));
        return result;
    };
    if (!book)
        return failed("cannot create the workbook");
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Hydrants");
    for (size_t c = 0; c < std::size(kColumns); ++c)
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), kColumns[c], nullptr);
    lxw_row_t r = 1;
    std::unordered_map<int64_t, std::string> identifiers;
    for (const HydrantStatus& s : hydrants) {
        identifiers[s.hydrant.id] = s.hydrant.identifier;
        const std::vector<Cell> row = RowOf(s);
        for (size_t c = 0; c < row.size(); ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            if (row[c].number)
                worksheet_write_number(sheet, r, col, *row[c].number, nullptr);
            else if (!row[c].text.empty())
                worksheet_write_string(sheet, r, col, CellText(row[c].text).c_str(), nullptr);
        }
        ++r;
    }
    lxw_worksheet* testSheet = workbook_add_worksheet(book, "Tests");
    const char* const testColumns[] = {
        "identifier",      "tested at",         "technician",    "static pressure",
        "residual pressure", "pressure unit",   "test flow",     "available flow at 20 psi",
        "chosen residual", "available flow at chosen residual", "flow unit",
        "available flow at 20 psi (US gal/min)", "class"};
    for (size_t c = 0; c < std::size(testColumns); ++c)
        worksheet_write_string(testSheet, 0, static_cast<lxw_col_t>(c), testColumns[c], nullptr);
    r = 1;
    for (const FiledTest& t : tests) {
        worksheet_write_string(testSheet, r, 0, CellText(identifiers[t.hydrantId]).c_str(),
                               nullptr);
        worksheet_write_string(testSheet, r, 1, t.testedAt.c_str(), nullptr);
        worksheet_write_string(testSheet, r, 2, CellText(t.technician).c_str(), nullptr);
        worksheet_write_number(testSheet, r, 3, t.staticPressure, nullptr);
        worksheet_write_number(testSheet, r, 4, t.residualPressure, nullptr);
        worksheet_write_string(testSheet, r, 5, U8(PressureUnitFileLabel(t.Units().pressure)).c_str(),
                               nullptr);
        worksheet_write_number(testSheet, r, 6, t.testFlow, nullptr);
        worksheet_write_number(testSheet, r, 7, t.availableFlow20, nullptr);
        worksheet_write_number(testSheet, r, 8, t.targetResidual, nullptr);
        worksheet_write_number(testSheet, r, 9, t.availableFlowTarget, nullptr);
        worksheet_write_string(testSheet, r, 10, FlowUnitName(t).c_str(), nullptr);
        worksheet_write_number(testSheet, r, 11, t.availableFlow20Gpm, nullptr);
        worksheet_write_string(testSheet, r, 12, t.hydrantClass.c_str(), nullptr);
        ++r;
    }
    const lxw_error e = workbook_close(book);
    if (e != LXW_NO_ERROR)
        return failed(lxw_strerror(e));
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec)
        return failed(ec.message());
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
