#include "drums/DrumTestSupport.h"
#include "engine/HiHat.h"

#include <algorithm>

using namespace brakka;
using namespace brakka::test;

namespace
{
constexpr double rate = 48000.0;

struct HiHatRig
{
    HiHatRig() : rig (rate, 2, 512), voice (rig.processor().getEngine().getHiHat()) {}

    void hit (float velocity) { startHitNow (rig.processor(), DrumId::hiHat, velocity); }

    juce::AudioBuffer<float> render (int numSamples, const std::vector<NoteEvent>& notes)
    {
        return renderAlone (rig.processor(), DrumId::hiHat, 2, numSamples, notes);
    }

    Rig rig;
    HiHat& voice;
};

/** RMS over [start, end) of channel 0. */
float windowRms (const juce::AudioBuffer<float>& b, int start, int end) { return rms (b, 0, start, end); }
// The spectrum of one long hit (under the limiter) with one setting changed.
Spectrum hatSpectrumWith (const char* id, float value)
{
    Rig rig (rate, 1, 512);
    rig.setParameter (id, value);
    rig.setParameter ("HIHAT_DECAY", 0.5f);
    rig.setParameter ("HIHAT_LEVEL", 0.1f);
    return Spectrum (rig.renderNote (42, 1.0f, (int) (0.6 * rate)), rate);
}
} // namespace

TEST (HiHat, DefaultHitIsNoiseFadingQuadraticallyOver7200Samples)
{
    // At 48 kHz the default 0.15 s decay is 7200 samples with shape 2, and the
    // noise has amplitude 0.8; velocity v scales it by v^1.25.
    struct Case
    {
        float velocity, amplitude;
    };

    for (const auto& c : { Case { 1.0f, 0.8f }, Case { 0.5f, 0.8f * 0.42044820f } })
    {
        SCOPED_TRACE (testing::Message() << "velocity " << c.velocity);
        HiHatRig h;
        h.hit (c.velocity);
        const auto noise = renderGenerator (h.rig.processor(), h.voice, 9000);
        expectNoiseUnderEnvelope (noise, 7200, c.amplitude, [] (int n) { return powerEnvelope (n, 7200, 2.0f); });
    }

    // Through the whole chain the hit sounds, then falls silent once the
    // envelope is over and the high-pass has rung out.
    HiHatRig h;
    const auto out = h.render (12000, { { 0, 42, 1.0f } });
    EXPECT_GT (peak (out, 0, 500), 0.1f);
    EXPECT_LT (peak (out, 7300), 1e-5f);
}

TEST (HiHat, DecayIsTakenAtEachNoteOnWhileShapeActsAtOnce)
{
    // Set after preparation and before any block: the first hit still takes
    // it, 0.25 s = 12000 samples.
    HiHatRig h;
    h.rig.setParameter ("HIHAT_DECAY", 0.25f);
    h.hit (1.0f);

    // After the first block: a longer decay and a steeper curve.
    const auto first = renderGenerator (h.rig.processor(), h.voice, 13000, 512,
                                        [&] (int pos)
                                        {
                                            if (pos == 512)
                                            {
                                                h.rig.setParameter ("HIHAT_DECAY", 0.5f);
                                                h.rig.setParameter ("HIHAT_SHAPE", 4.0f);
                                            }
                                        });

    expectNoiseUnderEnvelope (first, 12000, 0.8f,
                              [] (int n) { return powerEnvelope (n, 12000, n < 512 ? 2.0f : 4.0f); });

    // The next hit takes the new decay: 0.5 s is 24000 samples.
    h.hit (1.0f);
    const auto second = renderGenerator (h.rig.processor(), h.voice, 25000);
    expectNoiseUnderEnvelope (second, 24000, 0.8f, [] (int n) { return powerEnvelope (n, 24000, 4.0f); });
}

