/*
 * Builds command-line options from the recording and register format tables, so names and help
 * texts follow the table entries. CLI11 fills the caller's option structs when it parses, after
 * these functions have returned. NamesRegisterExport then reads the stored paths, and the usage
 * text comes from the same register table.
 */
#include "FormatOptions.h"

#include "formats/Formats.h"
#include "i18n/Translate.h"

#include <CLI/CLI.hpp>

void AddExportFormatOption(CLI::App* exportCmd, ExportOptions& options, CLI::Option* xlsxFlag) {
    const std::string names = RecordingFormatNames();
    // Keeps its own copy of the names because the check runs after this function returns. An empty
    // result accepts the value; other text is the error.
    const CLI::Validator known(
        [names](std::string& value) {
            if (!FindRecordingFormat(value))
                return Utf8(wxString::Format(_("\"%s\" is none of %s"), wxString::FromUTF8(value),
                                             wxString::FromUTF8(names)));
            return std::string();
        },
        "", "format");
    exportCmd
        ->add_option(
            "--format", options.format,
            Utf8(wxString::Format(_("The file's format: %s (default %s)"),
                                  wxString::FromUTF8(names), RecordingFormats().front()->name)))
        ->option_text("NAME")
        ->check(known);
    // Not CLI11's excludes: that would change the help line --xlsx always had.
    exportCmd->parse_complete_callback([&options, xlsxFlag] {
        // Checked after parsing, so the order of the two options doesn't matter; options and
        // xlsxFlag must still exist then.
        if (xlsxFlag->count() > 0 && !options.format.empty())
            throw CLI::ValidationError("--format", Utf8(_("give either --xlsx or --format")));
    });
}

void AddRegisterExportOptions(CLI::App* registerExport, RegisterCliOptions& options) {
    for (const RegisterFormat* format : RegisterFormats()) {
        // The map's values stay where they are while others are added.
        std::string& path = options.exportTo[format->name];
        registerExport->add_option(std::string("--") + format->name, path, Utf8(_(format->cliHelp)))
            ->option_text("OUT");
    }
}

bool NamesRegisterExport(const RegisterCliOptions& options) {
    // Registration already made an entry per format, so only a non-empty path counts as given.
    for (const auto& [name, path] : options.exportTo)
        if (!path.empty())
            return true;
    return false;
}

std::string NoRegisterExportText() {
    const std::vector<const RegisterFormat*>& formats = RegisterFormats();
    wxString list;
    for (size_t i = 0; i + 1 < formats.size(); ++i)
        list += (i ? ", --" : "--") + wxString::FromUTF8(formats[i]->name);
    // back() needs at least one format; with exactly one, list is empty and last stands alone.
    const wxString last = "--" + wxString::FromUTF8(formats.back()->name);
    list = list.empty() ? last : wxString::Format(_("%s or %s"), list, last);
    return Utf8(wxString::Format(_("give %s"), list));
}
