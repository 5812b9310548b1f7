#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A plain font of the given height in the default typeface. JUCE 8 builds
    fonts from FontOptions; JUCE 7 only has the height constructor. */
inline juce::Font plainFont (float height)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::Font (juce::FontOptions (height));
#else
    return juce::Font (height);
#endif
}
