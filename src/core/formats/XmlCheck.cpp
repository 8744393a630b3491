/*
 * Checks XML for well-formed structure as its bytes arrive in pieces of any size, without building
 * a tree. Feed drives a state machine whose state lives in members, so a tag, reference or comment
 * may be cut anywhere between two calls. A tag whole within one piece takes a shortcut through
 * WholeTag; both routes end in StartElement or Close, which keep the stack of open names and tell
 * the listener of each accepted start tag. The first failure is remembered and stops everything
 * after it. Finish must follow the last Feed, as only it notices a document that stops too early.
 */
#include "formats/XmlCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// What each byte can be: a table, as every byte of a document passes these.
enum : unsigned char { kSpace = 1, kNameStart = 2, kNameChar = 4 };
struct ByteKinds {
    unsigned char kind[256] = {};
    constexpr ByteKinds() {
        for (int c : {' ', '\t', '\n', '\r'})
            kind[c] = kSpace;
        // ASCII as XML 1.0 names allow it; every byte of a multi-byte UTF-8 character is taken
        // as a name character.
        for (int c = 0; c < 256; ++c) {
            // The colon counts as a letter, so a prefixed name such as "x:row" is read as one
            // name. Taking bytes from 0x80 up without decoding them means a character split
            // between two Feed calls needs no extra state.
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' ||
                c >= 0x80)
                kind[c] = kNameStart | kNameChar;
            else if ((c >= '0' && c <= '9') || c == '-' || c == '.')
                kind[c] = kNameChar;
        }
    }
};
// Filled in at compile time, so the lookups below cost no start-up work.
constexpr ByteKinds kBytes;

// The cast matters here and in the two tests below: where char is signed, a byte such as 0xE9
// would otherwise be a negative index into the table.
bool IsSpace(char c) {
    return kBytes.kind[static_cast<unsigned char>(c)] & kSpace;
}

bool IsNameStart(char c) {
    return kBytes.kind[static_cast<unsigned char>(c)] & kNameStart;
}

bool IsNameChar(char c) {
    return kBytes.kind[static_cast<unsigned char>(c)] & kNameChar;
}

// Expects a code point already vetted by Reference, neither a surrogate nor above 0x10FFFF. The
// lead byte carries the top bits and each following byte six more: 0x20AC takes the three-byte
// branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        // Four bytes from 0x10000 up: 0x1F600 becomes F0 9F 98 80.
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

// Keeps the first reason, as later ones would only be consequences. It returns false so that a
// caller can fail and leave in one statement; callers that ignore the result rely on Feed looking
// at the error afterwards.
bool XmlCheck::Fail(const char* why) {
    if (error.empty())
        error = why;
    return false;
}

// The reference between "&" and ";": one of the five named ones or a character's number.
bool XmlCheck::Reference(std::string& into) {
    static const std::pair<const char*, char> kNamed[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& named : kNamed) {
        if (reference == named.first) {
            into += named.second;
            return true;
        }
    }
    // The size test comes first: a lone "#" must be refused before its second character is looked
    // at.
    if (reference.size() < 2 || reference[0] != '#')
        return Fail("an unknown entity reference");
    // Only a small "x" marks hexadecimal. "#X41" is read as decimal and refused because "X" is no
    // digit.
    const bool hex = reference[1] == 'x';
    const std::string digits = reference.substr(hex ? 2 : 1);
    if (digits.empty() || digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") !=
                              std::string::npos)
        return Fail("a malformed character reference");
    // Cannot overflow: Feed gives up once a reference passes 10 characters, so at most nine
    // decimal or eight hexadecimal digits get here. "#x41" leaves the digits "41", which read as
    // hexadecimal give 65, an "A".
    const unsigned long cp = std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return Fail("a character reference to no character");
    AppendUtf8(into, static_cast<uint32_t>(cp));
    return true;
}

