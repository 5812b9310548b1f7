#include "../DrumTestSupport.h"

using namespace brakka;
using namespace brakka::test;

namespace
{
constexpr double rate = 48000.0;

int at (double seconds) { return (int) (seconds * rate); }

// The body alone, as a pure decaying sine: no bend, no noise, the low-pass open.
void pureBody (Rig& rig, float decay)
{
    rig.setParameter ("TOM_BEND", 0.0f);
    rig.setParameter ("TOM_NOISE", 0.0f);
    rig.setParameter ("TOM_TONE", 16000.0f);
    rig.setParameter ("TOM_DECAY", decay);
}
} // namespace

// Octave lifts every note by whole octaves, up to a conga's or timbale's pitch.
TEST (Tom, EachNotePlaysAtTuneTimesItsSemitonesFromNote45)
{
    struct Case
    {
        float tune, octave;
    };

    for (const auto& c : { Case { 120.0f, 0.0f }, Case { 65.0f, 0.0f }, Case { 300.0f, 1.0f }, Case { 150.0f, 2.0f } })
    {
        const auto tune = c.tune * std::exp2 (c.octave);
        Rig rig (rate, 1, 512);
        rig.setParameter ("TOM_TUNE", c.tune);
        rig.setParameter ("TOM_OCTAVE", c.octave);
        rig.setParameter ("TOM_BEND", 0.0f);
        rig.setParameter ("TOM_NOISE", 0.0f);
        rig.setParameter ("TOM_DECAY", 1.0f);

        for (int note : { 41, 45, 47, 48, 50 })
        {
            const auto out = rig.renderNote (note, 1.0f, at (0.4));
            const auto expected = tune * std::exp2 ((note - 45) / 12.0);
            EXPECT_NEAR (zeroCrossingFrequency (out, rate, at (0.05), at (0.35)), expected, expected * 0.01)
                << "note " << note << " at Tune " << tune;
            rig.render (at (1.5)); // let it ring out
        }
    }
}

// Hold keeps the body at its peak for that long; Decay's 60 dB fall starts after it.
TEST (Tom, HoldKeepsTheBodyAtItsPeakThenItDecays)
{
    for (const auto hold : { 0.0f, 0.1f, 0.3f })
    {
        Rig rig (rate, 1, 512);
        pureBody (rig, 0.2f);
        rig.setParameter ("TOM_HOLD", hold);
        const auto out = rig.renderNote (45, 1.0f, at (1.0));
        // Over the 400 samples (whole periods of the 120 Hz body) after t.
        const auto levelAt = [&] (double t) { return levelOver (out, at (t), 400); };
        const auto peak = levelAt (0.005);

        if (hold > 0.0f)
            EXPECT_NEAR (levelAt (hold - 0.02), peak, 0.3) << "hold " << hold;

        // From the hold's end it falls 20 dB in a third of the decay.
        EXPECT_NEAR (levelAt (hold + 0.2 / 3.0), levelAt (hold) - 20.0, 1.0) << "hold " << hold;
    }
}

// Overtone adds a second sine at that ratio to the body, by its level; at
// level 0 there is none.
TEST (Tom, OvertoneAddsASecondSineAtItsRatio)
{
    for (const auto [ratio, level] : { std::pair { 1.5f, 0.0f }, std::pair { 1.5f, 0.5f }, std::pair { 2.7f, 1.0f } })
    {
        Rig rig (rate, 1, 512);
        pureBody (rig, 1.0f);
        rig.setParameter ("TOM_OVERTONE", ratio);
        rig.setParameter ("TOM_OVERTONE_LEVEL", level);
        const auto out = rig.renderNote (45, 1.0f, at (0.4));
        const auto body = toneMagnitude (out, rate, 120.0, at (0.05), at (0.35));
        const auto over = toneMagnitude (out, rate, 120.0 * ratio, at (0.05), at (0.35));
        EXPECT_NEAR (over / body, level, 0.05) << "ratio " << ratio << ", level " << level;
    }
}

TEST (Tom, BendStartsAboveTheTuningAndFallsToIt)
{
    Rig rig (rate, 1, 512);
    rig.setParameter ("TOM_BEND", 1.0f);
    rig.setParameter ("TOM_NOISE", 0.0f);
    rig.setParameter ("TOM_DECAY", 1.0f);
    const auto out = rig.renderNote (45, 1.0f, at (0.5));

    EXPECT_GT (zeroCrossingFrequency (out, rate, 0, at (0.02)), 1.5 * 120.0);
    EXPECT_NEAR (zeroCrossingFrequency (out, rate, at (0.3), at (0.5)), 120.0, 1.2);
}

