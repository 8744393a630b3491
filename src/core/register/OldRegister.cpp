/*
 * Finds a hydrant register left in an earlier place, and copies it to the new one or points the
 * settings at it. WhatIsAt sorts a path into one of five states, and both the search for an old
 * register and the check that the new place is free rest on its answer. OldRegisterToOffer joins
 * those two into an offer; OfferOldRegister puts the question and carries out the answer.
 * CopyOldRegister works on a file beside the target and renames it last, so a failure before that
 * step leaves the new place as it was.
 */
#include "register/OldRegister.h"

#include "register/SqlConnection.h"

#include "files/SameFile.h"
#include "i18n/Translate.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include "i18n/WideText.h"

#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

std::string U8(const wxString& text) {
    return std::string(text.utf8_str());
}
wxString W(const std::string& text) {
    return wxString::FromUTF8(text);
}

// UTF-8 on Windows too, as SQLite takes the names.
fs::path P(const std::string& path) {
    return fs::u8path(path);
}

bool HasSqliteHeader(const std::string& path) {
    std::ifstream in(P(path), std::ios::binary);
    char header[16] = {};
    in.read(header, sizeof header);
    // The 16 bytes compared are the 15 characters and the terminating zero. A file shorter than
    // that fails the read and so has no header.
    return in && std::memcmp(header, "SQLite format 3", 16) == 0;
}

// One connection, closed when it goes.
struct Db {
    sqlite3* db = nullptr;
    Db(const std::string& path, int flags) {
        if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
            // SQLite can hand back a connection even when opening fails, and that one must be
            // closed too. The null left behind tells Value that there is nothing to ask, and
            // closing null does nothing.
            sqlite3_close(db);
            db = nullptr;
        }
    }
    ~Db() { sqlite3_close(db); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // The first column of the first row of `sql`, or nothing (its error in `error`).
    std::optional<std::string> Value(const char* sql, std::string& error) const {
        if (!db) {
            error = "cannot open";
            return std::nullopt;
        }
        sqlite3_stmt* statement = nullptr;
        std::optional<std::string> value;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            // Copied into a string before the statement is finalized, because SQLite's text
            // pointer ends with it. An SQL NULL becomes "", which differs from no value at all.
            value = text ? reinterpret_cast<const char*>(text) : "";
        } else {
            error = sqlite3_errmsg(db);
        }
        sqlite3_finalize(statement);
        return value;
    }
};

constexpr const char* kHydrantCount = "SELECT count(*) FROM hydrants";

enum class Held {
    Missing,
    Other,      // a folder, or a file that is no register
    Empty,      // a register with no hydrant and no test, closed
    Hydrants,   // a register with hydrants or tests
    Unreadable, // a register in use (its log beside it), or one that cannot be read
};

Held WhatIsAt(const std::string& path) {
    std::error_code ec;
    // exists also returns false when the path can't be examined; ec tells that apart from a file
    // that isn't there.
    if (!fs::exists(P(path), ec))
        return ec ? Held::Unreadable : Held::Missing;
    if (!fs::is_regular_file(P(path), ec))
        return Held::Other;
    // SQLite takes a file of no bytes as an empty database, so it counts as an empty register
    // although it has no header.
    if (fs::file_size(P(path), ec) == 0 && !ec)
        return Held::Empty;
    if (!HasSqliteHeader(path))
        return Held::Other;
    // Open somewhere, or its last changes only in the log.
    if (fs::exists(P(path + "-wal"), ec) || ec)
        return Held::Unreadable;
    // SQLITE_OPEN_URI is needed for SQLite to read the name as a URI and not as a plain file name.
    const Db db(SqliteUnchangedUri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    std::string error;
    const std::optional<std::string> count =
        db.Value("SELECT (SELECT count(*) FROM hydrants) + (SELECT count(*) FROM tests)", error);
    if (count)
        return *count == "0" ? Held::Empty : Held::Hydrants;
    // A database that lacks either table belongs to something else. Any other error leaves open
    // whether hydrants are in it, so it is reported as unreadable and not as empty.
    return error.rfind("no such table", 0) == 0 ? Held::Other : Held::Unreadable;
}

// No register in the new place, or only an empty one that nobody has open (the first command
// of this version made it before the old one was copied).
bool PlaceIsFree(const std::string& path) {
    const Held there = WhatIsAt(path);
    return there == Held::Missing || there == Held::Empty;
}

} // namespace