// Expects name and attributes to be complete, whichever route gathered them. An empty element is
// checked and reported like any other but never joins the stack, so no end tag is awaited for it.
bool XmlCheck::StartElement(bool empty) {
    // An empty stack after a root was seen means that the root is closed already. This holds for a
    // root like "<a/>" too, which was never pushed.
    if (openAt.empty() && rootSeen)
        return Fail("a second root element");
    rootSeen = true;
    // Compares each pair once; tags carry few attributes, so this is cheaper than building a set.
    for (size_t i = 0; i < attributes.size(); ++i)
        for (size_t j = i + 1; j < attributes.size(); ++j)
            if (attributes[i].first == attributes[j].first)
                return Fail("an attribute given twice");
    // Runs before the push, hence the + 1: the root is reported at depth 1, its children at 2.
    if (listener)
        listener->Start(name, attributes, openAt.size() + 1);
    if (!empty) {
        // The open names lie end to end in one string, with openAt holding where each begins.
        // After "<a><bc>" the string is "abc" and openAt is {0, 1}. This spares an allocation for
        // every element.
        openAt.push_back(openNames.size());
        openNames += name;
    }
    state = State::Text;
    return true;
}

bool XmlCheck::EndElement() {
    return Close(name.data(), name.size());
}

// Takes a pointer and a length so that WholeTag can compare the name where it lies in the input,
// without copying it.
bool XmlCheck::Close(const char* element, size_t length) {
    // The innermost open name runs from the last offset to the end of the string: with "abc" and
    // {0, 1} it is "bc", so "</a>" fails here while "bc" is open.
    if (openAt.empty() ||
        std::string_view(openNames).substr(openAt.back()) != std::string_view(element, length))
        return Fail("an end tag that closes no open element");
    // The offset is needed for the cut, so it is popped only afterwards.
    openNames.resize(openAt.back());
    openAt.pop_back();
    state = State::Text;
    return true;
}

// The common tags in one go: a start tag of plain attributes or an end tag, whole within the
// bytes at hand. Returns the index of its ">", or npos where the byte-by-byte reading must
// judge it (a tag cut by the end of the bytes, a reference, anything malformed): that reading
// starts again at the "<", as nothing of the tag has been taken yet.
size_t XmlCheck::WholeTag(const char* data, size_t i, size_t size) {
    constexpr size_t kNo = std::string::npos;
    size_t k = i + 1;
    if (k >= size)
        return kNo;
    if (data[k] == '/') {
        const size_t start = ++k;
        if (k >= size || !IsNameStart(data[k]))
            return kNo;
        while (k < size && IsNameChar(data[k]))
            ++k;
        const size_t length = k - start;
        while (k < size && IsSpace(data[k]))
            ++k;
        if (k >= size || data[k] != '>')
            return kNo;
        // The result is not looked at: a mismatch is recorded as the error, and Feed stops on it
        // after this byte.
        Close(data + start, length);
        return k;
    }
    if (!IsNameStart(data[k]))
        return kNo;
    const size_t start = k;
    while (k < size && IsNameChar(data[k]))
        ++k;
    if (k >= size)
        return kNo;
    // Overwriting these members is harmless even if the tag is given up below, since the
    // byte-by-byte reading sets both afresh.
    name.assign(data + start, k - start);
    attributes.clear();
    for (;;) {
        // k is below size each time round, as checked before the loop and at its end. Remembering
        // the space lets a="1"b="2" be turned down, leaving the slower reading to report it.
        const bool spaced = IsSpace(data[k]);
        while (k < size && IsSpace(data[k]))
            ++k;
        if (k >= size)
            return kNo;
        if (data[k] == '>') {
            StartElement(false);
            return k;
        }
        if (data[k] == '/') {
            if (k + 1 >= size || data[k + 1] != '>')
                return kNo;
            StartElement(true);
            return k + 1;
        }
        if (!spaced || !IsNameStart(data[k]))
            return kNo;
        const size_t nameAt = k;
        while (k < size && IsNameChar(data[k]))
            ++k;
        const size_t nameEnd = k;
        while (k < size && IsSpace(data[k]))
            ++k;
        if (k >= size || data[k] != '=')
            return kNo;
        ++k;
        while (k < size && IsSpace(data[k]))
            ++k;
        if (k >= size || (data[k] != '"' && data[k] != '\''))
            return kNo;
        const char q = data[k++];
        const size_t valueAt = k;
        // Stops at "&" as well, because the value is copied as raw bytes below and a reference
        // would have to be decoded.
        while (k < size && data[k] != q && data[k] != '<' && data[k] != '&')
            ++k;
        if (k >= size || data[k] != q)
            return kNo;
        attributes.emplace_back(std::string(data + nameAt, nameEnd - nameAt),
                                std::string(data + valueAt, k - valueAt));
        ++k;
        if (k >= size)
            return kNo;
    }
}

