// The workbook read back: its zip directory, every part inflated with its size and CRC
// checked, every XML part well-formed, and the rows of each sheet counted. libxlsxwriter has
// no reader; this is a small one of what the check needs.
#include "formats/Verify.h"

#include "files/SafeFile.h"
#include "formats/XmlCheck.h"
#include "i18n/Translate.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

std::string U8(const wxString& s) {
    return std::string(s.utf8_str());
}

// Lets File close itself on each early return; unique_ptr does not call it for a null pointer.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// These readers put the value together byte by byte, so they work at any alignment and on any host
// byte order, as zip fields need.
uint16_t Le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint64_t Le64(const unsigned char* p) {
    return Le32(p) | (static_cast<uint64_t>(Le32(p + 4)) << 32);
}

// Leaves the file position just behind the bytes read, which Inflate relies on; a short read
// counts as failure. The 64-bit seeks let it reach past 2 GB.
bool ReadAt(FILE* f, uint64_t offset, void* into, size_t size) {
#ifdef _WIN32
    if (_fseeki64(f, static_cast<__int64>(offset), SEEK_SET) != 0)
        return false;
#else
    if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0)
        return false;
#endif
    return std::fread(into, 1, size, f) == size;
}

// Moves the file position to the end. A seek that fails gives 0, which ReadDirectory rejects as
// too short.
uint64_t FileSize(FILE* f) {
#ifdef _WIN32
    if (_fseeki64(f, 0, SEEK_END) != 0)
        return 0;
    return static_cast<uint64_t>(_ftelli64(f));
#else
    if (fseeko(f, 0, SEEK_END) != 0)
        return 0;
    const off_t size = ftello(f);
    return size < 0 ? 0 : static_cast<uint64_t>(size);
#endif
}

// An entry as the central directory describes it. The sizes and local, the offset of the entry's
// local header, are 64 bits wide to take zip64 values.
struct ZipEntry {
    std::string name;
    uint16_t method = 0;
    uint32_t crc = 0;
    uint64_t compressed = 0, size = 0, local = 0;
};

