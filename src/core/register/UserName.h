#pragma once
// Who makes a change of the register: the name of the user this program runs as.

#include <string>

// The operating system's user name (getpwuid, else $USER; GetUserNameW, else %USERNAME% on
// Windows) as UTF-8; "unknown" when the system names nobody.
std::string CurrentUserName();
