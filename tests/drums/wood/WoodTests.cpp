/*
 * Checks the wood block drum: which notes trigger and release it, how its pitch, envelope and
 * reverb behave, and how its parameters are defined and saved. Most tests set parameters on a Rig,
 * render either the whole processor through renderNote or the wood block alone through
 * renderWoodOnly, and measure the resulting buffer. The voice's state carries over from one
 * renderWoodOnly call to the next on the same Rig, which is how a test changes a parameter in
 * mid-hit or places a second hit after a gap. The last test drives Wood directly from a
 * ParameterSnapshot.
 */
#include "engine/Wood.h"
#include "instrument/FiniteParameter.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using namespace brakka;
using namespace brakka::test;

namespace
{
constexpr double rate = 48000.0;

// Reaches the voice inside the processor, for what these tests set or read without a parameter:
// the modulators' amplitudes and the frequency of the current note.
Wood& woodVoice (BrakkaAudioProcessor& p) { return p.getEngine().getWood(); }

struct MidiEvent
{
    // Counted from the start of the renderWoodOnly call, not of a block; an event at or past
    // numSamples is never sent.
    int sample;
    juce::MidiMessage message;
};

// Renders only the wood block, block by block, with the MIDI routed as the
// processor routes it, so no other drum or the global chain mixes in and
// parameters are picked up at block starts.
juce::AudioBuffer<float> renderWoodOnly (Rig& rig, int numSamples, const std::vector<MidiEvent>& events)
{
    juce::AudioBuffer<float> out (rig.numChannels(), numSamples);
    out.clear();

    for (int pos = 0; pos < numSamples; pos += rig.blockSize())
    {
        // The last block is shorter when numSamples is no multiple of the block size: 2048 samples
        // in blocks of 480 end with one of 128.
        const auto n = std::min (rig.blockSize(), numSamples - pos);
        juce::MidiBuffer midi;
        // Each event goes to the one block that contains it, at a position relative to that block:
        // with blocks of 480, sample 4800 becomes position 0 of the eleventh.
        for (const auto& e : events)
            if (e.sample >= pos && e.sample < pos + n)
                midi.addEvent (e.message, e.sample - pos);

        // The view refers to out's own memory from pos on, so the block is rendered in place and
        // needs no copying back.
        juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), out.getNumChannels(), pos, n);
        renderDrum (rig.processor(), DrumId::wood, view, midi);
    }
    return out;
}

MidiEvent on (int sample, int note, float velocity = 1.0f, int channel = 1)
{
    return { sample, juce::MidiMessage::noteOn (channel, note, velocity) };
}

MidiEvent off (int sample, int note) { return { sample, juce::MidiMessage::noteOff (1, note) }; }

// A dry, pure tone: no reverb, no FM, the filter wide open.
void plainTone (Rig& rig)
{
    rig.setParameter ("WOOD_REVERB", 0.0f);
    rig.setParameter ("WOOD_CUTOFF", 7500.0f);
    // The modulators are silenced on the voice itself, so this works on one Rig only and has to be
    // repeated for each new one.
    woodVoice (rig.processor()).getModulator1().setAmplitude (0.0f);
    woodVoice (rig.processor()).getModulator2().setAmplitude (0.0f);
}

// Rounds to the nearest sample, so a product that lands just under a whole number does not lose a
// sample.
int seconds (double s) { return (int) std::lround (s * rate); }
} // namespace

TEST (Wood, ParametersMatchTheirDefinitions)
{
    BrakkaAudioProcessor p;
    expectParameterDefinitions (p, {
                                       { "WOOD_DECAY", "Wood Decay", 0.01f, 0.5f, 0.01f, 1.0f, 0.25f },
                                       { "WOOD_SHAPE", "Wood Shape", 1.0f, 5.0f, 0.1f, 1.0f, 1.0f },
                                       { "WOOD_LEVEL", "Wood Level", 0.0f, 1.0f, 0.01f, 0.4f, 0.3f },
                                       { "WOOD_CUTOFF", "Wood Filter Cutoff", 10.0f, 7500.0f, 10.0f, 0.3f, 7500.0f },
                                       { "WOOD_FM_RATIO_M1", "Wood FM Ratio M1", 0.5f, 16.0f, 0.5f, 1.0f, 5.0f },
                                       { "WOOD_FM_RATIO_M2", "Wood FM Ratio M2", 0.5f, 16.0f, 0.5f, 1.0f, 0.5f },
                                       { "WOOD_REVERB", "Wood Reverb", 0.0f, 1.0f, 0.01f, 1.0f, 0.3f },
                                       { "WOOD_REVERB_SIZE", "Wood Reverb Size", 0.0f, 1.0f, 0.01f, 1.0f, 0.3f },
                                       { "WOOD_NOTE", "Wood Note", 60.0f, 72.0f, 1.0f, 1.0f, 60.0f, true },
                                   });
}