std::vector<std::string> EarlierRegisterFiles() {
    std::vector<std::string> files;
#ifdef _WIN32
    std::wstring exe(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
        if (n == 0) {
            exe.clear();
            break;
        }
        // When the path doesn't fit, the call returns the full buffer size, so only a smaller n is
        // a whole path. A buffer of 260 grows to 520, then 1040, until it fits.
        if (n < exe.size()) {
            exe.resize(n);
            break;
        }
        exe.resize(exe.size() * 2);
    }
    if (!exe.empty())
        files.push_back((fs::path(exe).parent_path() / "hydrants.sqlite").u8string());
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    // When the program was started in its own folder both places are the same, and the file is
    // listed once.
    if (!ec && (exe.empty() || !fs::equivalent(fs::path(exe).parent_path(), here, ec)))
        files.push_back((here / "hydrants.sqlite").u8string());
#endif
    return files;
}

std::optional<std::string> FindOldRegister(const std::vector<std::string>& candidates,
                                           const std::string& newPath) {
    // The order of the candidates decides: the first that fits is returned and the later ones
    // aren't looked at.
    for (const std::string& candidate : candidates) {
        const Held held = WhatIsAt(candidate);
        if ((held == Held::Hydrants || held == Held::Unreadable) && !IsSameFile(candidate, newPath))
            return candidate;
    }
    return std::nullopt;
}

