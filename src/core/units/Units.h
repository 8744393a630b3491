#pragma once
// Flow, volume and pressure units: the codes the settings, the logger and the files carry, and
// the factors the program converts samples with when they enter a recording. These factors
// are the program's own (historic) ones and decide every value it has ever stored; the exact
// relations between units are in units/ExactUnits.h.

#include <cstdint>
#include <optional>

// The flow unit of the program settings and of a recording. A recording keeps whatever code its
// file carries, also one that names no unit: the enum holds every such code unchanged.
enum FlowUnit : int32_t {
    FlowUnitLitresPerMinute = 0,
    FlowUnitLitresPerSecond = 1,
    FlowUnitCubicMetresPerHour = 2,
    FlowUnitGallonsPerMinute = 3,
};
constexpr int kFlowUnitCount = 4;
// The flow units in the settings' order, for menus and tables that list every one.
constexpr FlowUnit kFlowUnits[kFlowUnitCount] = {FlowUnitLitresPerMinute, FlowUnitLitresPerSecond,
                                                 FlowUnitCubicMetresPerHour,
                                                 FlowUnitGallonsPerMinute};

// The logger's pressure unit code; a code that names no unit left the values in PSI.
enum PressureUnit : int32_t {
    PressureUnitMetresOfWater = 8,
    PressureUnitKilopascal = 16,
    PressureUnitBar = 98,  // 'b'
    PressureUnitPsi = 112, // 'p'
};

// A code read from a file, the settings or the logger as the unit it stands for; a code that
// names no unit is kept as it is (the functions below treat it as their comments say).
constexpr FlowUnit FlowUnitOfCode(int32_t code) {
    return static_cast<FlowUnit>(code);
}
constexpr PressureUnit PressureUnitOfCode(int32_t code) {
    return static_cast<PressureUnit>(code);
}

// The units a recording's (or the settings') values are in: the logger's metric flag (1
// litres, otherwise US gallons), the flow unit and the pressure unit. One value, so that no
// function takes three bare numbers in an order of its own.
struct RecordingUnits {
    int32_t metric = 1;
    FlowUnit flow = FlowUnitLitresPerMinute;
    PressureUnit pressure = PressureUnitPsi;
};

// Flow from the logger's litres (a US logger's gallons) per minute into flow unit `unit`;
// 0 for a code that names no unit.
double FlowFromLitresPerMinute(double perMinute, FlowUnit unit);

// Pressure in PSI into the logger's pressure unit; another code leaves it in PSI.
double PressureFromPsi(double psi, PressureUnit unit);
// What the PSI are divided by for that unit (1 for PSI and for codes that name no unit).
double PsiDivisor(PressureUnit unit);

// The number the accumulated litres (a US logger's gallons) are divided by to give a
// recording's volume: 1000 for cubic metres per hour, 1 for the other units. Nothing for a
// code that names no unit: such a recording keeps no volume.
std::optional<double> VolumeDivisor(FlowUnit unit);

// What a recording's volume values measure, from the logger's metric flag and the flow-unit
// setting. A metric logger in GPM still accumulates litres: only the flow is converted.
enum class VolumeUnit { Litre, CubicMetre, Gallon };
VolumeUnit VolumeUnitFor(int32_t metric, FlowUnit unit);

// The flow unit a 41-byte settings block fixes by its code (1 L/min, 2 L/s, 4 m³/h, 8 GPM);
// nothing for another code.
std::optional<FlowUnit> FlowUnitFromLoggerCode(uint8_t code);