TEST (HiHat, EchoStagesRepeatTheHitAtMultiplesOfTheDelay)
{
    // A 480-sample hit (0.01 s) and an echo of 0.25 s = 12000 samples at full
    // level: stage 1 passes only its echo, every further stage adds one repeat.
    // Feedback 0 runs one stage, just like 1.
    struct Case
    {
        int feedback;
        std::vector<int> repeats;
    };

    constexpr int delay = 12000;
    constexpr int total = 4 * delay + 2000;

    for (const auto& c : { Case { 0, { 1 } }, Case { 1, { 1 } }, Case { 3, { 1, 2, 3 } } })
    {
        SCOPED_TRACE (testing::Message() << "feedback " << c.feedback);
        HiHatRig h;
        h.rig.setParameter ("HIHAT_DECAY", 0.01f);
        h.rig.setParameter ("HIHAT_DELAY", 0.25f);
        h.rig.setParameter ("HIHAT_DELAY_LEVEL", 1.0f);
        h.rig.setParameter ("HIHAT_DELAY_FEEDBACK", (float) c.feedback);

        const auto out = h.render (total, { { 0, 42, 1.0f } });
        const auto loudest = peak (out);
        EXPECT_EQ (firstNonSilent (out), delay) << "the direct hit is gone";

        for (int k = 0; k < 4; ++k)
        {
            const auto start = k * delay;
            const bool expected = std::find (c.repeats.begin(), c.repeats.end(), k) != c.repeats.end();
            const auto windowPeak = peak (out, start, start + 700);

            if (expected)
                EXPECT_GT (windowPeak, 0.2f * loudest) << "repeat " << k;
            else
                EXPECT_LT (windowPeak, 1e-4f * loudest) << "repeat " << k;

            EXPECT_LT (peak (out, start + 800, std::min (total, start + delay)), 1e-4f * loudest)
                << "after repeat " << k;
        }
    }
}

TEST (HiHat, NewHitKeepsTheEarlierEchoes)
{
    // Echo level 0.5 keeps the direct sound and adds one echo 4800 samples
    // (0.1 s) later. A second hit 2400 samples after the first restarts the
    // noise at full strength, and the first hit's echo still follows. A low
    // level keeps the limiter linear, and the hits wait until the high-pass
    // has glided to its cutoff after preparation (50 ms, while the hat plays a
    // silent hit), so all four bursts should be equally loud.
    HiHatRig h;
    h.rig.setParameter ("HIHAT_DECAY", 0.01f);
    h.rig.setParameter ("HIHAT_DELAY", 0.1f);
    h.rig.setParameter ("HIHAT_DELAY_LEVEL", 0.5f);
    h.rig.setParameter ("HIHAT_LEVEL", 0.05f);

    constexpr int t0 = 4800;
    h.hit (0.0f);
    const auto out = h.render (t0 + 9600, { { t0, 42, 1.0f }, { t0 + 2400, 42, 1.0f } });
    const auto firstHit = windowRms (out, t0, t0 + 480);

    EXPECT_NEAR (windowRms (out, t0 + 2400, t0 + 2880), firstHit, 0.25f * firstHit) << "second hit";
    EXPECT_NEAR (windowRms (out, t0 + 4800, t0 + 5280), firstHit, 0.25f * firstHit) << "echo of the first hit";
    EXPECT_NEAR (windowRms (out, t0 + 7200, t0 + 7680), firstHit, 0.25f * firstHit) << "echo of the second hit";

    for (int gap : { 1200, 3600, 6000, 8400 })
        EXPECT_LT (peak (out, t0 + gap, t0 + gap + 1000), 1e-4f * firstHit) << "gap at " << gap;
}

TEST (HiHat, PlaysAloneFromASnapshotOfItsOwn)
{
    // No processor, no parameter tree: the hat and the settings it reads.
    ParameterSnapshot settings;
    settings.set (DrumId::hiHat, hiHat::decay, 0.05f);
    HiHat hat (settings);
    hat.prepareToPlay (rate, 512, 2);
    hat.seedNoise (5);

    hat.startHit (1.0f);
    juce::AudioBuffer<float> out (2, 9600);
    out.clear();
    for (int pos = 0; pos < out.getNumSamples(); pos += 512)
        hat.render (out, pos, std::min (512, out.getNumSamples() - pos));

    // 0.05 s of noise at 48 kHz: 2400 samples, then only the filter's and limiter's ends.
    EXPECT_EQ (hat.getToneGenerator().getMainLength(), 2400);
    EXPECT_GT (rms (out, 0, 0, 1200), 0.01f);
    EXPECT_LT (peak (out, 4800), 1.0e-3f * peak (out));
}

namespace
{
int at (double seconds) { return (int) (seconds * rate); }
} // namespace

