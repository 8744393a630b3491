// Each test process keeps its logger locks in a folder of its own: the in-process virtual
// logger of one test binary is not the logger of another running beside it.
#include "device/LoggerLock.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {
struct PrivateLockFolder {
    std::string folder;
    PrivateLockFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp && *tmp ? tmp : "/tmp") + "/pulvane-test-locks-XXXXXX";
        if (::mkdtemp(pattern.data())) {
            folder = pattern;
            LoggerLock::SetFolder(folder);
        }
    }
    ~PrivateLockFolder() {
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }
} g_privateLockFolder;
} // namespace
