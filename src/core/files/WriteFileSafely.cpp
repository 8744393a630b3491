/*
 * Writes a whole byte string through one SafeFile, in the order Open, Write, Commit; the caller's
 * error and code are set only on failure.
 */
#include "files/SafeFile.h"

bool WriteFileSafely(const std::string& path, const std::string& bytes, std::string* error,
                     int* errorCode, SafeFile::Lines lines, const SafeFile::Check& check) {
    SafeFile file(path, lines);
    bool ok = file.Open();
    if (ok) {
        file.Write(bytes);
        ok = file.Commit(check);
    }
    if (!ok && error)
        *error = file.Error();
    if (!ok && errorCode)
        *errorCode = file.ErrorCode();
    return ok;
}
