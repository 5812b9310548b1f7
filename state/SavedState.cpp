/*
 * Turns saved bytes into XML with a checked root tag, and takes the editor scale, an attribute the
 * read keeps, off such a root.
 */
#include "SavedState.h"

#include "Numbers.h"
#include "SafeXml.h"

namespace brakka
{
std::unique_ptr<juce::XmlElement> SavedState::read (const void* data, int sizeInBytes, const char* rootTag)
{
    // Only the attribute names a state uses are kept; see parseRestrictedXml.
    static const juce::StringArray attributes {
        "id", "value", versionAttribute, kitNameAttribute, kitOriginAttribute, editorScaleAttribute
    };
    juce::String whyRefused;
    auto xml = parseRestrictedXmlFromBinary (data, sizeInBytes, whyRefused, &attributes);

    // The null test comes first: refused data leaves no element to ask for its tag.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (rootTag))
        return nullptr;

    return xml;
}

float SavedState::takeEditorScale (juce::XmlElement& root)
{
    double scale = 0.0;
    const auto found = root.hasAttribute (editorScaleAttribute)
                       && parseFiniteNumber (root.getStringAttribute (editorScaleAttribute), scale);
    // Removed even when its text was unreadable or out of range.
    root.removeAttribute (editorScaleAttribute);
    // Both bounds are exclusive: 1.5 returns 1.5, while -2 and 1000 return 0.
    return found && scale > 0.0 && scale < 1000.0 ? (float) scale : 0.0f;
}
} // namespace brakka