TEST (Wood, NoteParameterStartsShowsSavesAndResetsTo60)
{
    BrakkaAudioProcessor p;
    auto* param = p.parameters.getParameter ("WOOD_NOTE");
    auto* note = dynamic_cast<brakka::FiniteParameter*> (param);
    ASSERT_NE (note, nullptr);
    ASSERT_EQ (note->getKind(), brakka::FiniteParameter::Kind::whole);

    // An ASSERT that fails in here leaves only the lambda; the test itself carries on.
    auto check = [&] (const char* when)
    {
        EXPECT_EQ (p.parameters.getRawParameterValue ("WOOD_NOTE")->load(), 60.0f) << when;
        EXPECT_EQ (note->get(), 60) << when;
        EXPECT_EQ (note->getCurrentValueAsText(), "60") << when;

        juce::MemoryBlock state;
        p.getStateInformation (state);
        auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getChildByAttribute ("id", "WOOD_NOTE")->getDoubleAttribute ("value"), 60.0) << when;
    };

    check ("at start-up");
    EXPECT_EQ (param->getNormalisableRange().convertFrom0to1 (param->getDefaultValue()), 60.0f);

    // Parameters are set by their normalised value: 66 lies halfway between 60 and 72, so it goes
    // in as 0.5. Moving away from 60 first gives the reset something to undo.
    note->setValueNotifyingHost (note->convertTo0to1 (66.0f));
    EXPECT_EQ (note->get(), 66);
    note->setValueNotifyingHost (param->getDefaultValue());
    check ("after a reset to the default");
}

TEST (Wood, PlaysOnlyOnNote43)
{
    Rig rig (rate, 2, 512);

    // The notes that must stay silent run before any hit, because a decaying hit or its reverb
    // tail would break the comparison with exactly zero.
    for (int note = 0; note < 128; ++note)
    {
        if (note == 43)
            continue;

        const auto out = renderWoodOnly (rig, 2048, { on (0, note) });
        ASSERT_EQ (peak (out), 0.0f) << "note " << note;
    }

    // Any channel plays it.
    for (int channel : { 1, 10, 16 })
    {
        const auto out = renderWoodOnly (rig, 2048, { on (0, 43, 1.0f, channel) });
        EXPECT_GT (peak (out), 0.05f) << "channel " << channel;
    }
}

TEST (Wood, IgnoresVelocity)
{
    auto hit = [] (float velocity)
    {
        Rig rig (rate, 2, 512);
        return rig.renderNote (43, velocity, seconds (0.5));
    };

    // The reference must be audible, or a silent drum would pass every comparison below.
    const auto loud = hit (1.0f);
    ASSERT_GT (peak (loud), 0.05f);

    for (float velocity : { 0.1f, 0.5f, 1.0f / 127.0f })
        EXPECT_EQ (maxAbsDifference (hit (velocity), loud), 0.0f) << velocity;
}

TEST (Wood, PitchComesFromWoodNoteAtNoteOn)
{
    struct Case
    {
        float note;
        double hz;
    };

    // The frequencies are equal temperament around A = 440 Hz: note 60 is 440 * 2^(-9/12) =
    // 261.626 Hz.
    for (const auto& c :
         { Case { 60.0f, 261.626 }, Case { 67.0f, 391.995 }, Case { 69.0f, 440.0 }, Case { 72.0f, 523.251 } })
    {
        Rig rig (rate, 2, 480);
        plainTone (rig);
        rig.setParameter ("WOOD_NOTE", c.note);

        const auto out = renderWoodOnly (rig, seconds (0.2), { on (0, 43) });
        EXPECT_NEAR (woodVoice (rig.processor()).getNoteFrequency(), c.hz, 1e-3) << c.note;
        // Measuring starts at sample 200, well past the 1 ms attack (48 samples).
        EXPECT_NEAR (zeroCrossingFrequency (out, rate, 200, out.getNumSamples()), c.hz, 0.2) << c.note;
    }
}