// The central directory (zip64 where the sizes need it).
bool ReadDirectory(FILE* f, std::vector<ZipEntry>& entries) {
    const uint64_t fileSize = FileSize(f);
    if (fileSize < 22)
        return false;
    // The end record is 22 bytes and may be followed by a comment of up to 65535, so its signature
    // lies somewhere in this tail.
    const uint64_t tail = std::min<uint64_t>(fileSize, 22 + 65535);
    std::vector<unsigned char> end(static_cast<size_t>(tail));
    if (!ReadAt(f, fileSize - tail, end.data(), end.size()))
        return false;
    // The search runs backwards from the last place the record fits: in a file of 1000 bytes it
    // starts at 978, where a record without a comment stands.
    size_t at = end.size() - 22;
    while (Le32(&end[at]) != 0x06054b50) {
        if (at == 0)
            return false;
        --at;
    }
    const uint64_t endOffset = fileSize - tail + at;
    uint64_t count = Le16(&end[at + 10]);
    uint64_t dirSize = Le32(&end[at + 12]);
    uint64_t dirOffset = Le32(&end[at + 16]);
    if (endOffset >= 20) {
        unsigned char locator[20];
        // A zip64 file has a 20-byte locator right before the end record, giving the offset of a
        // larger record. That record's 64-bit count, size and offset then replace all three values
        // read above.
        if (ReadAt(f, endOffset - 20, locator, sizeof locator) && Le32(locator) == 0x07064b50) {
            unsigned char record[56];
            if (!ReadAt(f, Le64(locator + 8), record, sizeof record) || Le32(record) != 0x06064b50)
                return false;
            count = Le64(record + 32);
            dirSize = Le64(record + 40);
            dirOffset = Le64(record + 48);
        }
    }
    // The directory has to lie before the end record, and the cap of 2 GiB keeps a damaged size
    // from asking for a huge allocation.
    if (dirOffset + dirSize > endOffset || dirSize > (uint64_t{1} << 31))
        return false;
    std::vector<unsigned char> dir(static_cast<size_t>(dirSize));
    if (!ReadAt(f, dirOffset, dir.data(), dir.size()))
        return false;
    size_t p = 0;
    for (uint64_t i = 0; i < count; ++i) {
        // The fixed part of a directory entry is 46 bytes; it must fit before its fields are read.
        if (p + 46 > dir.size() || Le32(&dir[p]) != 0x02014b50)
            return false;
        ZipEntry e;
        e.method = Le16(&dir[p + 10]);
        e.crc = Le32(&dir[p + 16]);
        e.compressed = Le32(&dir[p + 20]);
        e.size = Le32(&dir[p + 24]);
        const size_t nameLen = Le16(&dir[p + 28]), extraLen = Le16(&dir[p + 30]),
                     commentLen = Le16(&dir[p + 32]);
        e.local = Le32(&dir[p + 42]);
        // The three variable lengths come from the file, so they are checked before the name is
        // copied out.
        if (p + 46 + nameLen + extraLen + commentLen > dir.size())
            return false;
        e.name.assign(reinterpret_cast<const char*>(&dir[p + 46]), nameLen);
        // The zip64 extra field holds, in this order, the values given as 0xFFFFFFFF.
        for (size_t x = p + 46 + nameLen; x + 4 <= p + 46 + nameLen + extraLen;) {
            const uint16_t id = Le16(&dir[x]), len = Le16(&dir[x + 2]);
            if (id == 0x0001) {
                size_t v = x + 4;
                // A value that fits its 32-bit field is left out here. If only size and local are
                // 0xFFFFFFFF, the first 8 bytes are the size and the next 8 the offset.
                for (uint64_t* field : {&e.size, &e.compressed, &e.local}) {
                    if (*field == 0xFFFFFFFFu && v + 8 <= x + 4 + len) {
                        *field = Le64(&dir[v]);
                        v += 8;
                    }
                }
            }
            x += 4 + len;
        }
        entries.push_back(std::move(e));
        p += 46 + nameLen + extraLen + commentLen;
    }
    return true;
}

// Hands the entry's bytes to sink as they inflate; false when they do not come to the size
// and CRC the directory gives, or sink refuses them.
bool Inflate(FILE* f, const ZipEntry& e, const std::function<bool(const char*, size_t)>& sink) {
    unsigned char local[30];
    if (!ReadAt(f, e.local, local, sizeof local) || Le32(local) != 0x04034b50)
        return false;
    // The local header's own name and extra lengths are used, since its extra field can differ in
    // length from the directory's.
    const uint64_t start = e.local + 30 + Le16(local + 26) + Le16(local + 28);
    // A read of no bytes only moves the file to the start of the data. The freads below go on from
    // there, so sink must not touch f.
    if (!ReadAt(f, start, local, 0))
        return false;
    // 0 is a part stored as it is, 8 a deflated one.
    if (e.method != 0 && e.method != 8)
        return false;
    z_stream z = {};
    // Negative window bits tell zlib that this is raw deflate data, without the zlib header and
    // checksum; the zip directory holds the CRC instead.
    if (e.method == 8 && inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    // Frees zlib's state on every way out of the function; for a stored part nothing was set up,
    // so on is false.
    struct End {
        z_stream* z;
        bool on;
        ~End() {
            if (on)
                inflateEnd(z);
        }
    } end{&z, e.method == 8};
    std::vector<unsigned char> in(1 << 16), out(1 << 17);
    uint64_t left = e.compressed, produced = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    int status = Z_OK;
    // A deflated part is finished only when zlib says so, even with no bytes left to read; a
    // stored one ends with its bytes.
    while (left > 0 || (e.method == 8 && status != Z_STREAM_END)) {
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(left, in.size()));
        if (chunk > 0 && std::fread(in.data(), 1, chunk, f) != chunk)
            return false;
        left -= chunk;
        if (e.method == 0) {
            crc = crc32_z(crc, in.data(), chunk);
            produced += chunk;
            if (!sink(reinterpret_cast<const char*>(in.data()), chunk))
                return false;
            continue;
        }
        z.next_in = in.data();
        z.avail_in = static_cast<uInt>(chunk);
        // A chunk of 64 KB can inflate to far more than the 128 KB of out, so inflate is called
        // again as long as it fills the buffer.
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            status = inflate(&z, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
                return false;
            const size_t got = out.size() - z.avail_out;
            crc = crc32_z(crc, out.data(), got);
            produced += got;
            if (got > 0 && !sink(reinterpret_cast<const char*>(out.data()), got))
                return false;
            // No progress is possible without more input; the outer loop reads the next chunk.
            if (status == Z_BUF_ERROR && got == 0)
                break;
        } while (z.avail_out == 0 && status != Z_STREAM_END);
        if (chunk == 0 && status != Z_STREAM_END)
            return false; // the compressed bytes end before the stream does
    }
    // Input left over in z means that bytes follow the end of the deflate stream inside the entry,
    // which fails too.
    return produced == e.size && crc == e.crc && (e.method == 0 || z.avail_in == 0);
}

