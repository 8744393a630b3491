// summary: one row per recording of every file given, read on several threads and printed in
// the order given, as a table, JSON or CSV.
#include "Commands.h"
#include "analysis/RecordingSummary.h"
#include "analysis/SpanStatisticsText.h"
#include "units/UnitLabels.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <exception>
#include <ostream>
#include <thread>

namespace {

using Json = nlohmann::ordered_json;

// Holds what a printed row needs once the recording itself is gone. Texts are stored as UTF-8, so
// the JSON and CSV printers can write them without converting again.
struct SummaryRow {
    std::string file; // UTF-8
    // Counts from 1 within its own file and starts again for the next file.
    size_t recording = 0;
    std::string title;
    std::string startText;
    RecordingSummary summary;
    // Kept per row, since recordings in one table may use different units.
    CsvUnitLabels units;
};

// What one file gives: its rows, or why it was skipped.
struct FileSummary {
    // Empty whenever failure is set. A file without a failure may have any number of rows.
    std::vector<SummaryRow> rows;
    std::optional<wxString> failure;
};

// The file is streamed: a recording of any length is summed up in the memory of a few samples.
FileSummary SummariseFile(const std::string& path) {
    FileSummary out;
    const std::string file = Utf8(PathText(path));
    size_t count = 0;
    const WorkspaceReadResult result =
        SummariseWorkspaceFile(path, [&](Storage&& s, const RecordingSummary& summary) {
            SummaryRow row;
            row.file = file;
            // The first recording gets 1. After the reading the same counter holds the number of
            // recordings delivered, which NotOpenedText takes into account.
            row.recording = ++count;
            row.title = Utf8(s.GetTitle());
            row.startText = Utf8(s.GetStartText());
            row.summary = summary;
            row.units = CsvLabels(s.Units());
            out.rows.push_back(std::move(row));
        });
    // As the program's open judges the file: one that did not open, or is damaged, gives no
    // rows.
    if (std::optional<wxString> failure = NotOpenedText(path, result, count))
        out.failure = *failure + "; skipped";
    else if (!result.Ok())
        out.failure = DamageText(path, result) + "; skipped";
    // Recordings delivered before the damage was met are dropped here, so a file damaged after its
    // third recording contributes no rows rather than three. RunShow, by contrast, prints such
    // recordings.
    if (out.failure)
        out.rows.clear();
    return out;
}

// Every file on `jobs` threads; each result lands in its own slot.
std::vector<FileSummary> SummariseFiles(const std::vector<std::string>& files, unsigned jobs) {
    // Sized before a thread starts and never resized, so slots do not move while threads write to
    // them. Each index is handed out once, which is why the writes need no lock.
    std::vector<FileSummary> results(files.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        // Every thread draws the next unclaimed index until they run out. With 3 files and 2
        // threads the draws are 0, 1 and 2, then 3 and 4, which end one loop each. A thread held
        // up by a long file simply draws fewer.
        for (size_t i; (i = next.fetch_add(1)) < files.size();) {
            // An exception that left a thread's function would end the whole program, so it is
            // turned into a failure of this one file and the loop goes on.
            try {
                results[i] = SummariseFile(files[i]);
            } catch (const std::exception& e) {
                results[i].rows.clear();
                results[i].failure =
                    PathText(files[i]) + ": " + wxString::FromUTF8(e.what()) + "; skipped";
            }
        }
    };
    // More threads than files would find nothing to do: 8 jobs for 3 files give 3 threads.
    const size_t threads = std::min<size_t>(jobs, files.size());
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread does a share of the work itself; 3 threads mean 2
    // started here. With one file or one job none is started.
    for (size_t t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    // The threads use results and next by reference, so all must finish before this function
    // returns; destroying a thread that was not joined would also end the program.
    for (std::thread& t : pool)
        t.join();
    return results;
}

// The shortest text that reads back as the single-precision figure, as the files hold values.
std::string Figure(double v) {
    // Without the cast, a stored 0.1 widened to double would be a slightly different number, about
    // 0.1000000015, and its shortest text would show those extra digits.
    return FloatText(static_cast<float>(v));
}

std::string Fixed2(double v) {
    char text[64];
    // Writes a decimal point whatever the locale. The largest float has 39 digits before the
    // point, so with sign, point and two decimals it takes 43 of the 64 characters. The text is
    // not null-terminated, hence the end pointer in the next line.
    const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 2);
    return std::string(text, r.ptr);
}

// ---- JSON: an array of one object per recording

Json RowJson(const SummaryRow& r) {
    const RecordingSummary& s = r.summary;
    // A recording without samples has no peak, mean or extreme, so those become null instead of a
    // misleading 0. The total volume does not go through this and stays a number.
    auto figure = [&](double v) -> Json {
        return s.HasSamples() ? Json(FloatForJson(static_cast<float>(v))) : Json(nullptr);
    };
    // The ordered JSON type keeps keys as they are inserted. The CSV header repeats these names in
    // this order, so a key added here belongs there too.
    Json j;
    j["file"] = r.file;
    j["recording"] = r.recording;
    j["title"] = r.title;
    j["startText"] = r.startText;
    j["durationSeconds"] = s.durationSeconds;
    j["samples"] = s.samples;
    j["flowUnit"] = Utf8(r.units.flow);
    j["peakFlow"] = figure(s.peakFlow);
    j["meanFlow"] = figure(s.meanFlow);
    j["totalVolume"] = FloatForJson(static_cast<float>(s.totalVolume));
    j["volumeUnit"] = Utf8(r.units.volume);
    j["pressureUnit"] = Utf8(r.units.pressure);
    j["minPressure"] = figure(s.minPressure);
    j["meanPressure"] = figure(s.meanPressure);
    j["maxPressure"] = figure(s.maxPressure);
    return j;
}

void PrintJson(std::ostream& out, const std::vector<FileSummary>& files) {
    out << "[";
    // Spans all files, not one, so a skipped file without rows leaves no stray comma. If no row is
    // printed at all, the output is "[]".
    bool first = true;
    for (const FileSummary& f : files) {
        for (const SummaryRow& r : f.rows) {
            out << (first ? "\n  " : ",\n  ")
                << RowJson(r).dump(-1, ' ', false, Json::error_handler_t::replace);
            first = false;
        }
    }
    out << (first ? "]\n" : "\n]\n");
}

// ---- CSV: a header line of the JSON keys, then one line per recording

std::string CsvField(const std::string& text) {
    // Only text holding a comma, a quote or a line break needs quoting. Inside quotes each quote
    // is doubled: a "b" becomes "a ""b""".
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char ch : text) {
        if (ch == '"')
            quoted += '"';
        quoted += ch;
    }
    return quoted + "\"";
}

