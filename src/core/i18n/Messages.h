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
// A live start on a logger still logging from before that would not stop and empty.
constexpr char kMsgLoggerStillLogging[] =
    wxTRANSLATE("The logger is still logging from before and could not be stopped and emptied: "
                "unplug it, switch it off and on, and start again");
// The count of samples a live start left out.
constexpr char kMsgStaleSamplesLeftOut[] =
    wxTRANSLATE("The logger was still logging from before: its %lld earlier samples are not part "
                "of this run");
// The count of samples a live run lost.
constexpr char kMsgLiveSamplesLost[] =
    wxTRANSLATE("%lld samples of the live run never arrived from the logger: the recording keeps "
                "their time as a gap");
constexpr char kMsgLiveLoggerAway[] =
    wxTRANSLATE("The logger is not answering: waiting for it to come back");
constexpr char kMsgLiveLoggerBack[] = wxTRANSLATE("The logger is back: the live run goes on");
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
// The path of the file kept.
constexpr char kMsgDownloadEmptyKept[] =
    wxTRANSLATE("The logger holds no recordings: %s was left as it was");
constexpr char kMsgLoggerUncalibrated[] =
    wxTRANSLATE("The logger is not calibrated for pressure (its pressure scale is zero): the "
                "recordings hold no pressure values, only zeros");
constexpr char kMsgUncalibratedNotErased[] =
    wxTRANSLATE("The logger's memory was not erased: it is not calibrated for pressure. Erase it "
                "with --erase-uncalibrated if the recordings are complete without pressure");
constexpr char kMsgDoubtfulNotErased[] =
    wxTRANSLATE("The logger's memory was not erased: its table of recordings holds what cannot be "
                "true (see the warnings). Erase it with --erase-doubtful if the recordings are "
                "complete");
constexpr char kMsgEraseDoubtfulQuestion[] =
    wxTRANSLATE("The logger's table of recordings holds what cannot be true (see the warnings): "
                "its memory may hold more than the recordings show. Erase the logger's memory "
                "anyway?");
constexpr char kMsgEraseUncalibratedQuestion[] =
    wxTRANSLATE("The logger is not calibrated for pressure: the recordings hold no pressure "
                "values. Erase the logger's memory anyway?");
// The path and the reason.
constexpr char kMsgNotErasedNotDurable[] =
    wxTRANSLATE("The logger's memory was not erased: %s could not be made safe on the disk: %s");
// The output path, named as given.
constexpr char kMsgOutputIsInput[] =
    wxTRANSLATE("%s is the file being read: it was left as it was and nothing was written");
// Windows: a logger is on USB but no driver a program can use is bound to it.
constexpr char kMsgNoWinUsbDriver[] =
    wxTRANSLATE("A logger is plugged in, but Windows has no WinUSB driver for it, so no program "
                "can talk to it. Install the WinUSB driver for the logger once (see \"The logger "
                "on Windows\" in the README), then plug the logger in again.");
constexpr char kMsgLoggerInUse[] =
    wxTRANSLATE("A logger is plugged in, but another program is using it. Close that program "
                "and try again.");
