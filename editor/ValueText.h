#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/** The unit a knob shows its value in. The number itself, and its precision,
    come from the parameter's own text conversion. */
enum class ValueUnit
{
    none,
    seconds,
    decibels,
    hertz,
    radians,
    note // a MIDI note number, shown by name ("C2"; middle C is C4)
};

namespace brakka
{
/** The parameter's current value as the knob shows it: "0.25 s", "-40.0 dB", "C2". */
juce::String formatValue (const juce::RangedAudioParameter& parameter, ValueUnit unit);

/** Reads typed text, with or without its unit ("0.3", "0.3 s", "D#2"), through
    the parameter's own text-to-value conversion. Returns the value in the
    parameter's units, clamped to its range, or nothing for text that is not a
    value. */
std::optional<float> parseValue (const juce::RangedAudioParameter& parameter, ValueUnit unit,
                                 const juce::String& text);
} // namespace brakka
