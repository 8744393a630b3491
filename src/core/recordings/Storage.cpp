/*
 * Builds recordings sample by sample, from raw logger values or from values already scaled,
 * converting flow and volume into the recording's own units on the way in. The four sample vectors
 * grow together and share one index, which the reading methods rely on. Units, interval and
 * calibration must be in place before the first raw sample, because a stored sample is not
 * converted again. The free functions at the end make the texts for durations and titles.
 */
#include "recordings/Storage.h"

#include "units/Units.h"

#include <atomic>
#include <cstdio>
#include <optional>

namespace {

// Starts at 1, so no recording is given 0. Atomic because a workspace can be read on a thread of
// its own while recordings are made elsewhere.
std::atomic<uint64_t> g_nextUid{1};

// Reads 1 to maxDigits decimal digits at p.
bool ReadDigits(const wxString& text, size_t& p, size_t maxDigits, int& value) {
    // p stops behind the last digit taken. A digit beyond maxDigits is left for the caller's next
    // check: "123/" read with a limit of 2 gives 12 and leaves p at the 3, where the slash is then
    // missed.
    size_t start = p;
    value = 0;
    while (p < text.length() && p - start < maxDigits && text[p] >= '0' && text[p] <= '9') {
        value = value * 10 + static_cast<int>(text[p] - '0');
        ++p;
    }
    return p > start;
}

bool Expect(const wxString& text, size_t& p, wxUniChar c) {
    if (p >= text.length() || text[p] != c)
        return false;
    ++p;
    return true;
}

bool IsBlank(wxUniChar c) {
    return c == ' ' || c == '\t';
}

// "d/m/Y H:M:S" (one- or two-digit fields, a year of up to four digits). Anything else, or a
// date that does not exist, gives the invalid date-time.
wxDateTime ParseStartText(const wxString& text) {
    size_t p = 0;
    int day, month, year, hour, minute, second;
    if (!ReadDigits(text, p, 2, day) || !Expect(text, p, '/') || !ReadDigits(text, p, 2, month) ||
        !Expect(text, p, '/') || !ReadDigits(text, p, 4, year))
        return wxDateTime();
    // This also refuses a five-digit year, whose last digit stands where a blank must be.
    if (p >= text.length() || !IsBlank(text[p]))
        return wxDateTime();
    while (p < text.length() && IsBlank(text[p]))
        ++p;
    if (!ReadDigits(text, p, 2, hour) || !Expect(text, p, ':') || !ReadDigits(text, p, 2, minute) ||
        !Expect(text, p, ':') || !ReadDigits(text, p, 2, second))
        return wxDateTime();
    while (p < text.length() && IsBlank(text[p]))
        ++p;
    if (p != text.length())
        return wxDateTime();
    // The month must be in range before it becomes an enum and its length is asked for. 29/2/2023
    // passes here and fails on the day count below.
    if (year < 1 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59)
        return wxDateTime();
    wxDateTime::Month m = static_cast<wxDateTime::Month>(month - 1);
    if (day < 1 || day > wxDateTime::GetNumberOfDays(m, year))
        return wxDateTime();
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), m, year,
                      static_cast<wxDateTime::wxDateTime_t>(hour),
                      static_cast<wxDateTime::wxDateTime_t>(minute),
                      static_cast<wxDateTime::wxDateTime_t>(second));
}

} // namespace

// startText is kept as given even when it does not parse; start is then the invalid date-time.
Storage::Storage(const wxString& startText_, int32_t interval_, int32_t metric_, bool spareFlag_,
                 int32_t flowUnit_, int32_t titleNumber)
    : start(ParseStartText(startText_)), flowUnit(flowUnit_), spareFlag(spareFlag_),
      metric(metric_), interval(interval_), startText(startText_),
      uid(g_nextUid.fetch_add(1, std::memory_order_relaxed)) {
    title = wxString::Format("%d", titleNumber);
}

void Storage::SetPressureCalibration(uint8_t offset, uint8_t gain, uint8_t gainHundredths,
                                     uint8_t unit) {
    pressureOffset = offset;
    pressureGain = gain;
    pressureGainHundredths = gainHundredths;
    pressureUnit = unit;
}

