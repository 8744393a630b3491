#pragma once
// The register's fields, each written once: the member of Hydrant or FiledTest it fills, its
// column in the hydrants or tests table, the statements that carry it, and its names in the
// exports. The SELECT, INSERT and UPDATE statements of Register.cpp and the columns of
// RegisterExport.cpp are made from these two tables; the tables' history (CREATE TABLE and
// the migrations) stays as it was written in Schema.cpp.

#include "register/Register.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The statements that carry a field (a field's use is several of these).
enum FieldUse : unsigned {
    kSelected = 1u << 0, // in the column list every read of the record selects
    kInserted = 1u << 1,
    kUpdated = 1u << 2, // a hydrant's UPDATE (the identifier names the hydrant and stays)
    kFiled = 1u << 3,   // given with a filed test, it fills in or replaces the register's
    kNotes = 1u << 4,   // read only where asked for: the lists leave the notes out
    kSpan = 1u << 5,    // an end of a span the test's figures were taken over
};
// A hydrant's detail: read, written, changed, and taken from a filing.
constexpr unsigned kDetail = kSelected | kInserted | kUpdated | kFiled;
// A test's figure: read and written once.
constexpr unsigned kFigure = kSelected | kInserted;

// A test as its row holds it: the figures filed and the spans of the analysis (sample times),
// which the register keeps so that the recording analysed again gives the same figures.
struct StoredTest : FiledTest {
    std::optional<double> staticFrom, staticTo, flowFrom, flowTo;
    std::string samplesSha256; // RecordingSamplesHash of its recording (register/SamplesHash.h)
};

// The member a field fills; its type is the column's: text, integer, real, or real or NULL.
template <class Record>
using FieldMember = std::variant<std::string Record::*, int Record::*, int64_t Record::*,
                                 double Record::*, std::optional<double> Record::*>;

template <class Record> struct RegisterField {
    const char* column;
    FieldMember<Record> member;
    unsigned use;
    const char* header = nullptr; // its column in the CSV and xlsx tables
    const char* name = nullptr;   // its name in JSON (the GeoJSON properties)
};

// The fields in the order of their columns in the statements. A new field is a row here, a
// migration in Schema.cpp that adds its column, and its place in the exports that show it.
inline constexpr RegisterField<Hydrant> kHydrantFields[] = {
    // column, member, use, export header, JSON name
    {"id", &Hydrant::id, kSelected},
    {"identifier", &Hydrant::identifier, kSelected | kInserted, "identifier", "identifier"},
    {"label", &Hydrant::label, kDetail, "label", "label"},
    {"address", &Hydrant::address, kDetail, "address", "address"},
    {"latitude", &Hydrant::latitude, kDetail, "latitude", "latitude"},
    {"longitude", &Hydrant::longitude, kDetail, "longitude", "longitude"},
    {"outlet_size", &Hydrant::outletSize, kDetail},
    {"outlet_coefficient", &Hydrant::outletCoefficient, kDetail},
    {"notes", &Hydrant::notes, kInserted | kUpdated | kNotes, "notes", "notes"},
};

inline constexpr RegisterField<StoredTest> kTestFields[] = {
    {"id", &StoredTest::id, kSelected, nullptr, "id"},
    {"hydrant_id", &StoredTest::hydrantId, kFigure},
    {"tested_at", &StoredTest::testedAt, kFigure, "tested at", "testedAt"},
    {"technician", &StoredTest::technician, kFigure, "technician", "technician"},
    // The units are shown as their labels ("pressure unit", "flow unit").
    {"pressure_unit", &StoredTest::pressureUnit, kFigure},
    {"flow_unit", &StoredTest::flowUnit, kFigure},
    {"metric", &StoredTest::metric, kFigure},
    {"static_pressure", &StoredTest::staticPressure, kFigure, "static pressure", "staticPressure"},
    {"residual_pressure", &StoredTest::residualPressure, kFigure, "residual pressure",
     "residualPressure"},
    {"test_flow", &StoredTest::testFlow, kFigure, "test flow", "testFlow"},
    {"available_flow_20", &StoredTest::availableFlow20, kFigure, "available flow at 20 psi",
     "availableFlow20"},
    {"available_flow_20_gpm", &StoredTest::availableFlow20Gpm, kFigure,
     "available flow at 20 psi (US gal/min)", "availableFlow20Gpm"},
    {"target_residual", &StoredTest::targetResidual, kFigure, "chosen residual", "targetResidual"},
    {"available_flow_target", &StoredTest::availableFlowTarget, kFigure,
     "available flow at chosen residual", "availableFlowTarget"},
    {"hydrant_class", &StoredTest::hydrantClass, kFigure, "class", "class"},
    {"static_from", &StoredTest::staticFrom, kInserted | kSpan},
    {"static_to", &StoredTest::staticTo, kInserted | kSpan},
    {"flow_from", &StoredTest::flowFrom, kInserted | kSpan},
    {"flow_to", &StoredTest::flowTo, kInserted | kSpan},
    {"notes", &StoredTest::notes, kInserted | kNotes, "notes", "notes"},
    {"filed_at", &StoredTest::filedAt, kFigure, nullptr, "filedAt"},
    {"samples_sha256", &StoredTest::samplesSha256, kInserted},
    {"outlets", &StoredTest::outlets, kFigure},
    {"required_flow", &StoredTest::requiredFlow, kFigure},
    {"form", &StoredTest::form, kFigure},
    {"witness", &StoredTest::witness, kFigure},
    {"calibration_date", &StoredTest::calibrationDate, kFigure},
    {"flowing_seconds", &StoredTest::flowingSeconds, kFigure},
    {"water_used", &StoredTest::waterUsed, kFigure},
};

