/*
 * Defines the tips event once; its type number is allocated during static initialisation.
 */
#include "app/AppEvents.h"

wxDEFINE_EVENT(wxEVT_TIPS_FLAG, wxCommandEvent);
