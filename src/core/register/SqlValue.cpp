/*
 * Converts a stored value to the type the caller asks for, whichever kind the database handed
 * back; null gives 0 or an empty text, except in AsOptionalReal, which keeps it apart as nullopt.
 */
#include "register/SqlConnection.h"

#include <charconv>

int64_t SqlValue::AsInteger() const {
    switch (kind) {
    case Kind::Integer:
        return integer;
    case Kind::Real:
        return static_cast<int64_t>(real);
    case Kind::Text: {
        int64_t v = 0;
        // from_chars stops at the first character that does not fit and leaves v at 0 when nothing
        // could be read: "3785.41" gives 3785, "abc" gives 0.
        std::from_chars(text.data(), text.data() + text.size(), v);
        return v;
    }
    case Kind::Null:
        break;
    }
    return 0;
}

double SqlValue::AsReal() const {
    switch (kind) {
    case Kind::Integer:
        return static_cast<double>(integer);
    case Kind::Real:
        return real;
    case Kind::Text: {
        // Not strtod: under a desktop's numeric locale with a decimal comma it would read
        // PostgreSQL's "3785.41" as 3785. from_chars reads "NaN" and "Infinity" too.
        double v = 0;
        std::from_chars(text.data(), text.data() + text.size(), v);
        return v;
    }
    case Kind::Null:
        break;
    }
    return 0;
}

std::optional<double> SqlValue::AsOptionalReal() const {
    if (kind == Kind::Null)
        return std::nullopt;
    return AsReal();
}

std::string SqlValue::AsText() const {
    switch (kind) {
    case Kind::Integer:
        return std::to_string(integer);
    case Kind::Real: {
        char buf[64];
        // to_chars writes the shortest text that reads back as the same double, with a point in
        // any locale.
        const auto r = std::to_chars(buf, buf + sizeof buf, real);
        return std::string(buf, r.ptr);
    }
    case Kind::Text:
        return text;
    case Kind::Null:
        break;
    }
    return {};
}
