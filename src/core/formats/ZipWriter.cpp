#include "formats/ZipWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr size_t kBlock = 256 * 1024; // a part's bytes deflated as one piece
constexpr size_t kWindow = 32 * 1024; // how far back deflate looks
constexpr uint32_t kMax32 = 0xFFFFFFFFu;

// One block of a part: the bytes before it that deflate may refer to, its own bytes, and what
// they deflate to.
struct Block {
    std::vector<unsigned char> in; // the primer, then the block's bytes
    size_t primer = 0;
    bool last = false; // the part's last block ends the deflate stream
    std::vector<unsigned char> out;
    uint32_t crc = 0;
    bool failed = false;
    bool done = false; // set by the thread that deflated it, under the lock

    size_t Size() const { return in.size() - primer; }
};

// A raw deflate stream (as zip holds it), reset for each block.
class Deflater {
public:
    Deflater() {
        ok = deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                          Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater() {
        if (ok)
            deflateEnd(&z);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void Run(Block& b) {
        const size_t size = b.Size();
        b.crc = static_cast<uint32_t>(crc32_z(0, b.in.data() + b.primer, size));
        b.failed = !ok || deflateReset(&z) != Z_OK ||
                   (b.primer > 0 &&
                    deflateSetDictionary(&z, b.in.data(), static_cast<uInt>(b.primer)) != Z_OK);
        if (b.failed)
            return;
        b.out.resize(deflateBound(&z, static_cast<uLong>(size)) + 64);
        z.next_in = b.in.data() + b.primer;
        z.avail_in = static_cast<uInt>(size);
        // A block that is not the last ends on a byte boundary with nothing pending, so that
        // the next one's bytes follow it as the same stream.
        const int flush = b.last ? Z_FINISH : Z_SYNC_FLUSH;
        size_t produced = 0;
        for (;;) {
            z.next_out = b.out.data() + produced;
            z.avail_out = static_cast<uInt>(b.out.size() - produced);
            const int status = deflate(&z, flush);
            produced = b.out.size() - z.avail_out;
            if (status == Z_STREAM_END || (!b.last && status == Z_OK && z.avail_out > 0))
                break;
            if (status != Z_OK && status != Z_BUF_ERROR) {
                b.failed = true;
                return;
            }
            b.out.resize(b.out.size() * 2);
        }
        b.out.resize(produced);
    }

private:
    z_stream z = {};
    bool ok = false;
};

void Put16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}
void Put64(std::string& s, uint64_t v) {
    Put32(s, static_cast<uint32_t>(v));
    Put32(s, static_cast<uint32_t>(v >> 32));
}

// Every part is dated 1980-01-01 00:00, the earliest a zip file can say: the workbook's bytes
// depend on nothing but what it holds.
constexpr uint32_t kDosTime = 0, kDosDate = (0 << 9) | (1 << 5) | 1;
constexpr uint32_t kDataDescriptor = 0x0008;

struct Entry {
    std::string name;
    uint64_t offset = 0, size = 0, compressed = 0;
    uint32_t crc = 0;
};

} // namespace

