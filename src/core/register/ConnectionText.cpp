/*
 * Finds the stretches of a database location that hold passwords, then hides them or tells whether
 * there are any. PasswordSpans does the parsing, in one way for a PostgreSQL URI and in another
 * for key=value text, and returns offsets into the original string. The three public functions
 * rest on those offsets, so what counts as a password is decided in one place.
 */
#include "register/ConnectionText.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr const char* kHidden = "***";

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsUri(const std::string& s) {
    return s.rfind("postgresql://", 0) == 0 || s.rfind("postgres://", 0) == 0;
}

// The spans [begin, end) of the password values in location, in order.
std::vector<std::pair<size_t, size_t>> PasswordSpans(const std::string& s) {
    std::vector<std::pair<size_t, size_t>> spans;
    if (IsUri(s)) {
        const size_t authority = s.find("://") + 3;
        // The user information ends at the last '@' before the query: a password may hold
        // a '/' or an '@' that was not written as %2F or %40.
        const size_t query = s.find('?', authority);
        // The '?' bounds the search, so an '@' inside a parameter isn't taken for the end of the
        // user information.
        const size_t at = s.rfind('@', query == std::string::npos ? std::string::npos : query);
        if (at != std::string::npos && at >= authority) {
            const size_t colon = s.find(':', authority);
            if (colon != std::string::npos && colon < at)
                spans.emplace_back(colon + 1, at);
        }
        if (query != std::string::npos) {
            for (size_t p = query + 1; p < s.size();) {
                size_t end = s.find('&', p);
                if (end == std::string::npos)
                    end = s.size();
                if (s.compare(p, 9, "password=") == 0)
                    spans.emplace_back(p + 9, end);
                p = end + 1;
            }
        }
        return spans;
    }
    // libpq's key = value pairs: spaces around '=', a value in single quotes with \' and \\.
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && IsSpace(s[i]))
            ++i;
        const size_t keyStart = i;
        while (i < s.size() && s[i] != '=' && !IsSpace(s[i]))
            ++i;
        const std::string key = s.substr(keyStart, i - keyStart);
        while (i < s.size() && IsSpace(s[i]))
            ++i;
        if (i >= s.size() || s[i] != '=') {
            // No value: not a pair libpq takes; skip the word.
            if (i == keyStart)
                ++i;
            continue;
        }
        ++i;
        while (i < s.size() && IsSpace(s[i]))
            ++i;
        size_t valueStart = i, valueEnd = i;
        if (i < s.size() && s[i] == '\'') {
            valueStart = ++i;
            // A backslash takes the next character with it, so \' doesn't end the value. With no
            // closing quote the value runs to the end of the text, and all of that is hidden.
            while (i < s.size() && s[i] != '\'')
                i += (s[i] == '\\' && i + 1 < s.size()) ? 2 : 1;
            valueEnd = std::min(i, s.size());
            if (i < s.size())
                ++i;
        } else {
            while (i < s.size() && !IsSpace(s[i]))
                i += (s[i] == '\\' && i + 1 < s.size()) ? 2 : 1;
            valueEnd = std::min(i, s.size());
        }
        if (key == "password")
            spans.emplace_back(valueStart, valueEnd);
    }
    return spans;
}

} // namespace

std::string RedactConnectionString(const std::string& location) {
    std::string out;
    size_t from = 0;
    // Relies on spans that are in order and don't overlap. An empty value still gets the stars:
    // "password=" becomes "password=***".
    for (const auto& [begin, end] : PasswordSpans(location)) {
        out.append(location, from, begin - from);
        out += kHidden;
        from = end;
    }
    out.append(location, from, std::string::npos);
    return out;
}

std::string RedactPasswordsIn(const std::string& text, const std::string& location) {
    std::string out = text;
    for (const auto& [begin, end] : PasswordSpans(location)) {
        const std::string secret = location.substr(begin, end - begin);
        if (secret.empty())
            continue;
        // Goes on behind the three stars just written; otherwise a password of "*" would be found
        // in its own replacement without end.
        for (size_t at = out.find(secret); at != std::string::npos; at = out.find(secret, at + 3))
            out.replace(at, secret.size(), kHidden);
    }
    return out;
}

bool HasPassword(const std::string& location) {
    const auto spans = PasswordSpans(location);
    // An empty value such as "password=" yields a span of no length, which doesn't count as a
    // password.
    return std::any_of(spans.begin(), spans.end(),
                       [](const auto& span) { return span.second > span.first; });
}
