// Where the hydrant register lives on each platform, and the register an earlier version kept
// elsewhere: found, copied whole (never over a register already in the new place), or kept in
// use where it is.
#include "TestFiles.h"
#include "files/UserFolders.h"
#include "register/OldRegister.h"
#include "register/Register.h"
#include "register/RegisterSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

namespace {

namespace fs = std::filesystem;

// ----------------------------------------------------------------------- the default place
struct PlaceCase {
    const char* what;
    FolderPlatform platform;
    std::map<std::string, std::string> environment;
    std::string knownLocalAppData; // what the Windows shell names
    std::string path;              // the register file, or empty
    std::string error;             // then a part of the message
};

TEST(RegisterPlace, FollowsThePlatformAndNeverTheCurrentFolder) {
    using P = FolderPlatform;
    const PlaceCase cases[] = {
        {"XDG_DATA_HOME set",
         P::Posix,
         {{"XDG_DATA_HOME", "/data/u"}, {"HOME", "/home/u"}},
         "",
         "/data/u/pulvane/hydrants.sqlite",
         ""},
        {"only HOME",
         P::Posix,
         {{"HOME", "/home/u"}},
         "",
         "/home/u/.local/share/pulvane/hydrants.sqlite",
         ""},
        {"HOME with a slash at its end",
         P::Posix,
         {{"HOME", "/home/u/"}},
         "",
         "/home/u/.local/share/pulvane/hydrants.sqlite",
         ""},
        {"a relative XDG_DATA_HOME is passed over",
         P::Posix,
         {{"XDG_DATA_HOME", "data"}, {"HOME", "/home/u"}},
         "",
         "/home/u/.local/share/pulvane/hydrants.sqlite",
         ""},
        {"neither", P::Posix, {}, "", "", "No folder for the hydrant register: HOME is not set"},
        {"a relative HOME", P::Posix, {{"HOME", "u"}}, "", "", "HOME (u) is not an absolute path"},
        {"Windows: LOCALAPPDATA",
         P::Windows,
         {{"LOCALAPPDATA", "C:\\Users\\Jiří\\AppData\\Local"}, {"HOME", "/home/u"}},
         "D:\\Other",
         "C:\\Users\\Jiří\\AppData\\Local\\Pulvane\\hydrants.sqlite",
         ""},
        {"Windows: the shell's folder without LOCALAPPDATA",
         P::Windows,
         {},
         "C:\\Users\\u\\AppData\\Local",
         "C:\\Users\\u\\AppData\\Local\\Pulvane\\hydrants.sqlite",
         ""},
        {"Windows: a relative LOCALAPPDATA",
         P::Windows,
         {{"LOCALAPPDATA", "Local"}},
         "C:\\Users\\u\\AppData\\Local",
         "C:\\Users\\u\\AppData\\Local\\Pulvane\\hydrants.sqlite",
         ""},
        {"Windows: a profile on a share",
         P::Windows,
         {{"LOCALAPPDATA", "\\\\server\\profiles\\u\\"}},
         "",
         "\\\\server\\profiles\\u\\Pulvane\\hydrants.sqlite",
         ""},
        {"Windows: neither, HOME and XDG_DATA_HOME do not count",
         P::Windows,
         {{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/data/u"}},
         "",
         "",
         "No folder for the hydrant register: LOCALAPPDATA is not set"},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        const FolderChoice folder = ChooseDataFolder(
            c.platform,
            [&](const char* name) {
                const auto it = c.environment.find(name);
                return it == c.environment.end() ? std::string() : it->second;
            },
            c.knownLocalAppData);
        std::string error;
        EXPECT_EQ(DefaultRegisterPathIn(c.platform, folder, error), c.path);
        if (c.error.empty())
            EXPECT_EQ(error, "");
        else
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// The program's own choice, from this process's environment.
TEST(RegisterPlace, WithoutHomeTheCallerGetsTheReason) {
    auto keep = [](const char* name) {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const std::optional<std::string> home = keep("HOME"), xdg = keep("XDG_DATA_HOME"),
                                     local = keep("LOCALAPPDATA");
    unsetenv("HOME");
    unsetenv("XDG_DATA_HOME");
    unsetenv("LOCALAPPDATA");
    std::string error;
    const std::string location = RegisterLocation(RegisterSettings(), error);
#ifdef _WIN32
    // Windows' shell still names the profile's folder.
    EXPECT_NE(location.find("\\Pulvane\\hydrants.sqlite"), std::string::npos) << location;
#else
    EXPECT_EQ(location, "");
    EXPECT_EQ(error, "No folder for the hydrant register: HOME is not set");
#endif
    // A database of the settings' own needs no folder.
    RegisterSettings named;
    named.database = "/srv/hydrants.sqlite";
    EXPECT_EQ(RegisterLocation(named, error), "/srv/hydrants.sqlite");
    auto restore = [](const char* name, const std::optional<std::string>& v) {
        if (v)
            setenv(name, v->c_str(), 1);
    };
    restore("HOME", home);
    restore("XDG_DATA_HOME", xdg);
    restore("LOCALAPPDATA", local);
}

// ----------------------------------------------------------------------- an earlier register
class OldRegisterTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = MakeTempDir("pulvane-old-register");
        ASSERT_FALSE(dir.empty());
        newPath = dir + "/data/pulvane/hydrants.sqlite";
        settingsPath = dir + "/config/pulvane-register.ini";
        fs::create_directories(dir + "/config");
    }

    // A register at path with these hydrants.
    std::unique_ptr<HydrantRegister> MakeRegister(const std::string& path,
                                                  std::vector<std::string> identifiers) {
        std::string error;
        std::unique_ptr<HydrantRegister> reg = HydrantRegister::Open(path, error);
        EXPECT_TRUE(reg) << error;
        for (const std::string& id : identifiers) {
            Hydrant h;
            h.identifier = id;
            EXPECT_TRUE(reg->AddHydrant(h, error)) << error;
        }
        return reg;
    }
    std::vector<std::string> Identifiers(const std::string& path) {
        std::string error;
        std::unique_ptr<HydrantRegister> reg = HydrantRegister::Open(path, error);
        EXPECT_TRUE(reg) << error;
        std::vector<HydrantStatus> rows;
        EXPECT_TRUE(reg && reg->ListHydrants(HydrantQuery(), rows, error)) << error;
        std::vector<std::string> ids;
        for (const HydrantStatus& s : rows)
            ids.push_back(s.hydrant.identifier);
        return ids;
    }

    std::string dir, newPath, settingsPath;
};

// The user's answer, and what the question showed.
class Answering : public OldRegisterQuestions {
public:
    explicit Answering(Answer a) : answer(a) {}
    Answer AskAboutOldRegister(const OldRegister& found) override {
        asked.push_back(found);
        return answer;
    }
    Answer answer;
    std::vector<OldRegister> asked;
};

TEST_F(OldRegisterTest, OnlyARegisterWithHydrantsIsOffered) {
    fs::create_directories(dir + "/program");
    fs::create_directories(dir + "/workspaces");
    fs::create_directories(dir + "/other");
    fs::create_directories(dir + "/old");
    MakeRegister(dir + "/workspaces/hydrants.sqlite", {}); // made by a double-click: empty
    WriteAll(dir + "/other/hydrants.sqlite", "not a database");
    MakeRegister(dir + "/old/hydrants.sqlite", {"PRG-1"});
    const std::vector<std::string> places = {
        dir + "/program/hydrants.sqlite", dir + "/workspaces/hydrants.sqlite",
        dir + "/other/hydrants.sqlite", dir + "/old/hydrants.sqlite"};
    EXPECT_EQ(FindOldRegister(places, newPath), dir + "/old/hydrants.sqlite");
    EXPECT_EQ(FolderListing(dir + "/old"), "hydrants.sqlite\n") << "looked at as it lies";
    EXPECT_EQ(FindOldRegister({places[0], places[1], places[2]}, newPath), std::nullopt);

    const std::optional<OldRegister> offer =
        OldRegisterToOffer(RegisterSettings(), places, newPath);
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->oldPath, dir + "/old/hydrants.sqlite");
    EXPECT_EQ(offer->newPath, newPath);
    // Settings that name a database of their own, or no folder for the default file: nothing.
    RegisterSettings named;
    named.database = dir + "/team.sqlite";
    EXPECT_FALSE(OldRegisterToOffer(named, places, newPath));
    EXPECT_FALSE(OldRegisterToOffer(RegisterSettings(), places, ""));
    // The new place itself among the candidates is no earlier register.
    MakeRegister(newPath, {"NEW-1"});
    EXPECT_EQ(FindOldRegister({newPath}, newPath), std::nullopt);
}

TEST_F(OldRegisterTest, CopiedWholeAndTheOldFileStaysAsItWas) {
    const std::string oldPath = dir + "/hydrants.sqlite";
    // Still open in an earlier program: its last hydrants are in the write-ahead log.
    std::unique_ptr<HydrantRegister> earlier = MakeRegister(oldPath, {"PRG-1", "PRG-2"});
    ASSERT_TRUE(fs::exists(oldPath + "-wal"));
    const std::string before = ReadAll(oldPath);

    const std::optional<OldRegister> offer =
        OldRegisterToOffer(RegisterSettings(), {oldPath}, newPath);
    ASSERT_TRUE(offer);
    Answering user(OldRegisterQuestions::Answer::Copy);
    const OldRegisterOutcome outcome = OfferOldRegister(*offer, settingsPath, user);
    ASSERT_EQ(user.asked.size(), 1u);
    EXPECT_FALSE(outcome.failed) << outcome.message;
    EXPECT_NE(outcome.message.find(newPath), std::string::npos) << outcome.message;
    EXPECT_NE(outcome.message.find(oldPath), std::string::npos) << outcome.message;
    EXPECT_EQ(ReadAll(oldPath), before);
    earlier.reset();
    EXPECT_EQ(Identifiers(newPath), (std::vector<std::string>{"PRG-1", "PRG-2"}));
    EXPECT_EQ(Identifiers(oldPath), (std::vector<std::string>{"PRG-1", "PRG-2"}));
    // Only the register itself in its folder: no half-made copy left beside it.
    EXPECT_EQ(FolderListing(dir + "/data/pulvane"), "hydrants.sqlite\n");
    // Settings untouched, and nothing more to offer.
    EXPECT_FALSE(fs::exists(settingsPath));
    EXPECT_FALSE(OldRegisterToOffer(RegisterSettings(), {oldPath}, newPath));
}

TEST_F(OldRegisterTest, NeverCopiedOverARegisterInTheNewPlace) {
    const std::string oldPath = dir + "/hydrants.sqlite";
    MakeRegister(oldPath, {"OLD-1"});
    MakeRegister(newPath, {"NEW-1"});
    std::string error;
    EXPECT_FALSE(CopyOldRegister(oldPath, newPath, error));
    EXPECT_NE(error.find("there is a register at"), std::string::npos) << error;
    EXPECT_EQ(Identifiers(newPath), std::vector<std::string>{"NEW-1"});
    EXPECT_EQ(Identifiers(oldPath), std::vector<std::string>{"OLD-1"});
    EXPECT_FALSE(OldRegisterToOffer(RegisterSettings(), {oldPath}, newPath));
}

// The first command of this version made an empty register before the old one was copied.
TEST_F(OldRegisterTest, AnEmptyRegisterInTheNewPlaceIsReplacedUnlessItIsOpen) {
    const std::string oldPath = dir + "/hydrants.sqlite";
    MakeRegister(oldPath, {"OLD-1"});
    std::unique_ptr<HydrantRegister> open = MakeRegister(newPath, {});
    std::string error;
    EXPECT_FALSE(CopyOldRegister(oldPath, newPath, error)) << "a window has it open";
    EXPECT_FALSE(OldRegisterToOffer(RegisterSettings(), {oldPath}, newPath));
    open.reset();
    ASSERT_TRUE(OldRegisterToOffer(RegisterSettings(), {oldPath}, newPath));
    EXPECT_TRUE(CopyOldRegister(oldPath, newPath, error)) << error;
    EXPECT_EQ(Identifiers(newPath), std::vector<std::string>{"OLD-1"});
}

TEST_F(OldRegisterTest, KeptInUseWhereItIsOrAskedAgainLater) {
    const std::string oldPath = dir + "/hydrants.sqlite";
    MakeRegister(oldPath, {"OLD-1"});
    RegisterSettings settings;
    settings.dueIntervalMonths = 6;
    ASSERT_TRUE(SaveRegisterSettings(settingsPath, settings));
    const OldRegister offer{oldPath, newPath};

    Answering later(OldRegisterQuestions::Answer::AskLater);
    const OldRegisterOutcome deferred = OfferOldRegister(offer, settingsPath, later);
    EXPECT_EQ(deferred.message, "");
    EXPECT_FALSE(fs::exists(newPath));
    EXPECT_EQ(LoadRegisterSettings(settingsPath).database, "");

    Answering keep(OldRegisterQuestions::Answer::UseWhereItIs);
    const OldRegisterOutcome kept = OfferOldRegister(offer, settingsPath, keep);
    EXPECT_FALSE(kept.failed) << kept.message;
    const RegisterSettings now = LoadRegisterSettings(settingsPath);
    EXPECT_EQ(now.database, oldPath);
    EXPECT_EQ(now.dueIntervalMonths, 6);
    EXPECT_FALSE(fs::exists(newPath));
    // Named by the settings now: never offered again.
    EXPECT_FALSE(OldRegisterToOffer(now, {oldPath}, newPath));
}

} // namespace
