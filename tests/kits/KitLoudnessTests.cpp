// The factory kits at one loudness: stepping from kit to kit is no jump in
// level, and no kit comes near full scale when every drum is hit hard.

#include "KitsTestSupport.h"
#include "offline/OfflineRender.h"

#include <ebur128.h>

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace brakka;
using namespace brakka::test;

namespace
{
// Both the render and the loudness meter take this rate; if they differed, the meter's filters and
// time blocks would be wrong for the audio.
constexpr double sampleRate = 48000.0;
constexpr double maxSpreadLU = 6.0;
constexpr double maxPeakDbfs = -3.0;

struct Loudness
{
    double integratedLufs = 0.0;
    double peakDbfs = 0.0;
};

// ITU-R BS.1770 integrated loudness (gated) of a stereo render, and its sample peak.
Loudness measure (const juce::AudioBuffer<float>& audio)
{
    // The meter's channel count also sets the stride of the interleaved copy below.
    const auto channels = (unsigned) audio.getNumChannels();
    // ebur128_destroy wants the address of the pointer, so the lambda passes that of its own
    // parameter. The state is freed on every way out of the function.
    std::unique_ptr<ebur128_state, void (*) (ebur128_state*)> state (
        ebur128_init (channels, (unsigned long) sampleRate, EBUR128_MODE_I),
        [] (ebur128_state* s) { ebur128_destroy (&s); });

    // The meter reads whole frames while the buffer keeps each channel apart. In stereo, the right
    // sample of frame 3 lands at 3 * 2 + 1 = 7.
    std::vector<float> interleaved ((size_t) audio.getNumSamples() * channels);
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (unsigned c = 0; c < channels; ++c)
            interleaved[(size_t) i * channels + c] = audio.getSample ((int) c, i);

    // The length is counted in frames, not in single floats.
    ebur128_add_frames_float (state.get(), interleaved.data(), (size_t) audio.getNumSamples());
    Loudness result;
    // A render with nothing above the gate gives minus infinity, which makes the spread infinite
    // and so fails the test.
    ebur128_loudness_global (state.get(), &result.integratedLufs);
    // A peak of 0.5 reads about -6 dBFS; digital silence reads -200 instead of minus infinity.
    result.peakDbfs = juce::Decibels::gainToDecibels ((double) peak (audio), -200.0);
    return result;
}

struct Groove
{
    const char* name;
    juce::MidiMessageSequence sequence;
};
} // namespace

TEST (FactoryKitLoudness, EveryKitWithinSixLUOfTheOthersAndPeaksAtMostMinusThreeDbfs)
{
    // Every drum hit at full velocity: the whole kit's groove and denser playing.
    const Groove grooves[] = { { "full", withVelocity (makeFullGroove(), 127) },
                               { "dense", withVelocity (makeDenseGroove(), 127) } };

    for (const auto& groove : grooves)
    {
        SCOPED_TRACE (groove.name);
        // Started at opposite ends so that the first kit replaces both: one at -14 LUFS becomes
        // the quietest and the loudest. They start afresh for each groove, so a level difference
        // between grooves does not count.
        double quietest = 0.0, loudest = -200.0;
        juce::String quietestKit, loudestKit;

        for (const auto& kit : getFactoryKits())
        {
            SCOPED_TRACE (kit.name);
            // A new processor for each kit, so no ringing or other state carries over from the one
            // before.
            BrakkaAudioProcessor p;
            p.loadKit (kit);
            p.seedNoise (7);

            RenderSettings settings;
            settings.sampleRate = sampleRate;
            settings.tailSeconds = 2.0;
            const auto audio = renderOffline (p, groove.sequence, settings);
            // Checked before measuring: a NaN loudness would fail both comparisons below and drop
            // the kit from the spread unnoticed.
            ASSERT_TRUE (allFinite (audio));

            const auto m = measure (audio);
            std::printf ("%-6s %-18s %6.1f LUFS  peak %6.1f dBFS\n", groove.name, kit.name.toRawUTF8(),
                         m.integratedLufs, m.peakDbfs);
            EXPECT_LE (m.peakDbfs, maxPeakDbfs);

            // Level and name are assigned together, so the failure message names the kit that set
            // the level. The two tests are separate, not an else, since one kit can be both
            // extremes.
            if (m.integratedLufs < quietest)
                std::tie (quietest, quietestKit) = std::make_pair (m.integratedLufs, kit.name);
            if (m.integratedLufs > loudest)
                std::tie (loudest, loudestKit) = std::make_pair (m.integratedLufs, kit.name);
        }

        // Kits at -12 and -17.5 LUFS differ by 5.5 and pass; -12 and -18.5 do not.
        EXPECT_LE (loudest - quietest, maxSpreadLU)
            << loudestKit << " at " << loudest << " LUFS, " << quietestKit << " at " << quietest << " LUFS";
    }
}
