// The graph's pictures read back: a PNG chunk by chunk with its CRCs and its pixels inflated
// to the size its header gives, a Windows bitmap's headers against its length, an SVG
// document as well-formed XML with an <svg> root.
#include "formats/Verify.h"

#include "formats/XmlCheck.h"
#include "i18n/Translate.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

std::string U8(const wxString& s) {
    return std::string(s.utf8_str());
}

// PNG stores its numbers with the high byte first, bitmaps with the low byte first. Neither reader
// checks bounds: the caller makes sure that four bytes stand at the offset.
uint32_t Be32(const std::string& s, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data() + at);
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

uint32_t Le32(const std::string& s, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data() + at);
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// Returns true, with the reason in why, when the sizes differ. The size found is taken as long
// long so that both the unsigned fields of a PNG and the signed ones of a bitmap fit.
bool WrongSize(int width, int height, long long w, long long h, std::string& why) {
    if (w == width && h == height)
        return false;
    why = ReadBackFailure(U8(wxString::Format(
        _("the picture is %lld × %lld pixels, %d × %d were written"), w, h, width, height)));
    return true;
}

// The bytes the pixels of a non-interlaced PNG inflate to: a filter byte per line and the line.
bool PngPixelsWhole(const std::string& idat, uint32_t w, uint32_t h, int depth, int colour) {
    // Samples per pixel by PNG colour type: grey 1, RGB 3, palette index 1, grey with alpha 2, and
    // 4 for RGB with alpha.
    const int channels = colour == 0 ? 1 : colour == 2 ? 3 : colour == 3 ? 1 : colour == 4 ? 2 : 4;
    // Bits are rounded up to whole bytes for each line: 10 pixels of 1-bit grey take (10 + 7) / 8
    // = 2 bytes, 3 with the filter byte, so 20 such lines inflate to 60 bytes.
    const uint64_t line = (uint64_t{w} * channels * depth + 7) / 8;
    const uint64_t expected = (1 + line) * h;
    z_stream z = {};
    if (inflateInit(&z) != Z_OK)
        return false;
    std::vector<unsigned char> out(1 << 16);
    uint64_t produced = 0;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(idat.data()));
    z.avail_in = static_cast<uInt>(idat.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        status = inflate(&z, Z_NO_FLUSH);
        produced += out.size() - z.avail_out;
        // With room left in the output, a buffer error means the input ran out before the stream
        // ended, and going on would loop forever. With the output full it only asks for another
        // round, so the status is set back to Z_OK.
        if (status == Z_BUF_ERROR && z.avail_out != 0)
            break;
        if (status == Z_BUF_ERROR)
            status = Z_OK;
    }
    inflateEnd(&z);
    return status == Z_STREAM_END && produced == expected;
}

} // namespace

bool VerifyPngFile(const std::string& path, int width, int height, std::string& why) {
    std::string png;
    if (!ReadBackWhole(path, png, why))
        return false;
    auto broken = [&why] {
        why = ReadBackFailure(U8(_("it is no whole PNG picture")));
        return false;
    };
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    // The shortest start there can be: the 8 bytes of the signature and an IHDR chunk of 25, its
    // 13 bytes of data with length, type and CRC around them.
    if (png.size() < 8 + 25 || png.compare(0, 8, kSignature, 8) != 0)
        return broken();
    size_t at = 8;
    std::string idat;
    uint32_t w = 0, h = 0;
    int depth = 0, colour = 0, interlace = 0;
    bool header = false, end = false;
    // A chunk is a length, a type, the data and a CRC, each but the data 4 bytes long, hence the
    // 12 added to every length.
    while (!end) {
        if (at + 12 > png.size())
            return broken();
        const uint32_t length = Be32(png, at);
        // The test above keeps this subtraction from wrapping below zero.
        if (length > png.size() - at - 12)
            return broken();
        const std::string type = png.substr(at + 4, 4);
        // The CRC covers the type and the data but not the length, so it starts at at + 4 and runs
        // over length + 4 bytes.
        const uLong crc =
            crc32(0L, reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
        if (crc != Be32(png, at + 8 + length))
            return broken();
        if (type == "IHDR" && length >= 13) {
            w = Be32(png, at + 8);
            h = Be32(png, at + 12);
            depth = static_cast<unsigned char>(png[at + 16]);
            colour = static_cast<unsigned char>(png[at + 17]);
            interlace = static_cast<unsigned char>(png[at + 20]);
            header = true;
        } else if (type == "IDAT") {
            // The pixels are one zlib stream that may be split over several IDAT chunks, so they
            // are joined before inflating.
            idat.append(png, at + 8, length);
        } else if (type == "IEND") {
            end = true;
        }
        at += 12 + length;
    }
    // Nothing may follow the IEND chunk.
    if (!header || at != png.size())
        return broken();
    if (WrongSize(width, height, w, h, why))
        return false;
    // An interlaced picture is stored in several passes with lines of their own, which the
    // expected size does not cover; for it the chunks, their CRCs and the header's size are the
    // whole check.
    if (interlace == 0 && !PngPixelsWhole(idat, w, h, depth, colour))
        return broken();
    return true;
}

bool VerifyBmpFile(const std::string& path, int width, int height, std::string& why) {
    std::string bmp;
    if (!ReadBackWhole(path, bmp, why))
        return false;
    // 54 bytes are the file header of 14 and the information header of 40, which hold every field
    // read below.
    if (bmp.size() < 54 || bmp.compare(0, 2, "BM") != 0 || Le32(bmp, 2) != bmp.size()) {
        why = ReadBackFailure(U8(_("it is no whole Windows bitmap")));
        return false;
    }
    const long long w = static_cast<int32_t>(Le32(bmp, 18));
    // A negative height marks a bitmap stored from the top line down; its size is the absolute
    // value.
    const long long h = static_cast<int32_t>(Le32(bmp, 22));
    if (WrongSize(width, height, w, h < 0 ? -h : h, why))
        return false;
    const int bits =
        static_cast<unsigned char>(bmp[28]) | (static_cast<unsigned char>(bmp[29]) << 8);
    // Bitmap lines are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, so 16 bytes rather than 15.
    const uint64_t line = ((static_cast<uint64_t>(w) * bits + 31) / 32) * 4;
    const uint64_t offset = Le32(bmp, 10);
    if (offset + line * static_cast<uint64_t>(h < 0 ? -h : h) > bmp.size()) {
        why = ReadBackFailure(U8(_("it is no whole Windows bitmap")));
        return false;
    }
    return true;
}

bool VerifySvgFile(const std::string& path, std::string& why) {
    std::string svg;
    if (!ReadBackWhole(path, svg, why))
        return false;
    struct Root : XmlCheck::Listener {
        std::string name;
        void Start(const std::string& element, const XmlCheck::Attributes&, size_t depth) override {
            // Depth 1 is the root element; the names of elements inside it are ignored.
            if (depth == 1)
                name = element;
        }
    } root;
    XmlCheck check(&root);
    if (!check.Feed(svg.data(), svg.size()) || !check.Finish() || root.name != "svg") {
        why = ReadBackFailure(U8(_("it is no well-formed SVG document")));
        return false;
    }
    return true;
}