// The same for a long part, inflated on a thread of its own while sink takes what is ready:
// the check of a part's bytes and their inflating go side by side.
bool InflateBeside(FILE* f, const ZipEntry& e,
                   const std::function<bool(const char*, size_t)>& sink) {
    // Pieces are 256 KB or somewhat more, and at most 4 wait in the queue, so a long part never
    // sits in memory whole. Parts under 1 MiB are not worth a thread.
    constexpr size_t kPiece = 1 << 18, kPieces = 4;
    if (e.size < 4 * kPiece)
        return Inflate(f, e, sink);
    // The mutex guards the queue, the spare buffers and the three flags. Until the join, f belongs
    // to the inflating thread, while sink runs only on the calling one.
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::vector<char>> ready;
    std::vector<std::vector<char>> spare;
    bool finished = false, refused = false, inflated = false;
    std::thread inflating([&] {
        std::vector<char> piece;
        // Queues the filled piece, waiting while the queue is full. False after a refusal makes
        // Inflate stop early, as its sink has then refused.
        auto hand = [&]() {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return refused || ready.size() < kPieces; });
            if (refused)
                return false;
            ready.push_back(std::move(piece));
            changed.notify_all();
            // Buffers that the other side has emptied come back through spare, and clear keeps
            // their capacity, so few new allocations are needed.
            piece = spare.empty() ? std::vector<char>() : std::move(spare.back());
            if (!spare.empty())
                spare.pop_back();
            piece.clear();
            return true;
        };
        bool ok = Inflate(f, e, [&](const char* data, size_t size) {
            piece.insert(piece.end(), data, data + size);
            return piece.size() < kPiece || hand();
        });
        // The last piece is usually shorter than kPiece and has not been handed over yet.
        if (ok && !piece.empty())
            ok = hand();
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the same lock as finished, so that a reader who sees the end also sees the
        // result.
        inflated = ok;
        finished = true;
        changed.notify_all();
    });
    bool accepted = true;
    for (;;) {
        std::vector<char> piece;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return finished || !ready.empty(); });
            // The wait ends with an empty queue only when the thread has finished; pieces still
            // queued at that time are taken first.
            if (ready.empty())
                break;
            piece = std::move(ready.front());
            ready.pop_front();
            changed.notify_all();
        }
        // The sink works without the lock, so inflating goes on meanwhile. After a refusal the
        // loop keeps emptying the queue, without calling sink again, until the thread has
        // finished.
        if (accepted && !sink(piece.data(), piece.size())) {
            accepted = false;
            std::lock_guard<std::mutex> lock(mutex);
            refused = true;
            changed.notify_all();
        }
        std::lock_guard<std::mutex> lock(mutex);
        spare.push_back(std::move(piece));
    }
    // The thread uses this function's locals, so it must end before they do; after the join
    // inflated can be read without the lock.
    inflating.join();
    return inflated && accepted;
}

