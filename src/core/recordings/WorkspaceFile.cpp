/*
 * Turns recordings into the line-based workspace text and saves it through SafeFile. Saving in one
 * call, saving one recording at a time and fingerprinting without a file all share the same record
 * code and buffered output, which counts length and CRC as it goes. They therefore give the same
 * bytes for the same recordings and announced count. On commit the temporary file is checked
 * against that fingerprint, so the last partial block must be flushed before the fingerprint is
 * taken.
 */
#include "recordings/WorkspaceFile.h"

#include "files/SafeFile.h"
#include "formats/Verify.h"
#include "recordings/TextCodec.h"

#include <zlib.h>

#include <charconv>
#include <cstring>
#include <memory>
#include <vector>

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

// Collects output in a block and hands full blocks to the file (or keeps everything in memory
// when there is no file and keep is set), counting them into the fingerprint. Numbers go
// straight into the block with std::to_chars, which gives the bytes printf's "%d" and "%f"
// give, several times faster.
class Output {
public:
    // With no target and keep false, the bytes are counted and then dropped.
    explicit Output(SafeFile* target, bool keep = true) : file(target), keeping(keep) {
        block.resize(kBlock + kMargin);
    }

    void Text(const std::string& s) { Bytes(s.data(), s.size()); }
    void Bytes(const char* data, size_t size) {
        if (used + size > kBlock) {
            Flush();
            // A piece longer than a block goes out directly, after the flush above so that the
            // order holds.
            if (size > kBlock) {
                Emit(data, size);
                return;
            }
        }
        std::memcpy(&block[used], data, size);
        used += size;
    }
    void Char(char c) {
        Room();
        block[used++] = c;
    }
    void Int(long long v) {
        Room();
        // to_chars adds no NUL and returns the end of what it wrote, which becomes the new fill
        // level. Room has left at least 128 bytes for it.
        used = static_cast<size_t>(std::to_chars(&block[used], block.data() + block.size(), v).ptr -
                                   block.data());
    }
    // "%f" of a float, which printf receives promoted to double.
    void Fixed(float v) {
        Room();
        // to_chars writes a decimal point whatever the locale: 0.5 becomes "0.500000".
        used =
            static_cast<size_t>(std::to_chars(&block[used], block.data() + block.size(),
                                              static_cast<double>(v), std::chars_format::fixed, 6)
                                    .ptr -
                                block.data());
    }
    void Flush() {
        Emit(block.data(), used);
        used = 0;
    }
    std::string& Kept() { return kept; }
    // What was handed on so far.
    WorkspaceFingerprint Fingerprint(size_t recordings) const {
        // Bytes still waiting in the block are not in these figures; callers flush first.
        WorkspaceFingerprint f;
        f.bytes = bytes;
        f.crc = static_cast<uint32_t>(crc);
        f.recordings = recordings;
        return f;
    }

private:
    // Room for one number: "%f" of the largest float is 46 characters.
    static constexpr size_t kBlock = 1 << 16;
    static constexpr size_t kMargin = 128;

    void Room() {
        // A block filled to exactly 65536 bytes still takes one more number, in the margin behind
        // it; only beyond that is it flushed.
        if (used > kBlock)
            Flush();
    }
    void Emit(const char* data, size_t size) {
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(data), size);
        bytes += size;
        if (file)
            file->Write(data, size);
        else if (keeping)
            kept.append(data, size);
    }

    // Not owned; it must outlive this object.
    SafeFile* file;
    bool keeping;
    std::vector<char> block;
    size_t used = 0;
    std::string kept;
    uLong crc = crc32(0L, Z_NULL, 0);
    uint64_t bytes = 0;
};

void WriteHeader(Output& out, size_t count) {
    out.Int(kWorkspaceFormat);
    out.Char('\n');
    out.Int(static_cast<long long>(count));
    out.Char('\n');
}

// The synced temporary file must read back as what was written.
SafeFile::Check ReadsBackAs(const WorkspaceFingerprint& written) {
    return [written](const std::string& temporary, std::string& why) {
        return VerifyWorkspaceFile(temporary, written, why);
    };
}

void WriteTextBox(Output& out, const wxString& text) {
    // One number per UTF-16 code unit, then 0. A NUL inside the text would end it early and
    // shift every later field, so it is left out.
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
        uint32_t c = static_cast<uint32_t>((*it).GetValue());
        if (c == 0)
            continue;
        // Split into a surrogate pair, so files agree whether wxString holds UTF-16 or whole code
        // points: U+1F600 is written as "55357 56832 ".
        if (c >= 0x10000 && c <= 0x10FFFF) {
            c -= 0x10000;
            out.Int(0xD800 + (c >> 10));
            out.Char(' ');
            out.Int(0xDC00 + (c & 0x3FF));
        } else {
            // A value beyond Unicode's range becomes the replacement character, 65533.
            out.Int(c > 0xFFFF ? 0xFFFD : c);
        }
        out.Char(' ');
    }
    out.Bytes("0 \n", 3);
}

