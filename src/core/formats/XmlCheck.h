#pragma once
// A streaming check that bytes are well-formed XML (one root element, tags that nest and
// close, quoted attributes, known entity references), telling a listener of each element
// that starts. What the read-back checks of xlsx parts and SVG pictures are made of.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class XmlCheck {
public:
    using Attributes = std::vector<std::pair<std::string, std::string>>; // values decoded
    struct Listener {
        virtual ~Listener() = default;
        // depth is 1 for the root element.
        virtual void Start(const std::string& name, const Attributes& attributes, size_t depth) = 0;
    };

    explicit XmlCheck(Listener* listener = nullptr) : listener(listener) {}
    // Takes the next bytes; false once they are no longer well-formed.
    bool Feed(const char* data, size_t size);
    // After the last bytes: true when the document was whole.
    bool Finish();
    const std::string& Error() const { return error; }

private:
    enum class State {
        Text,
        TagOpen,
        StartName,
        InTag,
        AttrName,
        AfterAttrName,
        BeforeValue,
        Value,
        AfterValue,
        EmptyEnd,
        EndName,
        AfterEndName,
        Bang,
        Comment,
        CData,
        Doctype,
        Instruction,
    };
    bool Fail(const char* why);
    bool Reference(std::string& into);
    bool StartElement(bool empty);
    bool EndElement();
    size_t WholeTag(const char* data, size_t i, size_t size);

    Listener* listener;
    State state = State::Text;
    bool Close(const char* element, size_t length);
    // The names of the open elements, one after the other, and where each starts.
    std::string openNames;
    std::vector<size_t> openAt;
    std::string name, attrName, value, reference, markup;
    Attributes attributes;
    char quote = 0;
    bool inReference = false;
    bool rootSeen = false;
    size_t fed = 0; // bytes taken so far, for the byte-order mark a document may start with
    int doctypeBrackets = 0;
    std::string error;
};
