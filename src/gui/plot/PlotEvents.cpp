#include "plot/PlotEvents.h"

wxDEFINE_EVENT(mpEVT_MEASUREMENT, wxCommandEvent);
wxDEFINE_EVENT(mpEVT_NOTE_MOVED, wxCommandEvent);
