#pragma once
// Flow, volume and pressure units: the codes the settings, the logger and the files carry, and
// the factors the program converts samples with when they enter a recording. These factors
// are the program's own (historic) ones and decide every value it has ever stored; the exact
// relations between units are in units/ExactUnits.h.

#include <cstdint>
#include <optional>

// The flow unit of the program settings and of a recording.
enum FlowUnit : uint8_t {
    FlowUnitLitresPerMinute = 0,
    FlowUnitLitresPerSecond = 1,
    FlowUnitCubicMetresPerHour = 2,
    FlowUnitGallonsPerMinute = 3,
};
constexpr int kFlowUnitCount = 4;

// The logger's pressure unit code.
enum PressureUnit : uint8_t {
    PressureUnitMetresOfWater = 8,
    PressureUnitKilopascal = 16,
    PressureUnitBar = 98,  // 'b'
    PressureUnitPsi = 112, // 'p'
};

// Flow from the logger's litres (a US logger's gallons) per minute into flow unit flowUnit;
// 0 for a code that names no unit.
double FlowFromLitresPerMinute(double perMinute, int flowUnit);

// Pressure in PSI into the logger's pressure unit code; another code leaves it in PSI.
double PressureFromPsi(double psi, int pressureUnit);
// What the PSI are divided by for that code (1 for PSI and for codes that name no unit).
double PsiDivisor(int pressureUnit);

// The number the accumulated litres (a US logger's gallons) are divided by to give a
// recording's volume: 1000 for cubic metres per hour, 1 for the other units. Nothing for a
// code that names no unit: such a recording keeps no volume.
std::optional<double> VolumeDivisor(int flowUnit);

// What a recording's volume values measure, from the logger's metric flag and the flow-unit
// setting. A metric logger in GPM still accumulates litres: only the flow is converted.
enum class VolumeUnit { Litre, CubicMetre, Gallon };
VolumeUnit VolumeUnitFor(int32_t metric, int32_t flowUnit);

// The flow unit a 41-byte settings block fixes by its code (1 L/min, 2 L/s, 4 m³/h, 8 GPM);
// nothing for another code.
std::optional<FlowUnit> FlowUnitFromLoggerCode(uint8_t code);
