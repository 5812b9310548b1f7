// The restricted XML reader that saved states and kit files go through.

#include "state/SafeXml.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace brakka;

namespace
{
// A root holding n empty children: n + 1 elements.
std::string siblings (int n)
{
    // With n = 2 this gives "<r><a/><a/></r>". Each child adds four bytes to the seven of the
    // root's tags, so the length is 4n + 7; the timing test counts on that to stay under the size
    // limit.
    std::string s = "<r>";
    for (int i = 0; i < n; ++i)
        s += "<a/>";
    return s + "</r>";
}

std::unique_ptr<juce::XmlElement> parse (const std::string& text, juce::String& why)
{
    // Pointer and size are passed rather than a C string, so a text with a zero byte inside
    // reaches the reader whole. If the text is refused, the result is null and why holds the
    // reason.
    return brakka::parseRestrictedXml (text.data(), text.size(), why);
}

std::unique_ptr<juce::XmlElement> parse (const std::string& text)
{
    juce::String why;
    return parse (text, why);
}

std::string written (const juce::XmlElement& xml, juce::XmlElement::TextFormat format)
{
    // toStdString gives UTF-8 bytes, the form the reader takes, so characters outside ASCII go
    // through the round trip too.
    return xml.toString (format).toStdString();
}

// A kit-like document: a root with attributes, one child per parameter and a
// description whose text needs every kind of escaping the writer does.
std::unique_ptr<juce::XmlElement> makeKit()
{
    auto kit = std::make_unique<juce::XmlElement> ("Kit");
    // Holds both kinds of quote, markup characters, a two-byte and a four-byte UTF-8 character, so
    // no single choice of quote spares the writer from escaping.
    kit->setAttribute ("name", juce::String::fromUTF8 ("Caf\xc3\xa9 <dry> & \"tight\" 'n' \xf0\x9f\xa5\x81"));
    kit->setAttribute ("version", 2);

    for (auto* id : { "KICK_DECAY", "SNARE_NOTE", "GLOBAL_CUTOFF" })
    {
        auto* p = kit->createNewChildElement ("PARAM");
        p->setAttribute ("id", id);
        p->setAttribute ("value", 0.25);
    }

    // The text has a line break and a tab of its own, which must come back as they are and not be
    // taken for the writer's indentation.
    kit->createNewChildElement ("Description")
        ->addTextElement (juce::String::fromUTF8 ("Line one\n\tLine two: a > b, c < d & e\n\xc3\xbc"));
    return kit;
}
} // namespace

TEST (SafeXml, ReadsBackWhatJucesWriterWrites)
{
    juce::XmlElement state ("Parameters");
    for (int i = 0; i < 42; ++i)
    {
        auto* p = state.createNewChildElement ("PARAM");
        p->setAttribute ("id", "P" + juce::String (i));
        // Runs from -3.0 at i = 0 to about 12.17 at i = 41, so negative and fractional numbers are
        // both written.
        p->setAttribute ("value", i * 0.37 - 3.0);
    }
    const auto kit = makeKit();

    const juce::XmlElement* documents[] = { &state, kit.get() };
    // One line with a header, several lines with a header, and several lines without one. With two
    // documents that makes six round trips.
    const juce::XmlElement::TextFormat formats[] = { juce::XmlElement::TextFormat().singleLine(),
                                                     juce::XmlElement::TextFormat(),
                                                     juce::XmlElement::TextFormat().withoutHeader() };

    for (const auto* original : documents)
    {
        for (const auto& format : formats)
        {
            const auto text = written (*original, format);
            juce::String why;
            const auto xml = parse (text, why);
            // Has to be an ASSERT, since the next line dereferences xml.
            ASSERT_NE (xml, nullptr) << why << "\n" << text;
            // With false, the order of the attributes counts as well. JUCE keeps attribute values
            // as strings, so numbers are compared as text, with no tolerance for rounding.
            EXPECT_TRUE (xml->isEquivalentTo (original, false)) << text;
        }
    }

    // The writer's line breaks on Windows.
    auto crlf = written (*kit, juce::XmlElement::TextFormat());
    // This changes any raw line break inside the description too, so the comparison below holds
    // only if the reader turns "\r\n" in text back into "\n".
    crlf = juce::String (crlf).replace ("\n", "\r\n").toStdString();
    const auto xml = parse (crlf);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->isEquivalentTo (kit.get(), false));
}

