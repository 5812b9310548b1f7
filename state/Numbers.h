#pragma once

#include <juce_core/juce_core.h>

namespace brakka
{
/** Parses the whole text as one finite number; false for anything else. A
    number of a shape JUCE's reader could overflow on is refused before it
    gets there, and a host's decimal-comma locale changes nothing. */
bool parseFiniteNumber (const juce::String& text, double& result);
} // namespace brakka
