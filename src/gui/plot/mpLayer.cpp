/*
 * Starts a layer with stock font and pen, margins left unwidened.
 */
#include "plot/mpLayers.h"

wxIMPLEMENT_ABSTRACT_CLASS(mpLayer, wxObject);

mpLayer::mpLayer() : font(*wxNORMAL_FONT), pen(*wxBLACK_PEN) {}

void mpLayer::WidenMargins(wxDC&, const mpWindow&, int&, int&) const {}