TEST (SafeXml, DecodesTheStandardEntitiesAndCharacterReferences)
{
    struct Case
    {
        std::string text;
        // A null pointer marks a text that must be refused, while "" expects a document whose
        // attribute is empty.
        const char* expectedUtf8; // the attribute "a" of the root, then its text
    };

    // Decimal and hexadecimal references must agree: &#233; and &#xE9; both give U+00E9, the bytes
    // c3 a9, and &#x1F941; gives the four bytes f0 9f a5 81. The reference &#13; has to stay a
    // carriage return, although a raw line end in text is normalised.
    const Case cases[] = {
        { "<r a=\"&lt;&gt;&amp;&quot;&apos;\"/>", "<>&\"'" },
        { "<r a='say \"hi\"'/>", "say \"hi\"" },
        { "<r a=\"&#233;&#xe9;&#XE9;\"/>", nullptr }, // capital X is not XML
        { "<r a=\"&#233;&#xE9;&#x1F941;\"/>", "\xc3\xa9\xc3\xa9\xf0\x9f\xa5\x81" },
        { "<r a=\"tab&#9;nl&#10;cr&#13;\"/>", "tab\tnl\ncr\r" },
        { "<r a=\"raw > is fine\"/>", "raw > is fine" },
        { "<?xml version=\"1.0\"?><r a=\"\"/>", "" },
        { "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n<r a=\"x\"/>\n", "x" },
        { "\xef\xbb\xbf<r a=\"bom\"/>", "bom" },
        { "<r   a = \"spaced\"  ></r >", "spaced" },
    };

    for (const auto& c : cases)
    {
        juce::String why;
        const auto xml = parse (c.text, why);

        // Refusals leave the loop body here, before the attribute is read through a pointer that
        // is null for them.
        if (c.expectedUtf8 == nullptr)
        {
            EXPECT_EQ (xml, nullptr) << c.text;
            continue;
        }

        ASSERT_NE (xml, nullptr) << c.text << ": " << why;
        EXPECT_EQ (xml->getStringAttribute ("a"), juce::String::fromUTF8 (c.expectedUtf8)) << c.text;
    }

    // Text keeps its spaces; line ends become "\n"; white space alone is no text.
    const auto xml = parse ("<r>\n  <c/>\r\n  a &amp; b\r\n  <c/>\n</r>");
    ASSERT_NE (xml, nullptr);
    // The three are c, the text and c: the white space before the first c and after the last makes
    // no child. The count is asserted first because getChildElement returns null for an index out
    // of range.
    ASSERT_EQ (xml->getNumChildElements(), 3);
    EXPECT_TRUE (xml->getChildElement (1)->isTextElement());
    EXPECT_EQ (xml->getChildElement (1)->getText(), "\n  a & b\n  ");
}

