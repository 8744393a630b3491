// The workspace file read back through the program's own reader, one recording at a time, and
// written again in memory: the same bytes prove every recording, sample and value is there.
#include "formats/Verify.h"

#include "i18n/Translate.h"

namespace {
std::string U8(const wxString& s) {
    return std::string(s.utf8_str());
}
} // namespace

std::string ReadBackFailure(const std::string& detail) {
    return U8(wxString::Format(_("the file written does not read back whole: %s"),
                               wxString::FromUTF8(detail)));
}

bool VerifyWorkspaceFile(const std::string& path, const WorkspaceFingerprint& written,
                         std::string& why) {
    WorkspaceFingerprinter again(written.recordings);
    const WorkspaceReadResult read =
        ReadWorkspaceFile(path, [&](Storage&& recording) { again.Add(recording); });
    if (!read.Ok()) {
        why =
            ReadBackFailure(U8(wxString::Format(_("the program's reader stops at line %d: %s"),
                                                read.line, wxString::FromUTF8(read.description))));
        return false;
    }
    const WorkspaceFingerprint found = again.Result();
    if (found.recordings != written.recordings) {
        why = ReadBackFailure(U8(wxString::Format(_("it holds %zu recordings, %zu were written"),
                                                  found.recordings, written.recordings)));
        return false;
    }
    if (!(found == written)) {
        why = ReadBackFailure(U8(_("its recordings differ from what was written")));
        return false;
    }
    return true;
}
