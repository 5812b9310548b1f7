// How the drums are played: trigger notes, choke groups, velocity to level
// and tone, variation, the MIDI channel and the note a Learn button sees.

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brakka;
using namespace brakka::test;

namespace
{
constexpr double rate = 48000.0;

int at (double seconds) { return (int) (seconds * rate); }

/** The hits each drum started while the notes played. */
std::array<juce::uint32, numDrums> hitsFrom (Rig& rig, const std::vector<NoteEvent>& notes)
{
    std::array<juce::uint32, numDrums> before {}, hits {};
    for (auto d : allDrums)
        before[(size_t) d] = rig.processor().getHitCount (d);

    rig.render (at (0.05), notes);

    for (auto d : allDrums)
        hits[(size_t) d] = rig.processor().getHitCount (d) - before[(size_t) d];

    return hits;
}

juce::RangedAudioParameter& parameter (Rig& rig, const char* id)
{
    auto* p = rig.processor().getParameterTree().getParameter (id);
    jassert (p != nullptr);
    return *p;
}

/** The largest step from one sample to the next in a span. */
float largestStep (const juce::AudioBuffer<float>& b, int start, int end)
{
    float step = 0.0f;
    for (int i = start + 1; i < end; ++i)
        step = std::max (step, std::abs (b.getSample (0, i) - b.getSample (0, i - 1)));
    return step;
}

/** The spectrum's centre of mass between two frequencies, over a span. */
double spectralCentroid (const juce::AudioBuffer<float>& b, int start, int end, double low, double high)
{
    double weighted = 0.0, total = 0.0;

    for (double hz = low; hz <= high; hz *= 1.03)
    {
        const auto m = toneMagnitude (b, rate, hz, start, end);
        weighted += hz * m * m;
        total += m * m;
    }

    return weighted / total;
}
} // namespace

// A drum answers its trigger note, and its other notes keep their distance
// from it; notes moved past the MIDI range are dropped; two drums on one note
// both play.
TEST (Play, TriggerNotesMoveEveryNoteOfTheDrum)
{
    struct Case
    {
        const char* what;
        const char* id;
        float triggerNote;
        int note;
        DrumId drum;
        bool plays;
    };

    const Case cases[] = {
        { "kick moved up", "KICK_TRIGGER_NOTE", 60, 60, DrumId::kick, true },
        { "kick's old note", "KICK_TRIGGER_NOTE", 60, 36, DrumId::kick, false },
        { "low tom follows", "TOM_TRIGGER_NOTE", 57, 53, DrumId::tom, true },
        { "high tom follows", "TOM_TRIGGER_NOTE", 57, 62, DrumId::tom, true },
        { "tom's old note", "TOM_TRIGGER_NOTE", 57, 45, DrumId::tom, false },
        { "pedal hat follows", "HIHAT_TRIGGER_NOTE", 70, 72, DrumId::hiHat, true },
        { "second crash follows", "CRASH_TRIGGER_NOTE", 100, 108, DrumId::crash, true },
        { "tom at the bottom", "TOM_TRIGGER_NOTE", 2, 2, DrumId::tom, true },
        { "layered on the kick", "SNARE_TRIGGER_NOTE", 36, 36, DrumId::snare, true },
        { "kick still under the layer", "SNARE_TRIGGER_NOTE", 36, 36, DrumId::kick, true },
    };

    for (const auto& c : cases)
    {
        Rig rig (rate, 2, 256);
        rig.setParameter (c.id, c.triggerNote);
        const auto hits = hitsFrom (rig, { { 10, c.note, 0.8f } });
        EXPECT_EQ (hits[(size_t) c.drum], c.plays ? 1u : 0u) << c.what;

        juce::uint32 total = 0;
        for (auto h : hits)
            total += h;
        EXPECT_LE (total, 2u) << c.what;
    }
}

