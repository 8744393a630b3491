#pragma once
// Why a file could not be saved, in the user's language, from SafeFile's error code: the
// C library's own texts stay English where its locale is not generated, and its "no such file"
// says nothing of which part is missing. The folder is looked at again, so that the words
// match what is on the disk.

#include <wx/string.h>

#include <string>

wxString SaveFailureText(int code, const std::string& path);