// Fields carry no names, only their place, so adding or swapping one changes the format for its
// readers. The calibration bytes, memoryEnd and the two measurement texts are not written.
void WriteRecord(Output& out, const Storage& s) {
    out.Text(EncodeTextField(s.title));
    out.Char('\n');
    out.Text(EncodeTextField(s.startText));
    out.Char('\n');
    out.Text(EncodeTextField(s.note));
    out.Char('\n');
    out.Int(s.serial);
    out.Char('\n');
    WriteTextBox(out, s.textBox);
    out.Int(s.textBoxX);
    out.Char(' ');
    out.Int(s.textBoxY);
    out.Char('\n');
    out.Fixed(s.targetFlow);
    out.Char('\n');
    out.Int(s.interval);
    out.Char('\n');
    out.Int(s.pressureUnit);
    out.Char('\n');
    out.Int(s.metric);
    out.Char(' ');
    out.Int(s.flowUnit);
    out.Char('\n');
    out.Int(s.spareFlag ? 1 : 0);
    out.Char('\n');
    // The length of time stands for all four vectors; the loop indexes the others without a check,
    // so they must be as long.
    const int32_t count = s.GetSampleCount();
    out.Int(count);
    out.Char('\n');
    for (int32_t i = 0; i < count; ++i) {
        out.Fixed(s.time[i]);
        out.Char(' ');
        out.Fixed(s.flow[i]);
        out.Char(' ');
        out.Fixed(s.pressure[i]);
        out.Char(' ');
        out.Fixed(s.volume[i]);
        out.Char('\n');
    }
}

void WriteAll(Output& out, const Workspace& workspace) {
    WriteHeader(out, workspace.size());
    for (const Storage& s : workspace)
        WriteRecord(out, s);
    // Without this the last partial block would be missing from both the output and the
    // fingerprint.
    out.Flush();
}

} // namespace

std::string FormatWorkspace(const Workspace& workspace) {
    Output out(nullptr);
    WriteAll(out, workspace);
    return std::move(out.Kept());
}

bool WriteWorkspaceFile(const std::string& path, const Workspace& workspace, std::string* error) {
    SafeFile file(path, SafeFile::Lines::Platform);
    bool ok = file.Open();
    if (ok) {
        Output out(&file);
        WriteAll(out, workspace);
        ok = file.Commit(ReadsBackAs(out.Fingerprint(workspace.size())));
    }
    // error may be null, and is left untouched on success.
    if (!ok && error)
        *error = file.Error();
    return ok;
}

struct WorkspaceFileWriter::Impl {
    explicit Impl(const std::string& path) : file(path), out(&file) {}
    // Declared before out, which holds its address: members are built in this order and destroyed
    // in reverse.
    SafeFile file;
    Output out;
    size_t added = 0;
};

WorkspaceFileWriter::WorkspaceFileWriter(const std::string& path)
    : impl(std::make_unique<Impl>(path)) {}

// Defined here because unique_ptr needs the complete Impl to delete it.
WorkspaceFileWriter::~WorkspaceFileWriter() = default;

bool WorkspaceFileWriter::Open(size_t count) {
    if (!impl->file.Open())
        return false;
    // The count goes out ahead of the records, so it must be the number of Add calls to come.
    WriteHeader(impl->out, count);
    return true;
}

void WorkspaceFileWriter::Add(const Storage& recording) {
    WriteRecord(impl->out, recording);
    ++impl->added;
}

bool WorkspaceFileWriter::Commit() {
    impl->out.Flush();
    return impl->file.Commit(ReadsBackAs(impl->out.Fingerprint(impl->added)));
}

const std::string& WorkspaceFileWriter::Error() const {
    return impl->file.Error();
}

struct WorkspaceFingerprinter::Impl {
    Impl() : out(nullptr, false) {}
    Output out;
    size_t added = 0;
};

WorkspaceFingerprinter::WorkspaceFingerprinter(size_t count) : impl(std::make_unique<Impl>()) {
    WriteHeader(impl->out, count);
}

WorkspaceFingerprinter::~WorkspaceFingerprinter() = default;

void WorkspaceFingerprinter::Add(const Storage& recording) {
    WriteRecord(impl->out, recording);
    ++impl->added;
}

WorkspaceFingerprint WorkspaceFingerprinter::Result() {
    // A repeated call gives the same result, since flushing an empty block changes neither length
    // nor CRC.
    impl->out.Flush();
    return impl->out.Fingerprint(impl->added);
}

wxString AppendExtensionIfMissing(const wxString& path, const wxString& ext) {
    return path.Contains(ext) ? path : path + ext;
}