// A moved tom keeps its pitches: the note a fifth above the trigger plays
// what the note a fifth above 45 played before.
TEST (Play, AMovedTomKeepsItsPitches)
{
    auto pitchOf = [] (float trigger, int note)
    {
        Rig rig (rate, 1, 512);
        rig.setParameter ("TOM_TRIGGER_NOTE", trigger);
        rig.setParameter ("TOM_BEND", 0.0f);
        rig.setParameter ("TOM_NOISE", 0.0f);
        rig.setParameter ("TOM_DECAY", 1.0f);
        rig.processor().readParameters();
        const auto out = renderAlone (rig.processor(), DrumId::tom, 1, at (0.3), { { 0, note, 1.0f } });
        return zeroCrossingFrequency (out, rate, at (0.05), at (0.3));
    };

    EXPECT_NEAR (pitchOf (45, 50), 120.0 * std::exp2 (5.0 / 12.0), 2.0);
    EXPECT_NEAR (pitchOf (70, 75), pitchOf (45, 50), 0.5);
}

// The trigger note reads as number and name, and takes either when typed.
// Neither it nor the MIDI channel is automatable; both are saved.
TEST (Play, TriggerNoteTextAndSettings)
{
    Rig rig;
    auto& kick = parameter (rig, "KICK_TRIGGER_NOTE");
    EXPECT_EQ (kick.getCurrentValueAsText(), "36 (C2)");
    EXPECT_EQ (kick.getName (64), "Kick Trigger Note");
    EXPECT_FALSE (kick.isAutomatable());

    struct Typed
    {
        const char* text;
        float note;
    };

    for (const auto& t : { Typed { "38", 38 }, Typed { "C2", 36 }, Typed { "D#2", 39 }, Typed { "Gb3", 54 },
                           Typed { "60 (C4)", 60 }, Typed { "c-1", 0 }, Typed { "127", 127 } })
        EXPECT_EQ (kick.convertFrom0to1 (kick.getValueForText (t.text)), t.note) << t.text;

    // Text that is no note leaves the value where it is.
    EXPECT_EQ (kick.convertFrom0to1 (kick.getValueForText ("loud")), 36.0f);

    auto& channel = parameter (rig, "MIDI_CHANNEL");
    EXPECT_FALSE (channel.isAutomatable());
    EXPECT_EQ (channel.getCurrentValueAsText(), "Omni");
    EXPECT_EQ (channel.getText (1.0f, 16), "16");
    EXPECT_EQ (parameter (rig, "CRASH_CHOKE").getName (64), "Crash Choke Group");
    EXPECT_EQ (parameter (rig, "OPENHAT_CHOKE").getCurrentValueAsText(), "1");
    EXPECT_EQ (parameter (rig, "SNARE_CHOKE").getCurrentValueAsText(), "None");
    EXPECT_EQ (parameter (rig, "OPENHAT_VEL_TONE").getName (64), "Open Hat Velocity To Tone");
}

// The new parameters come after every earlier one, drum by drum, then the
// MIDI channel, and default to today's notes and groups.
TEST (Play, ParametersAreAppendedWithTodaysDefaults)
{
    const auto& entries = allParameterEntries();
    EXPECT_STREQ (entries[(size_t) firstPlayParameter - 1].declaration->id, "COWBELL_TONE");
    EXPECT_STREQ (entries[(size_t) firstPlayParameter].declaration->id, "KICK_TRIGGER_NOTE");
    EXPECT_STREQ (entries[(size_t) firstSettingsParameter].declaration->id, "MIDI_CHANNEL");
    EXPECT_STREQ (entries[(size_t) firstMorphParameter].declaration->id, "KIT_MORPH");

    for (auto drum : allDrums)
    {
        const auto* p = playParameters (drum);
        EXPECT_EQ (p[play::triggerNote].defaultValue, (float) describe (drum).note) << describe (drum).name;
        const auto hat = drum == DrumId::hiHat || drum == DrumId::openHat;
        EXPECT_EQ (p[play::chokeGroup].defaultValue, hat ? 1.0f : 0.0f) << describe (drum).name;
        EXPECT_EQ (p[play::velocityToTone].defaultValue, 0.0f);
        EXPECT_EQ (p[play::variation].defaultValue, 0.0f);
    }
}

