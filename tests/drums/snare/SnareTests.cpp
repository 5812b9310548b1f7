#include "drums/DrumTestSupport.h"
#include "dsp/ReferenceRate.h"
#include "engine/Snare.h"

using namespace brakka;
using namespace brakka::test;

namespace
{
/** A snare without randomness: no noise modulation, and the click silenced on
    the voice's own oscillator (nothing in the voice sets its amplitude again). */
struct PlainSnare
{
    explicit PlainSnare (int channels = 2, double rate = 44100.0)
        : rig (rate, channels, 512), voice (rig.processor().getEngine().getSnare())
    {
        rig.setParameter ("SNARE_NOISE", 0.0f);
        voice.getToneGenerator().getTransientOscillator().setAmplitude (0.0f);
    }

    /** One hit of the whole chain. After preparation the reverb's gains glide
        for 10 ms and the filter's cutoff for 50 ms, so the drum first runs a
        silent hit (velocity 0) until they have settled. */
    juce::AudioBuffer<float> hit (int numSamples)
    {
        startHitNow (rig.processor(), DrumId::snare, 0.0f);
        renderAlone (rig.processor(), DrumId::snare, rig.numChannels(), 4096);
        return renderAlone (rig.processor(), DrumId::snare, rig.numChannels(), numSamples, { { 0, 38, 1.0f } });
    }

    Rig rig;
    Snare& voice;
};
} // namespace

TEST (Snare, ClickAndBodyLengthsComeFromTheirParametersAtNoteOn)
{
    struct Case
    {
        float decay, impact;
        int bodyLength, clickLength;
    };

    // 44100 Hz; the defaults (0.25 s, 0.05 s) and both ends of SNARE_IMPACT.
    // A snapped parameter value may sit a hair below its nominal value, so the
    // body length is truncated from the value the tree actually holds.
    for (const auto& c :
         { Case { 0.25f, 0.05f, 11025, 2205 }, Case { 0.1f, 0.0001f, 4410, 4 }, Case { 0.5f, 1.0f, 22050, 44100 } })
    {
        SCOPED_TRACE (testing::Message() << "decay " << c.decay << ", impact " << c.impact);

        // The very first hit of a prepared snare, with the parameters set after
        // preparation and before any block: it must still use them.
        auto firstHit = [&] (float clickAmplitude, float bodyAmplitude, int numSamples)
        {
            PlainSnare s;
            s.rig.setParameter ("SNARE_DECAY", c.decay);
            s.rig.setParameter ("SNARE_IMPACT", c.impact);
            s.voice.getToneGenerator().getTransientOscillator().setAmplitude (clickAmplitude);
            s.voice.getToneGenerator().getMainOscillator().setAmplitude (bodyAmplitude);
            startHitNow (s.rig.processor(), DrumId::snare, 1.0f);
            return std::pair { renderGenerator (s.rig.processor(), s.voice, numSamples),
                               s.rig.getParameter ("SNARE_DECAY") };
        };

        // The click alone: noise of amplitude 0.1 (at 48 kHz; a little less at
        // 44.1 kHz, for the same level per Hz) under a quadratic fall.
        const auto click = firstHit (0.1f, 0.0f, c.clickLength + 200).first;
        expectNoiseUnderEnvelope (click, c.clickLength, 0.1f * (float) brakka::noiseGainForRate (44100.0),
                                  [&] (int n) { return powerEnvelope (n, c.clickLength, 2.0f); });

        // The body alone ends on the last sample of its envelope.
        const auto [body, storedDecay] = firstHit (0.0f, 1.0f, c.bodyLength + 200);
        const auto bodyLength = (int) ((double) storedDecay * 44100.0);
        EXPECT_NEAR (bodyLength, c.bodyLength, 1);
        EXPECT_EQ (lastNonSilent (body), bodyLength - 1);
        EXPECT_GT (peak (body), 0.5f);
    }
}

