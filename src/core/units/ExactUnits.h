#pragma once
// Exact relations between units, for figures computed from recordings (flow tests, span
// statistics). They differ slightly from the factors samples were stored with (units/Units.h:
// bar = PSI / 14.504, metre of water = PSI / 1.42197, GPM = L/min × 0.264172); a value read
// back from a recording converts with the relations here.

#include "units/Units.h"

#include <cstdint>
#include <optional>

constexpr double kPsiPerBar = 14.503774;
constexpr double kBarPerMetreOfWater = 0.0980665;
constexpr double kBarPerKilopascal = 0.01;
constexpr double kBarPerMegapascal = 10.0;
constexpr double kLitresPerUsGallon = 3.785411784;
constexpr double kLitresPerCubicMetre = 1000.0;

enum class PressureScale { Psi, Bar, MetreOfWater, Kilopascal, Megapascal };
enum class FlowScale { LitresPerMinute, LitresPerSecond, CubicMetresPerHour, UsGallonsPerMinute };

double ConvertPressure(double value, PressureScale from, PressureScale to);
double ConvertFlow(double value, FlowScale from, FlowScale to);
double ConvertVolume(double value, VolumeUnit from, VolumeUnit to);

// The scale of a recording's pressure values; a code that names no unit left them in PSI.
PressureScale PressureScaleOfCode(PressureUnit unit);
// The scale of a recording's flow values, from its logger's metric flag and its flow unit.
// A US logger's flow is in gallons per minute only with flow unit 0: the other units scale
// its gallons by litre factors, and like an unknown code give values no scale describes.
std::optional<FlowScale> FlowScaleOfRecording(int32_t metric, FlowUnit unit);

// A recording's pressure value in PSI.
double PressureToPsi(double value, PressureUnit unit);
// A recording's flow value in litres per minute; nothing where no scale describes it.
std::optional<double> FlowToLitresPerMinute(double value, int32_t metric, FlowUnit unit);
