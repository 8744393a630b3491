// GeoJSON and PDF files read back: the GeoJSON parsed with its features counted, the PDF
// whole (its header, its cross-reference table where startxref says, its end) with its pages
// counted.
#include "formats/Verify.h"

#include "i18n/Translate.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

std::string U8(const wxString& s) {
    return std::string(s.utf8_str());
}

// "/Type /Page" objects, not the "/Type /Pages" tree above them.
int CountPages(const std::string& pdf) {
    int pages = 0;
    for (size_t at = pdf.find("/Type"); at != std::string::npos; at = pdf.find("/Type", at + 5)) {
        size_t p = at + 5;
        // White space between the key and its value is optional, so "/Type/Page" counts like
        // "/Type /Page".
        while (p < pdf.size() && std::isspace(static_cast<unsigned char>(pdf[p])))
            ++p;
        // A letter or digit after "/Page" makes it a longer name: in "/Type /Pages" an s follows
        // and nothing is counted, while in "/Type /Page/Parent" a slash follows and the page
        // counts.
        if (pdf.compare(p, 5, "/Page") == 0 &&
            (p + 5 >= pdf.size() || !std::isalnum(static_cast<unsigned char>(pdf[p + 5]))))
            ++pages;
    }
    return pages;
}

// Works from the end of the file backwards: the last %%EOF, the startxref before it, then the
// offset that one gives.
bool WholePdf(const std::string& pdf) {
    if (pdf.compare(0, 5, "%PDF-") != 0)
        return false;
    const size_t eof = pdf.rfind("%%EOF");
    // Only line ends and blanks may follow the last %%EOF.
    if (eof == std::string::npos || pdf.find_first_not_of("\r\n \t", eof + 5) != std::string::npos)
        return false;
    const size_t startxref = pdf.rfind("startxref", eof);
    if (startxref == std::string::npos)
        return false;
    const unsigned long long xref = std::strtoull(pdf.c_str() + startxref + 9, nullptr, 10);
    // The bound comes first because compare throws on a position past the end of the string. The
    // offset leads either to a classic table, which begins with "xref", or to a cross-reference
    // stream, which is an object and so has " obj" before startxref.
    return xref < startxref &&
           (pdf.compare(xref, 4, "xref") == 0 || pdf.find(" obj", xref) < startxref);
}

} // namespace

bool VerifyGeoJsonFile(const std::string& path, size_t features, std::string& why) {
    std::string text;
    if (!ReadBackWhole(path, text, why))
        return false;
    // With exceptions turned off, text that is no JSON comes back as a discarded value, which the
    // next condition tests first; is_object must also precede value(), which throws on anything
    // but an object.
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || doc.value("type", "") != "FeatureCollection" ||
        !doc.contains("features") || !doc["features"].is_array()) {
        why = ReadBackFailure(U8(_("it is no GeoJSON feature collection")));
        return false;
    }
    const size_t found = doc["features"].size();
    if (found != features) {
        why = ReadBackFailure(
            U8(wxString::Format(_("it holds %zu features, %zu were written"), found, features)));
        return false;
    }
    return true;
}

bool VerifyPdfFile(const std::string& path, int pages, std::string& why) {
    std::string pdf;
    if (!ReadBackWhole(path, pdf, why))
        return false;
    if (!WholePdf(pdf)) {
        why = ReadBackFailure(U8(_("it is no whole PDF document")));
        return false;
    }
    const int found = CountPages(pdf);
    if (found != pages) {
        why = ReadBackFailure(
            U8(wxString::Format(_("it holds %d pages, %d were written"), found, pages)));
        return false;
    }
    return true;
}

// An empty file reads back as true with no bytes; the callers' own format checks turn it down.
bool ReadBackWhole(const std::string& path, std::string& bytes, std::string& why) {
    std::ifstream in(path, std::ios::binary);
    if (in)
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in || in.bad()) {
        // A stream need not set errno when it fails, so a zero there is reported as a general I/O
        // error.
        const int code = errno ? errno : EIO;
        why = ReadBackFailure(std::string(
            wxString::Format(_("it cannot be opened: %s"), wxString::FromUTF8(std::strerror(code)))
                .utf8_str()));
        return false;
    }
    return true;
}
