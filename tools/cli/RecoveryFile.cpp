#include "RecoveryFile.h"

#include "files/UserFolders.h"
#include "recordings/WorkspaceFile.h"

#include <cstring>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

constexpr int kMaxCandidates = 100;

std::string TryFolder(const fs::path& folder, bool create, const std::string& stem,
                      const Workspace& workspace) {
    std::error_code ec;
    if (create)
        fs::create_directories(folder, ec);
    for (int n = 1; n <= kMaxCandidates; ++n) {
        const std::string name =
            stem + ".recovered" + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".zorq";
        const fs::path path = folder / fs::u8path(name);
        if (fs::exists(path, ec) || ec)
            continue;
        if (WriteWorkspaceFile(path.u8string(), workspace))
            return path.u8string();
        return {}; // the folder does not take the file: no point in other names
    }
    return {};
}

} // namespace

std::string SaveRecoveryFile(const std::string& target, const std::string& dataDir,
                             const Workspace& workspace) {
    // u8path: on Windows the narrow names are UTF-8, not the ANSI code page.
    const fs::path t = fs::u8path(target);
    std::string stem = t.stem().empty() ? std::string("live") : t.stem().u8string();
    // The recovery name must fit where a name of up to 255 bytes fitted: the stem is cut (at
    // the start of a UTF-8 character) to leave room for ".recovered-100.zorq".
    const size_t room = 255 - std::strlen(".recovered-100.zorq");
    if (stem.size() > room) {
        size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
            --cut;
        stem.resize(cut);
    }
    fs::path beside = t.parent_path();
    if (beside.empty())
        beside = ".";
    std::string saved = TryFolder(beside, false, stem, workspace);
    if (saved.empty() && !dataDir.empty())
        saved = TryFolder(fs::u8path(dataDir), true, stem, workspace);
    return saved;
}

std::string UserDataFolder() {
    return ProgramDataFolder().folder;
}