// Octave lifts the body by whole octaves, up to a shell's pitch; Sweep and
// Pitch Decay set where its pitch falls to and how fast, as the kick's do.
TEST (Snare, OctaveSweepAndPitchDecaySetTheBodysPitch)
{
    struct Case
    {
        float octave, sweep, pitchDecay;
        double hz; // from 0.1 s to 0.3 s
    };

    // Note 45 is 110 Hz; at Sweep 0 the pitch stays; a 20 ms Pitch Decay has
    // it at its end, 1 - Sweep of its start, long before 0.1 s.
    for (const auto& c : { Case { 1.0f, 0.0f, 0.0f, 220.0 }, Case { 2.0f, 0.0f, 0.0f, 440.0 },
                           Case { 2.0f, 0.5f, 0.02f, 220.0 }, Case { 1.0f, 0.25f, 0.02f, 165.0 } })
    {
        PlainSnare s (1, 48000.0);
        s.rig.setParameter ("SNARE_FM", 0.0f);
        s.rig.setParameter ("SNARE_REVERB", 0.0f);
        s.rig.setParameter ("SNARE_DECAY", 0.5f);
        s.rig.setParameter ("SNARE_OCTAVE", c.octave);
        s.rig.setParameter ("SNARE_SWEEP", c.sweep);
        s.rig.setParameter ("SNARE_PITCH_DECAY", c.pitchDecay);
        const auto out = s.hit (14400);
        EXPECT_NEAR (zeroCrossingFrequency (out, 48000.0, 4800, 14400), c.hz, c.hz * 0.02)
            << "octave " << c.octave << ", sweep " << c.sweep << ", pitch decay " << c.pitchDecay;
    }
}

// Snappy sets the noise click's level, in proportion (0.1, the level it
// always had, by default); at 0 there is none.
TEST (Snare, SnappySetsTheClicksLevel)
{
    const auto clickLevel = [] (float snappy)
    {
        PlainSnare s (1, 48000.0);
        s.voice.getToneGenerator().getTransientOscillator().setAmplitude (0.1f); // as the voice plays it
        s.voice.getToneGenerator().getMainOscillator().setAmplitude (0.0f);
        s.rig.setParameter ("SNARE_REVERB", 0.0f);
        s.rig.setParameter ("SNARE_GATE_THRESHOLD", -50.0f);
        s.rig.setParameter ("SNARE_SNAPPY", snappy);
        return rms (s.hit (4800), 0, 0, 2400);
    };

    EXPECT_NEAR (clickLevel (0.05f) / clickLevel (0.1f), 0.5, 0.02);
    EXPECT_EQ (clickLevel (0.0f), 0.0);
}

// Snappy Tone high-passes the click alone (12 dB per octave, Butterworth): the
// same noise, filtered, falls against the unfiltered click band by band as the
// filter's response does; at its lowest the click passes as it always has.
TEST (Snare, SnappyToneHighPassesTheClick)
{
    constexpr double rate = 48000.0, cutoff = 2000.0;
    const auto spectrumWith = [&] (float tone)
    {
        PlainSnare s (1, rate);
        s.voice.getToneGenerator().getTransientOscillator().setAmplitude (0.1f); // as the voice plays it
        s.voice.getToneGenerator().getMainOscillator().setAmplitude (0.0f);
        s.rig.setParameter ("SNARE_REVERB", 0.0f);
        s.rig.setParameter ("SNARE_GATE_THRESHOLD", -50.0f);
        s.rig.setParameter ("SNARE_COMP_THRESHOLD", 0.0f);
        s.rig.setParameter ("SNARE_DRIVE", 1.0f);
        s.rig.setParameter ("SNARE_IMPACT", 0.3f);
        s.rig.setParameter ("SNARE_SNAPPY_TONE", tone);
        return Spectrum (s.hit (24000), rate);
    };

    const auto plain = spectrumWith (20.0f), filtered = spectrumWith ((float) cutoff);
    EXPECT_GT (plain.between (100.0, 20000.0), 0.0);

    for (double hz : { 500.0, 1000.0, 4000.0, 8000.0 })
    {
        const auto w = std::tan (juce::MathConstants<double>::pi * hz / rate)
                       / std::tan (juce::MathConstants<double>::pi * cutoff / rate);
        const auto expected = 10.0 * std::log10 (std::pow (w, 4.0) / (1.0 + std::pow (w, 4.0)));
        EXPECT_NEAR (10.0 * std::log10 (filtered.between (hz / 1.1, hz * 1.1) / plain.between (hz / 1.1, hz * 1.1)),
                     expected, 1.0)
            << hz << " Hz";
    }
}

