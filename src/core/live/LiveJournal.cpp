/*
 * Keeps a live run's samples in an append-only file of checksummed blocks and reads such files
 * back. While writing, Sample and Gap only fill memory; Tick or Sync closes the open sample block,
 * WriteOut puts the finished blocks at end_ inside room already filled with zeros, and Sync pushes
 * them to the disk. Create has to come first and Begin before any sample, because the reader
 * accepts nothing but a header as the first block. Reading goes through OpenAndRead, which locks
 * the file, and ReadJournal, which replays blocks up to the first it cannot use. The lock passes
 * on to a HeldJournal when the caller means to recover the recording.
 */
#include "live/LiveJournal.h"

#include "i18n/Translate.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// ---- the format

const char kMagicPrefix[] = "PULVANE LIVE JOURNAL ";
constexpr size_t kMagicPrefixLength = sizeof kMagicPrefix - 1;
// The magic line's longest possible length, version and line end included.
constexpr size_t kMagicLineLimit = 40;

// A block: u32 payload length, u8 kind, the payload, u32 CRC-32 of the length, kind and payload,
// all numbers little-endian.
constexpr size_t kBlockOverhead = 4 + 1 + 4;
constexpr char kHeaderBlock = 'H';
constexpr char kSampleBlock = 'S'; // u16 flow, u16 pressure, as the logger sent them
constexpr char kGapBlock = 'G';    // i64 samples
constexpr size_t kSampleBytes = 4;
// Blocks are never longer: a sample block holds at most kBlockSamples samples.
constexpr size_t kBlockSamples = 4096;
// 4096 samples of 4 bytes make 16384 bytes. The writer closes a sample block at this size, and the
// reader refuses a longer length field before it touches the payload.
constexpr size_t kMaxPayload = kBlockSamples * kSampleBytes;
// Written blocks are sent to the file once they add up to this much even within a tick (the
// stop's emptying of a full logger).
constexpr size_t kPendingLimit = 64 * 1024;
// Room reserved ahead of the blocks, in steps of kReserveStep, never less than kReserveLow:
// more than a tick's samples and the stop's, so that a disk found full still takes those.
constexpr int64_t kReserveStep = 64 * 1024;
constexpr int64_t kReserveLow = 32 * 1024;