TEST (SafeXml, RefusesEverythingOutsideTheWrittenShape)
{
    // Forty levels, all properly closed, so the depth is the only thing to refuse.
    const std::string deep = []
    {
        std::string s;
        for (int i = 0; i < 40; ++i)
            s += "<a>";
        for (int i = 0; i < 40; ++i)
            s += "</a>";
        return s;
    }();
    const std::string manyAttributes = []
    {
        std::string s = "<r";
        // The <= writes one attribute more than the cap. The names a0, a1 and so on all differ, so
        // the rule against duplicates cannot be what refuses the text.
        for (int i = 0; i <= brakka::maxXmlAttributesPerElement; ++i)
            s += " a" + std::to_string (i) + "=\"\"";
        return s + "/>";
    }();

    struct Case
    {
        const char* what;
        // A std::string keeps its length, which the NUL case needs: its ten bytes are three for
        // "<a>", three for x, zero and y, and four for "</a>". Built from a plain literal it would
        // end at the zero.
        std::string text;
    };

    // The cases for limits go just past them: siblings (maxXmlNodes) is one element over because
    // of the root, and the long names have one character too many. The reference with eleven
    // digits stands for 65, an ordinary letter, so its length is at fault and not its value.
    const Case cases[] = {
        { "processing instruction in an element, then text (hangs JUCE's parser)", "<a><?x?>7</a>" },
        { "processing instruction before the root", "<?x?><a/>" },
        { "processing instruction after the root", "<a/><?x?>" },
        { "comment", "<a><!-- c --></a>" },
        { "comment before the root", "<!-- c --><a/>" },
        { "CDATA", "<a><![CDATA[x]]></a>" },
        { "document type", "<!DOCTYPE a><a/>" },
        { "entity declared in a document type", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>" },
        { "other named entity", "<a>&nbsp;</a>" },
        { "entity without ';'", "<a>&amp</a>" },
        { "bare '&'", "<a b=\"x & y\"/>" },
        { "character reference to 0", "<a>&#0;</a>" },
        { "character reference to a control character", "<a>&#1;</a>" },
        { "character reference past U+10FFFF", "<a>&#x110000;</a>" },
        { "character reference to a surrogate", "<a>&#xD800;</a>" },
        { "character reference with too many digits", "<a>&#00000000065;</a>" },
        { "empty character reference", "<a>&#;</a>" },
        { "unclosed element", "<a><b></b>" },
        { "mismatched end tag", "<a></b>" },
        { "end tag of another case", "<a></A>" },
        { "stray end tag", "</a>" },
        { "two roots", "<a/><b/>" },
        { "trailing junk", "<a/>junk" },
        { "text before the root", "x<a/>" },
        { "raw '<' in an attribute value", "<a b=\"1<2\"/>" },
        { "unquoted attribute value", "<a b=1/>" },
        { "attribute without a value", "<a b/>" },
        { "unterminated attribute value", "<a b=\"1/>" },
        { "attributes not set apart", "<a b=\"1\"c=\"2\"/>" },
        { "attribute given twice", "<a b=\"1\" b=\"2\"/>" },
        { "name starting with a digit", "<1a/>" },
        { "empty tag", "<>x</>" },
        { "space before the name", "< a/>" },
        { "declaration not at the start", " <?xml version=\"1.0\"?><a/>" },
        { "declaration of another encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a/>" },
        { "declaration of another version", "<?xml version=\"1.1\"?><a/>" },
        { "declaration without a version", "<?xml encoding=\"UTF-8\"?><a/>" },
        { "declaration never closed", "<?xml version=\"1.0\"<a/>" },
        { "NUL byte", std::string ("<a>x\0y</a>", 10) },
        { "control character", "<a>\x01</a>" },
        { "control character in an attribute", "<a b=\"\x1f\"/>" },
        { "overlong UTF-8", "<a>\xc0\xaf</a>" },
        { "UTF-8 surrogate", "<a>\xed\xa0\x80</a>" },
        { "truncated UTF-8", "<a b=\"\xe2\x82\"/>" },
        { "stray continuation byte", "<a b=\"\x80\"/>" },
        { "byte 0xff", "<a>\xff</a>" },
        { "elements nested too deeply", deep },
        { "more attributes than any element carries", manyAttributes },
        { "more elements than any state or kit holds", siblings (brakka::maxXmlNodes) },
        { "more text nodes and elements than any state or kit holds", "<r>" +
                                                                          []
                                                                          {
                                                                              std::string s;
                                                                              // Each turn adds a text node and an element. With an
                                                                              // even cap of 10, say, five turns make 10 nodes and
                                                                              // the root makes 11, though only six are elements;
                                                                              // text must count towards the cap for this to be
                                                                              // refused.
                                                                              for (int i = 0;
                                                                                   i < brakka::maxXmlNodes / 2; ++i)
                                                                                  s += "t<a/>";
                                                                              return s;
                                                                          }()
                                                                          + "</r>" },
        { "a tag name longer than any the plug-in writes",
          "<" + std::string (brakka::maxXmlNameLength + 1, 'a') + "/>" },
        { "an attribute name longer than any the plug-in writes",
          "<a " + std::string (brakka::maxXmlNameLength + 1, 'b') + "=\"1\"/>" },
        { "empty", "" },
        { "white space only", " \n\t" },
        { "declaration only", "<?xml version=\"1.0\"?>" },
    };

    for (const auto& c : cases)
    {
        // Declared inside the loop so that it starts empty; a reason left by an earlier case would
        // otherwise satisfy the check below.
        juce::String why;
        EXPECT_EQ (parse (c.text, why), nullptr) << c.what;
        EXPECT_TRUE (why.isNotEmpty()) << c.what;
    }
}

TEST (SafeXml, SizeLimitIsOneMebibyte)
{
    // A valid document of exactly the limit is read; one byte more is refused.
    const std::string head = "<a>", tail = "</a>";
    // The two tags take seven bytes, so the filling is the limit less seven. The assertion below
    // confirms the sum before the reader's answer is relied on.
    std::string text = head + std::string (brakka::maxXmlBytes - head.size() - tail.size(), 'x') + tail;
    ASSERT_EQ (text.size(), brakka::maxXmlBytes);
    EXPECT_NE (parse (text), nullptr);

    // Position 3 is just after "<a>", so the extra byte is more text. The document stays well
    // formed and only its size can be refused.
    text.insert (3, "x");
    juce::String why;
    EXPECT_EQ (parse (text, why), nullptr);
    EXPECT_TRUE (why.contains ("1 MiB")) << why;

    // A null pointer must be refused even when the size claims ten bytes, without reading from it.
    EXPECT_EQ (brakka::parseRestrictedXml (nullptr, 10, why), nullptr);
}

TEST (SafeXml, CapsAdmitTheirLimitAndCostTimeLinearInTheText)
{
    // Exactly at each cap is read.
    const auto atCap = siblings (brakka::maxXmlNodes - 1);
    // The root counts as an element, so one child fewer than the cap fills it exactly. The result
    // is kept for the check of the children's order at the end of the test.
    const auto xml = parse (atCap);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), brakka::maxXmlNodes - 1);
    // The counterpart of the refused name that is one character longer: together they pin the
    // limit from both sides.
    EXPECT_NE (parse ("<" + std::string (brakka::maxXmlNameLength, 'a') + "/>"), nullptr);

    // A text of legal size whose siblings once took half a minute: refused
    // after the cap, in time that does not grow with the siblings beyond it.
    const auto hostile = siblings (200000);
    // 200000 children make 800007 bytes, under the 1048576 of the limit. Without this, the refusal
    // could come from the size check and the time would say nothing about the element cap.
    ASSERT_LT (hostile.size(), brakka::maxXmlBytes);
    const auto start = std::clock();
    juce::String why;
    EXPECT_EQ (parse (hostile, why), nullptr);
    EXPECT_TRUE (why.contains ("too many elements")) << why;
    EXPECT_LT ((double) (std::clock() - start) / CLOCKS_PER_SEC, 0.1);

    // Children are attached in their order however many there are.
    for (int i = 0; i < xml->getNumChildElements(); i += 1000)
        EXPECT_EQ (xml->getChildElement (i)->getTagName(), "a");
}

