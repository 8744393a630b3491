// A PostgreSQL register's password: found in every form libpq reads, kept out of the settings
// file and out of every message, asked for through a PasswordSource when the server wants one.
#include "PostgresServer.h"
#include "TestFiles.h"
#include "register/ConnectionText.h"
#include "register/Register.h"
#include "register/RegisterSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

struct PasswordCase {
    std::string location;
    std::string without; // the location without its password
    std::string secret;  // as libpq reads it; empty: none
};

const PasswordCase kPasswordCases[] = {
    {"postgresql://team:s3cret@db.example/hydrants", "postgresql://team@db.example/hydrants",
     "s3cret"},
    {"postgresql://team@db.example:5433/hydrants?sslmode=verify-full",
     "postgresql://team@db.example:5433/hydrants?sslmode=verify-full", ""},
    // Percent-encoded '@' and '?' in the password.
    {"postgres://team:p%40ss%3Fw@[::1]/h", "postgres://team@[::1]/h", "p@ss?w"},
    {"postgresql://db/h?password=x1y2&sslmode=require", "postgresql://db/h?sslmode=require",
     "x1y2"},
    {"postgresql://db/h?sslmode=require&password=x1y2", "postgresql://db/h?sslmode=require",
     "x1y2"},
    {"postgresql://db/h?pass%77ord=x1y2", "postgresql://db/h", "x1y2"},
    {"host=db dbname=h password=s3cret user=team", "host=db dbname=h user=team", "s3cret"},
    {"host=db dbname=h password = 'it\\'s mine'", "host=db dbname=h", "it's mine"},
    {"password=s3cret dbname=h", "dbname=h", "s3cret"},
    {"dbname=h host=db", "dbname=h host=db", ""},
    {"/home/jana/hydrants.sqlite", "/home/jana/hydrants.sqlite", ""},
    {"C:\\Users\\Jana\\password=1\\hydrants.sqlite", "C:\\Users\\Jana\\password=1\\hydrants.sqlite",
     ""},
};

TEST(RegisterPassword, FoundAndTakenOutInEveryForm) {
    for (const PasswordCase& c : kPasswordCases) {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(HasPassword(c.location), !c.secret.empty());
        EXPECT_EQ(WithoutPassword(c.location), c.without);
        if (!c.secret.empty()) {
            const std::string said = WithoutPasswordOf("bad: \"" + c.secret + "\"", c.location);
            EXPECT_EQ(said, "bad: \"***\"");
        }
    }
}

TEST(RegisterPassword, NeitherKeptInTheSettingsNorUsedFromThem) {
    const std::string dir = MakeTempDir("pulvane-register-password");
    const std::string path = dir + "/pulvane-register.ini";
    RegisterSettings settings;
    settings.database = "postgresql://team:s3cret@db.example/hydrants";
    ASSERT_TRUE(SaveRegisterSettings(path, settings));
    std::stringstream file;
    file << std::ifstream(path).rdbuf();
    EXPECT_EQ(file.str().find("s3cret"), std::string::npos) << file.str();
    EXPECT_EQ(LoadRegisterSettings(path).database, "postgresql://team@db.example/hydrants");

    // A password written into the file by hand: refused, with where it belongs.
    std::string error;
    EXPECT_EQ(RegisterLocation(settings, error), "");
    EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
    EXPECT_NE(error.find("postgresql://team@db.example/hydrants"), std::string::npos) << error;
    EXPECT_NE(error.find(PasswordFileName()), std::string::npos) << error;
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// A server that cannot be reached, and a string libpq cannot read: the message names the
// server, never the password.
TEST(RegisterPassword, NoMessageShowsIt) {
    for (const std::string location :
         {"postgresql://team:s3cret@127.0.0.1:1/hydrants?connect_timeout=5",
          "postgresql://team:s3%ZZcret@127.0.0.1:1/hydrants",
          "host=127.0.0.1 port=1 dbname=hydrants password=s3cret connect_timeout=5"}) {
        SCOPED_TRACE(location);
        std::string error;
        EXPECT_FALSE(HydrantRegister::Open(location, error));
        EXPECT_EQ(error.find("s3"), std::string::npos) << error;
        EXPECT_NE(error.find("hydrants"), std::string::npos) << error;
    }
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
