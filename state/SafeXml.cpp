/*
 * Turns raw bytes into a juce::XmlElement tree without calling a general parser. The binary entry
 * point checks an eight-byte header and passes the text behind it to the plain one, which tests
 * size and UTF-8 before a Reader walks the text with one cursor. Elements recurse: each gathers
 * its text and child elements in a list and attaches them once its end tag matches. The first
 * failure records a reason with its byte offset, and false or null results then carry it up to the
 * caller. The UTF-8 check has to come first, because the Reader looks at single bytes.
 */
#include "SafeXml.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace brakka
{
namespace
{

// The lead byte gives the number of continuation bytes and the smallest code point that needs that
// length. The bytes C0 AF, for example, decode to 0x2F, which is below 0x80 and so refused as
// overlong.
bool isValidUtf8 (const unsigned char* s, size_t n)
{
    size_t i = 0;

    while (i < n)
    {
        const auto c = s[i];

        if (c < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        uint32_t minimum = 0, code = 0;

        if ((c & 0xe0) == 0xc0)
        {
            extra = 1;
            minimum = 0x80;
            code = c & 0x1fu;
        }
        else if ((c & 0xf0) == 0xe0)
        {
            extra = 2;
            minimum = 0x800;
            code = c & 0x0fu;
        }
        else if ((c & 0xf8) == 0xf0)
        {
            extra = 3;
            minimum = 0x10000;
            code = c & 0x07u;
        }
        else
        {
            return false;
        }

        // The lead byte and its continuation bytes must all lie inside the text. With n = 5 and i
        // = 3, a three-byte lead leaves 2 bytes where 3 are needed, and 2 <= 2 refuses it before
        // the loop reads past the end.
        if (n - i <= extra)
            return false;

        for (size_t k = 1; k <= extra; ++k)
        {
            const auto next = s[i + k];

            if ((next & 0xc0) != 0x80)
                return false;

            code = (code << 6) | (next & 0x3fu);
        }

        // Overlong forms, surrogates and anything past U+10FFFF.
        if (code < minimum || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff)
            return false;

        i += extra + 1;
    }

    return true;
}

// Applied to character references, whose number can name something no raw byte check would see,
// such as "&#0;" or a surrogate.
bool isXmlChar (uint32_t c)
{
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd)
           || (c >= 0x10000 && c <= 0x10ffff);
}

// ASCII only. Leaving out '!' and '?' is what makes readElement refuse comments, CDATA, document
// types and processing instructions.
bool isNameStart (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }

bool isNameBody (char c) { return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Expects a code point that isXmlChar has passed, so four bytes are enough and no surrogate
// arrives. 0xE9 becomes C3 A9: 0xC0 | 3, then 0x80 | 0x29.
void appendUtf8 (std::string& into, uint32_t c)
{
    if (c < 0x80)
    {
        into += (char) c;
    }
    else if (c < 0x800)
    {
        into += (char) (0xc0 | (c >> 6));
        into += (char) (0x80 | (c & 0x3f));
    }
    else if (c < 0x10000)
    {
        into += (char) (0xe0 | (c >> 12));
        into += (char) (0x80 | ((c >> 6) & 0x3f));
        into += (char) (0x80 | (c & 0x3f));
    }
    else
    {
        into += (char) (0xf0 | (c >> 18));
        into += (char) (0x80 | ((c >> 12) & 0x3f));
        into += (char) (0x80 | ((c >> 6) & 0x3f));
        into += (char) (0x80 | (c & 0x3f));
    }
}

juce::String toJuceString (const std::string& utf8) { return juce::String::fromUTF8 (utf8.data(), (int) utf8.size()); }

// What a failed step returns, whichever its result type.
struct Refused
{
    operator bool() const { return false; }
    template <typename T>
    operator std::unique_ptr<T>() const
    {
        return nullptr;
    }
};

// A recursive-descent reader of the restricted shape. Every step moves
// forward or fails, and text is gathered in std::string (juce::String grows
// by exactly what is appended), so the work is linear in the text's length.
class Reader final
{
public:
    // Keeps pointers and copies nothing, so the text and the list must outlive the reader. A null
    // list keeps every attribute.
    Reader (const char* text, size_t numBytes, const juce::StringArray* attributesToKeep)
        : begin (text), pos (text), end (text + numBytes), keptAttributes (attributesToKeep)
    {
    }

    std::unique_ptr<juce::XmlElement> readDocument()
    {
        if (startsWith ("\xef\xbb\xbf"))
            pos += 3;

        // The space is part of the test: "<?xml-stylesheet" is not taken for a declaration and
        // fails later in readElement. The declaration is looked for before any space is skipped,
        // so one that follows white space is refused too.
        if (startsWith ("<?xml") && pos + 5 < end && isSpace (pos[5]))
        {
            if (! readDeclaration())
                return nullptr;
        }

        skipSpace();
        auto root = readElement (0);

        if (root == nullptr)
            return nullptr;

        skipSpace();

        if (pos != end)
            return fail ("text after the root element");

        return root;
    }

    // Empty until a step fails; meaningful once readDocument has returned null.
    juce::String error;

private:
    const char* const begin;
    const char* pos;
    const char* const end;
    const juce::StringArray* const keptAttributes;
    int numNodes = 0;

    // Keeps the first reason, the one nearest the cause, if further steps fail on the way out. The
    // offset is where the cursor stood, counted from the start of the text with any byte order
    // mark included.
    Refused fail (const char* why)
    {
        if (error.isEmpty())
            error = juce::String (why) + " at byte " + juce::String ((juce::int64) (pos - begin));
        return {};
    }

    // Looks ahead without moving the cursor. The text need not end in a zero byte, so reaching the
    // end counts as a mismatch.
    bool startsWith (const char* s) const
    {
        for (auto* p = pos; *s != 0; ++p, ++s)
            if (p == end || *p != *s)
                return false;
        return true;
    }

    void skipSpace()
    {
        while (pos != end && isSpace (*pos))
            ++pos;
    }

    // On failure the name is left as it was, though the cursor may have moved past an overlong
    // one. Names hold ASCII alone, so the string can be built straight from the bytes.
    bool readName (juce::String& name)
    {
        if (pos == end || ! isNameStart (*pos))
            return false;

        const auto* start = pos;

        while (pos != end && isNameBody (*pos))
            ++pos;

        if (pos - start > maxXmlNameLength)
            return false;

        name = juce::String (start, (size_t) (pos - start));
        return true;
    }

    // Elements and text nodes count alike against the cap.
    bool countNode() { return ++numNodes <= maxXmlNodes; }

    // After '&': one of the five standard entities or a character reference.
    bool readReference (std::string& into)
    {
        // The semicolon is part of each name, so "&amp" without one is refused. What a reference
        // yields is not scanned again: "&amp;lt;" gives the text "&lt;", not '<'.
        static constexpr struct
        {
            const char* name;
            char character;
        } entities[] = { { "lt;", '<' }, { "gt;", '>' }, { "amp;", '&' }, { "quot;", '"' }, { "apos;", '\'' } };

        for (const auto& e : entities)
        {
            if (startsWith (e.name))
            {
                pos += std::char_traits<char>::length (e.name);
                into += e.character;
                return true;
            }
        }

        // "&#10;" and the like, which the XML writer uses for line breaks,
        // tabs and every character beyond ASCII.
        if (pos == end || *pos != '#')
            return false;

        ++pos;
        // Only a small 'x' marks hexadecimal; "&#X41;" fails in the loop because 'X' is not a
        // digit.
        const bool hex = pos != end && *pos == 'x';
        if (hex)
            ++pos;

        uint32_t code = 0;
        int digits = 0;

        for (; pos != end && *pos != ';'; ++pos, ++digits)
        {
            const auto c = *pos;
            uint32_t digit = 0;

            if (c >= '0' && c <= '9')
                digit = (uint32_t) (c - '0');
            else if (hex && c >= 'a' && c <= 'f')
                digit = (uint32_t) (c - 'a' + 10);
            else if (hex && c >= 'A' && c <= 'F')
                digit = (uint32_t) (c - 'A' + 10);
            else
                return false;

            // Seven digits are enough for the highest code point in either base (1114111 or
            // 10FFFF) and cannot overflow 32 bits. Leading zeros count as well, so an eighth digit
            // is refused whatever its value.
            if (digits >= 7)
                return false;

            code = code * (hex ? 16u : 10u) + digit;
        }

        // No digits covers "&#;" and "&#x;", and reaching the end covers a reference without its
        // semicolon.
        if (pos == end || digits == 0 || ! isXmlChar (code))
            return false;

        ++pos; // ';'
        appendUtf8 (into, code);
        return true;
    }

    // Appends the raw UTF-8 from start to pos.
    void appendRaw (std::string& into, const char* start) const { into.append (start, (size_t) (pos - start)); }

    // A byte that may stand in text or an attribute value as it is: any
    // UTF-8 byte except the control characters XML does not allow.
    static bool isAllowedRaw (char c)
    {
        const auto u = (unsigned char) c;
        return u >= 0x20 || c == '\t' || c == '\n' || c == '\r';
    }

    // Copies plain bytes in runs and breaks a run only at a reference: a&lt;b is appended as "a",
    // '<' and "b". The other kind of quote may stand inside, and an empty value is accepted.
    bool readAttributeValue (std::string& value)
    {
        if (pos == end || (*pos != '"' && *pos != '\''))
            return false;

        const auto quote = *pos++;
        auto* runStart = pos;

        for (;;)
        {
            if (pos == end)
                return false;

            const auto c = *pos;

            if (c == quote)
            {
                appendRaw (value, runStart);
                ++pos;
                return true;
            }

            if (c == '<' || ! isAllowedRaw (c))
                return false;

            if (c == '&')
            {
                appendRaw (value, runStart);
                ++pos;
                if (! readReference (value))
                    return false;
                // The next run starts after the reference; otherwise its raw spelling would be
                // appended along with the decoded character.
                runStart = pos;
                continue;
            }

            ++pos;
        }
    }

    // name="value", set apart by space from what came before (at beforeSpace).
    bool readAttribute (const char* beforeSpace, juce::String& name, std::string& value)
    {
        // A cursor still at beforeSpace means that no space was skipped, so a="1"b="2" is refused
        // at b.
        if (pos == beforeSpace || ! readName (name))
            return false;

        skipSpace();
        if (pos == end || *pos != '=')
            return false;
        ++pos;
        skipSpace();

        return readAttributeValue (value);
    }

    using Children = std::vector<std::unique_ptr<juce::XmlElement>>;

    // Text up to the next '<'. Line ends become "\n", as XML asks; text
    // that is only white space is dropped, as JUCE's own reader does.
    bool readText (Children& children)
    {
        std::string text;
        auto* runStart = pos;

        while (pos != end && *pos != '<')
        {
            const auto c = *pos;

            if (c == '&')
            {
                appendRaw (text, runStart);
                ++pos;
                if (! readReference (text))
                    return fail ("an entity other than the five standard ones, or a bad character reference");
                runStart = pos;
                continue;
            }

            if (! isAllowedRaw (c))
                return fail ("a control character");

            // "a\r\nb" and "a\rb" both become "a\nb". A return written as "&#13;" was decoded in
            // the branch above and stays a return.
            if (c == '\r')
            {
                appendRaw (text, runStart);
                text += '\n';
                ++pos;
                if (pos != end && *pos == '\n')
                    ++pos;
                runStart = pos;
                continue;
            }

            ++pos;
        }

        appendRaw (text, runStart);

        // Tested after decoding, so text made up of "&#10;" alone is dropped too. Dropped text
        // does not count as a node.
        if (text.find_first_not_of (" \t\n\r") != std::string::npos)
        {
            if (! countNode())
                return fail ("too many elements");

            children.emplace_back (juce::XmlElement::createTextElement (toJuceString (text)));
        }

        return true;
    }

    // XmlElement::addChildElement walks the whole child list each time, so n
    // children would cost n^2 / 2 steps; prepending costs one, so the children
    // are collected first and prepended from the last.
    static void attach (juce::XmlElement& parent, Children& children)
    {
        // For children a, b, c this prepends c, b, then a, which leaves them in document order.
        // Each release hands ownership to the parent.
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            parent.prependChildElement (child->release());

        children.clear();
    }

    // Starts with the cursor on '<' and, on success, leaves it just past the element. The root has
    // depth 0, and the depth limit also bounds how far this recursion can use up the stack.
    std::unique_ptr<juce::XmlElement> readElement (int depth)
    {
        if (depth >= maxXmlDepth)
            return fail ("elements nested too deeply");

        if (pos == end || *pos != '<')
            return fail ("no element where one was expected");

        if (! countNode())
            return fail ("too many elements");

        ++pos;
        juce::String tag;

        if (! readName (tag))
            return fail ("a comment, CDATA, document type, processing instruction or bad or overlong tag name");

        auto element = std::make_unique<juce::XmlElement> (tag);
        juce::StringArray attributeNames;

        for (;;)
        {
            const auto* beforeSpace = pos;
            skipSpace();

            if (pos == end)
                return fail ("an unfinished tag");

            if (*pos == '/')
            {
                ++pos;
                if (pos == end || *pos != '>')
                    return fail ("a stray '/' in a tag");
                ++pos;
                return element;
            }

            if (*pos == '>')
            {
                ++pos;
                break;
            }

            juce::String name;
            std::string value;

            if (! readAttribute (beforeSpace, name, value))
                return fail ("a bad or overlong attribute");

            // Attributes that are not kept count here and in the duplicate check as well. The cap
            // also bounds the cost of searching the list of names for each new one.
            if (attributeNames.size() >= maxXmlAttributesPerElement)
                return fail ("too many attributes on one element");

            if (attributeNames.contains (name))
                return fail ("an attribute given twice");

            attributeNames.add (name);

            // Only the names the caller reads become identifiers: JUCE keeps
            // every identifier it is ever given for the rest of the process.
            if (keptAttributes == nullptr || keptAttributes->contains (name))
                element->setAttribute (juce::Identifier (name), toJuceString (value));
        }

        // Content: text and child elements up to the matching end tag.
        Children children;

        // readText stops at '<' or at the end of the text, so past the end check below the cursor
        // is on a '<' that opens either the end tag or a child.
        for (;;)
        {
            if (! readText (children))
                return nullptr;

            if (pos == end)
                return fail ("an element that is never closed");

            if (pos + 1 != end && pos[1] == '/')
            {
                pos += 2;
                juce::String closing;

                if (! readName (closing) || closing != tag)
                    return fail ("an end tag that does not match");

                skipSpace();
                if (pos == end || *pos != '>')
                    return fail ("an unfinished end tag");
                ++pos;
                // Children join the element only once the end tag matches; on an earlier return
                // the list frees them.
                attach (*element, children);
                return element;
            }

            auto child = readElement (depth + 1);
            if (child == nullptr)
                return nullptr;

            children.push_back (std::move (child));
        }
    }

    // <?xml version="1.0" encoding="UTF-8" standalone="yes"?>, the last two optional.
    bool readDeclaration()
    {
        // Skips "<?xml" but not the space after it, which readAttribute needs to see before the
        // first name.
        pos += 5;
        bool hasEncoding = false, hasStandalone = false;
        int index = 0;

        for (;;)
        {
            const auto* beforeSpace = pos;
            skipSpace();

            if (startsWith ("?>"))
            {
                pos += 2;
                break;
            }

            juce::String name;
            std::string value;

            if (! readAttribute (beforeSpace, name, value))
                return fail ("a bad XML declaration");

            const auto v = toJuceString (value);
            // The index forces the version to come first, and the flags allow encoding and
            // standalone once each, in that order.
            const bool isVersion = index == 0 && name == "version" && v == "1.0";
            const bool isEncoding =
                index > 0 && name == "encoding" && v.equalsIgnoreCase ("UTF-8") && ! hasEncoding && ! hasStandalone;
            const bool isStandalone = index > 0 && name == "standalone" && (v == "yes" || v == "no") && ! hasStandalone;

            if (! (isVersion || isEncoding || isStandalone))
                return fail ("an XML declaration other than version 1.0 in UTF-8");

            hasEncoding = hasEncoding || isEncoding;
            hasStandalone = hasStandalone || isStandalone;
            ++index;
        }

        return index > 0 || fail ("an XML declaration without a version");
    }

    JUCE_DECLARE_NON_COPYABLE (Reader)
};
} // namespace

// The text needs no zero at its end. On refusal whyRefused is set; on success it is left alone.
// The size is checked before the UTF-8 scan, so oversized input costs no pass over its bytes.
std::unique_ptr<juce::XmlElement> parseRestrictedXml (const char* text, size_t numBytes, juce::String& whyRefused,
                                                      const juce::StringArray* attributesToKeep)
{
    if (text == nullptr || numBytes == 0)
    {
        whyRefused = "empty";
        return nullptr;
    }

    if (numBytes > maxXmlBytes)
    {
        whyRefused = "larger than 1 MiB";
        return nullptr;
    }

    // In valid UTF-8 the bytes of a multi-byte character are all 0x80 or above, so the Reader
    // cannot mistake one for markup or split a character where it cuts at an ASCII byte.
    if (! isValidUtf8 (reinterpret_cast<const unsigned char*> (text), numBytes))
    {
        whyRefused = "not valid UTF-8";
        return nullptr;
    }

    Reader reader (text, numBytes, attributesToKeep);
    auto xml = reader.readDocument();

    if (xml == nullptr)
        whyRefused = reader.error;

    return xml;
}

std::unique_ptr<juce::XmlElement> parseRestrictedXmlFromBinary (const void* data, int sizeInBytes,
                                                                juce::String& whyRefused,
                                                                const juce::StringArray* attributesToKeep)
{
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"

    // At least one byte must follow the header of two four-byte numbers. This also turns away
    // negative sizes, so the subtraction further down stays positive.
    if (data == nullptr || sizeInBytes <= 8)
    {
        whyRefused = "shorter than its header";
        return nullptr;
    }

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
    {
        whyRefused = "no \"VC2!\" header";
        return nullptr;
    }

    // Read as signed, so a stored length of 2^31 or more turns negative and is refused below.
    const auto length = (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4);

    if (length <= 0)
    {
        whyRefused = "a length of 0 or less";
        return nullptr;
    }

    // The text ends where the framework's reading of it as a string ends.
    const auto* text = bytes + 8;
    // A length beyond the data is cut to what is there: a block of 100 bytes that claims 500 gives
    // 92. A zero as the first text byte leaves no text, which is refused as empty.
    const auto available = (size_t) juce::jmin (sizeInBytes - 8, length);
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, available));

    return parseRestrictedXml (text, zero != nullptr ? (size_t) (zero - text) : available, whyRefused,
                               attributesToKeep);
}
} // namespace brakka
