#pragma once
// A database location as messages show it: a PostgreSQL connection string without its
// password, so that no message, log or terminal ever carries the secret.

#include <string>

// The location with every password replaced by "***": the value of a "password=" key of a
// "key=value" string, the password of a URI's "user:password@" and a URI's "password="
// parameter. Anything else (an SQLite path) comes back as it is.
std::string RedactConnectionString(const std::string& location);
// text (a database's own message) with the passwords location holds replaced by "***" too,
// for a server that repeats a piece of the connection string.
std::string RedactPasswordsIn(const std::string& text, const std::string& location);
// Whether location carries a password in any of those places (the settings keep none).
bool HasPassword(const std::string& location);
