/*
 * Asks the system for the account the process runs as, falls back to an environment variable, and
 * ends with a fixed word so that a caller gets a text that is not empty.
 */
#include "register/UserName.h"

#include <cstdlib>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include "i18n/WideText.h"

#include <windows.h>
#else
#include "recordings/TextCodec.h"

#include <pwd.h>
#include <unistd.h>
#endif

std::string CurrentUserName() {
    std::string name;
#ifdef _WIN32
    wchar_t buffer[257] = {};
    DWORD size = 257;
    // On success size counts the terminating null too: a name of 5 letters gives 6, and size - 1
    // drops it.
    if (GetUserNameW(buffer, &size) && size > 1)
        name = Utf8FromWide(std::wstring(buffer, size - 1));
    if (name.empty()) {
        if (const wchar_t* env = _wgetenv(L"USERNAME"))
            name = Utf8FromWide(env);
    }
#else
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name)
        name = pw->pw_name;
    if (name.empty()) {
        if (const char* env = std::getenv("USER"))
            name = env;
    }
    // A name in another encoding than UTF-8 is kept as the text the register can store.
    if (!IsValidUtf8(name.data(), name.size()))
        name = EncodeTextField(DecodeTextField(name.data(), name.size()));
#endif
    return name.empty() ? "unknown" : name;
}