// A hit silences every other drum in its group within a few milliseconds, as
// a fade (no step larger than the ringing drum's own), and drums in no group,
// or in another, ring on.
TEST (Play, AChokeGroupSilencesTheOthersWithoutAClick)
{
    struct Case
    {
        const char* what;
        int ringingNote, chokingNote;
        std::vector<std::pair<const char*, float>> settings;
        bool choked;
    };

    const Case cases[] = {
        { "clap by rim, group 2", 39, 37, { { "CLAP_CHOKE", 2 }, { "RIM_CHOKE", 2 }, { "RIM_LEVEL", 0 } }, true },
        { "clap by rim, other groups", 39, 37, { { "CLAP_CHOKE", 2 }, { "RIM_CHOKE", 3 }, { "RIM_LEVEL", 0 } }, false },
        { "closed hat by open hat", 42, 46, { { "HIHAT_DECAY", 1.0f }, { "OPENHAT_LEVEL", 0 } }, true },
        { "closed hat, open hat in no group",
          42,
          46,
          { { "HIHAT_DECAY", 1.0f }, { "OPENHAT_LEVEL", 0 }, { "OPENHAT_CHOKE", 0 } },
          false },
        { "crash by ride, group 4", 49, 51, { { "CRASH_CHOKE", 4 }, { "RIDE_CHOKE", 4 }, { "RIDE_LEVEL", 0 } }, true },
        { "snare (reverb) by kick",
          38,
          36,
          { { "SNARE_CHOKE", 1 },
            { "KICK_CHOKE", 1 },
            { "KICK_LEVEL", 0 },
            { "HIHAT_CHOKE", 0 },
            { "OPENHAT_CHOKE", 0 } },
          true },
    };

    for (const auto& c : cases)
    {
        Rig rig (rate, 1, 256);

        for (const auto& [id, value] : c.settings)
            rig.setParameter (id, value);

        // A first choking hit, so its level glides to 0 before the test.
        rig.render (at (0.1), { { 0, c.chokingNote, 1.0f } });

        const auto chokeAt = at (0.15) + 37; // inside a block
        const auto out = rig.render (at (0.3), { { 0, c.ringingNote, 1.0f }, { chokeAt, c.chokingNote, 1.0f } });
        const auto afterFade = chokeAt + at (0.006);

        if (c.choked)
        {
            EXPECT_LT (peak (out, afterFade, out.getNumSamples()), 1.0e-5f) << c.what;
            EXPECT_LE (largestStep (out, chokeAt - 1, afterFade), largestStep (out, 0, chokeAt)) << c.what;
        }
        else
        {
            EXPECT_GT (peak (out, afterFade, afterFade + at (0.02)), 1.0e-3f) << c.what;
        }
    }
}

// A project saved before the open hat existed plays it silent, and in no
// choke group: a stray note 46 in it leaves the closed hat ringing.
TEST (Play, AnOldProjectsSilentOpenHatChokesNothing)
{
    Rig rig (rate, 1, 256);
    rig.setParameter ("HIHAT_DECAY", 1.0f);

    juce::MemoryBlock state;
    rig.processor().getStateInformation (state);
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);

    // Everything the open hat brought, and every playing control, left out.
    for (auto* child = xml->getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();
        const auto id = child->getStringAttribute ("id");
        if (id.startsWith ("OPENHAT_") || id.contains ("_TRIGGER_NOTE") || id.endsWith ("_CHOKE")
            || id.endsWith ("_VELOCITY") || id.endsWith ("_VEL_TONE") || id.endsWith ("_VARIATION"))
            xml->removeChildElement (child, true);
        child = next;
    }

    juce::MemoryBlock old;
    juce::AudioProcessor::copyXmlToBinary (*xml, old);
    rig.processor().setStateInformation (old.getData(), (int) old.getSize());

    EXPECT_EQ (parameter (rig, "OPENHAT_LEVEL").getValue(), 0.0f);
    EXPECT_EQ (parameter (rig, "OPENHAT_CHOKE").getCurrentValueAsText(), "None");
    EXPECT_EQ (parameter (rig, "HIHAT_CHOKE").getCurrentValueAsText(), "1");

    const auto out = rig.render (at (0.3), { { 0, 42, 1.0f }, { at (0.1), 46, 1.0f } });
    EXPECT_GT (peak (out, at (0.12), at (0.15)), 1.0e-3f);
}

