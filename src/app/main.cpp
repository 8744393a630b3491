/*
 * Supplies the program's entry point, which creates the Application and runs it.
 */
#include "app/Application.h"

wxIMPLEMENT_APP(Application);