TEST (Snare, FmModulatorRunsAtTwiceTheBodyPitch)
{
    // With a steady pitch, body = -sin(θ - SNARE_FM · sin 2θ), θ at 110 Hz (SNARE_NOTE 45).
    // Its partials are the odd harmonics: at FM 1, 110 Hz has J0(1) - J1(1) = 0.325
    // and 330 Hz J1(1) + J2(1) = 0.555; a modulator at the carrier pitch would
    // put energy at 220 Hz instead, and one without a pitch would change nothing.
    struct Partials
    {
        double h1, h2, h3;
    };

    auto measure = [] (float fm)
    {
        PlainSnare s;
        s.rig.setParameter ("SNARE_FM", fm);
        s.rig.setParameter ("SNARE_DECAY", 0.5f);
        s.voice.getToneGenerator().setPitchFollowsEnvelope (false);
        startHitNow (s.rig.processor(), DrumId::snare, 1.0f);
        const auto body = renderGenerator (s.rig.processor(), s.voice, 8192);
        return Partials { toneMagnitude (body, 44100.0, 110.0, 0, 8192), toneMagnitude (body, 44100.0, 220.0, 0, 8192),
                          toneMagnitude (body, 44100.0, 330.0, 0, 8192) };
    };

    const auto plain = measure (0.0f);
    const auto full = measure (1.0f);

    EXPECT_LT (plain.h3, 0.01 * plain.h1);
    EXPECT_NEAR (full.h3 / full.h1, 0.555 / 0.325, 0.1);
    EXPECT_NEAR (full.h1 / plain.h1, 0.325 / 1.0, 0.03);
    EXPECT_LT (full.h2, 0.01 * full.h1);

    // And the whole voice with its falling pitch sounds clearly different.
    PlainSnare a, b;
    a.rig.setParameter ("SNARE_FM", 0.0f);
    b.rig.setParameter ("SNARE_FM", 1.0f);
    const auto withoutFm = a.hit (11025);
    const auto withFm = b.hit (11025);
    EXPECT_GT (maxAbsDifference (withoutFm, withFm), 0.3f * peak (withoutFm));
}

TEST (Snare, ReverbZeroIsFullyDryAndOneFullyWet)
{
    // The shortest comb of the reverb delays by 1116 samples at 44100 Hz, so a
    // fully wet snare is silent until then; a fully dry one has no tail once
    // the 2205-sample body (SNARE_DECAY 0.05) has passed the filter.
    PlainSnare dry, wet;
    for (auto* s : { &dry, &wet })
        s->rig.setParameter ("SNARE_DECAY", 0.05f);
    dry.rig.setParameter ("SNARE_REVERB", 0.0f);
    wet.rig.setParameter ("SNARE_REVERB", 1.0f);

    const auto d = dry.hit (22050);
    const auto w = wet.hit (22050);

    EXPECT_LT (firstNonSilent (d, 1e-4f), 100);
    EXPECT_LT (peak (d, 4000), 1e-4f * peak (d)) << "a dry snare has no tail";

    EXPECT_GE (firstNonSilent (w), 1116) << "a wet snare has no direct sound";
    EXPECT_GT (rms (w, 0, 4000, 22050), 0.01f * peak (w));
}

TEST (Snare, GateActsBeforeTheReverb)
{
    // The gate (ratio 8) shapes what enters the reverb, never the tail. At
    // -1 dB it closes on the whole hit. At -30 dB it leaves the loud body
    // alone, and the tail, which falls far below -30 dB, rings out exactly as
    // with the gate wide open; a gate after the reverb would choke it there.
    auto render = [] (float threshold)
    {
        PlainSnare s;
        // No FM: the body's loudest peak would depend on where the free-running
        // modulator stands when the hit starts.
        s.rig.setParameter ("SNARE_FM", 0.0f);
        s.rig.setParameter ("SNARE_DECAY", 0.05f);
        s.rig.setParameter ("SNARE_REVERB", 0.5f);
        s.rig.setParameter ("SNARE_LEVEL", 1.0f);
        s.rig.setParameter ("SNARE_GATE_THRESHOLD", threshold);
        return s.hit (44100);
    };

    const auto open = render (-50.0f);
    const auto closed = render (-1.0f);
    EXPECT_LT (peak (closed), 1e-3f * peak (open));

    const auto partly = render (-30.0f);
    const auto minus30dB = juce::Decibels::decibelsToGain (-30.0f);

    for (int start = 11025; start < 44100; start += 2205)
    {
        const auto expected = rms (open, 0, start, start + 2205);
        ASSERT_LT (expected, minus30dB) << "the tail must lie below the threshold at " << start;
        EXPECT_NEAR (rms (partly, 0, start, start + 2205), expected, 0.05f * expected) << "tail at " << start;
    }
}

