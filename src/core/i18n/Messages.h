#pragma once
// Messages the window and pulvane-cli both show, in UTF-8. The window reports them through
// its error log, the command line as its one-line failure; both must read the same. The window
// translates them where it shows them (marked for the catalogues here).

#include <wx/translation.h>

constexpr char kMsgCannotOpenForReading[] = wxTRANSLATE("Cannot open File for Reading");
// The path and the reason.
constexpr char kMsgCannotWriteFile[] = wxTRANSLATE("Cannot write File %s: %s");
constexpr char kMsgCannotWriteCsv[] =
    wxTRANSLATE("Nelze otevrít soubor aplikace Excel: Muže být používán jinou aplikací");
constexpr char kMsgNoUsbConnection[] =
    wxTRANSLATE("Nebylo zjišteno žádné pripojení USB: Znovu vložte kabel USB");
constexpr char kMsgUsbConnectionLost[] = wxTRANSLATE(
    "USB Connection Lost: STOP operation immediately and Restart Flowmeter AND software");
constexpr char kMsgSetLoggingFailed[] =
    wxTRANSLATE("Chyba USB: SetLogging selhalo: Vypnete prutokomer a restartujte software");
// The code the logger gave (0 when it gave none).
constexpr char kMsgLoggingRefused[] =
    wxTRANSLATE("USB komunikace se nezdarila: %d SetLogging selhal: Restartujte vše");
constexpr char kMsgClockChangeFailed[] = wxTRANSLATE("Zmena Casu se nezdarila");
// Followed by what does not add up.
constexpr char kMsgLoggerTableInconsistent[] =
    wxTRANSLATE("The logger's table of recordings is inconsistent: ");
constexpr char kMsgLoggerNotErased[] =
    wxTRANSLATE("The logger's memory was not erased: its table of recordings does not add up, so "
                "some of what it holds may not be in the file");
// Windows: a logger is on USB but no driver a program can use is bound to it.
constexpr char kMsgNoWinUsbDriver[] =
    wxTRANSLATE("A logger is plugged in, but Windows has no WinUSB driver for it, so no program "
                "can talk to it. Install the WinUSB driver for the logger once (see \"The logger "
                "on Windows\" in the README), then plug the logger in again.");
constexpr char kMsgLoggerInUse[] =
    wxTRANSLATE("A logger is plugged in, but another program is using it. Close that program "
                "and try again.");