TEST (Tom, ThreeHitsRingTogetherAndAFourthFadesTheOldest)
{
    Rig rig (rate, 1, 512);
    rig.setParameter ("TOM_BEND", 0.0f);
    rig.setParameter ("TOM_NOISE", 0.0f);
    rig.setParameter ("TOM_DECAY", 2.0f);

    const auto pitch = [] (int note) { return 120.0 * std::exp2 ((note - 45) / 12.0); };
    const auto out = rig.render (
        at (0.8), { { 0, 41, 1.0f }, { at (0.01), 45, 1.0f }, { at (0.02), 50, 1.0f }, { at (0.4), 47, 1.0f } });

    // Before the fourth hit all three ring; after it, the first is gone and the
    // other two still ring.
    for (int note : { 41, 45, 50 })
        EXPECT_GT (toneMagnitude (out, rate, pitch (note), at (0.2), at (0.4)), 0.05) << note;

    EXPECT_LT (toneMagnitude (out, rate, pitch (41), at (0.5), at (0.8)), 0.005);

    for (int note : { 45, 50, 47 })
        EXPECT_GT (toneMagnitude (out, rate, pitch (note), at (0.5), at (0.8)), 0.03) << note;

    // The fade is no click: no step after the fourth hit is larger than the
    // largest before it.
    float before = 0.0f, after = 0.0f;
    for (int n = 1; n < out.getNumSamples(); ++n)
    {
        const auto step = std::abs (out.getSample (0, n) - out.getSample (0, n - 1));
        (n < at (0.4) ? before : after) = std::max (n < at (0.4) ? before : after, step);
    }
    EXPECT_LE (after, before * 1.05f);
}

// Tone is the low-pass's cutoff over the body and the noise: the noise above
// it falls by the 12 dB an octave of a two-pole filter, and the centroid
// follows it.
TEST (Tom, ToneMovesTheLowPassOverTheNoise)
{
    double lastCentroid = 0.0;

    for (float tone : { 500.0f, 2000.0f, 8000.0f })
    {
        SCOPED_TRACE (testing::Message() << "tone " << tone);
        Rig rig (rate, 1, 512);
        rig.setParameter ("TOM_TONE", tone);
        rig.setParameter ("TOM_NOISE", 0.5f);
        const Spectrum s (rig.renderNote (45, 1.0f, at (0.3)), rate);

        // Per Hz, well above the body: an octave above the cutoff against
        // three octaves above it, 24 dB apart for two poles (at least 20).
        const auto near = s.between (tone * 1.5, tone * 2.5) / tone;
        const auto far =
            s.between (tone * 6.0, std::min (tone * 10.0, 23000.0)) / (std::min (tone * 10.0, 23000.0) - tone * 6.0);
        if (tone * 6.0 < 20000.0)
            EXPECT_GT (near, 100.0 * far);

        const auto centroid = s.centroid();
        EXPECT_GT (centroid, lastCentroid);
        lastCentroid = centroid;
    }
}

// Body sets the sines' level against the noise's, down to a tom of noise
// alone; Noise Decay is the noise's 60 dB fall.
TEST (Tom, BodyScalesTheSinesAndNoiseDecayIsTheNoisesFall)
{
    const auto bodyLevel = [] (float body)
    {
        Rig rig (rate, 1, 512);
        pureBody (rig, 1.0f);
        rig.setParameter ("TOM_LEVEL", 0.1f); // under the limiter
        rig.setParameter ("TOM_BODY", body);
        rig.render (at (0.1)); // once the level has glided down from its default
        return rms (rig.renderNote (45, 1.0f, at (0.2)), 0, at (0.05), at (0.15));
    };

    EXPECT_NEAR (bodyLevel (0.5f) / bodyLevel (1.0f), 0.5, 0.01);
    EXPECT_EQ (bodyLevel (0.0f), 0.0);

    for (const auto noiseDecay : { 0.05f, 0.3f, 1.0f })
    {
        Rig rig (rate, 1, 512);
        rig.setParameter ("TOM_BODY", 0.0f);
        rig.setParameter ("TOM_NOISE", 0.5f);
        rig.setParameter ("TOM_TONE", 16000.0f);
        rig.setParameter ("TOM_NOISE_DECAY", noiseDecay);
        const auto out = rig.renderNote (45, 1.0f, at (1.2));
        // Over windows long enough for the noise to be steady.
        const auto levelAt = [&] (double t) { return levelOver (out, at (t), at (0.004)); };

        // It falls 20 dB in a third of its decay.
        EXPECT_NEAR (levelAt (noiseDecay / 3.0) - levelAt (0.0), -20.0, 2.0) << "noise decay " << noiseDecay;
    }
}
