#pragma once
// The texts of the box that shows the statistics between the two cursors.

#include "analysis/SpanStatistics.h"
#include "units/ShownUnits.h"
#include "units/Units.h"

#include <wx/string.h>

#include <vector>

// A time span as hours:minutes:seconds ("0:05:00", "26:00:01"); tenths of a second are added
// when the span is not a whole number of seconds ("0:00:02.5").
wxString FormatSpanDuration(double seconds);

// One line per figure: Δt, samples, flow min / mean / max, volume, pressure min / mean / max,
// pressure drop, each with its unit: the units the recording's values are in.
std::vector<wxString> FormatSpanBox(const SpanStatistics& s, const RecordingUnits& units);
// The same in the units the values are shown in (units/ShownUnits.h): figures and names converted
// together.
std::vector<wxString> FormatSpanBox(const SpanStatistics& s, const ShownUnits& shown);
// The same in the units of the recording the statistics were taken from.
std::vector<wxString> FormatSpanBox(const SpanStatistics& s, const Storage& recording);
