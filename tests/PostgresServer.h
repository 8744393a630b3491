#pragma once
// A throwaway PostgreSQL server for the register's tests and benchmarks: initdb in a temporary
// folder, listening on a private Unix socket there and on no TCP port, stopped and removed at
// exit. initdb refuses to run as root, so as root the server's programs run as the postgres
// user. Each caller gets a database of its own. (On Windows: a server named from outside.)

#include "register/SqlConnection.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#ifdef _WIN32
#include <process.h>

namespace pgtest {
// On Windows the server runs elsewhere (scripts/windows.sh starts one on the Linux side, with
// password authentication over TCP): PULVANE_TEST_PG names it as a URI without a database,
// "postgresql://user@127.0.0.1:port?sslmode=require", whose password is in libpq's password
// file. Without it the PostgreSQL cases skip and the SQLite ones run.
class Server {
public:
    static Server& Get() {
        static Server server;
        return server;
    }
    bool Running() const { return !base.empty(); }
    const std::string& Why() const { return why; }

    std::string NewDatabase(const std::string& stem) {
        std::lock_guard<std::mutex> lock(mutex);
        const std::string name =
            stem + "_w" + std::to_string(::_getpid()) + "_" + std::to_string(++count);
        std::string error;
        auto admin = OpenPostgres(Uri("postgres"), error);
        if (!admin || !admin->Execute("CREATE DATABASE " + name, {}, nullptr, error)) {
            std::fprintf(stderr, "no test database: %s\n", error.c_str());
            return {};
        }
        return Uri(name);
    }
    std::string Uri(const std::string& database) const {
        return base + "/" + database + (query.empty() ? "" : "?" + query);
    }

private:
    Server() {
        const char* env = std::getenv("PULVANE_TEST_PG");
        if (!env || !*env) {
            why = "no PostgreSQL server named in PULVANE_TEST_PG";
            return;
        }
        const std::string uri = env;
        const size_t q = uri.find('?');
        base = uri.substr(0, q);
        if (q != std::string::npos)
            query = uri.substr(q + 1);
    }

    std::mutex mutex;
    std::string why, base, query;
    int count = 0;
};
} // namespace pgtest
#else
#include <unistd.h>

namespace pgtest {

inline std::string PostgresBin() {
    if (const char* env = std::getenv("PULVANE_PG_BIN"); env && *env)
        return env;
    for (int v = 20; v >= 12; --v) {
        const std::string dir = "/usr/lib/postgresql/" + std::to_string(v) + "/bin";
        if (::access((dir + "/initdb").c_str(), X_OK) == 0)
            return dir;
    }
    return {};
}

class Server {
public:
    static Server& Get() {
        static Server server;
        return server;
    }
    bool Running() const { return running; }
    const std::string& Why() const { return why; }

    // A new empty database's connection string ("postgresql:///name?host=…").
    std::string NewDatabase(const std::string& stem) {
        std::lock_guard<std::mutex> lock(mutex);
        const std::string name = stem + "_" + std::to_string(::getpid()) + "_" +
                                 std::to_string(++count);
        std::string error;
        auto admin = OpenPostgres(Uri("postgres"), error);
        if (!admin || !admin->Execute("CREATE DATABASE " + name, {}, nullptr, error))
            return {};
        return Uri(name);
    }
    std::string Uri(const std::string& database) const {
        return "postgresql:///" + database + "?host=" + dir + "&user=postgres";
    }

private:
    Server() {
        const std::string bin = PostgresBin();
        if (bin.empty()) {
            why = "no PostgreSQL server programs (apt-get install postgresql)";
            return;
        }
        char pattern[] = "/tmp/pulvane-pg-XXXXXX";
        if (!::mkdtemp(pattern)) {
            why = "no temporary folder";
            return;
        }
        dir = pattern;
        const bool root = ::geteuid() == 0;
        const std::string as = root ? "runuser -u postgres -- " : "";
        if (root && std::system(("chown postgres: " + dir).c_str()) != 0) {
            why = "cannot hand the folder to the postgres user";
            return;
        }
        const std::string data = dir + "/data";
        const std::string init = as + bin + "/initdb -D " + data +
                                 " -A trust -U postgres -E UTF8 --locale=C --no-sync > " + dir +
                                 "/initdb.log 2>&1";
        if (std::system(init.c_str()) != 0) {
            why = "initdb failed (see " + dir + "/initdb.log)";
            return;
        }
        // No TCP; the socket in the folder; fsync off, as nothing here must outlive the run.
        const std::string start = as + bin + "/pg_ctl -D " + data + " -l " + dir +
                                  "/server.log -w -o \"-c listen_addresses='' -k " + dir +
                                  " -F\" start > /dev/null 2>&1";
        if (std::system(start.c_str()) != 0) {
            why = "the server did not start (see " + dir + "/server.log)";
            return;
        }
        running = true;
        stopCommand = as + bin + "/pg_ctl -D " + data + " -m immediate stop > /dev/null 2>&1";
    }
    ~Server() {
        // Only the process that started the server stops it (a forked child exits too).
        if (running && ::getpid() == owner && std::system(stopCommand.c_str()) != 0)
            std::fprintf(stderr, "could not stop the test server: %s\n", stopCommand.c_str());
        if (!dir.empty() && ::getpid() == owner) {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    }

    std::mutex mutex;
    bool running = false;
    std::string why;
    std::string dir;
    std::string stopCommand;
    int count = 0;
    pid_t owner = ::getpid();
};

} // namespace pgtest
#endif
