/*
 * Defines the plot's three event types and builds a measurement event from a sample's time, value
 * and axis.
 */
#include "plot/PlotEvents.h"

wxDEFINE_EVENT(mpEVT_MEASUREMENT, mpMeasurementEvent);
wxDEFINE_EVENT(mpEVT_NOTE_MOVED, wxCommandEvent);
wxDEFINE_EVENT(mpEVT_BOX_DROPPED, wxCommandEvent);

mpMeasurementEvent::mpMeasurementEvent(double sampleTime, double sampleValue, Axis sampleAxis)
    : wxCommandEvent(mpEVT_MEASUREMENT, wxID_ANY), time(sampleTime), value(sampleValue),
      axis(sampleAxis) {}