void Storage::AddRawSample(int32_t rawFlowValue, int32_t rawPressureValue) {
    ++sampleCount;
    // The count is raised first, so the first sample stands at one interval, not at 0: an interval
    // of 500 ms gives 0.5, 1.0, 1.5 seconds.
    const double t = static_cast<double>(sampleCount) * interval / 1000.0;
    const double f = FlowFromLitresPerMinute(rawFlowValue, Units().flow);

    // Widened to 64 bits so the subtraction cannot overflow. Readings under the offset, and up to
    // four counts above it, become zero: with an offset of 20, 24 gives 0 and 25 gives 5.
    int64_t counts = static_cast<int64_t>(rawPressureValue) - pressureOffset;
    if (counts < 5)
        counts = 0;
    // Counts per psi: a gain of 12 with 50 hundredths is 12.5, so 100 counts are 8 psi.
    const float divisor = static_cast<float>(pressureGain + pressureGainHundredths / 100.0);
    double p = 0.0;
    // A logger without calibration (divisor 0) has no known pressure scale; 0 keeps the
    // recording finite instead of filling graph and files with infinities.
    if (divisor != 0.0f) {
        p = PressureFromPsi(static_cast<double>(counts) / divisor, Units().pressure);
    }

    // Litres per minute times milliseconds, over 60000, is litres: 120 L/min for 500 ms adds 1
    // litre, then divided into the volume unit. A flow unit without a volume divisor adds nothing.
    double step = 0.0;
    if (const std::optional<double> litresPerUnit = VolumeDivisor(Units().flow))
        step = static_cast<double>(rawFlowValue) * interval / (60000.0 * *litresPerUnit);
    volumeTotal = static_cast<float>(volumeTotal + step);

    time.push_back(static_cast<float>(t));
    flow.push_back(static_cast<float>(f));
    pressure.push_back(static_cast<float>(p));
    volume.push_back(volumeTotal);
}

// Takes flow in L/min and volume in litres; time and pressure are stored as they come. The volume
// is stored, not summed, and neither volumeTotal nor sampleCount moves.
void Storage::AddSample(float t, float f, float p, float v) {
    const std::optional<double> litresPerUnit = VolumeDivisor(Units().flow);
    const double vol = litresPerUnit ? v / *litresPerUnit : 0.0;
    time.push_back(t);
    flow.push_back(static_cast<float>(FlowFromLitresPerMinute(f, Units().flow)));
    pressure.push_back(p);
    volume.push_back(static_cast<float>(vol));
}

void Storage::GetSample(int32_t index, float& t, float& f, float& p, float& v) const {
    // Also catches the -1 that GetLastSample passes for an empty recording.
    if (index < 0 || index >= GetSampleCount()) {
        t = f = p = v = 0;
        return;
    }
    t = time[index];
    f = flow[index];
    p = pressure[index];
    v = volume[index];
}

void Storage::GetLastSample(float& t, float& f, float& p, float& v) const {
    GetSample(GetSampleCount() - 1, t, f, p, v);
}

float Storage::GetTotalVolume() const {
    // Read from the samples because AddSample does not keep volumeTotal up to date.
    return volume.empty() ? 0.0f : volume.back();
}

std::vector<float> Storage::GetTargetLineX() const {
    if (time.empty())
        return {};
    return {time.front(), time.back(), time.back()};
}

std::vector<float> Storage::GetTargetLineY() const {
    if (time.empty())
        return {};
    return {targetFlow, targetFlow, targetFlow};
}

int64_t DurationSeconds(const Storage& recording) {
    // Widened before multiplying: 100000 samples at 60000 ms make 6000000000, too much for 32
    // bits.
    return static_cast<int64_t>(recording.GetSampleCount()) * recording.GetInterval() / 1000;
}

wxString FormatDuration(int64_t seconds) {
    // A damaged file can give a negative interval; its duration shows its sign.
    const char* sign = seconds < 0 ? "-" : "";
    const int64_t s = seconds < 0 ? -seconds : seconds;
    const long long h = static_cast<long long>(s / 3600);
    const int m = static_cast<int>(s / 60 % 60);
    const int sec = static_cast<int>(s % 60);
    char text[32];
    // 3661 gives "01:01:01", 59 gives "00:59" and -90 gives "-01:30".
    if (h != 0)
        std::snprintf(text, sizeof text, "%s%02lld:%02d:%02d", sign, h, m, sec);
    else
        std::snprintf(text, sizeof text, "%s%02d:%02d", sign, m, sec);
    return wxString::FromAscii(text);
}

wxString ShownTitle(const wxString& title) {
    if (title.length() <= kShownTitleLength)
        return title;
    size_t end = kShownTitleLength;
    // Where wxString holds UTF-16 (Windows), a character may take two units: not half of one.
    const wxUniChar last = title[end - 1];
    if (last.GetValue() >= 0xD800 && last.GetValue() <= 0xDBFF)
        --end;
    return title.Left(end) + wxString::FromUTF8("\xE2\x80\xA6");
}
