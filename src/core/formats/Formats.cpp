/*
 * Holds the two tables of export formats and answers what the dialogs and the command line ask of
 * them: lookup by name, the formats to offer, the wildcard, and the format an answer means. The
 * tables hold pointers to constants, so the pointers handed out stay valid for the whole run. The
 * place in the list ties a wildcard to its answer: FileDialogWildcard and FormatOfDialogAnswer
 * must be given the same formats in the same order.
 */
#include "formats/Formats.h"

#include "i18n/Translate.h"

#include <algorithm>

// Each format's entry lives in the file of its writer. A new format: its file, its line in
// formats/CMakeLists.txt, and its name in one of the lists below.
extern const RecordingFormat kCsvFormat;
extern const RecordingFormat kXlsxFormat;
extern const RecordingFormat kZorqFormat;
extern const RegisterFormat kRegisterGeoJsonFormat;
extern const RegisterFormat kRegisterCsvFormat;
extern const RegisterFormat kRegisterXlsxFormat;

const std::vector<const RecordingFormat*>& RecordingFormats() {
    // Built on the first call and from addresses alone, so it does not matter whether the
    // constants are initialised by then.
    static const std::vector<const RecordingFormat*> formats = {
        &kCsvFormat,
        &kXlsxFormat,
        &kZorqFormat,
    };
    return formats;
}

const std::vector<const RegisterFormat*>& RegisterFormats() {
    static const std::vector<const RegisterFormat*> formats = {
        &kRegisterGeoJsonFormat,
        &kRegisterCsvFormat,
        &kRegisterXlsxFormat,
    };
    return formats;
}

namespace {

template <typename Format>
const Format* FindByName(const std::vector<const Format*>& formats, const std::string& name) {
    for (const Format* f : formats)
        if (name == f->name)
            return f;
    return nullptr;
}

template <typename Format> wxString Wildcard(const std::vector<const Format*>& formats) {
    wxString wildcard;
    // wxWidgets puts "|" both between a label and its pattern and between filters: two filters
    // make "A|*.a|B|*.b".
    for (const Format* f : formats)
        wildcard += (wildcard.empty() ? "" : "|") + _(f->filter);
    return wildcard;
}

} // namespace

const RecordingFormat* FindRecordingFormat(const std::string& name) {
    return FindByName(RecordingFormats(), name);
}

const RegisterFormat* FindRegisterFormat(const std::string& name) {
    return FindByName(RegisterFormats(), name);
}

std::vector<const RecordingFormat*> ExportDialogFormats() {
    std::vector<const RecordingFormat*> offered;
    for (const RecordingFormat* f : RecordingFormats())
        if (f->offeredByExport)
            offered.push_back(f);
    return offered;
}

std::vector<const RegisterFormat*> AvailableRegisterFormats() {
    std::vector<const RegisterFormat*> available;
    for (const RegisterFormat* f : RegisterFormats())
        if (!f->available || f->available())
            available.push_back(f);
    return available;
}

wxString FileDialogWildcard(const std::vector<const RecordingFormat*>& formats) {
    return Wildcard(formats);
}

wxString FileDialogWildcard(const std::vector<const RegisterFormat*>& formats) {
    return Wildcard(formats);
}

const RecordingFormat& FormatOfDialogAnswer(const std::vector<const RecordingFormat*>& offered,
                                            int filterIndex, const wxString& typed) {
    const size_t index = filterIndex > 0 ? static_cast<size_t>(filterIndex) : 0;
    // A later filter wins over the typed name, and an index past the end means the last format.
    // Negative ones were turned into 0 above.
    if (index > 0)
        return *offered[std::min(index, offered.size() - 1)];
    const wxString lower = typed.Lower();
    // Only the typed name is lowered, so a format's extension must be lower case to match.
    for (size_t i = 1; i < offered.size(); ++i)
        if (lower.EndsWith(offered[i]->extension))
            return *offered[i];
    return *offered[0];
}

std::string RecordingFormatNames() {
    std::string names;
    for (const RecordingFormat* f : RecordingFormats())
        names += (names.empty() ? "" : ", ") + std::string(f->name);
    return names;
}