// ---- reading and binding

inline SqlValue BindValue(const std::string& v) {
    return SqlValue(v);
}
inline SqlValue BindValue(int v) {
    return SqlValue(v);
}
inline SqlValue BindValue(int64_t v) {
    return SqlValue(v);
}
inline SqlValue BindValue(double v) {
    return SqlValue(v);
}
inline SqlValue BindValue(const std::optional<double>& v) {
    return SqlValue::Of(v);
}

inline void ReadValue(const SqlValue& s, std::string& v) {
    v = s.AsText();
}
inline void ReadValue(const SqlValue& s, int& v) {
    v = static_cast<int>(s.AsInteger());
}
inline void ReadValue(const SqlValue& s, int64_t& v) {
    v = s.AsInteger();
}
inline void ReadValue(const SqlValue& s, double& v) {
    v = s.AsReal();
}
inline void ReadValue(const SqlValue& s, std::optional<double>& v) {
    v = s.AsOptionalReal();
}

// item(field) of each field of this use, joined with ", ".
template <class Record, size_t N, class Item>
std::string JoinFields(const RegisterField<Record> (&fields)[N], unsigned use, Item item) {
    std::string list;
    for (const RegisterField<Record>& f : fields)
        if (f.use & use)
            list += (list.empty() ? "" : ", ") + item(f);
    return list;
}

// "h.id, h.identifier, …": the columns of the fields of this use, each after prefix.
template <class Record, size_t N>
std::string ColumnList(const RegisterField<Record> (&fields)[N], unsigned use,
                       const std::string& prefix = "") {
    return JoinFields(fields, use,
                      [&](const RegisterField<Record>& f) { return prefix + f.column; });
}

// "label = ?, address = ?, …" for an UPDATE.
template <class Record, size_t N>
std::string Assignments(const RegisterField<Record> (&fields)[N], unsigned use) {
    return JoinFields(
        fields, use, [](const RegisterField<Record>& f) { return std::string(f.column) + " = ?"; });
}

// "?, ?, ?" for each field of this use.
template <class Record, size_t N>
std::string Placeholders(const RegisterField<Record> (&fields)[N], unsigned use) {
    return JoinFields(fields, use, [](const RegisterField<Record>&) { return std::string("?"); });
}

// The values of the fields of this use, in the order of ColumnList.
template <class Record, size_t N>
std::vector<SqlValue> FieldValues(const RegisterField<Record> (&fields)[N], unsigned use,
                                  const Record& record) {
    std::vector<SqlValue> values;
    for (const RegisterField<Record>& f : fields)
        if (f.use & use)
            values.push_back(std::visit([&](auto m) { return BindValue(record.*m); }, f.member));
    return values;
}

// Reads the fields of this use from row, from column `at` on; returns the column after them.
template <class Record, size_t N>
size_t ReadFields(const RegisterField<Record> (&fields)[N], unsigned use, const SqlRow& row,
                  size_t at, Record& record) {
    for (const RegisterField<Record>& f : fields)
        if (f.use & use)
            std::visit([&](auto m) { ReadValue(row[at++], record.*m); }, f.member);
    return at;
}

template <class Record, size_t N>
constexpr size_t FieldCount(const RegisterField<Record> (&fields)[N], unsigned use) {
    size_t n = 0;
    for (const RegisterField<Record>& f : fields)
        n += (f.use & use) ? 1 : 0;
    return n;
}

// The row of the field that fills member (a member of Record or of a base of it); nullptr when
// it has none. The exports look their columns up at compile time.
template <class Record, size_t N, class Base, class T>
constexpr const RegisterField<Record>* FieldOf(const RegisterField<Record> (&fields)[N],
                                               T Base::*member) {
    const FieldMember<Record> wanted = static_cast<T Record::*>(member);
    for (const RegisterField<Record>& f : fields)
        if (f.member == wanted)
            return &f;
    return nullptr;
}

// Whether member has a row with an export header (and a name, unless headerOnly). A bool rather
// than FieldOf's pointer, so that it can be checked at compile time also where the sanitizers
// move the tables' addresses.
template <class Record, size_t N, class Base, class T>
constexpr bool HasExportNames(const RegisterField<Record> (&fields)[N], T Base::*member,
                              bool headerOnly = false) {
    const FieldMember<Record> wanted = static_cast<T Record::*>(member);
    for (const RegisterField<Record>& f : fields)
        if (f.member == wanted)
            return f.header != nullptr && (headerOnly || f.name != nullptr);
    return false;
}
