#pragma once
// Text fields of the program's files: written as UTF-8, read as UTF-8 when they are valid
// UTF-8 and otherwise as Windows-1250, the encoding of files written on Czech Windows.

#include <wx/string.h>

#include <cstddef>
#include <string>

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF).
bool IsValidUtf8(const char* data, size_t size);
// Windows-1250 bytes to text; the five bytes the code page leaves undefined become U+FFFD.
wxString DecodeWindows1250(const char* data, size_t size);
// UTF-8 when valid, else Windows-1250.
wxString DecodeTextField(const char* data, size_t size);
// The text as UTF-8 bytes.
std::string EncodeTextField(const wxString& text);
