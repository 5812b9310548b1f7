// The factory kits: complete, legal, and each a sound of its own.

#include "KitsTestSupport.h"
#include "offline/OfflineRender.h"

#include <cmath>
#include <cstdio>

using namespace brakka;
using namespace brakka::test;

namespace
{
// Checks the built-in kits first as data, then as sound. The data test holds stored values against
// what a new processor's parameters accept and start with. The sound tests render each kit through
// its own processor with a fixed noise seed and measure the buffers. Renders and statistics are
// kept in vectors indexed like the kit list, so that the last loops can compare kits pair by pair
// without rendering again.
struct RenderStats
{
    // Peak and RMS are linear gains, where 1.0 is 0 dBFS; they become decibels only for printing
    // and comparing.
    float peak = 0.0f;
    float rms = 0.0f;
    double centroidHz = 0.0;
};

// Power-weighted mean frequency of the whole render (channel 0), over Hann frames.
double spectralCentroid (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // 4096 points: at 48 kHz the bins lie 48000 / 4096, about 11.7 Hz, apart.
    constexpr int order = 12, size = 1 << order;
    juce::dsp::FFT fft (order);
    juce::dsp::WindowingFunction<float> window (size, juce::dsp::WindowingFunction<float>::hann, false);
    // The transform works in place and needs twice its size: samples go into the first half, and
    // the rest is working space.
    std::vector<float> frame (2 * size);
    double weighted = 0.0, total = 0.0;

    // Frames overlap by half. A last partial frame is dropped, so audio shorter than 4096 samples
    // gives no frame at all and a result of 0.
    for (int start = 0; start + size <= audio.getNumSamples(); start += size / 2)
    {
        // The previous pass left transform results here, and the copy below refills only the first
        // half.
        std::fill (frame.begin(), frame.end(), 0.0f);
        std::copy_n (audio.getReadPointer (0, start), size, frame.begin());
        window.multiplyWithWindowingTable (frame.data(), size);
        fft.performFrequencyOnlyForwardTransform (frame.data());

        // Starts at 1 to leave out DC, which has no pitch and would only add to the total.
        for (int bin = 1; bin < size / 2; ++bin)
        {
            const auto power = (double) frame[(size_t) bin] * frame[(size_t) bin];
            // The bin's frequency weighted by its power: bin 100 at 48 kHz counts as 100 * 48000 /
            // 4096 = 1171.875 Hz.
            weighted += power * bin * sampleRate / size;
            total += power;
        }
    }

    // Digital silence has no power in any bin; 0 is returned rather than dividing by zero.
    return total > 0.0 ? weighted / total : 0.0;
}

// A new processor for each render keeps tails and settings of one kit out of the next. The seed is
// the same each time, so differences between two renders come from the kits and not from fresh
// noise.
juce::AudioBuffer<float> renderGroove (const brakka::Kit& kit, bool wholeKit = false)
{
    BrakkaAudioProcessor p;
    p.loadKit (kit);
    p.seedNoise (7);

    brakka::RenderSettings settings;
    settings.sampleRate = 48000.0;
    settings.tailSeconds = 2.0;
    return brakka::renderOffline (p, wholeKit ? brakka::makeFullGroove() : brakka::makeDemoGroove(), settings);
}
} // namespace

TEST (FactoryKits, CompleteLegalAndNamedApart)
{
    BrakkaAudioProcessor p;
    const auto& kits = brakka::getFactoryKits();
    ASSERT_GE (kits.size(), 16u);

    // The sounds every library must start from.
    for (auto* name : { "Default", "Tight Dry", "Deep Long", "Bright Electro", "Lo-Fi Crush", "Dub Echo",
                        "Minimal Tick", "Industrial Drive" })
        EXPECT_NE (brakka::findFactoryKit (name), nullptr) << name;

    juce::StringArray names;

    for (const auto& kit : kits)
    {
        SCOPED_TRACE (kit.name);
        // The comparison ignores case, as the lookup by name does; names differing only in case
        // would be ambiguous there.
        EXPECT_FALSE (names.contains (kit.name, true)) << "two kits share a name";
        names.add (kit.name);
        EXPECT_TRUE (kit.description.isNotEmpty());

        // All 42 values, each already in range and on its parameter's steps.
        EXPECT_EQ (kit.values.size(), kitParameterValues (p).size());
        // Resolving puts each value in range and on its step, so a stored value that was already
        // legal comes back unchanged within the tolerance below. That is 0.01 % of the range:
        // about 2 Hz for a cutoff running from 1 to 20000.
        const auto legal = brakka::resolveKitValues (kit, p.parameters);
        for (const auto& [id, value] : legal)
        {
            const auto& range = p.parameters.getParameter (id)->getNormalisableRange();
            ASSERT_EQ (kit.values.count (id), 1u) << id;
            EXPECT_NEAR (kit.values.at (id), value, 1.0e-4f * (range.end - range.start)) << id;
        }
    }

    // The first kit is the sound a new instance starts with, but for its drum
    // levels: they are all scaled by one factor, which brings it to the other
    // kits' loudness while a new instance keeps the defaults old projects had.
    const auto& first = kits.front().values;
    // The default is stored normalised and must be converted to the level's own unit first. With a
    // default of 0.5 and a kit value of 0.4, the factor would be 0.8, and a drum whose default is
    // 0.6 would have to hold 0.48.
    const auto factor = first.at ("KICK_LEVEL")
                        / p.parameters.getParameter ("KICK_LEVEL")
                              ->convertFrom0to1 (p.parameters.getParameter ("KICK_LEVEL")->getDefaultValue());
    for (const auto& [id, value] : kitParameterValues (p))
    {
        // The global levels and the hi-hat's delay level share the suffix but must equal their
        // defaults unscaled. Rounding to a step of 0.01 moves a scaled level by up to 0.005, hence
        // the tolerance just above that.
        if (id.endsWith ("_LEVEL") && ! id.startsWith ("GLOBAL_") && id != "HIHAT_DELAY_LEVEL")
            EXPECT_NEAR (first.at (id), value * factor, 0.006f) << id; // the levels' steps are 0.01
        else
            EXPECT_FLOAT_EQ (first.at (id), value) << id;
    }
    EXPECT_EQ (p.getCurrentKit().getName(), kits.front().name);
    // Compares pointers: case and outer spaces must not matter. That the plain name is found at
    // all was checked above.
    EXPECT_EQ (brakka::findFactoryKit ("  tight DRY "), brakka::findFactoryKit ("Tight Dry"));
}

