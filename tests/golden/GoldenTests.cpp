// The whole kit's sound, pinned against stored renders.

#include "support/GrooveRender.h"
#include "support/TestHelpers.h"

#include "offline/OfflineRender.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iostream>

using namespace brakka;
using namespace brakka::test;

namespace
{
// Compares a render with a stored one, or writes it when
// BRAKKA_REGENERATE_GOLDEN=1 (after a deliberate change of sound).
void expectGolden (const juce::AudioBuffer<float>& out, const char* fileName)
{
    const auto file = juce::File (BRAKKA_GOLDEN_DIR).getChildFile (fileName);

    if (juce::SystemStats::getEnvironmentVariable ("BRAKKA_REGENERATE_GOLDEN", {}) == "1")
    {
        juce::MemoryOutputStream data;
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            data.write (out.getReadPointer (ch), sizeof (float) * (size_t) out.getNumSamples());
        ASSERT_TRUE (file.replaceWithData (data.getData(), data.getDataSize()));
        GTEST_SKIP() << "wrote " << file.getFullPathName();
    }

    juce::MemoryBlock stored;
    ASSERT_TRUE (file.loadFileAsData (stored)) << "missing " << file.getFullPathName();
    ASSERT_EQ (stored.getSize(), sizeof (float) * (size_t) (out.getNumSamples() * out.getNumChannels()));

    juce::AudioBuffer<float> expected (out.getNumChannels(), out.getNumSamples());
    for (int ch = 0; ch < out.getNumChannels(); ++ch)
        std::memcpy (expected.getWritePointer (ch),
                     static_cast<const float*> (stored.getData()) + (size_t) ch * (size_t) out.getNumSamples(),
                     sizeof (float) * (size_t) out.getNumSamples());

    // The rule for faster forms of the same sound: no sample may move by more
    // than -120 dB relative to full scale. Loose enough for another optimiser's
    // rounding, far below anything audible.
    const auto difference = maxAbsDifference (out, expected);
    EXPECT_LE (difference, 1.0e-6f) << "largest difference " << juce::Decibels::gainToDecibels (difference, -400.0f)
                                    << " dBFS";
    std::cout << fileName << ": largest difference from the stored render "
              << juce::Decibels::gainToDecibels (difference, -400.0f) << " dBFS\n";
}

} // namespace

// The whole kit's sound, pinned: the built-in groove, against a stored
// render. The noise repeats by itself, with no seed set here.
TEST (Golden, DemoGrooveMatchesTheStoredRender)
{
    constexpr double rate = 48000.0;
    auto p = makeProcessor ({ true, true }, 2, rate, 256, drumEffects);
    expectGolden (render (*p, groove (0.0, 1), 2.5, rate, 256), "demo-groove-48k.f32");
}

// The full kit's groove: every drum, four bars.
TEST (Golden, FullGrooveMatchesTheStoredRender)
{
    constexpr double rate = 48000.0;
    std::vector<Hit> hits;
    for (const auto* event : brakka::makeFullGroove())
        if (event->message.isNoteOn())
            hits.push_back (
                { event->message.getTimeStamp(), event->message.getNoteNumber(), event->message.getFloatVelocity() });

    auto p = makeProcessor ({ true, true }, 2, rate, 256, {});
    expectGolden (render (*p, hits, 9.5, rate, 256), "full-groove-48k.f32");
}
