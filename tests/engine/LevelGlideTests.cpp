// Every drum's level stage glides when its knob jumps, so automation never
// clicks. The same hit is rendered twice, once with the level held and once
// with it thrown from one end to the other at a block edge; everything before
// the level stage is the same in both, and what follows it is linear at these
// levels, so their ratio is the level stage's gain, sample by sample.

#include "engine/HiHat.h"
#include "engine/Kick.h"
#include "engine/Snare.h"
#include "engine/Wood.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using namespace brakka;
using namespace brakka::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
constexpr int edge = 16 * blockSize; // the jump, while the hit still sounds loud
constexpr float top = 0.1f; // low enough that no compressor or limiter after the level acts

struct LevelCase
{
    DrumId drum;
    const char* levelId;
    std::vector<std::pair<const char*, float>> settings; // a long hit
};

// Renders the drum alone, one hit at the start, with its level at `before`
// until the edge and `after` from there.
juce::AudioBuffer<float> render (const LevelCase& c, float before, float after)
{
    Rig rig (rate, 1, blockSize);
    for (const auto& [id, value] : c.settings)
        rig.setParameter (id, value);

    rig.processor().seedNoise (11);
    constexpr int length = edge + 8 * blockSize;
    juce::AudioBuffer<float> out (1, length);
    out.clear();

    for (int pos = 0; pos < length; pos += blockSize)
    {
        rig.setParameter (c.levelId, pos < edge ? before : after);
        juce::MidiBuffer midi;
        if (pos == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, BrakkaAudioProcessor::noteOf (c.drum), 1.0f), 0);

        juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 1, pos, blockSize);
        renderDrum (rig.processor(), c.drum, view, midi);
    }

    return out;
}
} // namespace

TEST (LevelStages, AJumpedLevelGlidesOverFiveMillisecondsInsteadOfClicking)
{
    const LevelCase cases[] = {
        { DrumId::kick, "KICK_LEVEL", { { "KICK_DECAY", 1.0f } } },
        { DrumId::snare, "SNARE_LEVEL", { { "SNARE_DECAY", 0.5f }, { "SNARE_REVERB", 0.0f } } },
        { DrumId::hiHat, "HIHAT_LEVEL", { { "HIHAT_DECAY", 1.0f } } },
        { DrumId::wood, "WOOD_LEVEL", { { "WOOD_REVERB", 0.0f } } },
    };

    const auto glideSamples = 0.005 * rate;

    for (const auto& c : cases)
    {
        const auto steady = render (c, top, top);

        // A straight glide from the old level to the new over 5 ms.
        for (auto [before, after] : { std::pair { 0.0f, top }, { top, 0.0f } })
            expectStraightGlide (steady, render (c, before, after), edge, blockSize, glideSamples, top, before, after,
                                 c.levelId);
    }
}
