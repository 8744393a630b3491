#pragma once
#include <wx/filedlg.h>
#include <wx/filename.h>

// The path chosen in a file dialog. GTK's dialog reports it through GetPath() only after a
// real selection; its folder and file name are always there.
inline wxString ChosenPath(const wxFileDialog& dialog) {
    wxString path = dialog.GetPath();
    if (path.empty() && !dialog.GetFilename().empty())
        path = wxFileName(dialog.GetDirectory(), dialog.GetFilename()).GetFullPath();
    return path;
}
