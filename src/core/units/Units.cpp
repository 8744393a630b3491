/*
 * Holds the conversion factors and the rules for codes that name no unit. The fallbacks differ on
 * purpose of the result: such a code gives a flow of 0, leaves pressure in PSI and yields no
 * volume divisor.
 */
#include "units/Units.h"

double FlowFromLitresPerMinute(double perMinute, FlowUnit unit) {
    switch (unit) {
    case FlowUnitLitresPerMinute:
        return perMinute;
    case FlowUnitLitresPerSecond:
        return perMinute / 60.0;
    case FlowUnitCubicMetresPerHour:
        // Sixty minutes over 1000 litres: 100 L/min becomes 6 m³/h.
        return perMinute * 0.06;
    case FlowUnitGallonsPerMinute:
        return perMinute * 0.264172;
    default:
        return 0.0;
    }
}

double PsiDivisor(PressureUnit unit) {
    switch (unit) {
    case PressureUnitBar:
        return 14.504;
    case PressureUnitMetresOfWater:
        return 1.42197;
    case PressureUnitKilopascal:
        return 0.145038;
    default:
        return 1.0;
    }
}

double PressureFromPsi(double psi, PressureUnit unit) {
    // The divisor is never zero, and 29.008 PSI gives 2 bar.
    return psi / PsiDivisor(unit);
}

std::optional<double> VolumeDivisor(FlowUnit unit) {
    switch (unit) {
    case FlowUnitCubicMetresPerHour:
        return 1000.0;
    case FlowUnitLitresPerMinute:
    case FlowUnitLitresPerSecond:
    case FlowUnitGallonsPerMinute:
        return 1.0;
    default:
        return std::nullopt;
    }
}

VolumeUnit VolumeUnitFor(int32_t metric, FlowUnit flowUnit) {
    // The metric flag is tested first, so a gallon logger's flow unit has no say in its volume
    // unit.
    if (metric != 1)
        return VolumeUnit::Gallon;
    return flowUnit == FlowUnitCubicMetresPerHour ? VolumeUnit::CubicMetre : VolumeUnit::Litre;
}

std::optional<FlowUnit> FlowUnitFromLoggerCode(uint8_t code) {
    switch (code) {
    case 1:
        return FlowUnitLitresPerMinute;
    case 2:
        return FlowUnitLitresPerSecond;
    case 4:
        return FlowUnitCubicMetresPerHour;
    case 8:
        return FlowUnitGallonsPerMinute;
    default:
        return std::nullopt;
    }
}
