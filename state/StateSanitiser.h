#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace brakka
{
/** Makes a restored tree safe to hand to the parameters: only the children
    that name a parameter stay (the last, where two name the same one), and in
    each a value outside its range is clamped into it, and a value that is not a
    finite number is replaced by the parameter's current value. Text content,
    which a value tree cannot hold, and unknown elements are removed. Linear in
    the number of children. */
void sanitiseParameterXml (juce::XmlElement& root, juce::AudioProcessorValueTreeState& tree);
} // namespace brakka
