#pragma once
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

// The path chosen in a file dialog. GTK's dialog reports it through GetPath() only after a
// real selection; its folder and file name are always there.
inline wxString ChosenPath(const wxFileDialog& dialog) {
    wxString path = dialog.GetPath();
    if (path.empty() && !dialog.GetFilename().empty())
        path = wxFileName(dialog.GetDirectory(), dialog.GetFilename()).GetFullPath();
    return path;
}

// The folder the file dialogs open in: the last one a dialog of this run was answered in, or
// the user's documents folder (never the program's current directory).
inline wxString& LastFileDialogFolder() {
    static wxString folder;
    return folder;
}
inline wxString FileDialogStartFolder() {
    const wxString& last = LastFileDialogFolder();
    if (!last.empty() && wxFileName::DirExists(last))
        return last;
    return wxStandardPaths::Get().GetDocumentsDir();
}
// Notes the folder of an answered dialog for the next one.
inline void RememberFileDialogFolder(const wxFileDialog& dialog) {
    const wxString path = ChosenPath(dialog);
    if (!path.empty())
        LastFileDialogFolder() = wxFileName(path).GetPath();
}