// The reflected CRC-32 that zlib also computes. Because the value is inverted on the way in and on
// the way out, the result for one piece can be passed as `crc` to go on with the next.
uint32_t Crc32(const unsigned char* data, size_t size, uint32_t crc = 0) {
    static const auto table = [] {
        struct Table {
            uint32_t v[256];
        } t{};
        // Each entry is what eight single-bit steps make of one byte, so the loop below needs one
        // lookup per byte. The table is built once, at the first call.
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t.v[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table.v[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void PutU8(std::string& out, uint8_t v) {
    out.push_back(static_cast<char>(v));
}
// Low byte first: 0x1234 is stored as 34 12. The wider writers build on this one and so keep the
// same order.
void PutU16(std::string& out, uint16_t v) {
    PutU8(out, static_cast<uint8_t>(v));
    PutU8(out, static_cast<uint8_t>(v >> 8));
}
void PutU32(std::string& out, uint32_t v) {
    PutU16(out, static_cast<uint16_t>(v));
    PutU16(out, static_cast<uint16_t>(v >> 16));
}
// Made unsigned before the shift, so that a negative number keeps its two's complement bits and
// I64 gives it back unchanged.
void PutI64(std::string& out, int64_t v) {
    const uint64_t u = static_cast<uint64_t>(v);
    PutU32(out, static_cast<uint32_t>(u));
    PutU32(out, static_cast<uint32_t>(u >> 32));
}
void PutText(std::string& out, const std::string& bytes) {
    // The length goes in a u16, so a longer text is cut to 65535 bytes; the prefix and the bytes
    // after it then agree.
    const size_t n = std::min<size_t>(bytes.size(), 0xFFFF);
    PutU16(out, static_cast<uint16_t>(n));
    out.append(bytes, 0, n);
}

// Reads numbers from bytes, remembering whether it ran out.
class Reader {
public:
    // Borrows the bytes without copying them: they must outlive the Reader.
    Reader(const unsigned char* data, size_t size) : p_(data), n_(size) {}
    bool Ok() const { return ok_; }
    uint8_t U8() { return Take(1) ? p_[at_ - 1] : 0; }
    uint16_t U16() {
        // The low half is read in a statement of its own because C++ does not fix which operand of
        // | is evaluated first, and each read moves the position.
        const uint16_t lo = U8();
        return static_cast<uint16_t>(lo | (U8() << 8));
    }
    uint32_t U32() {
        const uint32_t lo = U16();
        return lo | (static_cast<uint32_t>(U16()) << 16);
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    int64_t I64() {
        const uint64_t lo = U32();
        return static_cast<int64_t>(lo | (static_cast<uint64_t>(U32()) << 32));
    }
    std::string Text() {
        // A length that reaches past the end gives an empty text and clears Ok(), so nothing
        // outside the bytes is read.
        const size_t n = U16();
        if (!Take(n))
            return std::string();
        return std::string(reinterpret_cast<const char*>(p_ + at_ - n), n);
    }

private:
    // Moves on by `k` bytes only if that many are left. at_ never exceeds n_, so the subtraction
    // cannot wrap. One failure makes all later reads fail too, which lets a caller read every
    // field and ask Ok() once at the end.
    bool Take(size_t k) {
        if (!ok_ || n_ - at_ < k) {
            ok_ = false;
            return false;
        }
        at_ += k;
        return true;
    }
    const unsigned char* p_;
    size_t n_;
    size_t at_ = 0;
    bool ok_ = true;
};

std::string Utf8Of(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

// The order and widths here are the file format and must match DecodeHeader field by field. The
// numbers take 28 bytes, followed by three texts, each behind its u16 length.
std::string EncodeHeader(const JournalHeader& h) {
    std::string out;
    PutI64(out, h.startUtcMs);
    PutU32(out, static_cast<uint32_t>(h.interval));
    PutU32(out, static_cast<uint32_t>(h.metric));
    PutU32(out, static_cast<uint32_t>(h.flowUnit));
    PutU8(out, h.pressureOffset);
    PutU8(out, h.pressureGain);
    PutU8(out, h.pressureGainHundredths);
    PutU8(out, h.pressureUnit);
    PutU32(out, static_cast<uint32_t>(h.serial));
    PutText(out, Utf8Of(h.startText));
    PutText(out, Utf8Of(h.title));
    PutText(out, h.target);
    return out;
}

// A header with the texts a run gives it is far shorter than this.
constexpr size_t kLongestTornHeader = 1024;
// The longest interval a header may name: a logger samples at most every 16 s.
constexpr int32_t kLongestInterval = 3600 * 1000;

// Fills `h` as it goes, so after a false result `h` may hold some of the fields. An interval of
// zero or less, or above an hour, makes the header unusable even when its checksum is right.
bool DecodeHeader(const unsigned char* data, size_t size, JournalHeader& h) {
    Reader r(data, size);
    h.startUtcMs = r.I64();
    h.interval = r.I32();
    h.metric = r.I32();
    h.flowUnit = r.I32();
    h.pressureOffset = r.U8();
    h.pressureGain = r.U8();
    h.pressureGainHundredths = r.U8();
    h.pressureUnit = r.U8();
    h.serial = r.I32();
    h.startText = wxString::FromUTF8(r.Text());
    h.title = wxString::FromUTF8(r.Text());
    h.target = r.Text();
    // Later fields of this version would follow; they are not needed to rebuild a recording.
    return r.Ok() && h.interval > 0 && h.interval <= kLongestInterval;
}

Storage RecordingOf(const JournalHeader& h) {
    Storage r(h.startText, h.interval, h.metric, false, h.flowUnit, 0);
    r.SetPressureCalibration(h.pressureOffset, h.pressureGain, h.pressureGainHundredths,
                             h.pressureUnit);
    r.SetTitle(h.title);
    r.SetSerial(h.serial);
    return r;
}

// The simulated disk size in bytes, shared by every journal in the process; a negative value means
// no limit.
int64_t g_fullDiskAfter = -1;

} // namespace

JournalHeader JournalHeaderOf(const Storage& recording, const wxDateTime& start,
                              const std::string& target) {
    JournalHeader h;
    // An invalid start is stored as 0, which FindWaitingJournals then sorts before real start
    // times.
    h.startUtcMs = start.IsValid() ? start.GetValue().GetValue() : 0;
    h.startText = recording.GetStartText();
    h.title = recording.GetTitle();
    h.interval = recording.GetInterval();
    h.metric = recording.GetMetric();
    h.flowUnit = recording.flowUnit;
    h.pressureOffset = recording.pressureOffset;
    h.pressureGain = recording.pressureGain;
    h.pressureGainHundredths = recording.pressureGainHundredths;
    h.pressureUnit = recording.pressureUnit;
    h.serial = recording.GetSerial();
    h.target = target;
    return h;
}

// ------------------------------------------------------------------------ reading

JournalContents ReadJournal(const std::string& bytes, bool withRecording) {
    JournalContents c;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t size = bytes.size();

    // The magic line. A file cut within it was made and never written: empty.
    const size_t prefix = std::min(size, kMagicPrefixLength);
    if (bytes.compare(0, prefix, kMagicPrefix, prefix) != 0) {
        c.state = JournalState::NotAJournal;
        return c;
    }
    const size_t lineEnd = bytes.find('\n', prefix);
    if (lineEnd == std::string::npos || lineEnd >= kMagicLineLimit) {
        // No line end yet, but nothing except version digits after the prefix: the magic line
        // itself was cut short. `ours` stays false here, so LookAtJournal does not delete such a
        // file.
        const bool cut = lineEnd == std::string::npos && size < kMagicLineLimit &&
                         std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(prefix),
                                     bytes.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
        c.state = cut ? JournalState::Empty : JournalState::NotAJournal;
        return c;
    }
    const std::string digits = bytes.substr(kMagicPrefixLength, lineEnd - kMagicPrefixLength);
    // At most six digits, so std::stoi can neither overflow nor throw.
    if (digits.empty() || digits.size() > 6 ||
        !std::all_of(digits.begin(), digits.end(),
                     [](char ch) { return ch >= '0' && ch <= '9'; })) {
        c.state = JournalState::NotAJournal;
        return c;
    }
    c.version = std::stoi(digits);
    if (c.version < 1) {
        c.state = JournalState::NotAJournal;
        return c;
    }
    // Blocks of a later format are not interpreted. The version is kept for the message in
    // JournalProblemText.
    if (c.version > kJournalVersion) {
        c.state = JournalState::NewerVersion;
        return c;
    }
    // Set only after a complete magic line of a known version; LookAtJournal asks for it before it
    // removes an empty journal.
    c.ours = true;

    // After the last byte that is not zero there is only the room the writer reserved.
    size_t tailEnd = size;
    // The checksum of the last block may itself end in zero bytes, which puts tailEnd inside that
    // block. That is why blocks are measured against `size` below and the loop ends at `at >=
    // tailEnd`, not at equality.
    while (tailEnd > lineEnd + 1 && data[tailEnd - 1] == 0)
        --tailEnd;

    std::optional<Storage> recording;
    bool haveHeader = false;
    // Kept within INT32_MAX by the checks below, since the recording counts its samples in 32
    // bits.
    int64_t timeBase = 0; // samples and gaps so far: the recording's time base
    size_t at = lineEnd + 1;
    for (;;) {
        if (at >= tailEnd) {
            // A header followed only by gaps counts as Empty: there is no sample to recover.
            c.state = haveHeader && c.samples > 0 ? JournalState::Whole : JournalState::Empty;
            break;
        }
        // One block at `at`, checked before anything of it is used.
        size_t length = SIZE_MAX;
        char kind = 0;
        // With fewer than 5 bytes left the length stays SIZE_MAX. It then fails each test against
        // kMaxPayload, so neither the subtraction nor the additions below are reached with it.
        if (size - at >= 5) {
            Reader head(data + at, 5);
            length = head.U32();
            kind = static_cast<char>(head.U8());
        }
        bool whole = false;
        // The checksum covers the 5 bytes of length and kind as well as the payload, so a changed
        // length or kind is noticed like a changed sample.
        if (length <= kMaxPayload && size - at - 5 >= length + 4) {
            Reader tail(data + at + 5 + length, 4);
            whole = Crc32(data + at, 5 + length) == tail.U32();
        }
        const unsigned char* payload = data + at + 5;
        bool fits = false;
        if (whole) {
            // The first block must be a header. A second header later on matches no branch, leaves
            // `fits` false and ends the reading as Damaged.
            if (!haveHeader) {
                fits = kind == kHeaderBlock && DecodeHeader(payload, length, c.header);
                haveHeader = fits;
                if (fits && withRecording)
                    recording = RecordingOf(c.header);
            } else if (kind == kSampleBlock) {
                const int64_t n = static_cast<int64_t>(length / kSampleBytes);
                // A payload of 12 bytes is 3 samples; one of 10 bytes is refused whole, though its
                // checksum is right.
                fits = length > 0 && length % kSampleBytes == 0 && timeBase + n <= INT32_MAX;
                if (fits) {
                    if (recording) {
                        Reader r(payload, length);
                        for (int64_t i = 0; i < n; ++i) {
                            const int32_t flow = r.U16();
                            const int32_t pressure = r.U16();
                            AppendLiveSample(*recording, flow, pressure);
                        }
                    }
                    // Counted with or without a recording, so LookAtJournal reports the same
                    // number as TakeJournal.
                    c.samples += n;
                    timeBase += n;
                }
            } else if (kind == kGapBlock) {
                Reader r(payload, length);
                const int64_t gap = r.I64();
                // Compared by subtraction, because adding a huge gap to timeBase first could
                // overflow.
                fits = length == 8 && gap > 0 && gap <= INT32_MAX - timeBase;
                if (fits) {
                    // As the run keeps it: the time base moves on by the lost samples.
                    if (recording)
                        recording->sampleCount += static_cast<int32_t>(gap);
                    c.gapSamples += gap;
                    timeBase += gap;
                }
            }
        }
        if (fits) {
            // Overhead and payload together: a block with one sample is 9 + 4 = 13 bytes, a full
            // one 9 + 16384 = 16393.
            at += kBlockOverhead + length;
            continue;
        }
        // The first block that cannot be used. Cut off as it was written, it is the last thing
        // in the file; a sound block that cannot be used, or one of sound length with more
        // after it, was damaged later.
        c.wholeBytes = static_cast<int64_t>(at);
        // If the length says 400, the block ends 409 bytes after `at`; bytes that are not zero
        // beyond that mean more was written after it, so it was not the last block.
        const bool moreAfter = length <= kMaxPayload && at + kBlockOverhead + length < tailEnd;
        // Torn needs all three: the block is not whole, nothing follows it, and what is left is no
        // longer than the largest block.
        const bool torn = !whole && !moreAfter && tailEnd - at <= kBlockOverhead + kMaxPayload;
        // A torn block after a header but before any sample gives Empty, not TornEnd, so such a
        // journal can be cleared away like one without samples.
        if (haveHeader && c.samples > 0)
            c.state = torn ? JournalState::TornEnd : JournalState::Damaged;
        else if (haveHeader)
            c.state = torn ? JournalState::Empty : JournalState::Damaged;
        else // more than a header cut off as it was written is kept for whoever can read it
            c.state = torn && tailEnd - at <= kLongestTornHeader ? JournalState::Empty
                                                                 : JournalState::Damaged;
        break;
    }
    if (c.samples > 0 && recording)
        c.recording = std::move(recording);
    return c;
}

wxString JournalSummaryText(const JournalContents& c) {
    return wxString::Format(_("started %s, %lld samples"), c.header.startText,
                            static_cast<long long>(c.samples));
}

wxString JournalProblemText(const std::string& path, const JournalContents& c) {
    const wxString name = wxString::FromUTF8(path);
    // There is no default, so a compiler that checks enum switches can point out a state added
    // later.
    switch (c.state) {
    case JournalState::Whole:
    case JournalState::TornEnd:
        return wxString();
    case JournalState::Damaged:
        if (c.samples > 0)
            return wxString::Format(
                _("%s is damaged after its first %lld samples: the rest could not be read"), name,
                static_cast<long long>(c.samples));
        return wxString::Format(_("%s is damaged before its first sample: it was left as it is"),
                                name);
    case JournalState::Empty:
        return wxString::Format(_("%s holds no samples"), name);
    case JournalState::NotAJournal:
        return wxString::Format(_("%s is not a live journal: it was left as it is"), name);
    case JournalState::NewerVersion:
        return wxString::Format(_("%s is a live journal of a newer version of the program "
                                  "(version %d): it was left as it is"),
                                name, c.version);
    case JournalState::Unreadable:
        return wxString::Format(_("%s cannot be read: %s"), name, wxString::FromUTF8(c.error));
    case JournalState::Busy:
        return wxString::Format(_("%s belongs to a live run that is still going on"), name);
    case JournalState::Missing:
        break;
    }
    return wxString::Format(_("%s does not exist"), name);
}

// ------------------------------------------------------------------------ writing

void LiveJournal::SimulateFullDiskAfter(int64_t bytes) {
    g_fullDiskAfter = bytes;
}

LiveJournal::LiveJournal(LiveClock clock) : clock_(std::move(clock)) {
    // Without a clock the time stands still at 0. The interval in Tick then never passes, and only
    // gaps, a needed stop or a direct Sync push to the disk.
    if (!clock_)
        clock_ = [] { return int64_t{0}; };
}

// The last chance to save samples still in memory; a failure here can no longer be reported.
LiveJournal::~LiveJournal() {
    if (file_.IsOpen() && !failed_)
        Sync();
}

bool LiveJournal::DiskFull() const {
    return errorCode_ == ENOSPC;
}

bool LiveJournal::WriteAt(int64_t offset, const void* data, size_t size) {
    // The limit applies to where a write ends. With a limit of 100000 the first room of 65536
    // bytes fits and the next, ending at 131072, fails as on a full disk, while blocks inside the
    // first room are still written.
    if (g_fullDiskAfter >= 0 && offset + static_cast<int64_t>(size) > g_fullDiskAfter) {
        errorCode_ = ENOSPC;
        error_ = std::strerror(ENOSPC);
        return false;
    }
    if (file_.WriteAt(offset, data, size))
        return true;
    errorCode_ = file_.ErrorCode();
    error_ = file_.Error();
    return false;
}

// Both grades ask the run to stop. With `keepWriting` the room already reserved may still take
// blocks; without it the journal writes nothing more.
void LiveJournal::Fail(bool keepWriting) {
    stop_ = true;
    if (!keepWriting)
        failed_ = true;
}

bool LiveJournal::Create(const std::string& path) {
    path_ = path;
    nameTaken_ = false;
    const LockedFile::Outcome opened = file_.Create(path);
    if (opened != LockedFile::Outcome::Ok) {
        nameTaken_ = opened == LockedFile::Outcome::Exists;
        errorCode_ = file_.ErrorCode();
        error_ = file_.Error();
        return false;
    }
    // The magic line and the first room, in one write.
    std::string first = std::string(kMagicPrefix) + std::to_string(kJournalVersion) + "\n";
    // Taken before the resize: blocks start right behind the magic line, at byte 23 for version 1,
    // and not behind the zeros.
    end_ = static_cast<int64_t>(first.size());
    first.resize(static_cast<size_t>(kReserveStep), '\0');
    if (!WriteAt(0, first.data(), first.size())) {
        // The file was made by this call, so it is taken away again when its first room does not
        // fit. WriteAt has already copied the reason into error_.
        file_.Close();
        RemoveFile(path);
        return false;
    }
    reserved_ = kReserveStep;
    lastSyncMs_ = clock_();
    return true;
}

bool LiveJournal::Begin(const JournalHeader& header) {
    AddBlock(kHeaderBlock, EncodeHeader(header));
    if (!Sync())
        return false;
    // On POSIX systems pushing a new file does not also push its name in the folder; without this
    // step a power cut could lose the whole file.
    if (!file_.SyncFolder(path_)) {
        errorCode_ = file_.ErrorCode();
        error_ = file_.Error();
        Fail(false);
        return false;
    }
    return true;
}

void LiveJournal::AddBlock(char kind, const std::string& payload) {
    std::string block;
    block.reserve(kBlockOverhead + payload.size());
    PutU32(block, static_cast<uint32_t>(payload.size()));
    PutU8(block, static_cast<uint8_t>(kind));
    block += payload;
    // Computed before the checksum is appended, so it covers length, kind and payload, as the
    // reader expects.
    const uint32_t crc = Crc32(reinterpret_cast<const unsigned char*>(block.data()), block.size());
    PutU32(block, crc);
    pending_ += block;
    // Four full sample blocks make 65572 bytes and pass the 65536 limit, so a long burst is
    // written out before the tick ends.
    if (pending_.size() >= kPendingLimit)
        WriteOut();
}

void LiveJournal::EndSamples() {
    if (samples_.empty())
        return;
    std::string payload;
    // samples_ is emptied before AddBlock, which may call WriteOut. Every sample counted in
    // pendingSamples_ is then in pending_, and written_ stays exact.
    payload.swap(samples_);
    AddBlock(kSampleBlock, payload);
}

void LiveJournal::Sample(const RawSample& sample) {
    if (!file_.IsOpen() || failed_)
        return;
    PutU16(samples_, sample.flow);
    PutU16(samples_, sample.pressure);
    ++pendingSamples_;
    if (samples_.size() >= kMaxPayload)
        EndSamples();
}

void LiveJournal::Gap(int64_t samples) {
    if (!file_.IsOpen() || failed_ || samples <= 0)
        return;
    // Samples that came before the gap must be in an earlier block; otherwise the replay would put
    // them after it and shift their times.
    EndSamples();
    std::string payload;
    PutI64(payload, samples);
    AddBlock(kGapBlock, payload);
    gapUnsynced_ = true;
}

void LiveJournal::WriteOut() {
    if (pending_.empty() || failed_ || !file_.IsOpen()) {
        // Blocks that can no longer be written are dropped, so memory does not grow while the run
        // is coming to its stop.
        pending_.clear();
        return;
    }
    const int64_t size = static_cast<int64_t>(pending_.size());
    // More room first; a disk that has none left stops the run while the room there is still
    // takes these blocks and the stop's.
    if (!stop_) {
        static const std::string zeros(static_cast<size_t>(kReserveStep), '\0');
        // With 65536 bytes reserved, end_ at 33000 and 4000 bytes to write, 28536 would remain.
        // That is below 32768, so another 65536 zero bytes are added first.
        while (reserved_ - end_ - size < kReserveLow) {
            if (!WriteAt(reserved_, zeros.data(), zeros.size())) {
                // Not the end yet: the blocks in hand are still tried below in the room that is
                // left. With stop_ set, later calls skip reserving.
                Fail(true);
                break;
            }
            reserved_ += kReserveStep;
        }
    }
    // Blocks must stay inside the reserved room, also after a failed reservation.
    if (end_ + size > reserved_ || !WriteAt(end_, pending_.data(), pending_.size())) {
        // A reason already noted, such as that of the failed reservation, is kept.
        if (error_.empty()) {
            errorCode_ = ENOSPC;
            error_ = std::strerror(ENOSPC);
        }
        Fail(false);
        pending_.clear();
        return;
    }
    end_ += size;
    // Counted only after the write succeeded, so Samples() does not include samples that were
    // lost.
    written_ += pendingSamples_;
    pendingSamples_ = 0;
    unsynced_ = true;
    pending_.clear();
}

void LiveJournal::Tick() {
    if (!file_.IsOpen() || failed_)
        return;
    EndSamples();
    WriteOut();
    // Without new bytes there is no push. With the last push at 10000 ms, a tick at 11900 leaves
    // the bytes waiting and one at 12000 pushes them; a gap or a needed stop does not wait.
    if (unsynced_ && (gapUnsynced_ || stop_ || clock_() - lastSyncMs_ >= kJournalSyncMs))
        Sync();
}

bool LiveJournal::Sync() {
    if (!file_.IsOpen() || failed_)
        return false;
    EndSamples();
    WriteOut();
    // WriteOut returns nothing, so its failure shows only in failed_.
    if (failed_)
        return false;
    if (!file_.Sync()) {
        errorCode_ = file_.ErrorCode();
        error_ = file_.Error();
        // What a failed push left on the disk is not known: nothing more is trusted to it.
        Fail(false);
        return false;
    }
    ++syncs_;
    lastSyncMs_ = clock_();
    unsynced_ = false;
    gapUnsynced_ = false;
    return true;
}

bool LiveJournal::Remove(std::string* error) {
    if (!file_.IsOpen())
        return false;
    pending_.clear();
    samples_.clear();
    // The file is removed while its lock is still held, so another program cannot take the journal
    // in between.
    const bool removed = RemoveFile(path_, error);
    file_.Close();
    return removed;
}

std::unique_ptr<HeldJournal> LiveJournal::Keep() {
    if (!file_.IsOpen())
        return nullptr;
    if (!failed_)
        Sync();
    // The lock moves along with the file, so others still see the journal as Busy. It is passed as
    // not damaged, so HeldJournal::Remove deletes it and does not set it aside.
    return std::make_unique<HeldJournal>(std::move(file_), path_, false);
}

// ------------------------------------------------------------------------ finding

std::string JournalFolder(const std::string& dataFolder) {
    return dataFolder + "/journals";
}

std::string JournalPathBeside(const std::string& output) {
    // A name of up to 255 bytes is a valid output: its journal's name is cut (at the start of
    // a UTF-8 character) to leave room for the ending.
    static const std::string kEnding = ".journal";
    constexpr size_t kLongestName = 255;
    const size_t slash = output.find_last_of("/\\");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string path = output;
    if (path.size() - nameStart + kEnding.size() > kLongestName) {
        // A name of 250 bytes would grow to 258 with the ending, so it is cut to 247.
        size_t cut = nameStart + kLongestName - kEnding.size();
        // path[cut] is the first byte dropped. If it is a UTF-8 continuation byte (10xxxxxx), the
        // cut would split a character, so it moves back to that character's first byte, which is
        // dropped as well.
        while (cut > nameStart && (static_cast<unsigned char>(path[cut]) & 0xC0) == 0x80)
            --cut;
        path.resize(cut);
    }
    return path + kEnding;
}

HeldJournal::HeldJournal(LockedFile&& file, std::string path, bool damaged)
    : file_(std::move(file)), path_(std::move(path)), damaged_(damaged) {}

HeldJournal::~HeldJournal() = default;

bool HeldJournal::Remove(std::string* error) {
    bool done = false;
    if (!damaged_) {
        done = RemoveFile(path_, error);
    } else {
        // Tries "<path>.damaged", then "-2" up to "-100" behind it, until a rename succeeds.
        for (int n = 1; n <= 100 && !done; ++n) {
            const std::string aside =
                path_ + ".damaged" + (n == 1 ? std::string() : "-" + std::to_string(n));
            done = RenameFileTo(path_, aside, error);
        }
    }
    // The lock is given up even when the file could not be removed or renamed.
    file_.Close();
    return done;
}

namespace {

// Opens and locks the journal at `path` and reads it; `file` holds it when it could be read.
JournalContents OpenAndRead(const std::string& path, LockedFile& file, bool withRecording) {
    JournalContents c;
    switch (file.OpenExisting(path)) {
    case LockedFile::Outcome::Ok:
        break;
    case LockedFile::Outcome::Busy:
        c.state = JournalState::Busy;
        return c;
    default:
        c.state = file.ErrorCode() == ENOENT ? JournalState::Missing : JournalState::Unreadable;
        c.error = file.Error();
        return c;
    }
    std::string bytes;
    // A file that cannot be read is closed again, so for the callers an open `file` means that the
    // journal was read and is held.
    if (!file.ReadAll(bytes, kJournalReadLimit)) {
        c.state = JournalState::Unreadable;
        c.error = file.Error();
        file.Close();
        return c;
    }
    return ReadJournal(bytes, withRecording);
}

} // namespace

JournalContents LookAtJournal(const std::string& path, bool removeEmpty) {
    LockedFile file;
    // Read without building the recording, which is enough for the state, header and counts. The
    // lock lasts only until `file` goes at the return.
    JournalContents c = OpenAndRead(path, file, false);
    // Only the lock's holder writes the magic line: one that no one holds now is done with.
    if (removeEmpty && c.state == JournalState::Empty && c.ours && file.IsOpen())
        RemoveFile(path);
    return c;
}

std::vector<WaitingJournal> FindWaitingJournals(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<WaitingJournal> found;
    std::error_code ec;
    // The error_code forms report trouble without throwing; a folder that does not exist gives an
    // empty list.
    for (fs::directory_iterator it(fs::u8path(folder), ec), end; !ec && it != end;
         it.increment(ec)) {
        const fs::path& p = it->path();
        // A journal set aside ends in ".damaged" or ".damaged-2", so its extension differs and it
        // is not offered again.
        if (p.extension() != ".journal" || !it->is_regular_file(ec))
            continue;
        WaitingJournal w;
        w.path = p.u8string();
        w.contents = LookAtJournal(w.path, true);
        const JournalState s = w.contents.state;
        if (s == JournalState::Busy || s == JournalState::Missing || s == JournalState::Empty)
            continue;
        found.push_back(std::move(w));
    }
    // Files refused for their magic line or version have no decoded header and a start of 0, so
    // they come first. Equal starts go by path, which makes the order independent of how the
    // folder lists its files.
    std::stable_sort(found.begin(), found.end(),
                     [](const WaitingJournal& a, const WaitingJournal& b) {
                         if (a.contents.header.startUtcMs != b.contents.header.startUtcMs)
                             return a.contents.header.startUtcMs < b.contents.header.startUtcMs;
                         return a.path < b.path;
                     });
    return found;
}

JournalContents TakeJournal(const std::string& path, std::unique_ptr<HeldJournal>& held) {
    // Whatever the caller held is let go first; if it was this same journal, its own lock would
    // otherwise stand in the way.
    held.reset();
    LockedFile file;
    JournalContents c = OpenAndRead(path, file, true);
    // Held also when the contents were refused. The damaged flag decides whether
    // HeldJournal::Remove later deletes the file or renames it.
    if (file.IsOpen())
        held =
            std::make_unique<HeldJournal>(std::move(file), path, c.state == JournalState::Damaged);
    return c;
}