TEST (SafeXml, KeepsOnlyTheAttributesItIsAskedFor)
{
    const std::string text = "<r id=\"x\" junk=\"1\"><a value=\"2\" other=\"3\"/>text</r>";
    // One list serves every depth: "id" is kept on the root and "value" on its child, while "junk"
    // and "other" must go.
    const juce::StringArray kept { "id", "value" };
    juce::String why;
    const auto xml = brakka::parseRestrictedXml (text.data(), text.size(), why, &kept);

    ASSERT_NE (xml, nullptr) << why;
    // Counting matters as much as the value: it shows that "junk" is gone and not merely that "id"
    // is there.
    EXPECT_EQ (xml->getNumAttributes(), 1);
    EXPECT_EQ (xml->getStringAttribute ("id"), "x");
    EXPECT_EQ (xml->getChildElement (0)->getNumAttributes(), 1);
    EXPECT_EQ (xml->getChildElement (0)->getStringAttribute ("value"), "2");
    EXPECT_TRUE (xml->getChildElement (1)->isTextElement());

    // Attributes left out are still checked.
    const std::string twice = "<r junk=\"1\" junk=\"2\"/>";
    // The repeated name is not in the list, so the check for duplicates has to see attributes
    // before, or regardless of, the choice of which to keep.
    EXPECT_EQ (brakka::parseRestrictedXml (twice.data(), twice.size(), why, &kept), nullptr);
}