// The editor's pad chokes the group as its note does.
TEST (Play, APadChokesItsGroup)
{
    Rig rig (rate, 1, 256);
    rig.setParameter ("HIHAT_DECAY", 1.0f);
    rig.setParameter ("OPENHAT_LEVEL", 0.0f);
    rig.render (at (0.05), { { 0, 46, 1.0f } });
    rig.render (at (0.1), { { 0, 42, 1.0f } });
    rig.processor().triggerDrum (DrumId::openHat);
    const auto out = rig.render (at (0.1));
    EXPECT_LT (peak (out, at (0.01), out.getNumSamples()), 1.0e-5f);
}

// Velocity scales the level as v^(1.25 a); the wood block, which never
// followed velocity, keeps every hit full until asked to.
TEST (Play, VelocityScalesTheLevelByItsAmount)
{
    struct Case
    {
        DrumId drum;
        const char* id;
        float amount; // < 0: the default
        float expectedPower;
    };

    for (const auto& c :
         { Case { DrumId::rim, "RIM_VELOCITY", -1, 1.25f }, Case { DrumId::rim, "RIM_VELOCITY", 0.5f, 0.625f },
           Case { DrumId::rim, "RIM_VELOCITY", 0, 0 }, Case { DrumId::cowbell, "COWBELL_VELOCITY", 0.2f, 0.25f },
           Case { DrumId::wood, "WOOD_VELOCITY", -1, 0 }, Case { DrumId::wood, "WOOD_VELOCITY", 1, 1.25f } })
    {
        auto levelAt = [&c] (int velocityByte)
        {
            Rig rig (rate, 1, 256);
            rig.processor().seedNoise (5);
            if (c.amount >= 0)
                rig.setParameter (c.id, c.amount);
            // The wood's level stage glides: let it settle on a first hit.
            rig.render (at (0.2), { { 0, describe (c.drum).note, (float) velocityByte / 127.0f } });
            const auto out = rig.render (at (0.2), { { 0, describe (c.drum).note, (float) velocityByte / 127.0f } });
            return peak (out, 0, at (0.1));
        };

        const auto v = 64.0f / 127.0f;
        EXPECT_NEAR (levelAt (64) / levelAt (127), std::pow (v, c.expectedPower), 0.02) << c.id << " " << c.amount;
    }
}

