#include "../DrumTestSupport.h"
#include "engine/Kick.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using namespace brakka;
using namespace brakka::test;

namespace
{
Kick& kickVoice (BrakkaAudioProcessor& p) { return p.getEngine().getKick(); }

// Renders only the kick, so other drums never mix in.
juce::AudioBuffer<float> renderKickOnly (Rig& rig, int numSamples, const std::vector<NoteEvent>& notes)
{
    return renderAlone (rig.processor(), DrumId::kick, rig.numChannels(), numSamples, notes);
}

// Quiet, deterministic body: no noise, no FM, the faintest click.
void plainBody (Rig& rig)
{
    rig.setParameter ("KICK_NOISE", 0.0f);
    rig.setParameter ("KICK_FM", 0.0f);
    rig.setParameter ("KICK_IMPACT", 0.0001f);
}

// The kick's or the snare's body alone, as a tone whose pitch stays put,
// falling on a linear curve unless told otherwise.
void plainTone (Rig& rig, DrumId drum)
{
    const auto prefix = juce::String (describe (drum).name).toUpperCase();
    rig.setParameter (prefix + "_NOISE", 0.0f);
    rig.setParameter (prefix + "_FM", 0.0f);
    rig.setParameter (prefix + "_IMPACT", 0.0001f);
    rig.setParameter (prefix + "_SWEEP", 0.0f);
    rig.setParameter (prefix + "_SHAPE", 1.0f);

    if (drum == DrumId::snare)
    {
        rig.setParameter ("SNARE_REVERB", 0.0f);
        rig.setParameter ("SNARE_SNAPPY", 0.0f);
        rig.setParameter ("SNARE_GATE_THRESHOLD", -50.0f);
        rig.setParameter ("SNARE_DRIVE", 1.0f);
    }
}
} // namespace

TEST (Kick, EnvelopeLengthsFollowDecayAtNoteOn)
{
    struct Case
    {
        float decay;
        int body, click;
    };

    // At the minimum, 0.01f × 44100 is just under 441 and truncates to 440.
    for (const auto& c : { Case { 0.25f, 11025, 3638 }, Case { 0.01f, 440, 145 } })
    {
        Rig rig (44100.0);
        rig.setParameter ("KICK_DECAY", c.decay);
        // No block has rendered yet: the note-on itself must pick up the decay.
        rig.render (16, { { 0, 36, 1.0f } });
        EXPECT_EQ (kickVoice (rig.processor()).getToneGenerator().getMainLength(), c.body) << c.decay;
        EXPECT_EQ (kickVoice (rig.processor()).getToneGenerator().getTransientLength(), c.click) << c.decay;
    }
}

TEST (Kick, OnlyNote36StartsAHit)
{
    for (int note : { 35, 37, 38, 42, 43, 60, 0, 127 })
    {
        Rig rig;
        const auto out = renderKickOnly (rig, 4096, { { 0, note, 1.0f } });
        EXPECT_EQ (peak (out), 0.0f) << "note " << note;
    }

    Rig rig;
    EXPECT_GT (peak (renderKickOnly (rig, 4096, { { 0, 36, 1.0f } })), 0.05f);
}

TEST (Kick, NoteOffNeverShortensAHit)
{
    Rig withOff, without;
    for (auto* r : { &withOff, &without })
        plainBody (*r);

    const auto a = renderKickOnly (withOff, 11025, { { 0, 36, 1.0f }, { 200, 36, 0.0f } });
    const auto b = renderKickOnly (without, 11025, { { 0, 36, 1.0f } });

    EXPECT_FALSE (kickVoice (withOff.processor()).isIdle());
    // The only difference left is the faint noise click.
    EXPECT_LT (maxAbsDifference (a, b), 1e-3f);
    EXPECT_GT (rms (a, 0, 5000, 10000), 0.01f);
}

TEST (Kick, VelocityGoesToTheGeneratorLevel)
{
    for (float v : { 1.0f, 0.5f, 0.25f })
    {
        Rig rig;
        rig.render (16, { { 0, 36, v } });
        // MIDI carries velocity in 7 bits
        const auto sent = juce::MidiMessage::noteOn (1, 36, v).getFloatVelocity();
        EXPECT_FLOAT_EQ (kickVoice (rig.processor()).getToneGenerator().getLevel(), sent);
    }
}

