#pragma once
// The file formats the program exports to, in two tables: the recordings' formats (the
// workspace file, CSV, the Excel workbook) and the register's (GeoJSON, CSV, xlsx). Each format
// is one entry in a file of its own (its writer beside it) and one line in Formats.cpp; the
// window's save dialogs, pulvane-cli's options and its help take their lists from the tables.

#include "recordings/Storage.h"
#include "register/Register.h"
#include "register/RegisterExport.h"

#include <wx/string.h>

#include <optional>
#include <string>
#include <vector>

// What one export of the recordings is given: the writer takes what its format holds.
struct RecordingExport {
    std::string path;                            // where to write, in the file system's bytes
    wxString shownPath;                          // the path as the user sees it (CSV names it)
    const Workspace* recordings = nullptr;       // every recording
    const Storage* recording = nullptr;          // the one chosen
    // The unit the flows are written in, values and labels together; nothing: as saved.
    std::optional<FlowUnit> flowUnit;
    // Where given, a writer that counts them as its file reads back sets the samples written.
    size_t* samplesWritten = nullptr;
};

struct RecordingFormat {
    enum class Holds { OneRecording, EveryRecording };

    const char* name;      // on the command line, never translated: "csv"
    const char* extension; // ".csv"
    const char* filter;    // the save dialog's filter, marked with wxTRANSLATE
    Holds holds;
    // Written whole or not at all, and read back before it replaces the target
    // (formats/Verify.h); false with the reason in *error.
    bool (*write)(const RecordingExport& what, std::string* error);
    // The window's Export offers it (the workspace file has Save As of its own).
    bool offeredByExport;
    // The window's message when the file was not written is the old guess that a spreadsheet
    // holds the file, not the writer's reason (CSV's message since the first version).
    bool windowGuessesWhy;
    // How the file holds every recording, added to pulvane-cli's "Wrote" line.
    const char* cliLayout;
};

// What one export of the register is given.
struct RegisterExportInput {
    const std::vector<HydrantStatus>& hydrants; // listed with their notes
    const std::vector<FiledTest>& tests;        // every test, where the format needsTests
};

struct RegisterFormat {
    const char* name;      // the option of `register export`: "geojson" is --geojson
    const char* extension; // ".geojson"
    const char* filter;    // the save dialog's filter, marked with wxTRANSLATE
    const char* cliHelp;   // the option's help, marked with wxTRANSLATE
    bool needsTests;       // the writer takes every test of the register as well
    bool (*available)();   // null: always; false where the program was built without it
    RegisterExportResult (*write)(const RegisterExportInput& what, const std::string& path);
};

// In the order the dialogs and the help list them; the first recording format is what
// `pulvane-cli export` writes unless told otherwise.
const std::vector<const RecordingFormat*>& RecordingFormats();
const std::vector<const RegisterFormat*>& RegisterFormats();

// By name; null when there is none of that name.
const RecordingFormat* FindRecordingFormat(const std::string& name);
const RegisterFormat* FindRegisterFormat(const std::string& name);

// The recording formats the window's Export offers, and the register's formats this program
// can write, in their tables' order.
std::vector<const RecordingFormat*> ExportDialogFormats();
std::vector<const RegisterFormat*> AvailableRegisterFormats();

// The save dialog's wildcard of these formats, each filter in the user's language.
wxString FileDialogWildcard(const std::vector<const RecordingFormat*>& formats);
wxString FileDialogWildcard(const std::vector<const RegisterFormat*>& formats);

// The format a save dialog's answer means: the filter chosen, except that while the dialog
// still shows its first filter, a name typed with another format's extension (in any case)
// picks that format. offered is not empty.
const RecordingFormat& FormatOfDialogAnswer(const std::vector<const RecordingFormat*>& offered,
                                            int filterIndex, const wxString& typed);

// The names, as "csv, xlsx, zorq".
std::string RecordingFormatNames();
