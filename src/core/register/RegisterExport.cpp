#include "register/RegisterExport.h"

#include "i18n/Translate.h"
#include "files/SafeFile.h"
#include "register/RegisterFields.h"
#include "units/UnitLabels.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <variant>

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

// A cell of an export: nothing, a text, a whole number or a number.
using Value = std::variant<std::monostate, std::string, int64_t, double>;

// A field's value as a cell: each type of FieldMember.
template <class T>
Value ValueOf(const T& v) {
    if constexpr (std::is_same_v<T, std::string>)
        return v;
    else if constexpr (std::is_same_v<T, std::optional<double>>)
        return v ? Value(*v) : Value();
    else if constexpr (std::is_integral_v<T>)
        return static_cast<int64_t>(v);
    else
        return static_cast<double>(v);
}

std::string CsvText(std::monostate) {
    return std::string();
}
std::string CsvText(const std::string& v) {
    return CsvField(v);
}
std::string CsvText(int64_t v) {
    return Number(static_cast<double>(v));
}
std::string CsvText(double v) {
    return Number(v);
}

Json JsonOf(std::monostate) {
    return nullptr;
}
Json JsonOf(const std::string& v) {
    return v;
}
Json JsonOf(int64_t v) {
    return v;
}
Json JsonOf(double v) {
    return v;
}

// One column of an export: its header (or property name) and its cell in a row.
template <class Row>
struct Column {
    std::string header;
    std::function<Value(const Row&)> value;
};

// The export's name of a field: its header in the tables, its name in GeoJSON.
enum class Heading { Header, Name };

template <class Record>
const char* NameOf(const RegisterField<Record>* field, Heading heading) {
    return heading == Heading::Header ? field->header : field->name;
}

// A field of the hydrant as a column.
template <auto Member>
Column<HydrantStatus> HydrantColumn(Heading heading) {
    static_assert(HasExportNames(kHydrantFields, Member), "an exported field has a row and names");
    const RegisterField<Hydrant>* field = FieldOf(kHydrantFields, Member);
    return {NameOf(field, heading),
            [](const HydrantStatus& s) { return ValueOf(s.hydrant.*Member); }};
}

// A field of the hydrant's last test as a column, empty for a hydrant never tested.
template <auto Member>
Column<HydrantStatus> LastTestColumn(Heading heading, const char* own = nullptr) {
    static_assert(HasExportNames(kTestFields, Member), "an exported field has a row and names");
    const RegisterField<StoredTest>* field = FieldOf(kTestFields, Member);
    return {own ? own : NameOf(field, heading), [](const HydrantStatus& s) {
                return s.lastTest ? ValueOf(*s.lastTest.*Member) : Value();
            }};
}

// A figure made of a test as a whole (the labels of its units), with its header and name.
struct TestFigure {
    const char* header;
    const char* name;
    Value (*of)(const FiledTest&);
};
const TestFigure kPressureUnit{"pressure unit", "pressureUnit", [](const FiledTest& t) {
                                   return Value(U8(PressureUnitFileLabel(t.Units().pressure)));
                               }};
const TestFigure kFlowUnit{"flow unit", "flowUnit",
                           [](const FiledTest& t) { return Value(FlowUnitName(t)); }};

Column<HydrantStatus> LastTestColumn(const TestFigure& figure, Heading heading) {
    return {heading == Heading::Header ? figure.header : figure.name,
            [of = figure.of](const HydrantStatus& s) {
                return s.lastTest ? of(*s.lastTest) : Value();
            }};
}

Column<HydrantStatus> TestCountColumn() {
    return {"tests", [](const HydrantStatus& s) { return Value(int64_t{s.testCount}); }};
}
Column<HydrantStatus> DueColumn() {
    return {"due", [](const HydrantStatus& s) { return s.lastTest ? Value(s.dueDate) : Value(); }};
}

// The hydrant table of the CSV and of the xlsx's first sheet: the hydrant, its last test, and
// its notes last.
const std::vector<Column<HydrantStatus>>& HydrantTable() {
    const Heading h = Heading::Header;
    static const std::vector<Column<HydrantStatus>> columns = {
        HydrantColumn<&Hydrant::identifier>(h),
        HydrantColumn<&Hydrant::label>(h),
        HydrantColumn<&Hydrant::address>(h),
        HydrantColumn<&Hydrant::latitude>(h),
        HydrantColumn<&Hydrant::longitude>(h),
        TestCountColumn(),
        LastTestColumn<&FiledTest::testedAt>(h, "last test"),
        LastTestColumn<&FiledTest::technician>(h),
        LastTestColumn<&FiledTest::staticPressure>(h),
        LastTestColumn<&FiledTest::residualPressure>(h),
        LastTestColumn(kPressureUnit, h),
        LastTestColumn<&FiledTest::testFlow>(h),
        LastTestColumn<&FiledTest::availableFlow20>(h),
        LastTestColumn(kFlowUnit, h),
        LastTestColumn<&FiledTest::availableFlow20Gpm>(h),
        LastTestColumn<&FiledTest::hydrantClass>(h),
        DueColumn(),
        HydrantColumn<&Hydrant::notes>(h),
    };
    return columns;
}