// Above 500 Hz, Tone adds a two-pole (Butterworth) high-pass at its cutoff
// over the hat's own at 500 Hz, and none at 500 Hz; below, it moves the hat's
// own down. Every hit draws the same noise, so two
// hits that differ only in Tone differ by that filter alone: band by band,
// their energies stand in its power response, r^4 / (1 + r^4) with r the
// ratio of f to the cutoff as the bilinear transform warps them (tan (pi f /
// rate)), about 12 dB down an octave below the cutoff and 3 dB at it. The
// spectrum's centroid moves up with it.
TEST (HiHat, ToneAddsAHighPassAndMovesTheCentroidWithIt)
{
    const auto spectrumAt = [] (float tone) { return hatSpectrumWith ("HIHAT_TONE", tone); };

    const auto reference = spectrumAt (500.0f);
    double lastCentroid = reference.centroid();

    // Lower: more of the low end, two octaves below 500 Hz.
    const auto darker = spectrumAt (125.0f);
    EXPECT_LT (darker.centroid(), lastCentroid - 100.0);
    EXPECT_GT (darker.between (100.0, 150.0), 10.0 * reference.between (100.0, 150.0));

    for (float tone : { 2000.0f, 6000.0f, 12000.0f })
    {
        SCOPED_TRACE (testing::Message() << "tone " << tone);
        const auto s = spectrumAt (tone);

        for (double hz : { tone / 2.0, (double) tone, tone * 1.5 })
        {
            const auto pi = juce::MathConstants<double>::pi;
            const auto r4 = std::pow (std::tan (pi * hz / rate) / std::tan (pi * tone / rate), 4.0);
            const auto expected = 10.0 * std::log10 (r4 / (1.0 + r4));
            const auto measured =
                10.0 * std::log10 (s.between (0.97 * hz, 1.03 * hz) / reference.between (0.97 * hz, 1.03 * hz));
            EXPECT_NEAR (measured, expected, 1.0) << hz << " Hz";
        }

        EXPECT_GT (s.centroid(), lastCentroid + 500.0);
        lastCentroid = s.centroid();
    }
}

// Low-pass darkens the hat: against the hat without it, band by band, its
// power response 1 / (1 + r^4), with r warped as for Tone; at its top it is off.
TEST (HiHat, LowPassDarkensTheHatByItsResponse)
{
    const auto spectrumAt = [] (float lowPass) { return hatSpectrumWith ("HIHAT_LOWPASS", lowPass); };

    const auto reference = spectrumAt (20000.0f);

    for (float lowPass : { 2000.0f, 6000.0f })
    {
        SCOPED_TRACE (testing::Message() << "low-pass " << lowPass);
        const auto s = spectrumAt (lowPass);

        for (double hz : { lowPass / 2.0, (double) lowPass, lowPass * 1.5 })
        {
            const auto pi = juce::MathConstants<double>::pi;
            const auto r4 = std::pow (std::tan (pi * hz / rate) / std::tan (pi * lowPass / rate), 4.0);
            const auto expected = 10.0 * std::log10 (1.0 / (1.0 + r4));
            const auto measured =
                10.0 * std::log10 (s.between (0.97 * hz, 1.03 * hz) / reference.between (0.97 * hz, 1.03 * hz));
            EXPECT_NEAR (measured, expected, 1.0) << hz << " Hz";
        }

        EXPECT_LT (s.centroid(), reference.centroid() - 1000.0);
    }
}

// Thump adds a one-sided pulse under the hat: the hit's mean over its first
// 40 ms grows in proportion with it (the hat's noise off), where the noise
// alone averages out.
TEST (HiHat, ThumpAddsALowPulseThatGrowsWithIt)
{
    const auto meanOf = [] (float thump, float noise)
    {
        Rig rig (rate, 1, 512);
        rig.setParameter ("HIHAT_THUMP", thump);
        rig.setParameter ("HIHAT_NOISE", noise);
        rig.setParameter ("HIHAT_LEVEL", 0.1f); // under the limiter
        rig.render (at (0.1)); // once the level has glided down from its default
        const auto out = rig.renderNote (42, 1.0f, at (0.1));
        double sum = 0.0;
        for (int i = 0; i < at (0.04); ++i)
            sum += out.getSample (0, i);
        return sum / at (0.04);
    };

    // Below full Thump, where the hat's limiter leaves a pulse alone.
    const auto half = meanOf (0.5f, 0.0f);
    EXPECT_GT (half, 0.0);
    EXPECT_NEAR (meanOf (0.25f, 0.0f) / half, 0.5, 0.05);
    EXPECT_LT (std::abs (meanOf (0.0f, 0.8f)), 0.05 * half);
}