bool CopyOldRegister(const std::string& oldPath, const std::string& newPath, std::string& error) {
    std::error_code ec;
    if (!PlaceIsFree(newPath)) {
        error = U8(wxString::Format(_("there is a register at %s already"), W(newPath)));
        return false;
    }
    const fs::path folder = P(newPath).parent_path();
    // The folder is tested first because create_directories returns false for one that already
    // exists, which would look like a failure here.
    if (!folder.empty() && !fs::is_directory(folder, ec) && !fs::create_directories(folder, ec)) {
        error = folder.u8string() + ": " + ec.message();
        return false;
    }
    // Made under another name and renamed only once it reads back whole: a copy cut short
    // never looks like the register.
    const std::string copy = newPath + ".copying";
    // A journal or log left by an interrupted copy could otherwise be applied by SQLite to the new
    // file of the same name.
    for (const char* leftover : {"", "-journal", "-wal", "-shm"})
        fs::remove(P(copy + leftover), ec);
    auto failed = [&](const std::string& why) {
        for (const char* leftover : {"", "-journal", "-wal", "-shm"})
            fs::remove(P(copy + leftover), ec);
        error = why;
        return false;
    };
    std::string why;
    std::optional<std::string> oldCount;
    bool copied = false;
    {
        // The inner block closes both connections before the copy is removed, rewritten or opened
        // again below.
        const Db from(oldPath, SQLITE_OPEN_READONLY);
        const Db to(copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (!to.db)
            return failed(U8(wxString::Format(_("cannot create %s"), W(copy))));
        if (from.db) {
            // Counted before the copying, for comparison with the copy. It stays empty when the
            // old file can't be queried, and the comparison is then left out.
            oldCount = from.Value(kHydrantCount, why);
            if (sqlite3_backup* backup = sqlite3_backup_init(to.db, "main", from.db, "main")) {
                // -1 copies all pages in one step. Only SQLITE_DONE means that the copy is
                // complete; a busy or unreadable source gives another code.
                const int stepped = sqlite3_backup_step(backup, -1);
                sqlite3_backup_finish(backup);
                copied = stepped == SQLITE_DONE;
                why = sqlite3_errstr(stepped);
            } else {
                why = sqlite3_errmsg(to.db);
            }
        } else {
            why = "cannot open " + oldPath;
        }
    }
    if (!copied) {
        // SQLite cannot read a file in a folder where it may not write its shared-memory
        // file (the program's own folder): closed cleanly, with no log beside it, its bytes
        // are the register.
        if (fs::exists(P(oldPath + "-wal"), ec))
            return failed(why);
        // The attempt above may have left a partial file, and copy_file refuses a target that
        // exists.
        for (const char* leftover : {"", "-journal", "-wal", "-shm"})
            fs::remove(P(copy + leftover), ec);
        if (!fs::copy_file(P(oldPath), P(copy), ec))
            return failed(ec.message());
    }
    {
        // If the copy can't be opened, Value returns nothing for each question and the check below
        // fails. The connection is closed at the end of this block, ahead of the rename.
        const Db to(copy, SQLITE_OPEN_READWRITE);
        // The copy is one file of its own, whatever journal the old one kept.
        to.Value("PRAGMA journal_mode=DELETE", why);
        const std::optional<std::string> sound = to.Value("PRAGMA integrity_check", why);
        const std::optional<std::string> newCount = to.Value(kHydrantCount, why);
        // integrity_check answers with the single row "ok" when it finds no damage. The hydrant
        // count has to be readable as well, which a sound database without that table would fail.
        if (!sound || *sound != "ok" || !newCount || (oldCount && *oldCount != *newCount))
            return failed(U8(_("the copy does not read back as the register it was copied from")));
    }
    // Asked a second time because another process may have put a register there while the copy was
    // being made.
    if (!PlaceIsFree(newPath))
        return failed(U8(wxString::Format(_("there is a register at %s already"), W(newPath))));
    // An empty register goes first: Windows renames over no file.
    fs::remove(P(newPath), ec);
    fs::rename(P(copy), P(newPath), ec);
    if (ec)
        return failed(newPath + ": " + ec.message());
    return true;
}

std::optional<OldRegister> OldRegisterToOffer(const RegisterSettings& settings,
                                              const std::vector<std::string>& candidates,
                                              const std::string& newPath) {
    // The new place is checked before the old ones, so a register already in use there ends the
    // matter without a search.
    if (!settings.database.empty() || newPath.empty() || !PlaceIsFree(newPath))
        return std::nullopt;
    const std::optional<std::string> old = FindOldRegister(candidates, newPath);
    if (!old)
        return std::nullopt;
    return OldRegister{*old, newPath};
}

std::string OldRegisterCopiedMessage(const OldRegister& found) {
    return U8(wxString::Format(_("The hydrant register was copied to %s. The earlier version's "
                                 "file stays at %s; remove it when it is no longer needed."),
                               W(found.newPath), W(found.oldPath)));
}

OldRegisterOutcome OfferOldRegister(const OldRegister& found,
                                    const std::string& registerSettingsPath,
                                    OldRegisterQuestions& questions) {
    OldRegisterOutcome outcome;
    outcome.answer = questions.AskAboutOldRegister(found);
    std::string error;
    switch (outcome.answer) {
    case OldRegisterQuestions::Answer::AskLater:
        break;
    case OldRegisterQuestions::Answer::Copy:
        // The settings need no change after a copy, as the new path is the default that applies
        // when they name no database.
        if (CopyOldRegister(found.oldPath, found.newPath, error)) {
            outcome.message = OldRegisterCopiedMessage(found);
        } else {
            outcome.failed = true;
            outcome.message = U8(wxString::Format(
                _("The hydrant register could not be copied to %s: %s. It stays at %s."),
                W(found.newPath), W(error), W(found.oldPath)));
        }
        break;
    case OldRegisterQuestions::Answer::UseWhereItIs: {
        // Loaded first and then changed in one field, so that saving keeps the other settings.
        RegisterSettings settings = LoadRegisterSettings(registerSettingsPath);
        settings.database = found.oldPath;
        if (registerSettingsPath.empty())
            error = U8(_("No folder for the settings"));
        // With no settings path the error is already set, and the save isn't attempted.
        if (!error.empty() || !SaveRegisterSettings(registerSettingsPath, settings, &error)) {
            outcome.failed = true;
            outcome.message =
                U8(wxString::Format(_("The register settings cannot be written: %s"), W(error)));
        } else {
            outcome.message = U8(wxString::Format(
                _("The hydrant register stays at %s: pulvane-register.ini names it now."),
                W(found.oldPath)));
        }
        break;
    }
    }
    return outcome;
}
