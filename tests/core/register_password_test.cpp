// A PostgreSQL register's password: found in every form libpq reads, kept out of the settings
// file and out of libpq's messages, asked for through a PasswordSource when the server wants
// one (the redaction of messages: register_test).
#include "PostgresServer.h"
#include "TestFiles.h"
#include "register/ConnectionText.h"
#include "register/Register.h"
#include "register/RegisterSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

TEST(RegisterPassword, FoundInEveryForm) {
    const struct {
        std::string location;
        bool password;
    } cases[] = {
        {"postgresql://team:s3cret@db.example/hydrants", true},
        {"postgres://team:p%40ss%3Fw@[::1]/h", true},
        {"postgresql://db/h?sslmode=require&password=x1y2", true},
        {"host=db dbname=h password = 'it\\'s mine'", true},
        {"postgresql://team@db.example:5433/hydrants?sslmode=verify-full", false},
        {"dbname=h host=db passfile=/home/jana/.pgpass", false},
        {"dbname=h password=", false}, // an empty one hides nothing
        {"/home/jana/hydrants.sqlite", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasPassword(c.location), c.password) << c.location;
}

TEST(RegisterPassword, NeitherKeptInTheSettingsNorUsedFromThem) {
    const std::string dir = MakeTempDir("pulvane-register-password");
    const std::string path = dir + "/pulvane-register.ini";
    RegisterSettings settings;
    settings.database = "postgresql://team:s3cret@db.example/hydrants";
    std::string error;
    EXPECT_FALSE(SaveRegisterSettings(path, settings, &error));
    EXPECT_FALSE(fs::exists(path));

    // A password written into the file by hand: refused, with where it belongs.
    std::ofstream(path) << "database=" << settings.database << "\n";
    error.clear();
    EXPECT_EQ(RegisterLocation(LoadRegisterSettings(path), error), "");
    EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
    EXPECT_NE(error.find("postgresql://team:***@db.example/hydrants"), std::string::npos) << error;
    EXPECT_NE(error.find(PasswordFileName()), std::string::npos) << error;
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// libpq repeats a token it cannot decode: the password in it is hidden too.
TEST(RegisterPassword, NotInLibpqsOwnWords) {
    std::string error;
    EXPECT_FALSE(HydrantRegister::Open("postgresql://team:s3%ZZcret@127.0.0.1:1/hydrants", error));
    EXPECT_EQ(error.find("s3%ZZ"), std::string::npos) << error;
    EXPECT_NE(error.find("hydrants"), std::string::npos) << error;
}

// Answers from a script: the password it holds, or none.
class ScriptedPasswords : public PasswordSource {
public:
    explicit ScriptedPasswords(std::optional<std::string> answer) : answer(std::move(answer)) {}
    bool Password(const std::string& where, std::string& password) override {
        asked.push_back(where);
        if (answer)
            password = *answer;
        return answer.has_value();
    }
    void Refused(const std::string& where) override { refused.push_back(where); }
    std::optional<std::string> answer;
    std::vector<std::string> asked, refused;
};

// A role whose password is in no password file (PULVANE_TEST_PG_ASK names it, with the
// password in PULVANE_TEST_PG_ASK_PASSWORD; the Windows checks set them): asked for, taken,
// and a wrong one refused.
TEST(RegisterPassword, AskedForWhenThePasswordFileHasNone) {
    const char* uri = std::getenv("PULVANE_TEST_PG_ASK");
    const char* password = std::getenv("PULVANE_TEST_PG_ASK_PASSWORD");
    if (!uri || !*uri || !password)
        GTEST_SKIP() << "no server that asks for a password (PULVANE_TEST_PG_ASK)";
    std::string error;
    ScriptedPasswords none{std::nullopt};
    EXPECT_FALSE(OpenPostgres(uri, error, &none));
    EXPECT_EQ(none.asked, std::vector<std::string>{uri});

    ScriptedPasswords wrong{std::string("not-") + password};
    EXPECT_FALSE(OpenPostgres(uri, error, &wrong));
    EXPECT_EQ(wrong.refused, std::vector<std::string>{uri});
    EXPECT_EQ(error.find(*wrong.answer), std::string::npos) << error;

    ScriptedPasswords right{std::string(password)};
    std::unique_ptr<SqlConnection> db = OpenPostgres(uri, error, &right);
    ASSERT_TRUE(db) << error;
    EXPECT_TRUE(right.refused.empty());
    std::vector<SqlRow> rows;
    ASSERT_TRUE(db->Execute("SELECT current_user", {}, &rows, error)) << error;
    ASSERT_EQ(rows.size(), 1u);
}

} // namespace