// The properties of a GeoJSON point (its position is the geometry).
const std::vector<Column<HydrantStatus>>& GeoJsonProperties() {
    const Heading n = Heading::Name;
    static const std::vector<Column<HydrantStatus>> columns = {
        HydrantColumn<&Hydrant::identifier>(n),
        HydrantColumn<&Hydrant::label>(n),
        HydrantColumn<&Hydrant::address>(n),
        TestCountColumn(),
        LastTestColumn<&FiledTest::testedAt>(n, "lastTest"),
        LastTestColumn<&FiledTest::hydrantClass>(n),
        LastTestColumn<&FiledTest::availableFlow20Gpm>(n),
        LastTestColumn<&FiledTest::availableFlow20>(n),
        LastTestColumn(kFlowUnit, n),
        DueColumn(),
    };
    return columns;
}

// A line of the xlsx's sheet of tests.
struct TestLine {
    const FiledTest& test;
    const std::string& identifier; // its hydrant's
};

template <auto Member>
Column<TestLine> TestColumn() {
    static_assert(HasExportNames(kTestFields, Member, true),
                  "an exported field has a row and a header");
    const RegisterField<StoredTest>* field = FieldOf(kTestFields, Member);
    return {field->header, [](const TestLine& l) { return ValueOf(l.test.*Member); }};
}

Column<TestLine> TestColumn(const TestFigure& figure) {
    return {figure.header, [of = figure.of](const TestLine& l) { return of(l.test); }};
}

const std::vector<Column<TestLine>>& TestTable() {
    static const std::vector<Column<TestLine>> columns = {
        {FieldOf(kHydrantFields, &Hydrant::identifier)->header,
         [](const TestLine& l) { return Value(l.identifier); }},
        TestColumn<&FiledTest::testedAt>(),
        TestColumn<&FiledTest::technician>(),
        TestColumn<&FiledTest::staticPressure>(),
        TestColumn<&FiledTest::residualPressure>(),
        TestColumn(kPressureUnit),
        TestColumn<&FiledTest::testFlow>(),
        TestColumn<&FiledTest::availableFlow20>(),
        TestColumn<&FiledTest::targetResidual>(),
        TestColumn<&FiledTest::availableFlowTarget>(),
        TestColumn(kFlowUnit),
        TestColumn<&FiledTest::availableFlow20Gpm>(),
        TestColumn<&FiledTest::hydrantClass>(),
    };
    return columns;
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
        Json p = Json::object();
        for (const Column<HydrantStatus>& c : GeoJsonProperties())
            p[c.header] = std::visit([](const auto& v) { return JsonOf(v); }, c.value(s));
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
    const std::vector<Column<HydrantStatus>>& columns = HydrantTable();
    std::string out;
    for (size_t i = 0; i < columns.size(); ++i)
        out += (i ? "," : "") + columns[i].header;
    out += "\n";
    for (const HydrantStatus& s : hydrants) {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i)
                out += ',';
            out += std::visit([](const auto& v) { return CsvText(v); }, columns[i].value(s));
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

void WriteCell(lxw_worksheet*, lxw_row_t, lxw_col_t, std::monostate) {}
void WriteCell(lxw_worksheet* sheet, lxw_row_t r, lxw_col_t c, const std::string& v) {
    if (!v.empty())
        worksheet_write_string(sheet, r, c, CellText(v).c_str(), nullptr);
}
void WriteCell(lxw_worksheet* sheet, lxw_row_t r, lxw_col_t c, int64_t v) {
    worksheet_write_number(sheet, r, c, static_cast<double>(v), nullptr);
}
void WriteCell(lxw_worksheet* sheet, lxw_row_t r, lxw_col_t c, double v) {
    worksheet_write_number(sheet, r, c, v, nullptr);
}

// A sheet of the columns' headers and a line per item (lineOf makes the columns' row of it).
template <class Row, class Item, class LineOf>
void WriteSheet(lxw_worksheet* sheet, const std::vector<Column<Row>>& columns,
                const std::vector<Item>& items, LineOf lineOf) {
    for (size_t c = 0; c < columns.size(); ++c)
        worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), columns[c].header.c_str(),
                               nullptr);
    lxw_row_t r = 1;
    for (const Item& item : items) {
        const auto& line = lineOf(item);
        for (size_t c = 0; c < columns.size(); ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            std::visit([&](const auto& v) { WriteCell(sheet, r, col, v); }, columns[c].value(line));
        }
        ++r;
    }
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
    std::unordered_map<int64_t, std::string> identifiers;
    for (const HydrantStatus& s : hydrants)
        identifiers[s.hydrant.id] = s.hydrant.identifier;
    WriteSheet(workbook_add_worksheet(book, "Hydrants"), HydrantTable(), hydrants,
               [](const HydrantStatus& s) -> const HydrantStatus& { return s; });
    WriteSheet(workbook_add_worksheet(book, "Tests"), TestTable(), tests,
               [&](const FiledTest& t) { return TestLine{t, identifiers[t.hydrantId]}; });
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
