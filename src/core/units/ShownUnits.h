#pragma once
// A recording's values shown or written in a flow unit other than the one they were stored in:
// the flow in that unit, the volume in the volume that unit comes with, the pressure as stored.
// The recording keeps its values and its unit; whatever shows or writes a value multiplies the
// stored one by the factor here and names it with the labels of `units` (and of `volume`).

#include "units/Units.h"

#include <optional>

struct ShownUnits {
    // The stored values under their own labels (AsStored).
    explicit ShownUnits(const RecordingUnits& stored);

    // The units of the values shown, as the label functions take them: the stored ones while
    // the values stay as they are, else a metric logger's with the flow unit shown.
    RecordingUnits units;
    VolumeUnit volume = VolumeUnit::Litre; // what the volume shown measures
    double flowFactor = 1.0;               // flow shown = flow stored × flowFactor
    double volumeFactor = 1.0;             // volume shown = volume stored × volumeFactor
    bool converted = false;                // false: the stored values under their own labels

    double Flow(double stored) const { return converted ? stored * flowFactor : stored; }
    double Volume(double stored) const { return converted ? stored * volumeFactor : stored; }
};

// The volume a flow unit's figures come with: litres beside L/min and L/s, cubic metres beside
// m³/h, US gallons beside US gal/min; litres for a code that names no unit.
VolumeUnit VolumeUnitBeside(FlowUnit unit);

// The stored values under their own labels.
ShownUnits AsStored(const RecordingUnits& stored);

// Values stored in `stored` shown with their flow in `unit` and their volume in
// VolumeUnitBeside(unit). They stay as stored where they are in both already, where no scale
// describes them (a code that names no unit, a US logger's flow unit other than 0) and where
// `unit` names none. A metric logger's GPM recording counts litres: shown in GPM, its volume
// becomes US gallons.
ShownUnits ShowFlowIn(const RecordingUnits& stored, FlowUnit unit);

// A file written with its flows in `unit`: the stored values as they are when their flow is in
// that unit already (so a file asked for the recording's own unit keeps its bytes, and a metric
// logger's GPM recording its litres), else as ShowFlowIn.
ShownUnits WriteFlowIn(const RecordingUnits& stored, FlowUnit unit);

// The flow unit a flow unit setting shows values in: a US logger's unit 0 is US gal/min, a
// code that names no unit L/min.
FlowUnit ShownFlowUnitOf(const RecordingUnits& setting);

// A flow given in `unit` in the scale of `recording`'s flow values; nothing where either has no
// scale.
std::optional<double> FlowIntoRecording(double value, FlowUnit unit,
                                        const RecordingUnits& recording);
