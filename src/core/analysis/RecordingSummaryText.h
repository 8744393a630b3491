#pragma once
// The recordings list's "Špicka" (peak flow) and "Tlak min–max" columns.

#include "analysis/RecordingSummary.h"
#include "units/ShownUnits.h"
#include "units/Units.h"

#include <wx/string.h>

// The peak flow as the flow read-out shows it, with the flow unit ("1450 l/min"). `unit` is
// the unit the recording's flow values are in. Empty for a recording without samples.
wxString FormatPeakFlowColumn(const RecordingSummary& s, FlowUnit unit);
// The peak flow in the units it is shown in (units/ShownUnits.h), value and unit together.
wxString FormatPeakFlowColumn(const RecordingSummary& s, const ShownUnits& shown);
// The same in the flow unit of the summarised recording.
wxString FormatPeakFlowColumn(const RecordingSummary& s);
// The lowest and highest pressure with the recording's pressure unit ("3.40–5.62 Bar").
// Empty for a recording without samples.
wxString FormatPressureRangeColumn(const RecordingSummary& s);
