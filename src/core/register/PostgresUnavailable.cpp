// A build without libpq (the Windows build: Debian has no PostgreSQL client library for
// Windows): a PostgreSQL location is refused with a reason the user can act on, and the
// register file on SQLite works as everywhere.
#include "register/SqlConnection.h"
#include "i18n/Translate.h"

std::unique_ptr<SqlConnection> OpenPostgres(const std::string&, std::string& error) {
    error = std::string(
        _("this build of the program has no PostgreSQL support; use a register file").utf8_str());
    return nullptr;
}
