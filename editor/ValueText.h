#pragma once

#include "instrument/ParameterDeclaration.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace brakka
{
/** The parameter's current value as the knob shows it: "0.25 s", "-40.0 dB", "C2". */
juce::String formatValue (const juce::RangedAudioParameter& parameter, Unit unit);

/** The same for any value of the parameter, in its own units. */
juce::String formatValue (const juce::RangedAudioParameter& parameter, Unit unit, float value);

/** Reads typed text, with or without its unit ("0.3", "0.3 s", "D#2"), through
    the parameter's own text-to-value conversion. Returns the value in the
    parameter's units, clamped to its range, or nothing for text that is not a
    value. */
std::optional<float> parseValue (const juce::RangedAudioParameter& parameter, Unit unit, const juce::String& text);
} // namespace brakka
