/*
 * Converts text fields between file bytes and wxString. Decoding first tests the whole field for
 * well-formed UTF-8 and only if that fails maps it byte by byte through the Windows-1250 table, so
 * one bad sequence sends the entire field down the second path. Encoding always gives UTF-8.
 */
#include "recordings/TextCodec.h"

#include <cstdint>

namespace {

// Unicode for the bytes 0x80 to 0xFF of Windows-1250; 0 marks the undefined ones.
const uint16_t kWindows1250High[128] = {
    // 0x80
    0x20AC,
    0,
    0x201A,
    0,
    0x201E,
    0x2026,
    0x2020,
    0x2021, //
    0,
    0x2030,
    0x0160,
    0x2039,
    0x015A,
    0x0164,
    0x017D,
    0x0179,
    // 0x90
    0,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014, //
    0,
    0x2122,
    0x0161,
    0x203A,
    0x015B,
    0x0165,
    0x017E,
    0x017A,
    // 0xA0
    0x00A0,
    0x02C7,
    0x02D8,
    0x0141,
    0x00A4,
    0x0104,
    0x00A6,
    0x00A7, //
    0x00A8,
    0x00A9,
    0x015E,
    0x00AB,
    0x00AC,
    0x00AD,
    0x00AE,
    0x017B,
    // 0xB0
    0x00B0,
    0x00B1,
    0x02DB,
    0x0142,
    0x00B4,
    0x00B5,
    0x00B6,
    0x00B7, //
    0x00B8,
    0x0105,
    0x015F,
    0x00BB,
    0x013D,
    0x02DD,
    0x013E,
    0x017C,
    // 0xC0
    0x0154,
    0x00C1,
    0x00C2,
    0x0102,
    0x00C4,
    0x0139,
    0x0106,
    0x00C7, //
    0x010C,
    0x00C9,
    0x0118,
    0x00CB,
    0x011A,
    0x00CD,
    0x00CE,
    0x010E,
    // 0xD0
    0x0110,
    0x0143,
    0x0147,
    0x00D3,
    0x00D4,
    0x0150,
    0x00D6,
    0x00D7, //
    0x0158,
    0x016E,
    0x00DA,
    0x0170,
    0x00DC,
    0x00DD,
    0x0162,
    0x00DF,
    // 0xE0
    0x0155,
    0x00E1,
    0x00E2,
    0x0103,
    0x00E4,
    0x013A,
    0x0107,
    0x00E7, //
    0x010D,
    0x00E9,
    0x0119,
    0x00EB,
    0x011B,
    0x00ED,
    0x00EE,
    0x010F,
    // 0xF0
    0x0111,
    0x0144,
    0x0148,
    0x00F3,
    0x00F4,
    0x0151,
    0x00F6,
    0x00F7, //
    0x0159,
    0x016F,
    0x00FA,
    0x0171,
    0x00FC,
    0x00FD,
    0x0163,
    0x02D9,
};

} // namespace

// Walks one sequence at a time: the lead byte sets the length and the smallest value that length
// may carry. Empty input is valid.
bool IsValidUtf8(const char* data, size_t size) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(data);
    size_t i = 0;
    while (i < size) {
        unsigned c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        uint32_t cp, min;
        if ((c & 0xE0) == 0xC0) {
            extra = 1, cp = c & 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07, min = 0x10000;
        } else {
            // A continuation byte without a lead, or a byte from 0xF8 up.
            return false;
        }
        // The sequence needs extra + 1 bytes. Since i is below size, the subtraction cannot wrap.
        if (size - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // The minimum catches overlong forms: C0 80 decodes to 0, below 0x80.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

wxString DecodeWindows1250(const char* data, size_t size) {
    wxString text;
    text.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        unsigned char b = static_cast<unsigned char>(data[i]);
        if (b < 0x80) {
            text += wxUniChar(b);
        } else {
            uint16_t u = kWindows1250High[b - 0x80];
            text += wxUniChar(u ? u : 0xFFFD);
        }
    }
    return text;
}

wxString DecodeTextField(const char* data, size_t size) {
    // The test has to come first, because FromUTF8Unchecked does not validate. Windows-1250 bytes
    // that happen to form valid UTF-8 are therefore read as UTF-8.
    if (IsValidUtf8(data, size))
        return wxString::FromUTF8Unchecked(data, size);
    return DecodeWindows1250(data, size);
}

std::string EncodeTextField(const wxString& text) {
    wxScopedCharBuffer utf8 = text.utf8_str();
    // The explicit length keeps a NUL inside the text from ending it.
    return std::string(utf8.data(), utf8.length());
}
