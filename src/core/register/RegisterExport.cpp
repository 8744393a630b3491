/*
 * Turns the register's hydrants and tests into GeoJSON, CSV and xlsx files. Each table is a list
 * of columns, a column being a heading and a function that makes a Value from a row; CsvText,
 * JsonOf or WriteCell then renders that Value for its format. The CSV and the first xlsx sheet
 * share one table, so a column changed there changes in both. GeoJSON and CSV are built whole in
 * memory and go out through WriteWhole with a check of the temporary file, while the xlsx is
 * filled cell by cell through XlsxWorkbook. Failures come back as a message in the result.
 */
#include "register/RegisterExport.h"

#include "i18n/Translate.h"
#include "files/CsvText.h"
#include "files/SafeFile.h"
#include "formats/Verify.h"
#include "register/RegisterFields.h"
#include "units/UnitLabels.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstring>
#include <cstdio>
#include <functional>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <variant>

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

// A cell of an export: nothing, a text, a whole number or a number.
using Value = std::variant<std::monostate, std::string, int64_t, double>;

// A field's value as a cell: each type of FieldMember.
template <class T>
Value ValueOf(const T& v) {
    // An optional without a value becomes the empty cell. The casts name the variant's alternative
    // exactly, and integers are taken before the last branch so that they stay whole numbers
    // instead of turning into doubles.
    if constexpr (std::is_same_v<T, std::string>)
        return v;
    else if constexpr (std::is_same_v<T, std::optional<double>>)
        return v ? Value(*v) : Value();
    else if constexpr (std::is_integral_v<T>)
        return static_cast<int64_t>(v);
    else
        return static_cast<double>(v);
}

// One overload for each alternative of Value, picked by std::visit. An empty cell leaves nothing
// between its two commas.
std::string CsvText(std::monostate) {
    return std::string();
}
std::string CsvText(const std::string& v) {
    return CsvField(v);
}
// Passes through a double, which holds whole numbers exactly up to 2^53.
std::string CsvText(int64_t v) {
    return Number(static_cast<double>(v));
}
std::string CsvText(double v) {
    return Number(v);
}

// An empty cell becomes null, so the property is still there and each point carries the same set
// of names.
Json JsonOf(std::monostate) {
    return nullptr;
}
Json JsonOf(const std::string& v) {
    return v;
}
Json JsonOf(int64_t v) {
    return v;
}
// JSON has no NaN or infinity; the library writes such a value as null.
Json JsonOf(double v) {
    return v;
}

// One column of an export: its header (or property name) and its cell in a row.
template <class Row>
struct Column {
    std::string header;
    // Returns a cell of its own, with texts copied, so a Value may outlive the row it was made
    // from.
    std::function<Value(const Row&)> value;
};

// The export's name of a field: its header in the tables, its name in GeoJSON.
enum class Heading { Header, Name };

template <class Record>
const char* NameOf(const RegisterField<Record>* field, Heading heading) {
    // The field is dereferenced without a null test; the static_assert in each caller has to rule
    // out a member that has no row in the field table.
    return heading == Heading::Header ? field->header : field->name;
}

// A field of the hydrant as a column.
template <auto Member>
Column<HydrantStatus> HydrantColumn(Heading heading) {
    // Checked while compiling, so exporting a member that lacks a row or a name stops the build
    // instead of failing when the table is first made.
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
    // The own heading, when given, wins over the field's: testedAt is "last test" in the tables
    // and "lastTest" in GeoJSON. In the lambda the unary star binds before the member access, so
    // it reads the member of the test inside the optional, and only after the test that there is
    // one.
    return {own ? own : NameOf(field, heading), [](const HydrantStatus& s) {
                return s.lastTest ? ValueOf(*s.lastTest.*Member) : Value();
            }};
}

// A figure made of a test as a whole (the labels of its units), with its header and name.
struct TestFigure {
    const char* header;
    const char* name;
    // A plain function pointer, which the lambdas below convert to because they capture nothing.
    Value (*of)(const FiledTest&);
};
const TestFigure kPressureUnit{"pressure unit", "pressureUnit", [](const FiledTest& t) {
                                   return Value(U8(PressureUnitFileLabel(t.Units().pressure)));
                               }};
const TestFigure kFlowUnit{"flow unit", "flowUnit",
                           [](const FiledTest& t) { return Value(FlowUnitName(t)); }};

Column<HydrantStatus> LastTestColumn(const TestFigure& figure, Heading heading) {
    // Copies the function pointer into the lambda, so the column keeps no reference to the figure.
    return {heading == Heading::Header ? figure.header : figure.name,
            [of = figure.of](const HydrantStatus& s) {
                return s.lastTest ? of(*s.lastTest) : Value();
            }};
}

Column<HydrantStatus> TestCountColumn() {
    return {"tests", [](const HydrantStatus& s) { return Value(int64_t{s.testCount}); }};
}
Column<HydrantStatus> DueColumn() {
    // Asks for a last test rather than passing on the empty date, so a hydrant never tested gets
    // null in GeoJSON and not an empty text.
    return {"due", [](const HydrantStatus& s) { return s.lastTest ? Value(s.dueDate) : Value(); }};
}

