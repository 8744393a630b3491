/*
 * Supplies the texts that name units in files, menus, reports and on the command line, and reads
 * command-line names back into unit codes. Flow names come from one table indexed by unit code,
 * reached through NamesOf where the code may be out of range; pressure and volume texts come
 * mostly from switches. Names typed by the user pass through UnitKey before they are compared.
 * Some texts are translated and others fixed, so two functions for the same unit are not
 * interchangeable.
 */
#include "units/UnitLabels.h"

#include "units/UnitKey.h"
#include "units/UnitTexts.h"
#include "i18n/Translate.h"

#include <cctype>

namespace {

struct FlowUnitNames {
    // Compared with the output of UnitKey as it stands, so it must be lower case and free of
    // slashes.
    const char* option;
    const char* report; // UTF-8
    const char* csv;    // UTF-8, a metric logger's
    // wxTRANSLATE only marks the text for the catalogue; the lookup happens in FlowUnitMenuLabel,
    // once a language can be in force.
    const char* menu;   // UTF-8 message id
};

// Indexed by the flow unit code.
const FlowUnitNames kFlowUnitNames[kFlowUnitCount] = {
    {"lmin", "L/min", "L/min", wxTRANSLATE("Prutok jednotky L/M")},
    {"ls", "L/s", "L/s", wxTRANSLATE("Prutok jednotky L/S")},
    {"m3h", "m³/h", "M³/h", wxTRANSLATE("Prutok jednotky M³/h")},
    // A metric logger in GPM: the flow is converted to US gallons per minute, the volume
    // stays in litres.
    {"gpm", "US gal/min", "G/min", wxTRANSLATE("Prutok jednotky GPM")},
};

// Null for a code outside the table, so callers must test the result before using it.
const FlowUnitNames* NamesOf(FlowUnit unit) {
    return unit >= 0 && unit < kFlowUnitCount ? &kFlowUnitNames[unit] : nullptr;
}

// The pressure units a logger can be set to record in, with their command-line names.
const struct {
    const char* option;
    PressureUnit unit;
} kLoggerPressureUnits[] = {
    {"psi", PressureUnitPsi},
    {"bar", PressureUnitBar},
};

wxString VolumeLabel(VolumeUnit unit) {
    switch (unit) {
    case VolumeUnit::CubicMetre:
        return wxString::FromUTF8("M³");
    case VolumeUnit::Gallon:
        return "G";
    case VolumeUnit::Litre:
        break;
    }
    return "L";
}

} // namespace

// The table's label applies only to a metric logger with a known code. A metric logger with an
// unknown code gets "L/min", and a logger whose flag is not 1 gets "G/min" whatever its flow unit.
CsvUnitLabels CsvLabels(const RecordingUnits& units) {
    CsvUnitLabels labels;
    const FlowUnitNames* names = NamesOf(units.flow);
    if (units.metric == 1 && names)
        labels.flow = wxString::FromUTF8(names->csv);
    else
        labels.flow = LoggerFlowLabel(units.metric);
    labels.volume = VolumeLabel(VolumeUnitFor(units.metric, units.flow));
    labels.pressure = PressureUnitFileLabel(units.pressure);
    return labels;
}

CsvUnitLabels CsvLabels(const ShownUnits& shown) {
    CsvUnitLabels labels = CsvLabels(shown.units);
    // Converted values carry their own volume unit. Derived from the units alone, a metric
    // logger's flow shown in GPM would be labelled with litres although its volume is now in
    // gallons.
    if (shown.converted)
        labels.volume = VolumeLabel(shown.volume);
    return labels;
}

// A code the lookup does not know is labelled PSI, in line with PressureScaleOfCode, which treats
// such values as PSI.
wxString PressureUnitLabel(PressureUnit unit) {
    const std::optional<PressureUnitInfo> pressure = LookUpPressureUnit(unit);
    return pressure ? pressure->unitText : wxString(_("PSI"));
}

// Four of the scales borrow the label of the matching unit, so a scale and a recording in that
// unit read alike; megapascal has a text of its own.
wxString PressureScaleLabel(PressureScale scale) {
    switch (scale) {
    case PressureScale::Bar:
        return PressureUnitLabel(PressureUnitBar);
    case PressureScale::MetreOfWater:
        return PressureUnitLabel(PressureUnitMetresOfWater);
    case PressureScale::Kilopascal:
        return PressureUnitLabel(PressureUnitKilopascal);
    case PressureScale::Megapascal:
        return _("MPa");
    case PressureScale::Psi:
        break;
    }
    return PressureUnitLabel(PressureUnitPsi);
}

// These spellings are fixed and do not follow the program's language, unlike PressureUnitLabel. An
// unknown code falls back to "PSI".
wxString PressureUnitFileLabel(PressureUnit unit) {
    switch (unit) {
    case PressureUnitBar:
        return "Bar";
    case PressureUnitMetresOfWater:
        return "MtrH";
    case PressureUnitKilopascal:
        return "KPa";
    default:
        return "PSI";
    }
}

wxString PressureUnitSymbol(PressureUnit unit) {
    switch (unit) {
    case PressureUnitPsi:
        return "PSI";
    case PressureUnitBar:
        return "bar";
    case PressureUnitKilopascal:
        return "kPa";
    case PressureUnitMetresOfWater:
        return "mH2O";
    // An unknown code gives an empty text here, not PSI as in the two label functions above, so a
    // caller can tell that the unit has no symbol.
    default:
        return wxString();
    }
}