bool EndsWith(const std::string& s, const char* end) {
    const size_t n = std::strlen(end);
    return s.size() >= n && s.compare(s.size() - n, n, end) == 0;
}

// A missing attribute gives the same empty string as an empty one.
std::string Attribute(const XmlCheck::Attributes& attributes, const char* name) {
    for (const auto& a : attributes)
        if (a.first == name)
            return a.second;
    return std::string();
}

// What the parts tell of the sheets, gathered while they are checked.
struct Parts : XmlCheck::Listener {
    enum class Kind { Other, Workbook, Relations, Sheet } kind = Kind::Other;
    std::string part;
    std::vector<std::pair<std::string, std::string>> sheets; // name, relation id
    std::map<std::string, std::string> targets;              // relation id -> part
    std::map<std::string, XlsxSheetRows> rows;               // part -> rows
    bool rowsInOrder = true;

    void Start(const std::string& name, const XmlCheck::Attributes& attributes,
               size_t depth) override {
        switch (kind) {
        case Kind::Sheet:
            // worksheet > sheetData > row
            if (depth == 3 && name == "row") {
                // One Parts listens to all parts in the order of the zip directory, so rows are
                // kept under the part's name and matched to sheet names later.
                XlsxSheetRows& r = rows[part];
                const uint64_t number =
                    std::strtoull(Attribute(attributes, "r").c_str(), nullptr, 10);
                // Numbers start at 1 and must rise: rows 1, 2 and 5 give rows = 3 and lastRow = 5.
                // A repeated number fails, and so does a missing one, which reads as 0.
                if (number <= r.lastRow)
                    rowsInOrder = false;
                r.lastRow = number;
                ++r.rows;
            }
            break;
        case Kind::Workbook:
            if (depth == 3 && name == "sheet")
                sheets.emplace_back(Attribute(attributes, "name"), Attribute(attributes, "r:id"));
            break;
        case Kind::Relations:
            if (depth == 2 && name == "Relationship")
                targets[Attribute(attributes, "Id")] = Attribute(attributes, "Target");
            break;
        case Kind::Other:
            break;
        }
    }
};

} // namespace

