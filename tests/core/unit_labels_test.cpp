// Short unit labels: the CSV header's, the recordings list's volume column and the names the
// command line gives the flow units.
#include "units/PressureUnitNames.h"
#include "units/UnitLabels.h"

#include <gtest/gtest.h>

namespace {

// The expected texts hold ³ and Czech letters as UTF-8 bytes. Building a wxString straight from a
// const char* decodes by the current locale, so the tests decode explicitly and pass under
// whatever locale they run.
wxString U8(const char* s) {
    return wxString::FromUTF8(s);
}

// The metric number decides first: with 1 the flow unit picks the labels, while 0 and 7 give G/min
// and G whatever it says. So {1, 2} reads M³/h and M³, but {0, 2} reads G/min and G.
TEST(UnitLabels, CsvLabelsByMetricFlowUnitAndPressureCode) {
    struct Case {
        int32_t metric, flowUnit;
        uint8_t pressureUnit;
        const char *flow, *volume, *pressure;
    };
    // Flow and volume labels can part ways: {1, 3} shows the flow in G/min while the volume stays
    // in L. Pressure code 42 has no name of its own here and falls back to PSI.
    const Case cases[] = {
        {1, 0, 98, "L/min", "L", "Bar"},  {1, 1, 112, "L/s", "L", "PSI"},
        {1, 2, 98, "M³/h", "M³", "Bar"},  {1, 3, 98, "G/min", "L", "Bar"},
        {0, 0, 112, "G/min", "G", "PSI"}, {0, 2, 98, "G/min", "G", "Bar"},
        {7, 1, 98, "G/min", "G", "Bar"},  {1, 0, 16, "L/min", "L", "KPa"},
        {1, 0, 8, "L/min", "L", "MtrH"},  {1, 0, 42, "L/min", "L", "PSI"},
    };
    for (const Case& c : cases) {
        // The raw codes go through the same conversions the other tests use, so a row fails if
        // either the conversion or the label table goes wrong.
        CsvUnitLabels l = CsvLabels({c.metric, FlowUnitOfCode(c.flowUnit), PressureUnitOfCode(c.pressureUnit)});
        // The cast matters: a uint8_t streams as a character, so code 98 would show in a failure
        // as "b".
        SCOPED_TRACE(testing::Message()
                     << c.metric << " " << c.flowUnit << " " << int(c.pressureUnit));
        EXPECT_EQ(l.flow, U8(c.flow));
        EXPECT_EQ(l.volume, U8(c.volume));
        EXPECT_EQ(l.pressure, U8(c.pressure));
    }
}

TEST(UnitLabels, VolumeColumnHeaderFollowsMetricAndFlowUnit) {
    const wxString litres = wxString::FromUTF8("Množství (L)");
    EXPECT_EQ(VolumeColumnHeader(1, FlowUnitOfCode(0)), litres);
    EXPECT_EQ(VolumeColumnHeader(1, FlowUnitOfCode(1)), litres);
    // Of the four flow units, code 2 is the one that moves a metric logger's volume away from
    // litres.
    EXPECT_EQ(VolumeColumnHeader(1, FlowUnitOfCode(2)), wxString::FromUTF8("Množství (M³)"));
    EXPECT_EQ(VolumeColumnHeader(1, FlowUnitOfCode(3)), litres); // GPM converts the flow only
    // Metric 0 outranks the flow unit: the code that gave M³ just above gives gallons here.
    EXPECT_EQ(VolumeColumnHeader(0, FlowUnitOfCode(2)), wxString::FromUTF8("Množství (G)"));
    EXPECT_EQ(VolumeColumnHeader(0, FlowUnitOfCode(3)), wxString::FromUTF8("Množství (G)"));
}

// Each row is checked both ways, code to option name and option name to code, so a name the
// program prints can be typed back in. The report name is a separate text: m³/h here, where the
// CSV label is M³/h.
TEST(UnitLabels, CommandLineNamesOfTheFlowUnits) {
    struct Case {
        int code;
        const char *option, *report;
    } cases[] = {
        {0, "lmin", "L/min"}, {1, "ls", "L/s"}, {2, "m3h", "m³/h"}, {3, "gpm", "US gal/min"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_STREQ(FlowUnitOptionName(FlowUnitOfCode(c.code)), c.option);
        EXPECT_EQ(FlowUnitReportName(FlowUnitOfCode(c.code)), U8(c.report));
        EXPECT_EQ(FlowUnitFromOptionName(c.option), FlowUnitOfCode(c.code));
    }
    EXPECT_EQ(FlowUnitFromOptionName("M3H"), FlowUnitCubicMetresPerHour);
    // A name must match whole: neither a longer text (lminx) nor the start of a known one (m3)
    // will do, and blanks are not trimmed. The empty string is refused too, not taken as a default
    // unit.
    for (const char* name : {"", "lminx", "m3", "gallons", "l/ min", "lmin "})
        EXPECT_FALSE(FlowUnitFromOptionName(name)) << name;
    // The table covers codes 0 to 3; 4 and -1 lie just past either end, so both bounds of the
    // lookup are tried.
    EXPECT_STREQ(FlowUnitOptionName(FlowUnitOfCode(4)), "?");
    EXPECT_STREQ(FlowUnitOptionName(FlowUnitOfCode(-1)), "?");
    // The number in the text shows that FlowUnitOfCode carries an unknown code through instead of
    // replacing it with a known unit.
    EXPECT_EQ(FlowUnitReportName(FlowUnitOfCode(7)), "unknown (7)");
    EXPECT_EQ(FlowUnitOptionNames(), "lmin, ls, m3h, gpm");
    // The help is UTF-8 in a narrow string, so both sides are decoded the same way before they are
    // compared.
    EXPECT_EQ(U8(FlowUnitOptionHelp().c_str()),
              U8("lmin (L/min), ls (L/s), m3h (m³/h) or gpm (US gal/min)"));
}

TEST(UnitLabels, PressureAndLoggerFlowLabels) {
    EXPECT_EQ(PressureUnitLabel(PressureUnitOfCode(98)), "Bar");
    EXPECT_EQ(PressureUnitLabel(PressureUnitOfCode(112)), "PSI");
    EXPECT_EQ(PressureUnitLabel(PressureUnitOfCode(8)), "MtrH");
    EXPECT_EQ(PressureUnitLabel(PressureUnitOfCode(16)), "KPa");
    EXPECT_EQ(PressureUnitLabel(PressureUnitOfCode(0)), "PSI"); // the values stayed in PSI
    EXPECT_EQ(LoggerFlowLabel(1), "L/min");
    EXPECT_EQ(LoggerFlowLabel(0), "G/min");
    // The settings dialog's threshold unit keeps its historic leading blank for litres.
    EXPECT_EQ(ThresholdUnitText(1), " L/min");
    EXPECT_EQ(ThresholdUnitText(0), "G/min");
    // These symbols are a different set from the labels above: bar is lower case here and "Bar"
    // there, so one function cannot stand in for the other.
    EXPECT_EQ(PressureUnitSymbol(PressureUnitPsi), "PSI");
    EXPECT_EQ(PressureUnitSymbol(PressureUnitBar), "bar");
    // An unknown code yields an empty symbol, where PressureUnitLabel falls back to PSI for code
    // 0.
    EXPECT_EQ(PressureUnitSymbol(PressureUnitOfCode(42)), "");
}

TEST(UnitLabels, MenuLabelsAndReportedUnits) {
    const char* menu[] = {"Prutok jednotky L/M", "Prutok jednotky L/S", "Prutok jednotky M³/h",
                          "Prutok jednotky GPM"};
    // The enum value indexes the array, so the texts must stand in code order, 0 to 3. A unit
    // added to kFlowUnits needs its text here as well, or the index runs past the end.
    for (FlowUnit unit : kFlowUnits)
        EXPECT_EQ(FlowUnitMenuLabel(unit), U8(menu[unit])) << unit;
    // The menu has no text for an unknown code, unlike the report name, which spells out the
    // number.
    EXPECT_EQ(FlowUnitMenuLabel(FlowUnitOfCode(4)), "");
    // A file's code outside the table is kept whole, not cut to a byte.
    EXPECT_EQ(FlowUnitReportName(FlowUnitOfCode(300)), "unknown (300)");
    // A gallon logger's flow unit 0 is US gallons per minute; every other pair stays.
    EXPECT_EQ(ReportedFlowUnit(0, FlowUnitLitresPerMinute), FlowUnitGallonsPerMinute);
    EXPECT_EQ(ReportedFlowUnit(1, FlowUnitLitresPerMinute), FlowUnitLitresPerMinute);
    // CsvLabels turns this same pair, metric 0 with code 2, into G/min; the reported unit keeps
    // cubic metres.
    EXPECT_EQ(ReportedFlowUnit(0, FlowUnitCubicMetresPerHour), FlowUnitCubicMetresPerHour);
}

// Logger units and pressure scales are two vocabularies: a logger takes psi or bar, so "kpa" is
// refused here although PressureScaleFromOptionName accepts it.
TEST(UnitLabels, CommandLineNamesOfThePressureUnits) {
    EXPECT_EQ(LoggerPressureUnitOptionNames(), (std::vector<std::string>{"psi", "bar"}));
    EXPECT_EQ(LoggerPressureUnitFromOptionName("BAR"), PressureUnitBar);
    EXPECT_EQ(LoggerPressureUnitFromOptionName("psi"), PressureUnitPsi);
    EXPECT_FALSE(LoggerPressureUnitFromOptionName("kpa"));
    EXPECT_EQ(LoggerPressureUnitOptionName(PressureUnitBar), "bar");
    // A unit without an option name is written as its decimal code, 16 for kilopascal.
    EXPECT_EQ(LoggerPressureUnitOptionName(PressureUnitKilopascal), "16");
    EXPECT_EQ(PressureScaleOptionNames(), "psi, bar, kpa, mpa, mh2o");
    // Round trip over the five scales: the name given for a scale must be read back as that scale.
    for (PressureScale scale : {PressureScale::Psi, PressureScale::Bar, PressureScale::Kilopascal,
                                PressureScale::Megapascal, PressureScale::MetreOfWater})
        EXPECT_EQ(PressureScaleFromOptionName(PressureScaleOptionName(scale)), scale);
}

} // namespace

TEST(UnitLabels, CommandLineNamesOfThePressureScales) {
    const struct {
        const char* name;
        PressureScale scale;
    } cases[] = {{"psi", PressureScale::Psi},         {"BAR", PressureScale::Bar},
                 {"kPa", PressureScale::Kilopascal},  {"mpa", PressureScale::Megapascal},
                 {"mH2O", PressureScale::MetreOfWater}};
    for (const auto& c : cases)
        EXPECT_EQ(PressureScaleFromOptionName(c.name), c.scale) << c.name;
    // Near misses: a name cut short, one with a letter too many and one with a trailing blank. "m"
    // begins both mpa and mh2o, so accepting prefixes would make it ambiguous.
    for (const char* name : {"", "ps", "bars", "m", "kpa "})
        EXPECT_FALSE(PressureScaleFromOptionName(name)) << name;
}

// The symbols of the report's forms, one for every scale.
TEST(UnitLabels, SymbolsOfTheReportForms) {
    // Letter case is part of these symbols (mH2O, kPa, MPa), unlike the option names, which are
    // matched in any case.
    const struct {
        PressureScale scale;
        const char* symbol;
    } pressures[] = {{PressureScale::Psi, "psi"},
                     {PressureScale::Bar, "bar"},
                     {PressureScale::MetreOfWater, "mH2O"},
                     {PressureScale::Kilopascal, "kPa"},
                     {PressureScale::Megapascal, "MPa"}};
    for (const auto& c : pressures)
        EXPECT_EQ(PressureScaleSymbol(c.scale), c.symbol);
    // The forms write litres with a small l, so "l/min" here and "L/min" in the CSV header are
    // both intended.
    const struct {
        FlowScale scale;
        const char* symbol;
    } flows[] = {{FlowScale::LitresPerMinute, "l/min"},
                 {FlowScale::LitresPerSecond, "l/s"},
                 {FlowScale::CubicMetresPerHour, "m³/h"},
                 {FlowScale::UsGallonsPerMinute, "gpm"}};
    for (const auto& c : flows)
        EXPECT_EQ(FlowScaleSymbol(c.scale), U8(c.symbol));
    const struct {
        VolumeUnit unit;
        const char* symbol;
    } volumes[] = {
        {VolumeUnit::Litre, "l"}, {VolumeUnit::CubicMetre, "m³"}, {VolumeUnit::Gallon, "US gal"}};
    for (const auto& c : volumes)
        EXPECT_EQ(VolumeUnitSymbol(c.unit), U8(c.symbol));
}

// The units as people write them, in any case; lowered in ASCII only, so that a Turkish
// locale's dotless ı never makes "PSI" or "LMIN" unknown.
TEST(UnitLabels, UnitsAsWritten) {
    // Each unit is tried with and without its slash, and cubic metres with both 3 and ³. In "M³/H"
    // the letters are lowered while the bytes of ³ must pass through untouched.
    const struct {
        const char* name;
        FlowUnit unit;
    } flows[] = {
        {"L/min", FlowUnitLitresPerMinute},       {"l/min", FlowUnitLitresPerMinute},
        {"LMIN", FlowUnitLitresPerMinute},        {"L/s", FlowUnitLitresPerSecond},
        {"LS", FlowUnitLitresPerSecond},          {"m3/h", FlowUnitCubicMetresPerHour},
        {"m³/h", FlowUnitCubicMetresPerHour},     {"M³/H", FlowUnitCubicMetresPerHour},
        {"gpm", FlowUnitGallonsPerMinute},        {"GPM", FlowUnitGallonsPerMinute},
        {"US gal/min", FlowUnitGallonsPerMinute}, {"us gal/min", FlowUnitGallonsPerMinute}};
    for (const auto& c : flows)
        EXPECT_EQ(FlowUnitFromOptionName(c.name), c.unit) << c.name;
    const struct {
        const char* name;
        PressureScale scale;
    } pressures[] = {{"bar", PressureScale::Bar},           {"Bar", PressureScale::Bar},
                     {"kPa", PressureScale::Kilopascal},    {"KPA", PressureScale::Kilopascal},
                     {"MPa", PressureScale::Megapascal},    {"psi", PressureScale::Psi},
                     {"PSI", PressureScale::Psi},           {"mH2O", PressureScale::MetreOfWater},
                     {"mH₂O", PressureScale::MetreOfWater}, {"MH2O", PressureScale::MetreOfWater}};
    for (const auto& c : pressures)
        EXPECT_EQ(PressureScaleFromOptionName(c.name), c.scale) << c.name;
    // The logger's own lookup needs the same ASCII lowering: under Turkish rules "PSI" would
    // become "psı" and match nothing.
    EXPECT_EQ(LoggerPressureUnitFromOptionName("PSI"), PressureUnitPsi);
}
