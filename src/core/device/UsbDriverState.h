#pragma once
// Why the last attempt to open the logger failed, as far as the USB layer can tell. On
// Windows a logger can be present but unusable until a WinUSB driver is bound to it; the
// Linux library does not tell these cases apart and always reports Usable.

#include <wx/string.h>

enum class UsbDriverState {
    Usable,   // opened, or failed for another reason
    NoDriver, // present, but no driver a program can use is bound to it
    InUse,    // present, but another program has it open
};

UsbDriverState LastOpenDriverState();
// Set by the USB layer after each open.
void SetLastOpenDriverState(UsbDriverState state);

// The text (a message id of i18n/Messages.h) that tells the user what to do when the last
// open failed for a reason the user can mend, else nullptr.
const char* UsbDriverAdvice();
// `message` followed by the advice, when there is one, on a line of its own (translated).
wxString WithUsbDriverAdvice(const wxString& message);