void PrintCsv(std::ostream& out, const std::vector<FileSummary>& files) {
    // Names the columns by position only, so the order here and in the row output below must
    // change together.
    out << "file,recording,title,startText,durationSeconds,samples,flowUnit,peakFlow,meanFlow,"
           "totalVolume,volumeUnit,pressureUnit,minPressure,meanPressure,maxPressure\n";
    for (const FileSummary& f : files) {
        for (const SummaryRow& r : f.rows) {
            const RecordingSummary& s = r.summary;
            // Leaves the field empty where the JSON has null; the commas around it are still
            // written, so later columns keep their place.
            auto figure = [&](double v) { return s.HasSamples() ? Figure(v) : std::string(); };
            char duration[64];
            // Given no precision, to_chars writes the shortest text that reads back as the same
            // value, with a point in every locale, so a duration cannot add a comma to the row.
            const auto d = std::to_chars(duration, duration + sizeof duration, s.durationSeconds);
            out << CsvField(r.file) << ',' << r.recording << ',' << CsvField(r.title) << ','
                << CsvField(r.startText) << ',' << std::string(duration, d.ptr) << ',' << s.samples
                << ',' << CsvField(Utf8(r.units.flow)) << ',' << figure(s.peakFlow) << ','
                << figure(s.meanFlow) << ',' << Figure(s.totalVolume) << ','
                << CsvField(Utf8(r.units.volume)) << ',' << CsvField(Utf8(r.units.pressure)) << ','
                << figure(s.minPressure) << ',' << figure(s.meanPressure) << ','
                << figure(s.maxPressure) << '\n';
        }
    }
}

// ---- text: a table with a header line, columns padded to their widest cell

// Characters, not bytes, of UTF-8 text.
size_t Width(const std::string& text) {
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char ch) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are left out, so each character
        // counts once by its first byte: "é" is the bytes C3 A9 and counts as 1.
        return (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    }));
}