TEST (Wood, WoodNoteChangedDuringAHitWaitsForTheNextNote)
{
    Rig rig (rate, 2, 480);
    plainTone (rig);
    rig.setParameter ("WOOD_NOTE", 69.0f);

    auto& wood = woodVoice (rig.processor());
    renderWoodOnly (rig, 480, { on (0, 43) });
    rig.setParameter ("WOOD_NOTE", 72.0f);
    // No event is sent here, so this continues the hit begun above, now with WOOD_NOTE at 72.
    const auto rest = renderWoodOnly (rig, seconds (0.15), {});
    EXPECT_FLOAT_EQ (wood.getNoteFrequency(), 440.0f);
    EXPECT_NEAR (zeroCrossingFrequency (rest, rate, 0, rest.getNumSamples()), 440.0, 0.3);

    const auto next = renderWoodOnly (rig, seconds (0.15), { on (0, 43) });
    EXPECT_NEAR (wood.getNoteFrequency(), 523.251, 1e-3);
    EXPECT_NEAR (zeroCrossingFrequency (next, rate, 200, next.getNumSamples()), 523.251, 0.3);
}

TEST (Wood, DecayChangeAppliesToTheRunningHitFromTheNextBlock)
{
    // Attack 1 ms (48 samples at 48 kHz), then a linear fall to sustain 0.
    constexpr int block = 480;
    const auto attack = seconds (Wood::attackSeconds);

    for (float newDecay : { 0.1f, 0.5f, 0.02f })
    {
        Rig rig (rate, 2, block);
        plainTone (rig);
        rig.setParameter ("WOOD_DECAY", 0.5f);

        auto first = renderWoodOnly (rig, block, { on (0, 43) });
        rig.setParameter ("WOOD_DECAY", newDecay);
        // 0.6 s is 28800 samples, enough for the slowest case, which ends near sample 24050
        // counted from the hit.
        auto rest = renderWoodOnly (rig, seconds (0.6), {});

        // The level left after the first block falls at the new rate.
        const auto levelAtChange = 1.0 - (block - attack) / (0.5 * rate);
        // After 480 samples, 432 of them in the fall, the level is 1 - 432 / 24000 = 0.982. With a
        // new decay of 0.1 s, the rest takes 0.982 * 4800 = 4714 samples, so the hit ends near
        // 5194.
        const auto expectedEnd = block + levelAtChange * newDecay * rate;
        const auto end = block + lastNonSilent (rest, 1e-4f);
        EXPECT_NEAR (end, expectedEnd, 24.0) << newDecay;
        EXPECT_GT (peak (first), 0.1f);
    }
}

TEST (Wood, NewHitClearsTheReverbTail)
{
    // The same second hit, once with the first hit's tail still ringing and
    // once long after it has died away, must sound the same.
    auto secondHit = [] (int gap)
    {
        Rig rig (rate, 2, 512);
        plainTone (rig);
        rig.setParameter ("WOOD_REVERB", 1.0f);
        rig.setParameter ("WOOD_REVERB_SIZE", 0.5f);
        rig.setParameter ("WOOD_DECAY", 0.05f);

        const auto before = renderWoodOnly (rig, gap, { on (0, 43) });
        // The second hit is at sample 0 of its own call, so it falls on a block start whatever the
        // gap, and the two renders can be compared sample by sample.
        const auto after = renderWoodOnly (rig, seconds (0.3), { on (0, 43) });
        // The level over the last 50 ms before the second hit. The 50 ms envelope has long ended
        // by then, even with the 0.3 s gap, so this measures the reverb alone.
        return std::pair { rms (before, 0, gap - seconds (0.05), gap), after };
    };

    const auto [ringing, withTail] = secondHit (seconds (0.3));
    const auto [silent, clean] = secondHit (seconds (4.0));

    // Without a tail to clear, the match below would prove nothing.
    ASSERT_GT (ringing, 1e-3f) << "the tail must still be audible at the second hit";
    EXPECT_LT (silent, 1e-6f);
    EXPECT_LT (maxAbsDifference (withTail, clean), 1e-5f);
}

