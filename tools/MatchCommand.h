#pragma once

#include <juce_core/juce_core.h>

namespace brakka
{
/** True when the arguments ask for a match (--match). */
bool isMatchCommand (const juce::StringArray& args);

/** brakka-render --match HIT --drum NAME|auto [--kit BASE] [--seed N]
    [--budget S] --kit-out FILE [--out MATCH.wav] [--quiet]. Returns the exit
    code: 0, 1 when a file cannot be written, 2 for bad input (nothing written). */
int runMatchCommand (const juce::StringArray& args);
} // namespace brakka