TEST (Snare, LevelScalesTheWholeSoundTailIncluded)
{
    // A plain gain behind the reverb: halving it halves every sample, the tail
    // included. The limiter after it is linear at these levels, while a gain
    // ahead of the compressor and gate would not scale the result exactly.
    auto render = [] (float level)
    {
        PlainSnare s;
        s.rig.setParameter ("SNARE_LEVEL", level);
        return s.hit (44100);
    };

    const auto full = render (0.1f);
    const auto half = render (0.05f);
    ASSERT_LT (peak (full), 0.5f) << "the limiter must stay linear for this comparison";
    ASSERT_GT (rms (full, 0, 11025, 44100), 2e-4f) << "the tail must be there to be scaled";

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < full.getNumSamples(); ++i)
            ASSERT_NEAR (half.getSample (ch, i), 0.5f * full.getSample (ch, i), 1e-6f) << "sample " << i;

    EXPECT_EQ (peak (render (0.0f)), 0.0f);
}

TEST (Snare, ReverbRunsMonoOnOneChannelAndStereoOnTwo)
{
    // Fully wet and quiet enough for the limiter to stay linear. The stereo
    // reverb feeds (L + R) into two comb banks h0, h1 and mixes them with
    // 1.8 and 1.2 (width 0.2): L = 3.6 h0 + 2.4 h1, R = 2.4 h0 + 3.6 h1, where
    // the mono reverb gives 1.8 h0 from one channel. So mono = 0.9 L - 0.6 R.
    PlainSnare mono (1), stereo (2);
    for (auto* s : { &mono, &stereo })
    {
        s->rig.setParameter ("SNARE_REVERB", 1.0f);
        s->rig.setParameter ("SNARE_LEVEL", 0.05f);
    }

    const auto m = mono.hit (22050);
    const auto st = stereo.hit (22050);
    ASSERT_EQ (m.getNumChannels(), 1);
    ASSERT_LT (peak (st), 0.5f);
    EXPECT_TRUE (allFinite (m));
    EXPECT_GT (rms (m, 0, 2000, 22050), 1e-3f);

    float lrDifference = 0.0f, worst = 0.0f;
    for (int i = 0; i < 22050; ++i)
    {
        const auto l = st.getSample (0, i), r = st.getSample (1, i);
        lrDifference = std::max (lrDifference, std::abs (l - r));
        worst = std::max (worst, std::abs (m.getSample (0, i) - (0.9f * l - 0.6f * r)));
    }
    EXPECT_GT (lrDifference, 0.1f * peak (st)) << "the stereo reverb makes the channels differ";
    EXPECT_LT (worst, 1e-5f * peak (st));
}

TEST (Snare, PlaysAloneFromASnapshotOfItsOwn)
{
    // No processor, no parameter tree: a dry snare and the settings it reads.
    ParameterSnapshot settings;
    settings.set (DrumId::snare, snare::reverb, 0.0f);
    settings.set (DrumId::snare, snare::decay, 0.1f);
    settings.set (DrumId::snare, snare::transientDecay, 0.0625f);
    Snare snare (settings);
    snare.prepareToPlay (48000.0, 512, 2);
    snare.seedNoise (3);

    snare.startHit (1.0f);
    juce::AudioBuffer<float> out (2, 24000);
    out.clear();
    for (int pos = 0; pos < out.getNumSamples(); pos += 512)
        snare.render (out, pos, std::min (512, out.getNumSamples() - pos));

    // Body 0.1 s and click 1/16 s: 4800 and 3000 samples; without reverb it stops there.
    EXPECT_EQ (snare.getToneGenerator().getMainLength(), 4800);
    EXPECT_EQ (snare.getToneGenerator().getTransientLength(), 3000);
    EXPECT_GT (peak (out, 0, 4800), 0.05f);
    EXPECT_LT (peak (out, 9600), 1.0e-3f * peak (out));
}
