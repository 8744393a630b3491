// Each test process keeps its logger locks in a folder of its own: the in-process virtual
// logger of one test binary is not the logger of another running beside it.
#include "device/LoggerLock.h"

#include <filesystem>
#include <random>
#include <string>

namespace {
struct PrivateLockFolder {
    std::string folder;
    PrivateLockFolder() {
        // A fresh folder under the temporary folder (TMPDIR on POSIX, TEMP on Windows);
        // create_directory tells a new folder from one that was already there.
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec)
            return;
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::filesystem::path candidate =
                base / ("pulvane-test-locks-" + std::to_string(random()) + "-" +
                        std::to_string(random()));
            if (std::filesystem::create_directory(candidate, ec)) {
                folder = candidate.u8string();
                LoggerLock::SetFolder(folder);
                return;
            }
            if (ec)
                return;
        }
    }
    ~PrivateLockFolder() {
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(std::filesystem::u8path(folder), ec);
    }
} g_privateLockFolder;
} // namespace
