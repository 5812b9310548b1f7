/*
 * Builds an XML element tree with JUCE's parser once the text has passed checks for presence, size
 * and encoding, and otherwise returns nullptr with a reason.
 */
#include "SafeXml.h"

namespace brakka
{
std::unique_ptr<juce::XmlElement> parseRestrictedXml (const char* text, size_t numBytes, juce::String& whyRefused)
{
    if (text == nullptr || numBytes == 0)
    {
        whyRefused = "empty";
        return nullptr;
    }

    // The cap also keeps the casts to int below within range.
    if (numBytes > maxXmlBytes)
    {
        whyRefused = "larger than 1 MiB";
        return nullptr;
    }

    if (! juce::CharPointer_UTF8::isValidString (text, (int) numBytes))
    {
        whyRefused = "not valid UTF-8";
        return nullptr;
    }

    // Interim: the shape check comes with the project's own parser.
    auto xml = juce::parseXML (juce::String::fromUTF8 (text, (int) numBytes));
    if (xml == nullptr)
        whyRefused = "not well-formed XML";
    return xml;
}
} // namespace brakka
