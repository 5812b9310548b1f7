#pragma once

#include "support/TestHelpers.h"

#include <map>

namespace brakka::test
{
using Values = std::map<juce::String, float>;

/** Every parameter's value in its own units, by identifier. */
inline Values readValues (BrakkaAudioProcessor& p)
{
    Values v;
    for (auto* param : allParameters (p))
        v[param->getParameterID()] = p.parameters.getRawParameterValue (param->getParameterID())->load();
    return v;
}

inline juce::MemoryBlock save (BrakkaAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline void restore (BrakkaAudioProcessor& p, const juce::MemoryBlock& state)
{
    p.setStateInformation (state.getData(), (int) state.getSize());
}
} // namespace brakka::test