// Velocity To Tone: the clap's band an octave lower at velocity 0.1 than at
// 1, and the kick's sweep an octave lower; at 0 the tone ignores velocity.
TEST (Play, VelocityToToneDarkensAndLowersSoftHits)
{
    auto clapCentroid = [] (float amount, float velocity)
    {
        Rig rig (rate, 1, 512);
        rig.processor().seedNoise (9);
        rig.setParameter ("CLAP_VEL_TONE", amount);
        rig.setParameter ("CLAP_TONE", 2000.0f);
        const auto out = rig.renderNote (39, velocity, at (0.3));
        return spectralCentroid (out, 0, at (0.3), 200.0, 12000.0);
    };

    EXPECT_NEAR (clapCentroid (1.0f, 1.0f) / clapCentroid (1.0f, 0.1f), 2.0, 0.3);
    EXPECT_NEAR (clapCentroid (0.0f, 1.0f) / clapCentroid (0.0f, 0.1f), 1.0, 0.05);

    auto kickStartPitch = [] (float amount, float velocity)
    {
        Rig rig (rate, 1, 512);
        rig.setParameter ("KICK_VEL_TONE", amount);
        rig.setParameter ("KICK_NOISE", 0.0f);
        rig.setParameter ("KICK_FM", 0.0f);
        rig.setParameter ("KICK_IMPACT", 0.0001f);
        rig.setParameter ("KICK_DECAY", 1.0f);
        rig.processor().readParameters();
        const auto out = renderAlone (rig.processor(), DrumId::kick, 1, at (0.1), { { 0, 36, velocity } });
        return zeroCrossingFrequency (out, rate, 0, at (0.1));
    };

    EXPECT_NEAR (kickStartPitch (1.0f, 1.0f) / kickStartPitch (1.0f, 0.1f), 2.0, 0.15);
    EXPECT_NEAR (kickStartPitch (0.0f, 1.0f) / kickStartPitch (0.0f, 0.1f), 1.0, 0.02);
}

// Variation moves each hit's level by up to 1.5 dB and no more, and the same
// notes after a fresh preparation render the same samples.
TEST (Play, VariationMovesHitsAndRepeatsAfterPreparation)
{
    auto render = [] (float variation)
    {
        Rig rig (rate, 1, 256);
        rig.processor().seedNoise (2);
        rig.setParameter ("RIM_VARIATION", variation);
        std::vector<NoteEvent> notes;
        for (int i = 0; i < 24; ++i)
            notes.push_back ({ i * at (0.1), 37, 1.0f });
        return rig.render (24 * at (0.1), notes);
    };

    const auto plain = render (0.0f);
    const auto varied = render (1.0f);
    const auto again = render (1.0f);
    EXPECT_EQ (maxAbsDifference (varied, again), 0.0f);

    float lowest = 100.0f, highest = -100.0f;

    for (int i = 1; i < 24; ++i)
    {
        const auto start = i * at (0.1), end = start + at (0.1);
        const auto db = juce::Decibels::gainToDecibels (peak (varied, start, end) / peak (plain, start, end));
        lowest = std::min (lowest, db);
        highest = std::max (highest, db);
    }

    // Pitch and decay move too, which shifts the peak a little beyond the level's own range.
    EXPECT_GT (lowest, -1.8f);
    EXPECT_LT (highest, 1.8f);
    EXPECT_GT (highest - lowest, 1.0f);
}

// With a channel chosen, notes on the others are ignored, and so is an
// all-notes-off from them; Omni hears every channel. A Learn button sees
// each note-on listened to, the same note twice included.
TEST (Play, AChosenMidiChannelIgnoresTheOthersAndLearnSeesEveryNote)
{
    Rig rig (rate, 2, 256);
    auto& p = rig.processor();
    juce::AudioBuffer<float> buffer (2, 256);

    auto play = [&] (int channel, int note)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (channel, note, 1.0f), 3);
        const auto before = p.getHitCount (DrumId::snare);
        p.processBlock (buffer, midi);
        return p.getHitCount (DrumId::snare) - before;
    };

    EXPECT_EQ (play (1, 38), 1u);
    EXPECT_EQ (play (9, 38), 1u);
    const auto learnt = p.getLastNoteReceived();
    EXPECT_EQ (learnt.note, 38);

    rig.setParameter ("MIDI_CHANNEL", 10.0f);
    EXPECT_EQ (play (1, 38), 0u);
    EXPECT_EQ (p.getLastNoteReceived().count, learnt.count);
    EXPECT_EQ (play (10, 38), 1u);
    EXPECT_EQ (p.getLastNoteReceived().count, learnt.count + 1);
    EXPECT_EQ (play (10, 38), 1u);
    EXPECT_EQ (p.getLastNoteReceived().count, learnt.count + 2);
    EXPECT_EQ (play (10, 50), 0u);
    EXPECT_EQ (p.getLastNoteReceived().note, 50);
}
