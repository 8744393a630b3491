/*
 * Works out the factors and labels that let stored flows and volumes be shown in another flow unit
 * while the recording stays as it is. ShowFlowIn looks up the scales on both sides and falls back
 * to the stored values when either is missing. WriteFlowIn puts a test of the flow alone in front
 * of it, and FlowIntoRecording converts the opposite way, into the recording's scale.
 */
#include "units/ShownUnits.h"

#include "units/ExactUnits.h"
#include "units/UnitLabels.h"

namespace {
bool NamesAUnit(FlowUnit unit) {
    return unit >= 0 && unit < kFlowUnitCount;
}
} // namespace

VolumeUnit VolumeUnitBeside(FlowUnit unit) {
    switch (unit) {
    case FlowUnitCubicMetresPerHour:
        return VolumeUnit::CubicMetre;
    case FlowUnitGallonsPerMinute:
        return VolumeUnit::Gallon;
    default:
        return VolumeUnit::Litre;
    }
}

ShownUnits::ShownUnits(const RecordingUnits& stored)
    : units(stored), volume(VolumeUnitFor(stored.metric, stored.flow)) {}

ShownUnits AsStored(const RecordingUnits& stored) {
    return ShownUnits(stored);
}

ShownUnits ShowFlowIn(const RecordingUnits& stored, FlowUnit unit) {
    const ShownUnits same = AsStored(stored);
    const std::optional<FlowScale> from = FlowScaleOfRecording(stored.metric, stored.flow);
    const std::optional<FlowScale> to = FlowScaleOfRecording(1, unit);
    if (!from || !to || !NamesAUnit(unit))
        return same;
    const VolumeUnit volume = VolumeUnitBeside(unit);
    // Equal flow scales are not enough: a metric logger's GPM recording already matches GPM in
    // flow, but its litres still have to become gallons.
    if (*from == *to && same.volume == volume)
        return same;
    ShownUnits shown(RecordingUnits{1, unit, stored.pressure});
    shown.volume = volume;
    // Converting 1 yields the factor, since the scales differ by a ratio only: L/min to m³/h gives
    // 0.06, so 120 L/min shows as 7.2.
    shown.flowFactor = ConvertFlow(1.0, *from, *to);
    shown.volumeFactor = ConvertVolume(1.0, same.volume, volume);
    shown.converted = true;
    return shown;
}

ShownUnits WriteFlowIn(const RecordingUnits& stored, FlowUnit unit) {
    const std::optional<FlowScale> from = FlowScaleOfRecording(stored.metric, stored.flow);
    if (!from || from == FlowScaleOfRecording(1, unit))
        return AsStored(stored);
    return ShowFlowIn(stored, unit);
}

FlowUnit ShownFlowUnitOf(const RecordingUnits& setting) {
    // A US logger's unit 0 has to become gallons before the check, which would let it through as
    // L/min.
    const FlowUnit unit = ReportedFlowUnit(setting.metric, setting.flow);
    return NamesAUnit(unit) ? unit : FlowUnitLitresPerMinute;
}

std::optional<double> FlowIntoRecording(double value, FlowUnit unit,
                                        const RecordingUnits& recording) {
    const std::optional<FlowScale> from = FlowScaleOfRecording(1, unit);
    const std::optional<FlowScale> to = FlowScaleOfRecording(recording.metric, recording.flow);
    if (!from || !to)
        return std::nullopt;
    return ConvertFlow(value, *from, *to);
}