TEST (Kick, PitchComesFromKickNoteAtNoteOn)
{
    // A 1 s linear body: over a window the pitch averages f × (1 - t_mid).
    struct Case
    {
        int note;
        double hz;
    };

    for (const auto& c : { Case { 24, 32.7032 }, Case { 33, 55.0 }, Case { 36, 65.4064 } })
    {
        Rig rig (48000.0);
        plainBody (rig);
        rig.setParameter ("KICK_DECAY", 1.0f);
        rig.setParameter ("KICK_SHAPE", 1.0f);
        rig.setParameter ("KICK_NOTE", (float) c.note);
        const auto out = renderKickOnly (rig, 9600, { { 0, 36, 1.0f } });

        const auto measured = zeroCrossingFrequency (out, 48000.0, 0, 9600);
        // Crossings cover roughly the window's middle 0.1 s on average.
        const auto expected = c.hz * (1.0 - 0.1 / 1.0);
        EXPECT_NEAR (measured, expected, expected * 0.03) << "note " << c.note;
    }
}

// Octave lifts the note by whole octaves; Sweep sets how far the pitch falls
// with a linear 1 s envelope: all the way at 1, to its start's share 1 - Sweep.
// Hold keeps pitch and level at their start for that long before. Pitch Decay
// gives the fall an envelope of its own, 60 dB down after that long.
TEST (Kick, OctaveLiftsThePitchSweepHoldsItUpAndHoldDelaysTheFall)
{
    struct Case
    {
        float octave, sweep, hold, pitchDecay;
    };

    for (const auto& c :
         { Case { 0.0f, 1.0f, 0.0f, 0.0f }, Case { 1.0f, 0.0f, 0.0f, 0.0f }, Case { 2.0f, 0.5f, 0.0f, 0.0f },
           Case { 1.0f, 0.3f, 0.0f, 0.0f }, Case { 1.0f, 1.0f, 0.2f, 0.0f }, Case { 1.0f, 0.5f, 0.0f, 0.04f },
           Case { 2.0f, 0.6f, 0.0f, 0.3f } })
    {
        Rig rig (48000.0);
        plainBody (rig);
        rig.setParameter ("KICK_DECAY", 1.0f);
        rig.setParameter ("KICK_SHAPE", 1.0f);
        rig.setParameter ("KICK_NOTE", 33.0f);
        rig.setParameter ("KICK_LEVEL", 0.1f); // keep the compressor out of the way
        rig.setParameter ("KICK_OCTAVE", c.octave);
        rig.setParameter ("KICK_SWEEP", c.sweep);
        rig.setParameter ("KICK_HOLD", c.hold);
        rig.setParameter ("KICK_PITCH_DECAY", c.pitchDecay);
        const auto out = renderKickOnly (rig, 52800, { { 0, 36, 1.0f } });
        const auto start = 55.0 * std::exp2 ((double) c.octave);
        const auto held = (int) (c.hold * 48000.0f);

        if (held > 0)
        {
            EXPECT_NEAR (zeroCrossingFrequency (out, 48000.0, 0, held), start, start * 0.02);
            // From 60 ms on, once the level has glided from its default to 0.1.
            EXPECT_NEAR (rms (out, 0, held - 4800, held), rms (out, 0, 2880, 7680), 0.02 * rms (out, 0, 2880, 7680));
        }

        // What falls: the level's envelope, or the pitch's own.
        const auto falling = [&] (double t)
        { return c.pitchDecay > 0.0f ? std::pow (0.001, t / c.pitchDecay) : 1.0 - t; };

        // Over a window the crossings count the pitch's mean.
        for (const auto [from, to] : { std::pair { 0, 9600 }, std::pair { 28800, 38400 } })
        {
            double sum = 0.0;
            for (int i = from; i < to; ++i)
                sum += 1.0 - c.sweep * (1.0 - falling (i / 48000.0));

            const auto expected = start * sum / (to - from);
            // A crossing more or less in 0.2 s is 2.5 Hz.
            EXPECT_NEAR (zeroCrossingFrequency (out, 48000.0, held + from, held + to), expected, expected * 0.03 + 2.5)
                << "octave " << c.octave << ", sweep " << c.sweep << ", hold " << c.hold << ", pitch decay "
                << c.pitchDecay << ", from " << from;
        }
    }
}

