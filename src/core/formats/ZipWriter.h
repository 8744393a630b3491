#pragma once
// A zip file written straight into a SafeFile, one part after the other, each deflated as its
// bytes come. A long part is cut into blocks that several threads deflate side by side, each
// block primed with the 32 KiB before it and ended on a byte boundary, so that the blocks put
// together in order are one ordinary deflate stream (no reader can tell); no more than a few
// blocks are held at any time. The sizes and CRC of a part follow its bytes (a data
// descriptor), and the central directory takes zip64 records where offsets or counts pass what
// a plain zip file holds.

#include "files/SafeFile.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class ZipWriter {
public:
    // Writes into file, which is open and stays so while this exists. threads: how many deflate
    // blocks beside the caller (0: the caller deflates every block itself).
    explicit ZipWriter(SafeFile& file, unsigned threads = DefaultThreads());
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // A part: its name, its bytes, its end. Parts come one at a time.
    void Begin(const std::string& name);
    void Write(const char* data, size_t size);
    void Write(const std::string& text) { Write(text.data(), text.size()); }
    void End();
    // The central directory after the last part. The file's Ok() tells whether all went to it;
    // Error() holds a failure of the zip's own (a part too large for it).
    bool Finish();
    const std::string& Error() const { return error; }

    // One thread fewer than the machine has cores, at most 15.
    static unsigned DefaultThreads();

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
    std::string error;
};
