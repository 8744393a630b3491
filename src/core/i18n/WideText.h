#pragma once
// Windows only: the program's UTF-8 texts and paths to and from Windows' wide characters, and
// a system error code as text, so that Czech names work whatever the ANSI code page is.
#include <string>

std::wstring WideFromUtf8(const std::string& utf8);
std::string Utf8FromWide(const std::wstring& wide);
// FormatMessage's text for a GetLastError() code, without its trailing full stop.
std::string SystemErrorText(unsigned long code);