bool XmlCheck::Feed(const char* data, size_t size) {
    if (!error.empty())
        return false;
    std::string discarded;
    size_t i = 0;
    // A UTF-8 byte-order mark before anything else is no text.
    static const char kMark[] = "\xEF\xBB\xBF";
    // fed counts how many bytes of the mark have matched, across calls, so a mark split between
    // two pieces is still recognised.
    for (; fed < 3 && i < size && data[i] == kMark[fed]; ++i)
        ++fed;
    if (fed < 3 && i < size && fed > 0)
        return Fail("a broken byte-order mark");
    // The start is now past, with or without a mark; 3 keeps later calls from looking for one
    // again.
    if (i < size)
        fed = 3;
    for (; i < size; ++i) {
        const char c = data[i];
        switch (state) {
        case State::Text:
            if (inReference) {
                if (c == ';') {
                    // A reference in text is decoded only to judge it; the character itself is
                    // thrown away.
                    discarded.clear();
                    if (!Reference(discarded))
                        return false;
                    inReference = false;
                } else if ((reference += c).size() > 10) {
                    return Fail("an entity reference without its end");
                }
            } else if (c == '<') {
                // On success i lands on the ">" and the loop steps past it. Otherwise i stays at
                // the "<" and the next byte, perhaps in the next piece, is handled as TagOpen.
                const size_t end = WholeTag(data, i, size);
                if (end == std::string::npos)
                    state = State::TagOpen;
                else
                    i = end;
            } else if (c == '&') {
                inReference = true;
                reference.clear();
            } else if (openAt.empty()) {
                if (!IsSpace(c))
                    return Fail("text outside the root element");
            } else {
                // The bulk of a document: text up to the next markup.
                while (i + 1 < size && data[i + 1] != '<' && data[i + 1] != '&')
                    ++i;
            }
            break;
        case State::TagOpen:
            if (c == '/') {
                name.clear();
                state = State::EndName;
            } else if (c == '?') {
                markup.clear();
                state = State::Instruction;
            } else if (c == '!') {
                markup.clear();
                state = State::Bang;
            } else if (IsNameStart(c)) {
                name.assign(1, c);
                attributes.clear();
                state = State::StartName;
            } else {
                return Fail("a \"<\" that starts no tag");
            }
            break;
        case State::StartName:
            if (IsNameChar(c))
                name += c;
            else if (IsSpace(c))
                state = State::InTag;
            else if (c == '>')
                StartElement(false);
            else if (c == '/')
                state = State::EmptyEnd;
            else
                return Fail("a malformed element name");
            break;
        case State::InTag:
            if (IsSpace(c))
                break;
            if (c == '>') {
                StartElement(false);
            } else if (c == '/') {
                state = State::EmptyEnd;
            } else if (IsNameStart(c)) {
                attrName.assign(1, c);
                state = State::AttrName;
            } else {
                return Fail("a malformed attribute");
            }
            break;
        case State::AttrName:
            if (IsNameChar(c))
                attrName += c;
            else if (IsSpace(c))
                state = State::AfterAttrName;
            else if (c == '=')
                state = State::BeforeValue;
            else
                return Fail("a malformed attribute name");
            break;
        case State::AfterAttrName:
            if (c == '=')
                state = State::BeforeValue;
            else if (!IsSpace(c))
                return Fail("an attribute without a value");
            break;
        case State::BeforeValue:
            if (c == '"' || c == '\'') {
                quote = c;
                value.clear();
                state = State::Value;
            } else if (!IsSpace(c)) {
                return Fail("an attribute value without quotes");
            }
            break;
        case State::Value:
            if (inReference) {
                if (c == ';') {
                    // The decoded character goes straight into the value, so "a&lt;b" yields "a<b"
                    // without meeting the test for a bare "<" below.
                    if (!Reference(value))
                        return false;
                    inReference = false;
                } else if ((reference += c).size() > 10) {
                    return Fail("an entity reference without its end");
                }
            } else if (c == quote) {
                attributes.emplace_back(attrName, value);
                state = State::AfterValue;
            } else if (c == '<') {
                return Fail("a \"<\" inside an attribute value");
            } else if (c == '&') {
                inReference = true;
                reference.clear();
            } else {
                value += c;
            }
            break;
        case State::AfterValue:
            if (IsSpace(c))
                state = State::InTag;
            else if (c == '>')
                StartElement(false);
            else if (c == '/')
                state = State::EmptyEnd;
            else
                return Fail("attributes without space between them");
            break;
        case State::EmptyEnd:
            if (c != '>')
                return Fail("a \"/\" inside a tag");
            StartElement(true);
            break;
        case State::EndName:
            // The first character must be able to start a name. "</>" gets to EndElement with an
            // empty name, which matches no open element and fails there.
            if (IsNameChar(c) && (!name.empty() || IsNameStart(c)))
                name += c;
            else if (IsSpace(c) && !name.empty())
                state = State::AfterEndName;
            else if (c == '>')
                EndElement();
            else
                return Fail("a malformed end tag");
            break;
        case State::AfterEndName:
            if (c == '>')
                EndElement();
            else if (!IsSpace(c))
                return Fail("a malformed end tag");
            break;
        case State::Bang: {
            // Grows byte by byte until it equals one of the three openers, or is no longer the
            // beginning of any: "[CD" waits for more, "[X" fails.
            markup += c;
            static const std::string kComment = "--", kCData = "[CDATA[", kDoctype = "DOCTYPE";
            if (markup == kComment) {
                markup.clear();
                state = State::Comment;
            } else if (markup == kCData) {
                if (openAt.empty())
                    return Fail("character data outside the root element");
                markup.clear();
                state = State::CData;
            } else if (markup == kDoctype) {
                if (rootSeen)
                    return Fail("a document type after the root element");
                // Counts "[" against "]" so that a ">" inside the bracketed part does not end the
                // declaration: in "<!DOCTYPE a [<!ELEMENT a ANY>]>" the first ">" is met at count
                // 1 and skipped, the last at 0.
                doctypeBrackets = 0;
                state = State::Doctype;
            } else if (kComment.compare(0, markup.size(), markup) != 0 &&
                       kCData.compare(0, markup.size(), markup) != 0 &&
                       kDoctype.compare(0, markup.size(), markup) != 0) {
                return Fail("a \"<!\" that starts nothing XML knows");
            }
            break;
        }
        case State::Comment:
        case State::CData: {
            // Ends at "-->" or "]]>": the two characters before the ">" are kept.
            const char mark = state == State::Comment ? '-' : ']';
            // The kept pair starts empty, so the dashes of "<!--" do not count towards the end and
            // "<!-->" leaves the comment open. Extra marks do no harm: "]]]>" still leaves "]]"
            // before the ">".
            if (c == '>' && markup.size() == 2 && markup[0] == mark && markup[1] == mark) {
                state = State::Text;
            } else {
                markup += c;
                if (markup.size() > 2)
                    markup.erase(0, markup.size() - 2);
            }
            break;
        }
        case State::Doctype:
            if (c == '[')
                ++doctypeBrackets;
            else if (c == ']')
                --doctypeBrackets;
            else if (c == '>' && doctypeBrackets <= 0)
                state = State::Text;
            break;
        case State::Instruction:
            // Only the previous byte is kept, enough to spot "?>" even when it is split between
            // two pieces. The XML declaration passes through here as well.
            if (c == '>' && !markup.empty() && markup.back() == '?')
                state = State::Text;
            else
                markup.assign(1, c);
            break;
        }
        // Catches failures from StartElement, EndElement and WholeTag, whose results the cases
        // above drop, before another byte is read.
        if (!error.empty())
            return false;
    }
    return true;
}

bool XmlCheck::Finish() {
    if (!error.empty())
        return false;
    // A reference leaves the state at Text, so it needs its own test: "<a>&am" ends here with
    // inReference still set.
    if (state != State::Text || inReference)
        return Fail("the document ends inside markup");
    if (!openAt.empty())
        return Fail("the document ends before its elements are closed");
    // Reached by empty input, or by one holding nothing but space, comments and instructions.
    if (!rootSeen)
        return Fail("the document has no root element");
    return true;
}