TEST (FactoryKits, EachPlaysTheWholeKitsGrooveBelowFullScaleWithEveryDrumHeard)
{
    for (const auto& kit : brakka::getFactoryKits())
    {
        SCOPED_TRACE (kit.name);
        const auto audio = renderGroove (kit, true);
        ASSERT_TRUE (allFinite (audio));
        EXPECT_LE (peak (audio), 1.0f) << "peak above 0 dBFS";
        std::printf ("%-18s full groove peak %6.1f dBFS\n", kit.name.toRawUTF8(),
                     juce::Decibels::gainToDecibels (peak (audio), -200.0f));

        // Every later drum is on in every kit.
        for (const auto* id :
             { "RIM_LEVEL", "CLAP_LEVEL", "TOM_LEVEL", "OPENHAT_LEVEL", "CRASH_LEVEL", "RIDE_LEVEL", "COWBELL_LEVEL" })
            EXPECT_GT (kit.values.at (id), 0.0f) << id;
    }
}

TEST (FactoryKits, EachRendersTheGrooveFiniteBelowFullScaleAndUnlikeTheOthers)
{
    const auto& kits = brakka::getFactoryKits();
    std::vector<juce::AudioBuffer<float>> renders;
    std::vector<RenderStats> stats;

    for (const auto& kit : kits)
    {
        SCOPED_TRACE (kit.name);
        renders.push_back (renderGroove (kit));
        // Valid only until the next push_back, which may move the buffers.
        const auto& audio = renders.back();

        // Leaves the test on failure, so the two vectors never get out of step with the kit list.
        ASSERT_TRUE (allFinite (audio));
        RenderStats s;
        s.peak = peak (audio);
        s.rms = rms (audio, 0);
        s.centroidHz = spectralCentroid (audio, 48000.0);
        stats.push_back (s);

        EXPECT_LE (s.peak, 1.0f) << "peak above 0 dBFS";
        EXPECT_GT (s.rms, 0.001f) << "practically silent";
        std::printf ("%-18s peak %6.1f dBFS  RMS %6.1f dBFS  centroid %6.0f Hz\n", kit.name.toRawUTF8(),
                     juce::Decibels::gainToDecibels (s.peak, -200.0f), juce::Decibels::gainToDecibels (s.rms, -200.0f),
                     s.centroidHz);
    }

    // No two kits sound alike: every pair differs clearly, sample by sample,
    // and in loudness or brightness.
    for (size_t a = 0; a < kits.size(); ++a)
        for (size_t b = a + 1; b < kits.size(); ++b)
        {
            SCOPED_TRACE (kits[a].name + " / " + kits[b].name);
            EXPECT_GT (maxAbsDifference (renders[a], renders[b]), 0.05f);

            const auto loudness = std::abs (juce::Decibels::gainToDecibels (stats[a].rms)
                                            - juce::Decibels::gainToDecibels (stats[b].rms));
            // Distance in octaves, whichever kit is brighter: 2000 Hz against 1000 Hz gives 1. The
            // limit of 0.05 is a ratio of about 1.035.
            const auto brightness = std::abs (std::log2 (stats[a].centroidHz / stats[b].centroidHz));
            EXPECT_TRUE (loudness > 0.5f || brightness > 0.05)
                << loudness << " dB apart, " << brightness << " octaves apart";
        }
}
