#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace brakka
{
/** The largest XML text the plug-in reads, from a saved state or a kit file. */
inline constexpr size_t maxXmlBytes = 1 << 20;

/** Caps on what one text may hold, each far above anything the plug-in writes
    (a state or kit holds a root and one element per parameter), so that a
    damaged or hostile text of legal size is refused in time linear in its size. */
inline constexpr int maxXmlNodes = 8192; // elements and text nodes together
inline constexpr int maxXmlDepth = 32;
inline constexpr int maxXmlAttributesPerElement = 16;
inline constexpr int maxXmlNameLength = 64;

/** Parses XML text of the one shape the plug-in itself writes: an optional XML
    declaration, then elements with attributes and plain text, using only the
    five standard entities. Anything else (oversized text, invalid UTF-8,
    processing instructions, comments, CDATA, document types, other entities)
    is refused before any general parser sees it, because JUCE's parser can
    hang on some damaged input. So is a text beyond any of the caps above.
    Returns nullptr and says why when refused.

    When attributesToKeep is given, attributes of other names are read and
    checked but left out of the result, so that no name from outside becomes a
    juce::Identifier (which the process keeps for good). */
std::unique_ptr<juce::XmlElement> parseRestrictedXml (const char* text, size_t numBytes, juce::String& whyRefused,
                                                      const juce::StringArray* attributesToKeep = nullptr);

/** Reads JUCE's binary wrapping of XML (as AudioProcessor::copyXmlToBinary
    writes it) with the same rules as getXmlFromBinary, the magic number
    0x21324356, a length above 0 and the text up to that length, the end of
    the data or a zero byte, and parses the text with parseRestrictedXml. */
std::unique_ptr<juce::XmlElement> parseRestrictedXmlFromBinary (const void* data, int sizeInBytes,
                                                                juce::String& whyRefused,
                                                                const juce::StringArray* attributesToKeep = nullptr);
} // namespace brakka
