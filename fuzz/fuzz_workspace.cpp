// The workspace reader on arbitrary bytes. Whatever it reads must survive a save: writing the
// recordings and reading them again gives the same recordings, their samples as the file's
// six decimals hold them, and writing those gives the same bytes again.
#include "recordings/WorkspaceFile.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The float a "%f" field of v reads back as.
float AsWritten(float v) {
    char text[64];
    auto r = std::to_chars(text, text + sizeof text, static_cast<double>(v),
                           std::chars_format::fixed, 6);
    *r.ptr = 0;
    return std::strtof(text, nullptr);
}

bool SameSeries(const std::vector<float>& read, const std::vector<float>& again) {
    if (read.size() != again.size())
        return false;
    for (size_t i = 0; i < read.size(); ++i) {
        const float want = AsWritten(read[i]);
        if (std::memcmp(&want, &again[i], sizeof want) != 0)
            return false;
    }
    return true;
}

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "round trip changed %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Workspace first;
    ParseWorkspace(reinterpret_cast<const char*>(data), size, first);
    const std::string text = FormatWorkspace(first);
    Workspace second;
    const WorkspaceReadResult again = ParseWorkspace(text.data(), text.size(), second);
    Check(again.Ok(), "the file's readability");
    Check(second.size() == first.size(), "the number of recordings");
    for (size_t i = 0; i < first.size(); ++i) {
        const Storage &a = first[i], &b = second[i];
        Check(a.title == b.title, "a title");
        Check(a.startText == b.startText, "a start text");
        Check(a.note == b.note, "a note");
        Check(a.serial == b.serial, "a serial number");
        Check(a.textBox == b.textBox, "a text box");
        Check(a.textBoxX == b.textBoxX && a.textBoxY == b.textBoxY, "a text box position");
        Check(AsWritten(a.targetFlow) == b.targetFlow, "a target flow");
        Check(a.interval == b.interval, "an interval");
        Check(a.pressureUnit == b.pressureUnit, "a pressure unit");
        Check(a.metric == b.metric, "a unit system");
        Check(a.spareFlag == b.spareFlag, "a spare flag");
        Check(a.flowUnit == b.flowUnit, "a flow unit");
        Check(SameSeries(a.time, b.time) && SameSeries(a.flow, b.flow) &&
                  SameSeries(a.pressure, b.pressure) && SameSeries(a.volume, b.volume),
              "samples");
    }
    if (!first.empty())
        Check(again.flowUnit == first.back().flowUnit, "the flow-unit setting");
    Check(FormatWorkspace(second) == text, "the written bytes");
    return 0;
}