// The last test's flow at 20 psi against the test before, in per cent, and whether it fell by
// more than the register's setting.
Column<HydrantStatus> ChangeColumn(Heading heading) {
    return {heading == Heading::Header ? "change at 20 psi (%)" : "changePercent",
            [](const HydrantStatus& s) {
                const std::optional<double> change = s.ChangePercent();
                // Rounded to one decimal: −24.96 becomes −249.6, rounds to −250 and gives −25.
                return change ? Value(std::round(*change * 10) / 10) : Value();
            }};
}
Column<HydrantStatus> FallColumn() {
    // A word or an empty cell: rows that are not flagged stay blank in the tables and are null in
    // GeoJSON.
    return {"fall", [](const HydrantStatus& s) {
                return s.fallFlagged ? Value(std::string("fall")) : Value();
            }};
}

// The hydrant table of the CSV and of the xlsx's first sheet: the hydrant, its last test, and
// its notes last.
const std::vector<Column<HydrantStatus>>& HydrantTable() {
    const Heading h = Heading::Header;
    // Built on the first call and kept for the program's life. The order here is the order of the
    // columns in the files. Pressures and flows stand in each test's own units, which can differ
    // from row to row, hence the unit columns beside them.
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
        ChangeColumn(h),
        FallColumn(),
        HydrantColumn<&Hydrant::notes>(h),
    };
    return columns;
}

// The properties of a GeoJSON point (its position is the geometry).
const std::vector<Column<HydrantStatus>>& GeoJsonProperties() {
    const Heading n = Heading::Name;
    // The header of these columns holds the property name, as they are made with Heading::Name.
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
        ChangeColumn(n),
        FallColumn(),
    };
    return columns;
}

// A line of the xlsx's sheet of tests.
struct TestLine {
    // Both members are references: a line holds only while the test and the identifier it was made
    // from do, which is enough for the one pass of WriteSheet's loop that uses it.
    const FiledTest& test;
    const std::string& identifier; // its hydrant's
};

template <auto Member>
Column<TestLine> TestColumn() {
    // Asks for a header only, since the sheet of tests has no GeoJSON names.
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
        TestColumn<&FiledTest::notes>(),
    };
    return columns;
}

RegisterExportResult WriteWhole(const std::string& path, const std::string& bytes,
                                const SafeFile::Check& check) {
    RegisterExportResult result;
    SafeFile file(path);
    // If Open fails, nothing is written. Otherwise the comma runs Write first and lets Commit's
    // result decide; Commit gets the check, which is handed the path of the temporary file. The
    // error text is taken while the file object still exists.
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
        // Tests whether the coordinates are given, not their values, so 0 is a position like any
        // other. One coordinate alone is not enough for a point.
        if (!h.latitude || !h.longitude) {
            ++left;
            continue;
        }
        Json p = Json::object();
        // The ordered JSON type keeps the properties in the order of the columns. Names must
        // differ, as a second column of the same name would overwrite the first one's value.
        for (const Column<HydrantStatus>& c : GeoJsonProperties())
            p[c.header] = std::visit([](const auto& v) { return JsonOf(v); }, c.value(s));
        // GeoJSON positions are longitude first.
        features.push_back(Json{{"type", "Feature"},
                                {"geometry",
                                 {{"type", "Point"}, {"coordinates", {*h.longitude, *h.latitude}}}},
                                {"properties", p}});
    }
    // The count is optional for the caller, who may pass null.
    if (skipped)
        *skipped = left;
    Json j{{"type", "FeatureCollection"}, {"features", features}};
    // Indents by one space and leaves non-ASCII letters as UTF-8. With the replace handler a
    // broken UTF-8 sequence in a text becomes the replacement character; the default handler would
    // throw and lose the whole export.
    return j.dump(1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string FormatHydrantCsv(const std::vector<HydrantStatus>& hydrants) {
    const std::vector<Column<HydrantStatus>>& columns = HydrantTable();
    std::string out;
    // Headers go in as they are, without CsvField, so none may hold a comma or a quote. The
    // separator comes before each one but the first.
    for (size_t i = 0; i < columns.size(); ++i)
        out += (i ? "," : "") + columns[i].header;
    out += "\n";
    for (const HydrantStatus& s : hydrants) {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i)
                out += ',';
            // The visitor picks the CsvText overload by the cell's type; only texts are guarded
            // and quoted.
            out += std::visit([](const auto& v) { return CsvText(v); }, columns[i].value(s));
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
            // The file must hold as many features as there were hydrants with a position: of 10
            // hydrants with 3 skipped, 7 are expected here and reported as written.
            return VerifyGeoJsonFile(temporary, hydrants.size() - skipped, why);
        });
    // Set even when the writing failed, unlike the count written, which is then 0.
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
            // The check compares against the text still in memory, captured by reference; it runs
            // inside WriteWhole, so the reference holds.
            return VerifyCsvFile(temporary, text, hydrants.size() + 1, why);
        });
    r.written = r.ok ? hydrants.size() : 0;
    return r;
}

