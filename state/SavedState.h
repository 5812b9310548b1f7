#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace brakka
{
/** The saved state's format beside the parameter tree: its root's own
    attributes, how it is read, and the editor's size it carries. */
struct SavedState final
{
    /** The version of the saved state this build writes. States without one
        come from the builds before kits and load exactly as they always did. */
    static constexpr int version = 2;

    static constexpr const char* versionAttribute = "stateVersion";
    static constexpr const char* kitNameAttribute = "kit";
    static constexpr const char* kitOriginAttribute = "kitOrigin";
    static constexpr const char* editorScaleAttribute = "editorScale";

    /** The XML of a saved state whose root is rootTag (in any letter case), or
        nullptr for anything else. Never hands the text to a general XML parser,
        and keeps only the attribute names a state uses. */
    static std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes, const char* rootTag);

    /** Takes the editor's scale off a state's root: the number, read strictly,
        or 0 when there is none or it is not a positive finite number. */
    static float takeEditorScale (juce::XmlElement& root);
};
} // namespace brakka
