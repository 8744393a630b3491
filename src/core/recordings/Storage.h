#pragma once
// One recording: samples of flow, cumulative volume and pressure against time, with its start,
// the logger's calibration and units, and the texts the user attaches to it.

#include "units/Units.h"

#include <wx/datetime.h>
#include <wx/string.h>

#include <cstdint>
#include <vector>

class Storage {
public:
    Storage(const wxString& startText, int32_t interval, int32_t metric, bool spareFlag,
            int32_t flowUnit, int32_t titleNumber);
    virtual ~Storage() = default;
    Storage(const Storage&) = default;
    Storage& operator=(const Storage&) = default;
    // Moves keep the uid too; noexcept lets the Workspace grow without copying samples.
    Storage(Storage&&) noexcept = default;
    Storage& operator=(Storage&&) noexcept = default;

    void SetPressureCalibration(uint8_t offset, uint8_t gain, uint8_t gainHundredths,
                                uint8_t pressureUnit);
    void AddRawSample(int32_t rawFlow, int32_t rawPressure);
    void AddSample(float time, float flow, float pressure, float volume);

    void GetSample(int32_t index, float& time, float& flow, float& pressure, float& volume) const;
    void GetLastSample(float& time, float& flow, float& pressure, float& volume) const;
    float GetTotalVolume() const;
    int32_t GetSampleCount() const { return static_cast<int32_t>(time.size()); }
    std::vector<float> GetTargetLineX() const;
    std::vector<float> GetTargetLineY() const;

    const wxString& GetTitle() const { return title; }
    void SetTitle(const wxString& t) { title = t; }
    const wxString& GetStartText() const { return startText; }
    int32_t GetInterval() const { return interval; }
    int32_t GetMetric() const { return metric; }
    // The units the samples are in, as the units module takes them.
    RecordingUnits Units() const {
        return {metric, FlowUnitOfCode(flowUnit), PressureUnitOfCode(pressureUnit)};
    }
    int32_t GetSerial() const { return serial; }
    void SetSerial(int32_t s) { serial = s; }
    float GetTargetFlow() const { return targetFlow; }
    void SetTargetFlow(float f) { targetFlow = f; }
    bool HasTargetFlow() const { return targetFlow != 0.0f; }
    bool GetSpareFlag() const { return spareFlag; }
    // Identity of this recording for its whole life (copies share it); new recordings get a
    // fresh one. Lets a live run find the recording it created.
    uint64_t GetUid() const { return uid; }

    // Fields read and written directly by the rest of the program.
    wxDateTime start;
    // The FlowUnit code the flow and volume values are in: what AddRawSample and AddSample
    // convert into, and what every label of this recording's flow names. A recording keeps it
    // when the program's setting changes later.
    int32_t flowUnit = 0;
    wxString flowMeasurement;
    wxString pressureMeasurement;
    wxString note;
    wxString textBox;
    int32_t textBoxX = 0;
    int32_t textBoxY = 0;
    uint8_t pressureOffset = 0;
    uint8_t pressureGain = 0;
    uint8_t pressureGainHundredths = 0;
    uint8_t pressureUnit = 0;
    wxString title;
    int32_t memoryEnd = 0;
    // The samples as measured: nothing changes them after they are added (a smoothed graph is
    // a view of them, analysis/SmoothedView).
    std::vector<float> time;
    std::vector<float> flow;
    std::vector<float> pressure;
    std::vector<float> volume;
    float volumeTotal = 0;
    int32_t sampleCount = 0;
    bool spareFlag = false;
    int32_t metric = 1;
    int32_t interval = 0;
    wxString startText;
    int32_t serial = 0;
    float targetFlow = 0;

private:
    uint64_t uid = 0;
};

using Workspace = std::vector<Storage>;

// The recording's length in whole seconds: sample count × interval / 1000, truncated.
int64_t DurationSeconds(const Storage& recording);
// "%M:%S" under an hour, else hours (as many as there are, 24 and more too), minutes and
// seconds: "27:46:40".
wxString FormatDuration(int64_t seconds);
// A title as a list or a terminal shows it: at most kShownTitleLength characters, a longer one
// cut there with "…". The recording keeps its whole title.
constexpr size_t kShownTitleLength = 200;
wxString ShownTitle(const wxString& title);
