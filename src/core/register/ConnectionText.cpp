#include "register/ConnectionText.h"

#include <cctype>
#include <vector>

namespace {

// One password in a connection string: the text cut to remove it, and the password as
// written there and as libpq reads it.
struct Password {
    size_t from = 0, length = 0;
    std::string written, decoded;
};

bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// %XX decoded as libpq does (a '+' stays a '+').
std::string PercentDecoded(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

size_t SchemeLength(const std::string& s) {
    for (const char* scheme : {"postgresql://", "postgres://"}) {
        const std::string prefix(scheme);
        if (s.compare(0, prefix.size(), prefix) == 0)
            return prefix.size();
    }
    return 0;
}

void UriPasswords(const std::string& s, size_t scheme, std::vector<Password>& found) {
    // The user's part ends at the first '@' before any '/'.
    size_t at = scheme;
    while (at < s.size() && s[at] != '@' && s[at] != '/')
        ++at;
    size_t rest = scheme;
    if (at < s.size() && s[at] == '@') {
        const size_t colon = s.find(':', scheme);
        if (colon < at) {
            const std::string written = s.substr(colon + 1, at - colon - 1);
            found.push_back({colon, at - colon, written, PercentDecoded(written)});
        }
        rest = at + 1;
    }
    const size_t query = s.find('?', rest);
    if (query == std::string::npos)
        return;
    // The parameters, each with the separator before it ('?' for the first).
    std::vector<std::pair<size_t, size_t>> params; // start of the separator, end
    for (size_t start = query; start < s.size();) {
        size_t end = s.find('&', start + 1);
        if (end == std::string::npos)
            end = s.size();
        params.emplace_back(start, end);
        start = end;
    }
    for (size_t i = 0; i < params.size(); ++i) {
        const auto [sep, end] = params[i];
        const std::string param = s.substr(sep + 1, end - sep - 1);
        const size_t eq = param.find('=');
        if (eq == std::string::npos || PercentDecoded(param.substr(0, eq)) != "password")
            continue;
        const std::string written = param.substr(eq + 1);
        // "?password=x&sslmode=require" loses "password=x&", the others their "&password=x".
        if (i == 0 && params.size() > 1)
            found.push_back({sep + 1, end - sep, written, PercentDecoded(written)});
        else
            found.push_back({sep, end - sep, written, PercentDecoded(written)});
    }
}

// key = value pairs, values quoted with '…' or not, with backslash escapes, as libpq reads
// them; reading stops at the first thing that is not such a pair (an SQLite path).
void KeywordPasswords(const std::string& s, std::vector<Password>& found) {
    size_t i = 0, previousEnd = 0;
    auto skipSpace = [&] {
        while (i < s.size() && IsSpace(s[i]))
            ++i;
    };
    skipSpace();
    while (i < s.size()) {
        const size_t keyStart = i;
        while (i < s.size() && s[i] != '=' && !IsSpace(s[i]))
            ++i;
        const std::string key = s.substr(keyStart, i - keyStart);
        skipSpace();
        if (key.empty() || i >= s.size() || s[i] != '=')
            return;
        ++i;
        skipSpace();
        std::string written, decoded;
        if (i < s.size() && s[i] == '\'') {
            const size_t open = ++i;
            while (i < s.size() && s[i] != '\'') {
                if (s[i] == '\\' && i + 1 < s.size())
                    ++i;
                decoded += s[i++];
            }
            written = s.substr(open, i - open);
            if (i < s.size())
                ++i; // the closing quote
        } else {
            const size_t open = i;
            while (i < s.size() && !IsSpace(s[i])) {
                if (s[i] == '\\' && i + 1 < s.size())
                    ++i;
                decoded += s[i++];
            }
            written = s.substr(open, i - open);
        }
        const size_t valueEnd = i;
        skipSpace();
        if (key == "password") {
            // With the blanks after it, or before it when it is the last pair.
            if (i < s.size() || keyStart == previousEnd)
                found.push_back({keyStart, i - keyStart, written, decoded});
            else
                found.push_back({previousEnd, valueEnd - previousEnd, written, decoded});
        }
        previousEnd = valueEnd;
    }
}

std::vector<Password> Passwords(const std::string& location) {
    std::vector<Password> found;
    if (const size_t scheme = SchemeLength(location))
        UriPasswords(location, scheme, found);
    else
        KeywordPasswords(location, found);
    return found;
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    if (what.empty())
        return;
    for (size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

} // namespace

bool HasPassword(const std::string& location) {
    return !Passwords(location).empty();
}

std::string WithoutPassword(const std::string& location) {
    std::string out = location;
    const std::vector<Password> found = Passwords(location);
    // From the last to the first, so that the earlier places stay where they were.
    for (auto p = found.rbegin(); p != found.rend(); ++p)
        out.erase(p->from, p->length);
    return out;
}

std::string WithoutPasswordOf(const std::string& text, const std::string& location) {
    std::string out = text;
    for (const Password& p : Passwords(location)) {
        ReplaceAll(out, p.written, "***");
        ReplaceAll(out, p.decoded, "***");
    }
    return out;
}