TEST (Wood, OnlyItsOwnNoteOffReleasesTheEnvelope)
{
    // Sample 4800 is the start of a 480-sample block, and change - 1 is the last sample of the
    // block before, so the foreign notes are tried on both sides of a block boundary.
    const auto change = seconds (0.1);
    const auto release = seconds (Wood::releaseSeconds);

    auto render = [&] (std::vector<MidiEvent> events)
    {
        Rig rig (rate, 2, 480);
        plainTone (rig);
        rig.setParameter ("WOOD_DECAY", 0.5f);
        return renderWoodOnly (rig, seconds (0.6), events);
    };

    // Each render uses a fresh Rig with the same settings, so an ignored event must leave the
    // output identical to this one, bit for bit.
    const auto alone = render ({ on (0, 43) });

    // Other drums' notes, on and off, never reach the wood block.
    for (const auto& event : { on (change, 42), on (change, 60, 0.3f), off (change, 36), on (change - 1, 38) })
        EXPECT_EQ (maxAbsDifference (render ({ on (0, 43), event }), alone), 0.0f) << event.message.getDescription();

    // Its own note-off releases it from where it was, not restarted: never
    // louder than just before, and silent one release time later.
    const auto out = render ({ on (0, 43), off (change, 43) });
    // The peak is compared with the 10 ms just before the note-off; an envelope restarted from
    // full level would exceed it.
    EXPECT_LE (peak (out, change, change + release), peak (out, change - 480, change) * 1.01f);
    EXPECT_NEAR (lastNonSilent (out, 1e-4f), change + release, 24);
}

TEST (Wood, MonoOutputRunsTheReverbOnTheOneChannel)
{
    auto render = [] (int channels, float reverb)
    {
        Rig rig (rate, channels, 512);
        rig.setParameter ("WOOD_REVERB", reverb);
        rig.setParameter ("WOOD_REVERB_SIZE", 0.5f);
        rig.setParameter ("WOOD_DECAY", 0.05f);
        return rig.renderNote (43, 1.0f, seconds (0.5));
    };

    // Dry, mono carries exactly the stereo left channel.
    const auto dryMono = render (1, 0.0f);
    const auto dryStereo = render (2, 0.0f);
    ASSERT_EQ (dryMono.getNumChannels(), 1);
    EXPECT_GT (peak (dryMono), 0.05f);
    EXPECT_EQ (maxAbsDifference (dryMono, dryStereo), 0.0f);

    // Wet, the hit rings on after its envelope has ended.
    const auto wetMono = render (1, 0.5f);
    EXPECT_TRUE (allFinite (wetMono));
    // The dry hit ends about 51 ms in, so it is silent in this window and whatever the wet one
    // holds here comes from the reverb.
    EXPECT_LT (rms (dryMono, 0, seconds (0.1), seconds (0.2)), 1e-6f);
    EXPECT_GT (rms (wetMono, 0, seconds (0.1), seconds (0.2)), 1e-3f);
}

TEST (Wood, PlaysAloneFromASnapshotOfItsOwn)
{
    // No processor, no parameter tree: the block and the settings it reads.
    ParameterSnapshot settings;
    settings.set (DrumId::wood, wood::note, 69.0f);
    settings.set (DrumId::wood, wood::reverb, 0.0f);
    settings.set (DrumId::wood, wood::decay, 0.05f);
    Wood block (settings);
    block.prepareToPlay (rate, 512, 2);

    // The settings are in place before the hit starts, since the pitch is taken at note-on.
    block.startHit (1.0f);
    juce::AudioBuffer<float> out (2, 9600);
    out.clear();
    // 9600 samples make 18 blocks of 512 and a last one of 384, none longer than the size given to
    // prepareToPlay.
    for (int pos = 0; pos < out.getNumSamples(); pos += 512)
        block.render (out, pos, std::min (512, out.getNumSamples() - pos));

    // Note 69 is 440 Hz; a 1 ms attack and a 50 ms decay end near 2450 samples.
    EXPECT_FLOAT_EQ (block.getNoteFrequency(), 440.0f);
    EXPECT_GT (peak (out, 0, 2400), 0.05f);
    // From 100 ms on, the output must be at least 60 dB below the hit's own peak.
    EXPECT_LT (peak (out, 4800), 1.0e-3f * peak (out));
}
