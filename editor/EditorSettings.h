#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace brakka
{
/** The user's own editor preferences, kept in the per-user application-data
    folder ("Velloran Audio/Brakka/Brakka.settings"), shared by every instance. */
struct EditorSettings final
{
    /** The window scale new instances open at (1 when none was chosen). */
    static float getDefaultScale();
    static void setDefaultScale (float scale);

    /** Where the settings live; tests point this at a folder of their own. */
    static juce::File getFile();
    static void setFile (const juce::File& file);
};
} // namespace brakka
