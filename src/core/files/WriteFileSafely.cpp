#include "files/SafeFile.h"

bool WriteFileSafely(const std::string& path, const std::string& bytes, std::string* error,
                     int* errorCode, SafeFile::Lines lines) {
    SafeFile file(path, lines);
    bool ok = file.Open();
    if (ok) {
        file.Write(bytes);
        ok = file.Commit();
    }
    if (!ok && error)
        *error = file.Error();
    if (!ok && errorCode)
        *errorCode = file.ErrorCode();
    return ok;
}
