#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

using ParameterList = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

namespace brakka
{
/** A float parameter with version hint 1 and a range of (min, max, interval, skew). */
inline std::unique_ptr<juce::RangedAudioParameter> makeFloatParameter (const char* id, const char* name,
                                                                       float min, float max, float interval,
                                                                       float skew, float defaultValue)
{
    return std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, name,
                                                        juce::NormalisableRange<float> (min, max, interval, skew),
                                                        defaultValue);
}

inline std::unique_ptr<juce::RangedAudioParameter> makeIntParameter (const char* id, const char* name,
                                                                     int min, int max, int defaultValue)
{
    return std::make_unique<juce::AudioParameterInt> (juce::ParameterID { id, 1 }, name, min, max, defaultValue);
}

/** The tree's atomic for an ID, looked up once so the audio thread never searches by string. */
inline std::atomic<float>& rawParameter (juce::AudioProcessorValueTreeState& tree, const char* id)
{
    auto* p = tree.getRawParameterValue (id);
    jassert (p != nullptr);
    return *p;
}

/** Frequency of a MIDI note in equal temperament with A4 = 440 Hz, computed in double. */
inline float noteToHz (int note) noexcept
{
    return (float) (440.0 * std::pow (2.0, (note - 69) / 12.0));
}
} // namespace brakka
