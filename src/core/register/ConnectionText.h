#pragma once
// The password a PostgreSQL connection string may carry, found the way libpq reads it: the
// URI's "user:password@", a "password=" query parameter (its name percent-encoded or not), or
// a password=… pair of the key=value form (quoted or not). The register takes its password
// from libpq's password file or asks for it; it never keeps one in its settings nor shows
// one in a message.

#include <string>

// Whether location is a PostgreSQL connection string with a password in it.
bool HasPassword(const std::string& location);
// The connection string without its password, for messages and the password prompt; an
// SQLite path comes back as it is.
std::string WithoutPassword(const std::string& location);
// text (a message of libpq's, say) with every password of location, as written and as
// decoded, replaced by "***".
std::string WithoutPasswordOf(const std::string& text, const std::string& location);
