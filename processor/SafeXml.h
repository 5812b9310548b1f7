#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace brakka
{
/** The largest XML text the plug-in reads, from a saved state or a kit file. */
inline constexpr size_t maxXmlBytes = 1 << 20;

/** Parses XML text of the one shape the plug-in itself writes: an optional XML
    declaration, then elements with attributes and plain text, using only the
    five standard entities. Anything else (oversized text, invalid UTF-8,
    processing instructions, comments, CDATA, document types, other entities)
    is refused before any general parser sees it, because JUCE's parser can
    hang on some damaged input. Returns nullptr and says why when refused. */
std::unique_ptr<juce::XmlElement> parseRestrictedXml (const char* text, size_t numBytes, juce::String& whyRefused);

/** Reads JUCE's binary wrapping of XML (as AudioProcessor::copyXmlToBinary
    writes it) with the same rules as getXmlFromBinary, the magic number
    0x21324356, a length above 0 and the text up to that length, the end of
    the data or a zero byte, and parses the text with parseRestrictedXml. */
std::unique_ptr<juce::XmlElement> parseRestrictedXmlFromBinary (const void* data, int sizeInBytes,
                                                                juce::String& whyRefused);
} // namespace brakka