wxString PressureScaleSymbol(PressureScale scale) {
    switch (scale) {
    case PressureScale::Bar:
        return "bar";
    case PressureScale::MetreOfWater:
        return "mH2O";
    case PressureScale::Kilopascal:
        return "kPa";
    case PressureScale::Megapascal:
        return "MPa";
    case PressureScale::Psi:
        break;
    }
    return "psi";
}

wxString FlowScaleSymbol(FlowScale scale) {
    switch (scale) {
    case FlowScale::LitresPerSecond:
        return "l/s";
    case FlowScale::CubicMetresPerHour:
        return wxString::FromUTF8("m³/h");
    case FlowScale::UsGallonsPerMinute:
        return "gpm";
    case FlowScale::LitresPerMinute:
        break;
    }
    return "l/min";
}

wxString VolumeUnitSymbol(VolumeUnit unit) {
    switch (unit) {
    case VolumeUnit::CubicMetre:
        return wxString::FromUTF8("m³");
    case VolumeUnit::Gallon:
        return "US gal";
    case VolumeUnit::Litre:
        break;
    }
    return "l";
}

wxString LoggerFlowLabel(int32_t metric) {
    return metric == 1 ? "L/min" : "G/min";
}

// The blank is part of the metric text only: after the number 12 it reads "12 L/min" or "12G/min",
// so a caller should not add its own.
wxString ThresholdUnitText(int32_t metric) {
    return metric == 1 ? " " + LoggerFlowLabel(metric) : LoggerFlowLabel(metric);
}

wxString VolumeColumnHeader(int32_t metric, FlowUnit unit) {
    return VolumeColumnHeader(VolumeUnitFor(metric, unit));
}

wxString VolumeColumnHeader(VolumeUnit unit) {
    return wxString::Format(_("Množství (%s)"), VolumeLabel(unit));
}

wxString FlowUnitMenuLabel(FlowUnit unit) {
    const FlowUnitNames* names = NamesOf(unit);
    return names ? _(names->menu) : wxString();
}

const char* FlowUnitOptionName(FlowUnit unit) {
    const FlowUnitNames* names = NamesOf(unit);
    return names ? names->option : "?";
}

// Both written forms are reduced by UnitKey as the input is: "M³/h" and "m3/h" both become "m3h",
// and "G/min" becomes "gmin". Blanks are kept, so "US gal/min" matches only with its blank.
std::optional<FlowUnit> FlowUnitFromOptionName(const std::string& name) {
    // The short names, and the units as written: "L/min", "m³/h", "US gal/min", "gpm".
    const std::string key = UnitKey(name);
    for (FlowUnit unit : kFlowUnits)
        if (key == kFlowUnitNames[unit].option || key == UnitKey(kFlowUnitNames[unit].report) ||
            key == UnitKey(kFlowUnitNames[unit].csv))
            return unit;
    return std::nullopt;
}

std::string FlowUnitOptionNames() {
    std::string text;
    for (int code = 0; code < kFlowUnitCount; ++code)
        text += std::string(code ? ", " : "") + kFlowUnitNames[code].option;
    return text;
}

std::string FlowUnitOptionHelp() {
    std::string text;
    for (int code = 0; code < kFlowUnitCount; ++code) {
        // The last entry is joined with "or", the ones before it with commas: "lmin (L/min), ls
        // (L/s), m3h (m³/h) or gpm (US gal/min)".
        if (code)
            text += code == kFlowUnitCount - 1 ? " or " : ", ";
        text += std::string(kFlowUnitNames[code].option) + " (" + kFlowUnitNames[code].report + ")";
    }
    return text;
}

// Unlike the option name, which is "?" for an unknown code, the report text keeps the number, as
// in "unknown (7)".
wxString FlowUnitReportName(FlowUnit unit) {
    const FlowUnitNames* names = NamesOf(unit);
    return names ? wxString::FromUTF8(names->report)
                 : wxString::Format("unknown (%d)", static_cast<int>(unit));
}

// Only a US logger's unit 0 is replaced, since its flows are in gallons under that code. Its other
// codes and all codes of a metric logger pass through, unknown ones included.
FlowUnit ReportedFlowUnit(int32_t metric, FlowUnit unit) {
    return metric == 0 && unit == FlowUnitLitresPerMinute ? FlowUnitGallonsPerMinute : unit;
}

// Converted values have their metric flag set to 1, so the unit chosen for showing comes back
// unchanged.
FlowUnit ReportedFlowUnit(const ShownUnits& shown) {
    return ReportedFlowUnit(shown.units.metric, shown.units.flow);
}

std::vector<std::string> LoggerPressureUnitOptionNames() {
    std::vector<std::string> names;
    for (const auto& u : kLoggerPressureUnits)
        names.push_back(u.option);
    return names;
}

std::optional<PressureUnit> LoggerPressureUnitFromOptionName(const std::string& name) {
    const std::string key = UnitKey(name);
    for (const auto& u : kLoggerPressureUnits)
        if (key == u.option)
            return u.unit;
    return std::nullopt;
}

// A unit outside the table comes back as its decimal code, a text that
// LoggerPressureUnitFromOptionName does not accept.
std::string LoggerPressureUnitOptionName(PressureUnit unit) {
    for (const auto& u : kLoggerPressureUnits)
        if (u.unit == unit)
            return u.option;
    return std::to_string(static_cast<int>(unit));
}
