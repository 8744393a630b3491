#pragma once
#include <wx/event.h>

// Measurement: the sample under a measurement cursor, as numbers. Sent synchronously to the
// canvas's parent from inside a paint, with id -1.
class mpMeasurementEvent : public wxCommandEvent {
public:
    enum class Axis { Primary, Secondary };

    explicit mpMeasurementEvent(double sampleTime = 0, double sampleValue = 0,
                                Axis sampleAxis = Axis::Primary);
    wxEvent* Clone() const override { return new mpMeasurementEvent(*this); }

    double time;  // the sample's abscissa: the recording's time
    double value; // its ordinate on the curve's own axis
    Axis axis;    // the left-hand (primary) or right-hand (secondary) curve
};
wxDECLARE_EVENT(mpEVT_MEASUREMENT, mpMeasurementEvent);

typedef void (wxEvtHandler::*mpMeasurementEventFunction)(mpMeasurementEvent&);
#define mpMeasurementEventHandler(func) wxEVENT_HANDLER_CAST(mpMeasurementEventFunction, func)
#define EVT_MP_MEASUREMENT(func) wx__DECLARE_EVT0(mpEVT_MEASUREMENT, mpMeasurementEventHandler(func))

// Note moved: id -1; the event object is the text box layer (mpInfoTextBox*) via
// GetClientData().
wxDECLARE_EVENT(mpEVT_NOTE_MOVED, wxCommandEvent);
// A drag of an information box ended (the left button went up after going down on one); the
// event object is the canvas.
wxDECLARE_EVENT(mpEVT_BOX_DROPPED, wxCommandEvent);