#ifdef PULVANE_HAVE_XLSX
// Both branches of the build define this function and the export, so callers need no condition of
// their own.
bool XlsxExportAvailable() {
    return true;
}

namespace {

// An empty cell is simply not written, and the sheet stays blank there.
void WriteCell(XlsxWorkbook&, lxw_worksheet*, lxw_row_t, lxw_col_t, std::monostate) {}
void WriteCell(XlsxWorkbook& book, lxw_worksheet* sheet, lxw_row_t r, lxw_col_t c,
               const std::string& v) {
    // An empty text is treated like an empty cell, so the sheet shows no difference between the
    // two.
    if (!v.empty())
        book.String(sheet, r, c, XlsxWorkbook::CellText(v));
}
void WriteCell(XlsxWorkbook& book, lxw_worksheet* sheet, lxw_row_t r, lxw_col_t c, int64_t v) {
    book.Number(sheet, r, c, static_cast<double>(v));
}
void WriteCell(XlsxWorkbook& book, lxw_worksheet* sheet, lxw_row_t r, lxw_col_t c, double v) {
    book.Number(sheet, r, c, v);
}

// A sheet of the columns' headers and a line per item (lineOf makes the columns' row of it);
// false once the workbook failed (its Error says why).
template <class Row, class Item, class LineOf>
bool WriteSheet(XlsxWorkbook& book, const char* name, const std::vector<Column<Row>>& columns,
                const std::vector<Item>& items, LineOf lineOf) {
    // No sheet means the workbook failed; the caller reads the reason from its Error.
    lxw_worksheet* sheet = book.AddSheet(name);
    if (!sheet)
        return false;
    for (size_t c = 0; c < columns.size(); ++c)
        book.String(sheet, 0, static_cast<lxw_col_t>(c), columns[c].header);
    // Row 0 holds the headers, so the items start at 1.
    lxw_row_t r = 1;
    for (const Item& item : items) {
        // Stops at the first failure instead of running through the rest of the register.
        if (!book.Ok())
            return false;
        // Serves both kinds of lineOf: a returned reference is bound without a copy, and a
        // returned TestLine lives on until the end of this pass.
        const auto& line = lineOf(item);
        for (size_t c = 0; c < columns.size(); ++c) {
            const auto col = static_cast<lxw_col_t>(c);
            std::visit([&](const auto& v) { WriteCell(book, sheet, r, col, v); },
                       columns[c].value(line));
        }
        ++r;
    }
    // Asked once more, since a failure in the last row, or in the headers of a sheet without
    // items, has not been seen yet.
    return book.Ok();
}

} // namespace

RegisterExportResult ExportRegisterXlsx(const std::vector<HydrantStatus>& hydrants,
                                        const std::vector<FiledTest>& tests,
                                        const std::string& path) {
    RegisterExportResult result;
    // Written beside the target, synced and read back before it replaces it.
    XlsxWorkbook book(path);
    // Fills the error from the workbook at the moment of the call, so it must run right after the
    // step that failed.
    auto failed = [&]() {
        result.error =
            U8(wxString::Format(_("Cannot write the file %s: %s"), wxString::FromUTF8(path),
                                wxString::FromUTF8(book.Error())));
        return result;
    };
    if (!book.Open(false))
        return failed();
    // The tests carry only their hydrant's id, so the identifiers are looked up here. A test whose
    // hydrant is not in the list gets an empty identifier, which leaves its cell blank. Elements
    // of this map stay in place when it grows, so the reference in a TestLine holds.
    std::unordered_map<int64_t, std::string> identifiers;
    for (const HydrantStatus& s : hydrants)
        identifiers[s.hydrant.id] = s.hydrant.identifier;
    // Each step runs only if the one before succeeded, so Commit is not reached with a sheet half
    // written. The first lambda names its return type to hand the row on by reference; without it
    // each hydrant would be copied.
    if (!WriteSheet(book, "Hydrants", HydrantTable(), hydrants,
                    [](const HydrantStatus& s) -> const HydrantStatus& { return s; }) ||
        !WriteSheet(book, "Tests", TestTable(), tests,
                    [&](const FiledTest& t) { return TestLine{t, identifiers[t.hydrantId]}; }) ||
        !book.Commit())
        return failed();
    result.ok = true;
    // Counts the hydrants only, not the lines of the sheet of tests.
    result.written = hydrants.size();
    return result;
}
#else
bool XlsxExportAvailable() {
    return false;
}

// Stands in where xlsx support is not built in: it touches no file and gives the user the reason.
RegisterExportResult ExportRegisterXlsx(const std::vector<HydrantStatus>&,
                                        const std::vector<FiledTest>&, const std::string&) {
    RegisterExportResult result;
    result.error = U8(_("This build of the program cannot write xlsx files."));
    return result;
}
#endif