struct ZipWriter::Impl {
    Impl(SafeFile& f, unsigned t) : file(f), threads(t) {}
    ~Impl() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        work.notify_all();
        for (std::thread& t : pool)
            t.join();
    }

    SafeFile& file;
    const unsigned threads;
    uint64_t offset = 0; // bytes written so far
    std::vector<Entry> entries;
    bool inPart = false;
    bool tooLarge = false;      // a part past what its 32-bit sizes hold
    bool deflateFailed = false; // which zlib does only for want of memory

    // The part being written.
    Entry part;
    std::unique_ptr<Block> current;
    bool submitted = false; // a block of this part went to the threads

    // Blocks with the threads, in the order of the part; free blocks for reuse.
    std::deque<std::unique_ptr<Block>> pending;
    std::vector<std::unique_ptr<Block>> spare;
    std::deque<Block*> jobs;
    std::mutex mutex;
    std::condition_variable work, finished;
    bool stopping = false;
    std::vector<std::thread> pool;
    bool noThreads = false; // the system would start none
    Deflater own; // the caller's, for short parts and without threads

    void Out(const std::string& bytes) {
        file.Write(bytes);
        offset += bytes.size();
    }

    std::unique_ptr<Block> NewBlock() {
        std::unique_ptr<Block> b;
        if (spare.empty()) {
            b = std::make_unique<Block>();
            b->in.reserve(kWindow + kBlock);
        } else {
            b = std::move(spare.back());
            spare.pop_back();
        }
        b->in.clear();
        b->primer = 0;
        b->last = false;
        b->failed = false;
        b->done = false;
        return b;
    }

    // A deflated block into the file, in the part's order.
    void Emit(std::unique_ptr<Block> b) {
        file.Write(reinterpret_cast<const char*>(b->out.data()), b->out.size());
        offset += b->out.size();
        part.compressed += b->out.size();
        part.crc =
            static_cast<uint32_t>(crc32_combine(part.crc, b->crc, static_cast<z_off_t>(b->Size())));
        part.size += b->Size();
        if (b->failed)
            deflateFailed = true; // no whole part: the zip fails
        spare.push_back(std::move(b));
    }

    void Worker() {
        Deflater deflater;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            work.wait(lock, [&] { return stopping || !jobs.empty(); });
            if (stopping)
                return;
            Block* b = jobs.front();
            jobs.pop_front();
            lock.unlock();
            deflater.Run(*b);
            lock.lock();
            b->done = true;
            finished.notify_all();
        }
    }

    // Emits the blocks at the front that are done; with wait, the front one whatever it takes.
    void Drain(size_t keepAtMost) {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            while (!pending.empty() && pending.front()->done) {
                std::unique_ptr<Block> b = std::move(pending.front());
                pending.pop_front();
                lock.unlock();
                Emit(std::move(b));
                lock.lock();
            }
            if (pending.size() <= keepAtMost)
                return;
            finished.wait(lock, [&] { return pending.front()->done; });
        }
    }

    void Submit(std::unique_ptr<Block> b) {
        if (pool.empty() && threads > 0 && !noThreads)
            StartThreads();
        if (pool.empty()) {
            own.Run(*b);
            Emit(std::move(b));
            return;
        }
        submitted = true;
        {
            std::lock_guard<std::mutex> lock(mutex);
            jobs.push_back(b.get());
            pending.push_back(std::move(b));
        }
        work.notify_one();
        // Enough blocks in flight to keep every thread busy, and no more held.
        Drain(threads + 1);
    }

    // As many threads as the system gives, up to `threads`; with none, the caller deflates.
    void StartThreads() {
        try {
            for (unsigned i = 0; i < threads; ++i)
                pool.emplace_back([this] { Worker(); });
        } catch (const std::system_error&) {
            noThreads = pool.empty();
        }
    }

    // The current block is full: the next one starts with the 32 KiB before it.
    void Roll() {
        std::unique_ptr<Block> next = NewBlock();
        const size_t keep = std::min(kWindow, current->Size());
        next->in.insert(next->in.end(), current->in.end() - static_cast<std::ptrdiff_t>(keep),
                        current->in.end());
        next->primer = keep;
        std::unique_ptr<Block> full = std::move(current);
        current = std::move(next);
        Submit(std::move(full));
    }
};

ZipWriter::ZipWriter(SafeFile& file, unsigned threads)
    : impl(std::make_unique<Impl>(file, threads)) {}

ZipWriter::~ZipWriter() = default;

unsigned ZipWriter::DefaultThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::min(15u, cores > 1 ? cores - 1 : 0u);
}

void ZipWriter::Begin(const std::string& name) {
    Impl& d = *impl;
    d.part = Entry();
    d.part.name = name;
    d.part.offset = d.offset;
    d.part.crc = static_cast<uint32_t>(crc32_z(0, Z_NULL, 0));
    d.inPart = true;
    d.submitted = false;
    d.current = d.NewBlock();
    std::string header;
    Put32(header, 0x04034b50);
    Put16(header, 20); // version needed: deflate
    Put16(header, kDataDescriptor);
    Put16(header, 8); // deflated
    Put16(header, kDosTime);
    Put16(header, kDosDate);
    Put32(header, 0); // CRC and sizes: in the descriptor after the bytes
    Put32(header, 0);
    Put32(header, 0);
    Put16(header, static_cast<uint32_t>(name.size()));
    Put16(header, 0);
    header += name;
    d.Out(header);
}

