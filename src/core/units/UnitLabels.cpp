#include "units/UnitLabels.h"

#include "units/UnitTexts.h"
#include "i18n/Translate.h"

#include <cctype>

namespace {

struct FlowUnitNames {
    const char* option;
    const char* report; // UTF-8
    const char* csv;    // UTF-8, a metric logger's
};

// Indexed by the flow unit code.
const FlowUnitNames kFlowUnitNames[kFlowUnitCount] = {
    {"lmin", "L/min", "L/min"},
    {"ls", "L/s", "L/s"},
    {"m3h", "m³/h", "M³/h"},
    // A metric logger in GPM: the flow is converted to US gallons per minute, the volume
    // stays in litres.
    {"gpm", "US gal/min", "G/min"},
};

const FlowUnitNames* NamesOf(int code) {
    return code >= 0 && code < kFlowUnitCount ? &kFlowUnitNames[code] : nullptr;
}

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

CsvUnitLabels CsvLabels(int32_t metric, int32_t flowUnit, uint8_t pressureUnit) {
    CsvUnitLabels labels;
    const FlowUnitNames* names = NamesOf(flowUnit);
    if (metric == 1 && names)
        labels.flow = wxString::FromUTF8(names->csv);
    else
        labels.flow = LoggerFlowLabel(metric);
    labels.volume = VolumeLabel(VolumeUnitFor(metric, flowUnit));
    labels.pressure = PressureUnitLabel(pressureUnit);
    return labels;
}

wxString PressureUnitLabel(int pressureUnit) {
    const std::optional<PressureUnitInfo> pressure = LookUpPressureUnit(pressureUnit);
    return pressure ? pressure->unitText : wxString(_("PSI"));
}

wxString LoggerFlowLabel(int32_t metric) {
    return metric == 1 ? "L/min" : "G/min";
}

wxString VolumeColumnHeader(int32_t metric, int32_t flowUnit) {
    return wxString::Format(_("Množství (%s)"), VolumeLabel(VolumeUnitFor(metric, flowUnit)));
}

const char* FlowUnitOptionName(int code) {
    const FlowUnitNames* names = NamesOf(code);
    return names ? names->option : "?";
}

std::optional<int> FlowUnitFromOptionName(const std::string& name) {
    std::string key;
    for (char ch : name)
        key += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (int code = 0; code < kFlowUnitCount; ++code)
        if (key == kFlowUnitNames[code].option)
            return code;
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
        if (code)
            text += code == kFlowUnitCount - 1 ? " or " : ", ";
        text += std::string(kFlowUnitNames[code].option) + " (" + kFlowUnitNames[code].report + ")";
    }
    return text;
}

wxString FlowUnitReportName(int code) {
    const FlowUnitNames* names = NamesOf(code);
    return names ? wxString::FromUTF8(names->report) : wxString::Format("unknown (%d)", code);
}