// Checks every part first and only then joins the sheets to their rows, as the workbook, its
// relations and the sheets may come in any order. The contents of sheets count only when it
// returns true, since a failure can leave some in it.
bool ReadXlsxSheets(const std::string& path, std::vector<XlsxSheetRows>& sheets, std::string& why) {
    sheets.clear();
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        why = ReadBackFailure(U8(wxString::Format(_("it cannot be opened: %s"),
                                                  wxString::FromUTF8(std::strerror(errno)))));
        return false;
    }
    std::vector<ZipEntry> entries;
    if (!ReadDirectory(f.get(), entries) || entries.empty()) {
        why = ReadBackFailure(U8(_("it is no whole zip file")));
        return false;
    }
    Parts parts;
    for (const ZipEntry& e : entries) {
        // Other parts, such as pictures, are only inflated and checked for size and CRC.
        const bool xml = EndsWith(e.name, ".xml") || EndsWith(e.name, ".rels");
        parts.part = e.name;
        // The relations of a sheet, under xl/worksheets/_rels/, end in .rels and so fall under
        // Other.
        parts.kind = e.name == "xl/workbook.xml"              ? Parts::Kind::Workbook
                     : e.name == "xl/_rels/workbook.xml.rels" ? Parts::Kind::Relations
                     : e.name.rfind("xl/worksheets/", 0) == 0 && EndsWith(e.name, ".xml")
                         ? Parts::Kind::Sheet
                         : Parts::Kind::Other;
        // Entered before the part is read, so that a sheet without rows is still found below, with
        // 0 rows.
        if (parts.kind == Parts::Kind::Sheet)
            parts.rows[e.name] = XlsxSheetRows();
        XmlCheck check(&parts);
        const bool inflated = InflateBeside(f.get(), e, [&](const char* data, size_t size) {
            return !xml || check.Feed(data, size);
        });
        // A refusal by Feed also makes InflateBeside return false, so the XML error is looked at
        // first. Finish is asked only of a part that inflated whole; one cut short is reported as
        // a broken zip file instead.
        if (xml && (!check.Error().empty() || (inflated && !check.Finish()))) {
            why = ReadBackFailure(U8(wxString::Format(_("the part %s is no well-formed XML"),
                                                      wxString::FromUTF8(e.name))));
            return false;
        }
        if (!inflated) {
            why = ReadBackFailure(U8(_("it is no whole zip file")));
            return false;
        }
    }
    for (const auto& [name, id] : parts.sheets) {
        auto target = parts.targets.find(id);
        std::string part = target == parts.targets.end() ? std::string() : target->second;
        // A target is either absolute, "/xl/worksheets/sheet1.xml", and loses its slash, or
        // relative to xl, "worksheets/sheet1.xml", and gains the folder. An unknown relation id
        // becomes "xl/", which matches no sheet.
        part = part.rfind('/', 0) == 0 ? part.substr(1) : "xl/" + part;
        const auto found = parts.rows.find(part);
        if (found == parts.rows.end()) {
            why = ReadBackFailure(U8(_("its sheets are not those written")));
            return false;
        }
        XlsxSheetRows sheet = found->second;
        sheet.name = name;
        sheets.push_back(sheet);
    }
    if (sheets.empty() || !parts.rowsInOrder) {
        why = ReadBackFailure(U8(_("its sheets are not those written")));
        return false;
    }
    return true;
}

// Sheets are compared by position, so the same sheets in another order fail as well.
bool VerifyXlsxFile(const std::string& path, const std::vector<XlsxSheetRows>& expected,
                    std::string& why) {
    std::vector<XlsxSheetRows> sheets;
    if (!ReadXlsxSheets(path, sheets, why))
        return false;
    if (sheets.size() != expected.size()) {
        why = ReadBackFailure(U8(_("its sheets are not those written")));
        return false;
    }
    for (size_t i = 0; i < sheets.size(); ++i) {
        if (sheets[i].name != expected[i].name) {
            why = ReadBackFailure(U8(_("its sheets are not those written")));
            return false;
        }
        if (!(sheets[i] == expected[i])) {
            // The count of rows, or where the same count ends.
            const bool counted = sheets[i].rows != expected[i].rows;
            // With 3 rows found and 3 written, the last at 4 instead of 5, the message gives 4 and
            // 5, as equal counts would explain nothing.
            why = ReadBackFailure(U8(wxString::Format(
                _("the sheet %s holds %llu rows, %llu were written"),
                wxString::FromUTF8(sheets[i].name),
                static_cast<unsigned long long>(counted ? sheets[i].rows : sheets[i].lastRow),
                static_cast<unsigned long long>(counted ? expected[i].rows
                                                        : expected[i].lastRow))));
            return false;
        }
    }
    return true;
}

bool CommitVerifiedXlsx(SafeFile& file, const std::vector<XlsxSheetRows>& written,
                        std::vector<XlsxSheetRows>* read) {
    return file.Commit([&](const std::string& temporary, std::string& why) {
        if (!VerifyXlsxFile(temporary, written, why))
            return false;
        // The check has just shown both lists to be equal, so written serves as what was read. It
        // is filled before Commit returns, so it does not tell whether the commit itself
        // succeeded.
        if (read)
            *read = written;
        return true;
    });
}
