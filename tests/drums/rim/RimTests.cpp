#include "../DrumTestSupport.h"

using namespace brakka;
using namespace brakka::test;

// High sets the upper sine's level against the lower one's 0.7 (0.45 by
// default); at 0 the rim is a single sine, a clave's tone.
TEST (Rim, TwoSinesNear450HzAnd1700HzScaledByTune)
{
    constexpr double rate = 48000.0;

    struct Case
    {
        float tune, high;
    };

    for (const auto& c : { Case { 1.0f, 0.45f }, Case { 0.7f, 0.45f }, Case { 1.0f, 1.0f }, Case { 1.0f, 0.0f } })
    {
        Rig rig (rate, 1, 512);
        rig.setParameter ("RIM_TUNE", c.tune);
        rig.setParameter ("RIM_HIGH", c.high);
        rig.setParameter ("RIM_CLICK", 0.0f);
        rig.setParameter ("RIM_DECAY", 0.2f);
        rig.setParameter ("RIM_TONE", 200.0f);
        const auto out = rig.renderNote (37, 1.0f, (int) (0.3 * rate));
        const auto start = (int) (0.02 * rate), end = (int) (0.2 * rate);
        const auto low = toneMagnitude (out, rate, 450.0 * c.tune, start, end);
        const auto high = toneMagnitude (out, rate, 1700.0 * c.tune, start, end);
        SCOPED_TRACE (testing::Message() << "tune " << c.tune << ", high " << c.high);

        EXPECT_GT (low, 20.0 * toneMagnitude (out, rate, 450.0 * c.tune * 1.2, start, end));
        // Their ratio, through the 12 dB Butterworth high-pass at 200 Hz.
        const auto passed = [] (double hz) { return 1.0 / std::sqrt (1.0 + std::pow (200.0 / hz, 4.0)); };
        const auto expected = c.high / 0.7 * passed (1700.0 * c.tune) / passed (450.0 * c.tune);
        EXPECT_NEAR (high / low, expected, 0.03 * expected + 0.002);
    }
}

TEST (Rim, IsShort)
{
    // At the shortest decay it has fallen by 60 dB within a few tens of milliseconds.
    constexpr double rate = 48000.0;
    Rig rig (rate, 1, 512);
    rig.setParameter ("RIM_DECAY", 0.005f);
    const auto out = rig.renderNote (37, 1.0f, (int) (0.2 * rate));
    // The threshold is relative to the hit's own peak, so the output level doesn't matter; the
    // limit is about sample 1440.
    EXPECT_LT (lastNonSilent (out, peak (out) * 1.0e-3f), (int) (0.03 * rate));
}

// Octave lifts the pair by whole octaves, so Tune and Octave together reach a
// clave's pitch (about 2 to 2.5 kHz): the low sine is the spectrum's peak
// there, at 450 Hz x Tune x 2^Octave.
TEST (Rim, OctaveReachesAClavesPitch)
{
    constexpr double rate = 48000.0;

    struct Case
    {
        float tune, octave;
    };

    for (const auto& c : { Case { 1.0f, 0.0f }, Case { 1.2f, 2.0f }, Case { 1.39f, 2.0f }, Case { 1.0f, 1.0f } })
    {
        const auto expected = 450.0 * c.tune * std::exp2 (c.octave);
        SCOPED_TRACE (testing::Message() << "tune " << c.tune << ", octave " << c.octave << ": " << expected << " Hz");
        Rig rig (rate, 1, 512);
        rig.setParameter ("RIM_TUNE", c.tune);
        rig.setParameter ("RIM_OCTAVE", c.octave);
        rig.setParameter ("RIM_DECAY", 0.2f);
        rig.setParameter ("RIM_TONE", 200.0f);
        const auto out = rig.renderNote (37, 1.0f, (int) (0.3 * rate));
        const auto start = (int) (0.02 * rate), end = (int) (0.25 * rate);

        // The strongest bin between 100 Hz and 12 kHz, 5 Hz apart.
        double peakHz = 0.0, peakMagnitude = 0.0;
        for (double hz = 100.0; hz < 12000.0; hz += 5.0)
            if (const auto m = toneMagnitude (out, rate, hz, start, end); m > peakMagnitude)
                peakMagnitude = m, peakHz = hz;

        EXPECT_NEAR (peakHz, expected, 10.0);
    }
}

// Click sets the noise click's level and Click Length its 60 dB fall, which
// outlasts the shortest body; without it the rim is its two sines alone.
TEST (Rim, ClickSetsTheNoiseClicksLevelAndLength)
{
    constexpr double rate = 48000.0;
    const auto render = [] (float click, float length)
    {
        Rig rig (rate, 1, 512);
        rig.setParameter ("RIM_DECAY", 0.005f);
        rig.setParameter ("RIM_CLICK", click);
        rig.setParameter ("RIM_CLICK_LENGTH", length);
        return rig.renderNote (37, 1.0f, (int) (0.2 * rate));
    };

    for (const auto length : { 0.02f, 0.08f })
    {
        const auto out = render (1.0f, length);
        EXPECT_NEAR (lastNonSilent (out, peak (out) * 1.0e-3f), length * rate, 0.15 * length * rate) << length;
    }

    // Above 6 kHz the sines leave only their sudden start.
    const auto high = [] (const juce::AudioBuffer<float>& b) { return Spectrum (b, rate).between (6000.0, 20000.0); };
    EXPECT_LT (high (render (0.0f, 0.02f)), 0.05 * high (render (1.0f, 0.02f)));
}
