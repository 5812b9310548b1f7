/*
 * Captures a processor's state in a memory block and feeds such a block back, so tests can carry
 * state between processors.
 */
#pragma once

#include "support/TestHelpers.h"

#include <map>

namespace brakka::test
{
using Values = ParameterValues;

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