// Metal mixes the open hat's six squares into the noise: their odd harmonics
// stand out at the cymbal ratios, and their level grows with Metal as the
// noise's falls.
TEST (HiHat, MetalMixesTheCymbalSquaresIntoTheNoise)
{
    // Odd harmonics of 540 and 800 Hz with no other square's partial within 40 Hz.
    const double partials[] = { 1620.0, 2400.0, 2700.0 };
    double full[3] = {};

    for (float metal : { 1.0f, 0.5f })
    {
        SCOPED_TRACE (testing::Message() << "metal " << metal);
        Rig rig (rate, 1, 512);
        rig.setParameter ("HIHAT_TONE", 1000.0f);
        rig.setParameter ("HIHAT_DECAY", 1.0f);
        rig.setParameter ("HIHAT_METAL", metal);
        const auto out = rig.renderNote (42, 1.0f, at (1.2));
        ASSERT_TRUE (allFinite (out));

        for (size_t k = 0; k < std::size (partials); ++k)
        {
            const auto f = partials[k];
            const auto partial = toneMagnitude (out, rate, f, 0, at (1.0));
            EXPECT_GT (partial, 4.0 * toneMagnitude (out, rate, f - 25.0, 0, at (1.0))) << f;
            EXPECT_GT (partial, 4.0 * toneMagnitude (out, rate, f + 25.0, 0, at (1.0))) << f;

            if (metal == 1.0f)
                full[k] = partial;
            else
                EXPECT_NEAR (partial / full[k], 0.5, 0.1) << f;
        }
    }
}

// The hat and its newer controls at every extreme: finite, and the
// squares' free-running phases start over with each preparation.
TEST (HiHat, MetalAndToneAtTheirExtremesRepeatFromAPreparation)
{
    // The darkest Tone with the darkest Low-pass, the brightest with none.
    for (const auto [tone, lowPass] : { std::pair { 100.0f, 1000.0f }, std::pair { 15000.0f, 20000.0f } })
    {
        SCOPED_TRACE (testing::Message() << "tone " << tone << ", low-pass " << lowPass);
        const auto renderOnce = [tone = tone, lowPass = lowPass]
        {
            Rig rig (44100.0, 1, 64);
            rig.setParameter ("HIHAT_TONE", tone);
            rig.setParameter ("HIHAT_METAL", 1.0f);
            rig.setParameter ("HIHAT_DRIVE", 10.0f);
            rig.setParameter ("HIHAT_LOWPASS", lowPass);
            rig.setParameter ("HIHAT_THUMP", 1.0f);
            return rig.renderNote (42, 1.0f, 20000);
        };

        const auto first = renderOnce();
        EXPECT_TRUE (allFinite (first));
        EXPECT_GT (peak (first), 0.01f);
        EXPECT_EQ (maxAbsDifference (first, renderOnce()), 0.0f);
    }
}

// Hold keeps the hat at its peak for that long, and the fall after it is the
// plain hit's fall, later by the hold.
TEST (HiHat, HoldDelaysTheFallByItsLength)
{
    const auto hit = [] (float hold)
    {
        Rig rig (rate, 1, 512);
        rig.setParameter ("HIHAT_DECAY", 0.3f);
        rig.setParameter ("HIHAT_LEVEL", 0.1f); // under the limiter
        rig.setParameter ("HIHAT_HOLD", hold);
        // A first hit, until the level and the filter's cutoff have glided to
        // where the hit sets them; then the one measured.
        rig.renderNote (42, 1.0f, at (0.6));
        return rig.renderNote (42, 1.0f, at (0.5));
    };

    const auto plain = hit (0.0f), held = hit (0.1f);
    const auto window = at (0.02); // long enough for the noise's level to be steady
    EXPECT_NEAR (levelOver (held, at (0.08), window), levelOver (held, 0, window), 0.6);

    for (const auto t : { 0.0, 0.05, 0.15 })
        EXPECT_NEAR (levelOver (held, at (0.1 + t), window), levelOver (plain, at (t), window), 0.6) << "t " << t;
}
