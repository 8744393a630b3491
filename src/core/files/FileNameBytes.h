#pragma once
// File names between wxWidgets and the program's own file code: in the C library's encoding
// on Linux, UTF-8 on Windows (where the file code opens them through wide characters, and the
// programs run with UTF-8 as their code page).

#include <wx/string.h>

#include <string>

inline std::string FileNameBytes(const wxString& path) {
#ifdef _WIN32
    return path.utf8_string();
#else
    return std::string(path.fn_str());
#endif
}

inline wxString FileNameText(const std::string& bytes) {
#ifdef _WIN32
    return wxString::FromUTF8(bytes);
#else
    return wxString(bytes.c_str(), *wxConvFileName);
#endif
}
