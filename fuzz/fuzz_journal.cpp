// The live journal reader on arbitrary bytes. It never fails to answer; what it keeps is a
// prefix of whole blocks: read again up to where its damage starts, the same samples come back
// whole, and the recording it rebuilds holds exactly the samples it counted.
#include "live/LiveJournal.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "journal reader: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const JournalContents c = ReadJournal(bytes, true);
    Check(c.samples >= 0 && c.gapSamples >= 0, "counts below zero");
    Check(c.recording.has_value() == (c.samples > 0), "a recording without samples");
    Check(c.Recoverable() == c.recording.has_value(), "a recoverable journal without recording");
    if (c.recording) {
        Check(c.recording->GetSampleCount() == c.samples, "the recording's samples");
        Check(c.recording->sampleCount == c.samples + c.gapSamples, "the recording's time base");
    }
    if (c.state == JournalState::TornEnd || c.state == JournalState::Damaged) {
        Check(c.wholeBytes > 0 && static_cast<size_t>(c.wholeBytes) <= size, "where damage starts");
        const JournalContents whole =
            ReadJournal(bytes.substr(0, static_cast<size_t>(c.wholeBytes)), true);
        Check(whole.samples == c.samples && whole.gapSamples == c.gapSamples,
              "the whole part read again");
        Check(c.samples == 0 || whole.state == JournalState::Whole, "the whole part's state");
        if (whole.recording && c.recording)
            Check(whole.recording->flow == c.recording->flow &&
                      whole.recording->time == c.recording->time,
                  "the whole part's samples");
    }
    (void)JournalProblemText("fuzz.journal", c);
    (void)JournalSummaryText(c);
    return 0;
}