void PrintText(std::ostream& out, const std::vector<FileSummary>& files) {
    using Cells = std::vector<std::string>;
    // Numbers are right-aligned, texts left-aligned.
    const std::vector<bool> right = {false, true, false, false, true, true,
                                     true,  true, true,  true,  true, true};
    // The header is an ordinary first row, so its names take part in the column widths. Header,
    // rows and the alignment list above must have the same number of cells, because the loops
    // below use one index for all of them.
    std::vector<Cells> table = {{"File", "#", "Title", "Start", "Duration", "Samples", "Peak flow",
                                 "Mean flow", "Volume", "Min pressure", "Mean pressure",
                                 "Max pressure"}};
    for (const FileSummary& f : files) {
        for (const SummaryRow& r : f.rows) {
            const RecordingSummary& s = r.summary;
            const std::string flow = " " + Utf8(r.units.flow);
            const std::string pressure = " " + Utf8(r.units.pressure);
            // The unit is part of the cell, because rows may differ in units and the header names
            // none. Without samples the cell is a bare "-".
            auto figure = [&](double v, const std::string& unit) {
                return s.HasSamples() ? Fixed2(v) + unit : std::string("-");
            };
            table.push_back({OneLine(r.file), std::to_string(r.recording),
                             OneLine(Utf8(ShownTitle(wxString::FromUTF8(r.title)))),
                             OneLine(r.startText), Utf8(FormatSpanDuration(s.durationSeconds)),
                             std::to_string(s.samples), figure(s.peakFlow, flow),
                             figure(s.meanFlow, flow),
                             Fixed2(s.totalVolume) + " " + Utf8(r.units.volume),
                             figure(s.minPressure, pressure), figure(s.meanPressure, pressure),
                             figure(s.maxPressure, pressure)});
        }
    }
    std::vector<size_t> widths(right.size(), 0);
    for (const Cells& row : table)
        for (size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], Width(row[i]));
    for (const Cells& row : table) {
        std::string line;
        for (size_t i = 0; i < row.size(); ++i) {
            // Never negative, as the width is the maximum over these same rows. A 6-character cell
            // under the 9-character "Peak flow" gets 3 spaces.
            const std::string pad(widths[i] - Width(row[i]), ' ');
            if (i > 0)
                line += "  ";
            // A left-aligned cell in the last column would get no padding, which avoids trailing
            // spaces; a right-aligned one has its padding in front.
            line += right[i] ? pad + row[i] : row[i] + (i + 1 < row.size() ? pad : "");
        }
        out << line << "\n";
    }
}

} // namespace

int RunSummary(CliContext& c, const SummaryOptions& o) {
    unsigned jobs = o.jobs;
    // Zero asks for one thread per core. The library may report 0 when it cannot tell the number
    // of cores, so at least 1 is used.
    if (jobs == 0)
        jobs = std::max(1u, std::thread::hardware_concurrency());
    const std::vector<FileSummary> files = SummariseFiles(o.files, jobs);

    bool skipped = false;
    // Warnings are given only after all threads have finished, so they come from one thread and in
    // the order of the files, whichever was read first.
    for (const FileSummary& f : files) {
        if (f.failure) {
            c.Warn(*f.failure);
            skipped = true;
        }
    }
    switch (o.format) {
    case SummaryOptions::Format::Json:
        PrintJson(c.out, files);
        break;
    case SummaryOptions::Format::Csv:
        PrintCsv(c.out, files);
        break;
    case SummaryOptions::Format::Text:
        PrintText(c.out, files);
        break;
    }
    // One skipped file is enough for a failing exit status, even though the rows of the others
    // were printed.
    return skipped ? kCliFailure : kCliOk;
}

// ---- Options: summary on the command line

#include "Subcommand.h"
#include "i18n/Translate.h"

CliCommand AddSummaryCommand(CLI::App& app) {
    // The parser sets two separate flags, while the options hold a single format; the check below
    // turns one into the other.
    struct Given {
        SummaryOptions options;
        bool json = false, csv = false;
    };
    // Owned jointly by the check and run functions returned below, so it outlives this function
    // and is still there when the parser writes into it.
    auto given = std::make_shared<Given>();
    CLI::App* cmd = app.add_subcommand(
        "summary", Utf8(_("Sum up every recording of workspace files, one per row")));
    cmd->add_option("FILE", given->options.files, Utf8(_("Workspace files (.zorq) of any format")))
        ->option_text(" ")
        ->required();
    CLI::Option* jsonFlag =
        cmd->add_flag("--json", given->json, Utf8(_("Print a JSON array instead of a table")));
    // Giving both flags is a parse error, so the order in which the check below tests them never
    // decides the format.
    cmd->add_flag("--csv", given->csv, Utf8(_("Print CSV instead of a table")))->excludes(jsonFlag);
    cmd->add_option("-j,--jobs", given->options.jobs,
                    Utf8(_("Files read at once (default: one per core)")))
        ->option_text("N")
        ->check(CLI::Range(1u, 1024u));
    cmd->footer(Utf8(
        _("One row per recording, in the order of the files and of their recordings: file,\n"
          "recording (from 1), title, start, duration, samples, peak and mean flow, total\n"
          "volume, lowest, mean and highest pressure, with their units as each recording's flow\n"
          "unit and pressure unit name them. A file that cannot be read or\n"
          "is damaged is reported and skipped, the others are summed up, and the exit status\n"
          "is 1.")));
    // Has to run after parsing, when the flags are set, and before the run function, which reads
    // the format chosen here.
    auto check = [given] {
        given->options.format = given->json  ? SummaryOptions::Format::Json
                                : given->csv ? SummaryOptions::Format::Csv
                                             : SummaryOptions::Format::Text;
    };
    return {cmd, check, [given](CliContext& c) { return RunSummary(c, given->options); }};
}
