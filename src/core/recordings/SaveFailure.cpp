/*
 * Turns an error code into a translated sentence, naming the folder part of the path where the
 * folder is what matters. Codes without words of their own end in a general line with the number
 * and the C library's text.
 */
#include "recordings/SaveFailure.h"

#include "i18n/Translate.h"
#include "files/SafeFile.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {
// "/a/b.txt" gives "/a", a bare name gives ".", and "/b.txt" gives "/" rather than an empty
// string.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// stat follows symbolic links, so a link to a folder counts. If stat fails for whatever reason,
// the answer is false.
bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace

wxString SaveFailureText(int code, const std::string& path) {
    const std::string folderPath = FolderOf(path);
    const wxString folder = wxString(folderPath.c_str(), *wxConvFileName);
    switch (code) {
    // SafeFile's own codes share this switch with errno values and must differ from them: equal
    // case labels do not compile.
    case SafeFile::kNotRegularFile:
        return _("what stands under that name is no ordinary file");
    case SafeFile::kReadBackFailed:
        return _("the file written does not read back whole");
    case EISDIR:
        return _("a folder of that name is there");
    case ENOENT:
    case ENOTDIR:
        if (!IsFolder(folderPath))
            return wxString::Format(_("the folder %s does not exist"), folder);
        return wxString::Format(_("the file could not be made in the folder %s"), folder);
    case EACCES:
    case EPERM:
        return wxString::Format(_("you may not write in the folder %s"), folder);
    case EROFS:
        return _("the disk is read-only");
    case ENOSPC:
#ifdef EDQUOT // not on Windows
    case EDQUOT:
#endif
        return _("the disk is full");
    case ENAMETOOLONG:
        return _("the file name is too long");
    case EIO:
        return _("the disk failed while writing");
    case ELOOP:
        return _("the path goes round in circles of symbolic links");
    case EMFILE:
    case ENFILE:
        return _("too many files are open");
    default:
        break;
    }
    return wxString::Format(_("system error %d (%s)"), code,
                            wxString(std::strerror(code), wxConvLibc));
}