// Comp Threshold is where the compressor (ratio 8) starts. Well above it, a
// held tone 12 dB louder comes out 12 / 8 dB louder, and a threshold 12 dB
// higher lets 12 x 7 / 8 dB more through, whatever its detector makes of the
// waveform; wholly below it, the tone passes as it is. The snare shares the
// compressor, after which its Level comes.
TEST (Kick, CompThresholdSetsWhereTheKickAndSnareCompress)
{
    struct Setting
    {
        float level, threshold;
    };

    struct Case
    {
        DrumId drum;
        Setting louder, quieter;
        double expectedDb;
    };

    for (const auto& c : { Case { DrumId::kick, { 0.2f, 0.0f }, { 0.05f, 0.0f }, 12.0 },
                           Case { DrumId::kick, { 0.2f, -40.0f }, { 0.05f, -40.0f }, 1.5 },
                           Case { DrumId::kick, { 0.2f, -28.0f }, { 0.2f, -40.0f }, 10.5 },
                           Case { DrumId::snare, { 0.2f, -28.0f }, { 0.2f, -40.0f }, 10.5 } })
    {
        const auto prefix = juce::String (describe (c.drum).name).toUpperCase();
        const auto heldTone = [&] (Setting setting)
        {
            Rig rig (48000.0);
            plainTone (rig, c.drum);
            rig.setParameter (prefix + "_OCTAVE", 1.0f);
            rig.setParameter (prefix + "_DECAY", c.drum == DrumId::kick ? 1.0f : 0.5f);
            rig.setParameter (prefix + "_COMP_THRESHOLD", setting.threshold);
            rig.setParameter (prefix + "_LEVEL", setting.level);

            const auto out = renderAlone (rig.processor(), c.drum, 1, 24000, { { 0, describe (c.drum).note, 1.0f } });
            // A short window early on, where the linear fall has barely begun.
            return levelOver (out, 4800, 2400);
        };

        EXPECT_NEAR (heldTone (c.louder) - heldTone (c.quieter), c.expectedDb, 0.3)
            << describe (c.drum).name << ", level " << c.louder.level << " at " << c.louder.threshold << " dB against "
            << c.quieter.level << " at " << c.quieter.threshold << " dB";
    }
}

// Curve 1: from the first hit on, the level falls by steady dB, 60 dB over
// Decay (a power curve of shape 1 would be 2.5 and 6 dB down where this is 15
// and 30). The snare's body shares the envelope.
TEST (Kick, CurveMakesTheKickAndSnareFallBySteadyDecibels)
{
    for (auto drum : { DrumId::kick, DrumId::snare })
    {
        const auto prefix = juce::String (describe (drum).name).toUpperCase();
        Rig rig (48000.0);
        plainTone (rig, drum);
        rig.setParameter (prefix + "_OCTAVE", 2.0f);
        rig.setParameter (prefix + "_DECAY", drum == DrumId::kick ? 1.0f : 0.5f);
        rig.setParameter (prefix + "_CURVE", 1.0f);
        rig.setParameter (prefix + "_COMP_THRESHOLD", 0.0f);
        rig.setParameter (prefix + "_LEVEL", 0.05f);

        const auto decay = drum == DrumId::kick ? 1.0 : 0.5;
        const auto out = renderAlone (rig.processor(), drum, 1, 48000, { { 0, describe (drum).note, 1.0f } });
        const auto window = 960;
        const auto at = [&] (double share) { return levelOver (out, (int) (share * decay * 48000.0), window); };

        for (double share : { 0.25, 0.5 })
            EXPECT_NEAR (at (share) - at (0.05), -60.0 * (share - 0.05), 1.0)
                << describe (drum).name << " at " << share << " of Decay";
    }
}

TEST (Kick, KickNoteChangedDuringAHitWaitsForTheNextNote)
{
    Rig rig (48000.0);
    plainBody (rig);
    rig.setParameter ("KICK_DECAY", 1.0f);
    rig.setParameter ("KICK_NOTE", 24.0f);
    rig.render (64, { { 0, 36, 1.0f } });
    rig.setParameter ("KICK_NOTE", 36.0f);
    rig.render (64);
    auto& body = kickVoice (rig.processor()).getToneGenerator().getMainOscillator();
    EXPECT_NEAR (body.getFrequency(), 32.7032, 0.001);

    rig.render (64, { { 0, 36, 1.0f } });
    EXPECT_NEAR (body.getFrequency(), 65.4064, 0.001);
}

