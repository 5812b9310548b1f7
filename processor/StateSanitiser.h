#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace brakka
{
/** Makes a restored tree safe to hand to the parameters: in every child that
    names a parameter, a value outside its range is clamped into it, and a value
    that is not a finite number is replaced by the parameter's current value.
    Text content, which a value tree cannot hold, is removed. */
void sanitiseParameterXml (juce::XmlElement& root, juce::AudioProcessorValueTreeState& tree);

/** Parses the whole text as one finite number; false for anything else. */
bool parseFiniteNumber (const juce::String& text, double& result);
} // namespace brakka
