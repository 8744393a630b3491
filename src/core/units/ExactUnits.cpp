/*
 * Converts pressures, flows and volumes between units, and maps a recording's unit codes to the
 * scales those conversions take. Each conversion goes through a base unit: bar for pressure,
 * litres per minute for flow, litres for volume. A new unit therefore needs only its relation to
 * the base. The recording functions at the end choose the scale first and then use the same
 * conversions.
 */
#include "units/ExactUnits.h"

namespace {

// The inverse of FromBar: each case here must use the same constant with the opposite operation.
double ToBar(double value, PressureScale scale) {
    switch (scale) {
    case PressureScale::Psi:
        return value / kPsiPerBar;
    case PressureScale::MetreOfWater:
        return value * kBarPerMetreOfWater;
    case PressureScale::Kilopascal:
        return value * kBarPerKilopascal;
    case PressureScale::Megapascal:
        return value * kBarPerMegapascal;
    case PressureScale::Bar:
        break;
    }
    return value;
}

double FromBar(double bar, PressureScale scale) {
    switch (scale) {
    case PressureScale::Psi:
        return bar * kPsiPerBar;
    case PressureScale::MetreOfWater:
        return bar / kBarPerMetreOfWater;
    case PressureScale::Kilopascal:
        return bar / kBarPerKilopascal;
    case PressureScale::Megapascal:
        return bar / kBarPerMegapascal;
    case PressureScale::Bar:
        break;
    }
    return bar;
}

// Litres per minute in one unit of each flow scale.
double LitresPerMinuteIn(FlowScale scale) {
    switch (scale) {
    case FlowScale::LitresPerSecond:
        return 60.0;
    case FlowScale::CubicMetresPerHour:
        return kLitresPerCubicMetre / 60.0;
    case FlowScale::UsGallonsPerMinute:
        return kLitresPerUsGallon;
    case FlowScale::LitresPerMinute:
        break;
    }
    return 1.0;
}

double LitresIn(VolumeUnit unit) {
    switch (unit) {
    case VolumeUnit::CubicMetre:
        return kLitresPerCubicMetre;
    case VolumeUnit::Gallon:
        return kLitresPerUsGallon;
    case VolumeUnit::Litre:
        break;
    }
    return 1.0;
}

} // namespace

// Same scale: the value itself, untouched by a round trip through another unit.
double ConvertPressure(double value, PressureScale from, PressureScale to) {
    // For example 100 psi to kilopascals: 100 / 14.503774 = 6.8948 bar, then / 0.01 = 689.48 kPa.
    return from == to ? value : FromBar(ToBar(value, from), to);
}

double ConvertFlow(double value, FlowScale from, FlowScale to) {
    // For example 36 m³/h to L/s: 36 × 1000 / 60 = 600 L/min, then / 60 = 10 L/s.
    return from == to ? value : value * LitresPerMinuteIn(from) / LitresPerMinuteIn(to);
}

double ConvertVolume(double value, VolumeUnit from, VolumeUnit to) {
    // For example 2 m³ to gallons: 2 × 1000 / 3.785411784 = about 528.34.
    return from == to ? value : value * LitresIn(from) / LitresIn(to);
}

PressureScale PressureScaleOfCode(PressureUnit unit) {
    switch (unit) {
    case PressureUnitBar:
        return PressureScale::Bar;
    case PressureUnitMetresOfWater:
        return PressureScale::MetreOfWater;
    case PressureUnitKilopascal:
        return PressureScale::Kilopascal;
    default:
        return PressureScale::Psi;
    }
}

std::optional<FlowScale> FlowScaleOfRecording(int32_t metric, FlowUnit flowUnit) {
    // Every metric value except 1 is handled as a US logger, not just 0.
    if (metric != 1) {
        if (flowUnit == FlowUnitLitresPerMinute)
            return FlowScale::UsGallonsPerMinute;
        return std::nullopt;
    }
    switch (flowUnit) {
    case FlowUnitLitresPerMinute:
        return FlowScale::LitresPerMinute;
    case FlowUnitLitresPerSecond:
        return FlowScale::LitresPerSecond;
    case FlowUnitCubicMetresPerHour:
        return FlowScale::CubicMetresPerHour;
    case FlowUnitGallonsPerMinute:
        return FlowScale::UsGallonsPerMinute;
    default:
        return std::nullopt;
    }
}

double PressureToPsi(double value, PressureUnit unit) {
    return ConvertPressure(value, PressureScaleOfCode(unit), PressureScale::Psi);
}

// With metric 0 and flow unit 0, a value of 10 is read as gallons and gives about 37.85. With
// metric 0 and litres per second the result is empty, so callers must test it before use.
std::optional<double> FlowToLitresPerMinute(double value, int32_t metric, FlowUnit unit) {
    const std::optional<FlowScale> scale = FlowScaleOfRecording(metric, unit);
    if (!scale)
        return std::nullopt;
    return ConvertFlow(value, *scale, FlowScale::LitresPerMinute);
}