TEST (Kick, RetriggerRestartsEnvelopesButKeepsEffectState)
{
    // Hit at 0, again at 2000. Compared with a single hit starting at 2000 on a
    // fresh voice, the restarted envelopes make the two converge late in the
    // hit, while the filter, compressor and limiter state carried over makes
    // them differ at the start.
    Rig retrig (44100.0, 1), fresh (44100.0, 1);
    for (auto* r : { &retrig, &fresh })
        plainBody (*r);

    const auto a = renderKickOnly (retrig, 12000, { { 0, 36, 1.0f }, { 2000, 36, 1.0f } });
    const auto b = renderKickOnly (fresh, 12000, { { 2000, 36, 1.0f } });

    float earlyDiff = 0.0f, lateDiff = 0.0f;
    for (int i = 2000; i < 2032; ++i)
        earlyDiff = std::max (earlyDiff, std::abs (a.getSample (0, i) - b.getSample (0, i)));
    for (int i = 9000; i < 12000; ++i)
        lateDiff = std::max (lateDiff, std::abs (a.getSample (0, i) - b.getSample (0, i)));

    EXPECT_GT (earlyDiff, 0.01f);
    EXPECT_LT (lateDiff, 0.2f * earlyDiff);

    auto& gen = kickVoice (retrig.processor()).getToneGenerator();
    EXPECT_EQ (gen.getMainLength(), 11025);
}

TEST (Kick, FmAmountAddsSidebands)
{
    auto spectrumAt = [] (float fm, double hz)
    {
        Rig rig (48000.0, 1);
        plainBody (rig);
        rig.setParameter ("KICK_FM", fm);
        rig.setParameter ("KICK_NOTE", 36.0f);
        rig.setParameter ("KICK_DECAY", 1.0f);
        rig.setParameter ("KICK_LEVEL", 0.1f); // keep the compressor out of the way
        const auto out = renderKickOnly (rig, 2400, { { 0, 36, 1.0f } });
        return toneMagnitude (out, 48000.0, hz, 0, 2400);
    };

    // f ≈ 65 Hz falling slightly; the f + 2f sideband sits near 3f ≈ 195 Hz.
    const auto plain = spectrumAt (0.0f, 192.0);
    const auto modulated = spectrumAt (1.0f, 192.0);
    EXPECT_GT (modulated, 5.0 * plain + 1e-4);
}

TEST (Kick, MonoAndStereoCarryTheSameKick)
{
    Rig stereo (44100.0, 2);
    plainBody (stereo);
    const auto out = renderKickOnly (stereo, 4096, { { 0, 36, 1.0f } });
    for (int i = 0; i < out.getNumSamples(); ++i)
        ASSERT_EQ (out.getSample (0, i), out.getSample (1, i));

    Rig mono (44100.0, 1);
    EXPECT_GT (peak (renderKickOnly (mono, 4096, { { 0, 36, 1.0f } })), 0.05f);
}

TEST (Kick, PlaysAloneFromASnapshotOfItsOwn)
{
    // No processor, no parameter tree: the kick and the settings it reads.
    ParameterSnapshot settings;
    settings.set (DrumId::kick, kick::decay, 0.1f);
    settings.set (DrumId::kick, kick::note, 33.0f);
    Kick kick (settings);
    kick.prepareToPlay (48000.0, 512, 1);
    EXPECT_TRUE (kick.isIdle());

    kick.startHit (1.0f);
    juce::AudioBuffer<float> out (1, 9600);
    out.clear();
    for (int pos = 0; pos < out.getNumSamples(); pos += 512)
        kick.render (out, pos, std::min (512, out.getNumSamples() - pos));

    // A 0.1 s body at 48 kHz is 4800 samples; its pitch starts at note 33, 55 Hz.
    EXPECT_EQ (kick.getToneGenerator().getMainLength(), 4800);
    EXPECT_FLOAT_EQ ((float) kick.getToneGenerator().getMainOscillator().getFrequency(), 55.0f);
    EXPECT_GT (peak (out, 0, 4800), 0.05f);
    EXPECT_LT (peak (out, 7200), 1.0e-3f * peak (out));
    EXPECT_FALSE (kick.isIdle());
}