void ZipWriter::Write(const char* data, size_t size) {
    Impl& d = *impl;
    if (!d.inPart || !d.file.Ok())
        return; // nothing more reaches the file: no use deflating it
    while (size > 0) {
        Block& b = *d.current;
        const size_t room = kBlock - b.Size();
        const size_t n = std::min(room, size);
        b.in.insert(b.in.end(), reinterpret_cast<const unsigned char*>(data),
                    reinterpret_cast<const unsigned char*>(data) + n);
        data += n;
        size -= n;
        if (b.Size() == kBlock)
            d.Roll();
    }
}

void ZipWriter::End() {
    Impl& d = *impl;
    if (!d.inPart)
        return;
    d.current->last = true;
    if (d.submitted) {
        d.Submit(std::move(d.current));
        d.Drain(0);
    } else {
        // A short part: no thread is worth waking for it.
        d.own.Run(*d.current);
        d.Emit(std::move(d.current));
    }
    d.inPart = false;
    if (d.part.size >= kMax32 || d.part.compressed >= kMax32)
        d.tooLarge = true;
    std::string descriptor;
    Put32(descriptor, 0x08074b50);
    Put32(descriptor, d.part.crc);
    Put32(descriptor, static_cast<uint32_t>(d.part.compressed));
    Put32(descriptor, static_cast<uint32_t>(d.part.size));
    d.Out(descriptor);
    d.entries.push_back(d.part);
}

bool ZipWriter::Finish() {
    Impl& d = *impl;
    End();
    const uint64_t directoryAt = d.offset;
    bool zip64 = d.entries.size() >= 0xFFFF;
    std::string directory;
    for (const Entry& e : d.entries) {
        const bool far = e.offset >= kMax32;
        zip64 = zip64 || far;
        Put32(directory, 0x02014b50);
        Put16(directory, far ? 45 : 20); // made by: MS-DOS, the version it needs
        Put16(directory, far ? 45 : 20);
        Put16(directory, kDataDescriptor);
        Put16(directory, 8);
        Put16(directory, kDosTime);
        Put16(directory, kDosDate);
        Put32(directory, e.crc);
        Put32(directory, static_cast<uint32_t>(e.compressed));
        Put32(directory, static_cast<uint32_t>(e.size));
        Put16(directory, static_cast<uint32_t>(e.name.size()));
        Put16(directory, far ? 12 : 0); // the zip64 field of the offset
        Put16(directory, 0);            // comment
        Put16(directory, 0);            // disk
        Put16(directory, 0);            // internal attributes
        Put32(directory, 0);            // external attributes
        Put32(directory, far ? kMax32 : static_cast<uint32_t>(e.offset));
        directory += e.name;
        if (far) {
            Put16(directory, 0x0001);
            Put16(directory, 8);
            Put64(directory, e.offset);
        }
        if (directory.size() >= (1 << 20)) {
            d.Out(directory);
            directory.clear();
        }
    }
    d.Out(directory);
    const uint64_t directorySize = d.offset - directoryAt;
    zip64 = zip64 || directoryAt >= kMax32 || directorySize >= kMax32;
    const uint64_t count = d.entries.size();
    std::string end;
    if (zip64) {
        const uint64_t recordAt = d.offset;
        Put32(end, 0x06064b50);
        Put64(end, 44); // the record's size after this field
        Put16(end, 45);
        Put16(end, 45);
        Put32(end, 0);
        Put32(end, 0);
        Put64(end, count);
        Put64(end, count);
        Put64(end, directorySize);
        Put64(end, directoryAt);
        Put32(end, 0x07064b50); // its locator
        Put32(end, 0);
        Put64(end, recordAt);
        Put32(end, 1);
    }
    Put32(end, 0x06054b50);
    Put16(end, 0);
    Put16(end, 0);
    Put16(end, static_cast<uint32_t>(std::min<uint64_t>(count, 0xFFFF)));
    Put16(end, static_cast<uint32_t>(std::min<uint64_t>(count, 0xFFFF)));
    Put32(end, static_cast<uint32_t>(std::min<uint64_t>(directorySize, kMax32)));
    Put32(end, static_cast<uint32_t>(std::min<uint64_t>(directoryAt, kMax32)));
    Put16(end, 0);
    d.Out(end);
    if (d.deflateFailed)
        error = std::strerror(ENOMEM);
    else if (d.tooLarge)
        error = std::strerror(EFBIG);
    return error.empty() && d.file.Ok();
}
