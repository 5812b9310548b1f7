/*
 * Drives the processor as a host would and compares what comes back with values written out by
 * hand: the parameter layout, the buses, the drum a note reaches, and the answers to fixed host
 * queries. Tests that render go through a Rig or call prepareToPlay and then processBlock
 * themselves, because the voices take their sample rate from the preparation. Each test builds its
 * own processors, so hit counts and tails never carry over from one test to another. The layout
 * tests lean on the table from allParameterEntries(), whose order is the order in which a host
 * sees the parameters. The allocation counter is itself tested just before the test that relies on
 * it.
 */
#include "engine/HiHat.h"
#include "engine/Kick.h"
#include "engine/Snare.h"
#include "engine/Wood.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace brakka;
using namespace brakka::test;

// Works in two passes: the first 43 IDs against a list typed out by hand, then the whole layout
// against the declaration table. The first pass catches a reordering of the table itself, which
// the second cannot see because both of its sides would move together.
TEST (Processor, LayoutHoldsTheSectionsInOrderWithUniqueIds)
{
    BrakkaAudioProcessor p;
    const auto params = allParameters (p);
    // An assertion that stops the test, since the loops below index params by position and would
    // read past the end of a shorter list.
    ASSERT_EQ ((int) params.size(), BrakkaAudioProcessor::numLayoutParameters);

    // Order matters as much as spelling here: the eight kick IDs take positions 0 to 7, the snare
    // starts at 8, and DRUM_OUTPUTS must sit at 42. A parameter inserted anywhere before that
    // shifts all that follow and fails at the first shifted index.
    const juce::StringArray expected { "KICK_DECAY",
                                       "KICK_SHAPE",
                                       "KICK_LEVEL",
                                       "KICK_DRIVE",
                                       "KICK_NOISE",
                                       "KICK_NOTE",
                                       "KICK_IMPACT",
                                       "KICK_FM",
                                       "SNARE_DECAY",
                                       "SNARE_SHAPE",
                                       "SNARE_LEVEL",
                                       "SNARE_DRIVE",
                                       "SNARE_NOISE",
                                       "SNARE_REVERB",
                                       "SNARE_REVERB_SIZE",
                                       "SNARE_GATE_THRESHOLD",
                                       "SNARE_NOTE",
                                       "SNARE_IMPACT",
                                       "SNARE_FM",
                                       "HIHAT_DECAY",
                                       "HIHAT_LEVEL",
                                       "HIHAT_SHAPE",
                                       "HIHAT_DRIVE",
                                       "HIHAT_NOISE",
                                       "HIHAT_DELAY",
                                       "HIHAT_DELAY_LEVEL",
                                       "HIHAT_DELAY_FEEDBACK",
                                       "WOOD_DECAY",
                                       "WOOD_SHAPE",
                                       "WOOD_LEVEL",
                                       "WOOD_CUTOFF",
                                       "WOOD_FM_RATIO_M1",
                                       "WOOD_FM_RATIO_M2",
                                       "WOOD_REVERB",
                                       "WOOD_REVERB_SIZE",
                                       "WOOD_NOTE",
                                       "GLOBAL_DELAY",
                                       "GLOBAL_DELAY_LEVEL",
                                       "GLOBAL_DELAY_FEEDBACK",
                                       "GLOBAL_CUTOFF",
                                       "GLOBAL_RES",
                                       "GLOBAL_SATURATION_LEVEL",
                                       "DRUM_OUTPUTS" };

    // The first sections' IDs, pinned: old projects find their values by them.
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (params[(size_t) i]->getParameterID(), expected[i]) << i;

    // Every parameter: in its declaration's place, with its ID and name used by
    // no other, and automatable unless it is one of the settings hosts leave alone.
    std::set<juce::String> ids, names;

    for (const auto& entry : allParameterEntries())
    {
        const auto& param = *params[(size_t) entry.index];
        const auto& declared = *entry.declaration;
        EXPECT_EQ (param.getParameterID(), juce::String (declared.id)) << entry.index;
        // insert() returns false in second when the value is already in the set, so a duplicate is
        // reported at its second appearance.
        EXPECT_TRUE (ids.insert (param.getParameterID()).second) << "ID used twice: " << declared.id;
        // The 100 is the longest name the parameter may return. A small limit could cut two
        // different names down to the same text and report a false duplicate.
        EXPECT_TRUE (names.insert (param.getName (100)).second) << "name used twice: " << param.getName (100);
        EXPECT_EQ (param.getVersionHint(), 1) << declared.id;
        EXPECT_EQ (param.isAutomatable(), declared.automatable) << declared.id;
    }

    // With no duplicates above, equal sizes mean the table covered as many parameters as the
    // processor has, so none was left out of the loop.
    EXPECT_EQ (ids.size(), params.size());
    EXPECT_FALSE (params[(size_t) findParameterIndex ("DRUM_OUTPUTS")]->isAutomatable());
}

// The sound parameters added to drums since they were first released come
// after every older parameter, after the MIDI channel, drum by drum; each is
// declared with its drum, named after it, and listed among its sound.
TEST (Processor, AppendedSoundParametersComeAfterTheSettingsAndKitMorphDrumByDrum)
{
    // Reads the static table alone and needs no processor. The sections are half-open index
    // ranges, so the entry before a section's first index is the last one of whatever precedes it.
    const auto& entries = allParameterEntries();
    ASSERT_EQ ((int) entries.size(), numLayoutParameters);
    EXPECT_STREQ (entries[(size_t) firstAppendedParameter - 1].declaration->id, "MIDI_CHANNEL");

    const juce::StringArray expected { "HIHAT_TONE", "HIHAT_METAL", "RIM_OCTAVE", "TOM_TONE", "TOM_OCTAVE" };
    // Stops on a wrong length, because the loop below takes its bounds from the expected list and
    // would otherwise run into the next section or miss the end of this one.
    ASSERT_EQ (endOfAppendedParameters - firstAppendedParameter, expected.size());

    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (juce::String (entries[(size_t) (firstAppendedParameter + i)].declaration->id), expected[i]);

    // Those appended since come after Kit Morph, drum by drum.
    const juce::StringArray later { "KICK_OCTAVE",  "KICK_SWEEP",         "KICK_HOLD",        "HIHAT_LOWPASS",
                                    "HIHAT_THUMP",  "RIM_CLICK",          "RIM_CLICK_LENGTH", "TOM_HOLD",
                                    "TOM_OVERTONE", "TOM_OVERTONE_LEVEL", "OPENHAT_HOLD",     "CRASH_ATTACK",
                                    "CRASH_HOLD",   "RIDE_ATTACK",        "RIDE_HOLD" };
    EXPECT_STREQ (entries[(size_t) firstLaterParameter - 1].declaration->id, "KIT_MORPH");
    // The later, newer and latest sections adjoin: each ends where the next begins, and the last
    // ends at numLayoutParameters. With 15, 12 and 10 entries checked in turn, nothing can slip in
    // between them or after them unnoticed. A new parameter therefore needs a place at the end and
    // a change to the expected lists.
    ASSERT_EQ (firstNewerParameter - firstLaterParameter, later.size());

    for (int i = 0; i < later.size(); ++i)
        EXPECT_EQ (juce::String (entries[(size_t) (firstLaterParameter + i)].declaration->id), later[i]);

    // And those appended after them, again drum by drum.
    const juce::StringArray newer { "KICK_PITCH_DECAY", "SNARE_OCTAVE", "SNARE_SWEEP", "SNARE_PITCH_DECAY",
                                    "SNARE_SNAPPY",     "HIHAT_HOLD",   "RIM_HIGH",    "TOM_BODY",
                                    "TOM_NOISE_DECAY",  "OPENHAT_LOW",  "CRASH_LOW",   "RIDE_LOW" };
    ASSERT_EQ (firstLatestParameter - firstNewerParameter, newer.size());

    for (int i = 0; i < newer.size(); ++i)
        EXPECT_EQ (juce::String (entries[(size_t) (firstNewerParameter + i)].declaration->id), newer[i]);

    // And a third section after those.
    const juce::StringArray latest {
        "KICK_CURVE", "KICK_COMP_THRESHOLD", "SNARE_CURVE",    "SNARE_COMP_THRESHOLD", "SNARE_SNAPPY_TONE",
        "CLAP_Q",     "OPENHAT_LOWPASS",     "OPENHAT_STRIKE", "COWBELL_STRIKE",       "COWBELL_Q"
    };
    ASSERT_EQ (numLayoutParameters - firstLatestParameter, latest.size());

    for (int i = 0; i < latest.size(); ++i)
        EXPECT_EQ (juce::String (entries[(size_t) (firstLatestParameter + i)].declaration->id), latest[i]);

    // A drum's own parameters are scattered over several sections of the layout, yet code
    // addresses them with one running index per drum. This loop checks that the ways of getting
    // from that index to a declaration agree: the drum's entry list, soundParameter() and
    // layoutIndexOf().
    for (auto drum : allDrums)
    {
        const auto& d = describe (drum);
        const auto sound = soundParameterEntries (drum);
        ASSERT_EQ ((int) sound.size(), d.numFirstParameters + d.numAppended) << d.name;
        // Keeps everything up to and including the first underscore, so KICK_LEVEL gives KICK_.
        // The underscore stays in so that an ID which merely begins with the same letters does not
        // match.
        const auto prefix = juce::String (d.parameters[d.levelParameter].id).upToFirstOccurrenceOf ("_", true, false);

        for (int i = 0; i < (int) sound.size(); ++i)
        {
            const auto& e = sound[(size_t) i];
            EXPECT_EQ (e.drum, std::optional<DrumId> (drum));
            // Compares addresses: both routes must lead to the same declaration object, not to an
            // equal copy.
            EXPECT_EQ (e.declaration, &soundParameter (d, i));
            EXPECT_EQ (e.index, layoutIndexOf (drum, i));
            EXPECT_EQ (entries[(size_t) e.index].declaration, e.declaration);
            EXPECT_TRUE (juce::String (e.declaration->id).startsWith (prefix)) << e.declaration->id;
            EXPECT_TRUE (juce::String (e.declaration->name).startsWith (juce::String (d.name) + " "))
                << e.declaration->id;
            EXPECT_TRUE (isKitParameter (e.declaration->id));
        }

        // Every sound parameter has its knob in the drum's panel.
        for (int i = 0; i < (int) sound.size(); ++i)
            EXPECT_EQ (std::count (d.editorOrder.begin(), d.editorOrder.begin() + d.numEditorKnobs, i), 1)
                << soundParameter (d, i).id;
    }

    // A snapshot reads and writes them by the drum's own index.
    ParameterSnapshot snapshot;
    // A new snapshot already holds usable values before anything is read into it, here 500 for the
    // hi-hat's tone.
    EXPECT_EQ (snapshot.get (DrumId::hiHat, hiHat::tone), 500.0f);
    snapshot.set (DrumId::rim, rim::octave, 2.0f);
    // The pairs below write through the drum's index and read through the layout's, then the
    // reverse. RIM_OCTAVE is the rim's first entry in its section, so its offset is 0. KICK_SWEEP
    // follows KICK_OCTAVE, SNARE_SWEEP follows SNARE_OCTAVE and COWBELL_Q follows COWBELL_STRIKE,
    // hence the + 1 in those.
    EXPECT_EQ (snapshot[firstAppendedParameterOf (DrumId::rim)], 2.0f);
    EXPECT_EQ (snapshot.get (DrumId::rim, rim::octave), 2.0f);
    snapshot.set (DrumId::kick, kick::sweep, 0.25f);
    EXPECT_EQ (snapshot[firstLaterParameterOf (DrumId::kick) + 1], 0.25f);
    EXPECT_EQ (snapshot.get (DrumId::kick, kick::sweep), 0.25f);
    snapshot.set (DrumId::snare, snare::sweep, 0.5f);
    EXPECT_EQ (snapshot[firstNewerParameterOf (DrumId::snare) + 1], 0.5f);
    EXPECT_EQ (snapshot.get (DrumId::snare, snare::sweep), 0.5f);
    snapshot.set (DrumId::cowbell, cowbell::q, 4.0f);
    EXPECT_EQ (snapshot[firstLatestParameterOf (DrumId::cowbell) + 1], 4.0f);
    EXPECT_EQ (snapshot.get (DrumId::cowbell, cowbell::q), 4.0f);
}

TEST (Processor, KickParametersMatchTheirDefinitions)
{
    BrakkaAudioProcessor p;
    // The numbers are typed out instead of being read from the declarations, so a change to a
    // range or default there fails until it is made here too. The 0.25 that ends the KICK_DECAY
    // row is also behind the 12000 samples expected at 48 kHz further down.
    expectParameterDefinitions (p, {
                                       { "KICK_DECAY", "Kick Decay", 0.01f, 1.0f, 0.01f, 1.0f, 0.25f },
                                       { "KICK_SHAPE", "Kick Shape", 1.0f, 5.0f, 0.1f, 1.0f, 1.0f },
                                       { "KICK_LEVEL", "Kick Level", 0.0f, 1.0f, 0.01f, 0.4f, 0.5f },
                                       { "KICK_DRIVE", "Kick Drive", 1.0f, 10.0f, 1.0f, 1.0f, 1.0f },
                                       { "KICK_NOISE", "Kick Noise", 0.0f, 0.25f, 0.00001f, 0.2f, 0.01f },
                                       { "KICK_NOTE", "Kick Note", 24.0f, 36.0f, 1.0f, 1.0f, 33.0f, true },
                                       { "KICK_IMPACT", "Kick Impact", 0.0001f, 1.0f, 0.0001f, 0.25f, 0.05f },
                                       { "KICK_FM", "Kick FM", 0.0f, 1.0f, 0.001f, 0.25f, 0.5f },
                                   });
}

TEST (Processor, AcceptsOnlyMonoAndStereoOutputs)
{
    BrakkaAudioProcessor p;
    struct Case
    {
        juce::AudioChannelSet set;
        bool ok;
    };

    for (const auto& c :
         { Case { juce::AudioChannelSet::mono(), true }, Case { juce::AudioChannelSet::stereo(), true },
           Case { juce::AudioChannelSet::create5point1(), false },
           Case { juce::AudioChannelSet::quadraphonic(), false }, Case { juce::AudioChannelSet::disabled(), false } })
    {
        // A fresh copy on each pass, so one case's channel set does not leak into the next. The
        // check only asks about a layout and does not apply it, which is why the default buses can
        // still be examined after the loop.
        auto layout = p.getBusesLayout();
        layout.outputBuses.getReference (0) = c.set;
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.ok) << c.set.getDescription();
    }

    // The main output comes first; the optional drum outputs after it are off by default.
    EXPECT_EQ (p.getBusCount (true), 0);
    // Stops here if the buses are missing, as the lines below dereference the first one. The total
    // of two channels then shows that the drum outputs are disabled, since disabled buses add no
    // channels.
    ASSERT_EQ (p.getBusCount (false), 1 + numDrums);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
}

TEST (Processor, StaleHostDataNeverReachesTheOutput)
{
    // The rig fills every block with 0.123 before processing.
    for (int channels : { 1, 2 })
    {
        Rig rig (48000.0, channels, 256);
        // No note is sent, so the result must be exactly zero: even a faint remainder of the fill
        // value fails.
        EXPECT_EQ (peak (rig.render (4096)), 0.0f) << channels;
    }
}

TEST (Processor, EachNotePlaysOnlyItsOwnDrum)
{
    // Every note of the General MIDI drum map the kit plays, with its drum.
    const std::pair<int, DrumId> cases[] = {
        { 36, DrumId::kick },  { 37, DrumId::rim },     { 38, DrumId::snare }, { 39, DrumId::clap },
        { 41, DrumId::tom },   { 42, DrumId::hiHat },   { 43, DrumId::wood },  { 44, DrumId::hiHat },
        { 45, DrumId::tom },   { 46, DrumId::openHat }, { 47, DrumId::tom },   { 48, DrumId::tom },
        { 49, DrumId::crash }, { 50, DrumId::tom },     { 51, DrumId::ride },  { 56, DrumId::cowbell },
        { 57, DrumId::crash }, { 59, DrumId::ride },
    };

    // A new rig for each note starts the hit counts at zero and leaves no drum ringing from the
    // note before.
    for (const auto& [note, owner] : cases)
    {
        Rig rig (44100.0, 2, 512);
        rig.render (512, { { 0, note, 1.0f } });

        // Render each drum alone into a fresh buffer: only the owner sounds,
        // and no other drum was even started.
        for (auto drum : allDrums)
        {
            const auto b = renderAlone (rig.processor(), drum, 2, 2048);

            if (drum == owner)
                EXPECT_GT (peak (b), 1e-3f) << "note " << note;
            else
                EXPECT_TRUE (rig.processor().getEngine().getDrum (drum).isIdle())
                    << "note " << note << " reached " << describe (drum).name;

            // The count complements isIdle(): a drum that was struck by mistake but had already
            // fallen silent would look idle, yet its count would no longer be 0. For the owner it
            // also shows that one note makes exactly one hit.
            EXPECT_EQ (rig.processor().getHitCount (drum), drum == owner ? 1u : 0u) << "note " << note;
        }
    }

    Rig rig;
    // Four notes missing from the table above, three of them right beside notes that do play: 35
    // below 36, 40 between 39 and 41, 52 above 51. A mapping that rounded to the nearest drum
    // would sound here.
    EXPECT_EQ (peak (rig.render (8192, { { 0, 60, 1.0f }, { 100, 35, 1.0f }, { 200, 40, 1.0f }, { 300, 52, 1.0f } })),
               0.0f);
}

TEST (Processor, PreparingAgainAtAnotherRateRetunesEveryVoice)
{
    Rig rig (44100.0, 2, 512);
    rig.render (1024, { { 0, 36, 1.0f } });
    rig.prepare (48000.0, 2, 256);
    // The kick is struck before and after the change of rate, the hat only after it, so both a
    // voice with a past and an unused one are covered.
    rig.render (256, { { 0, 36, 1.0f }, { 0, 42, 1.0f } });

    auto& kick = rig.processor().getEngine().getKick();
    auto& hat = rig.processor().getEngine().getHiHat();
    // Lengths are in samples, so they tell which rate a voice works at: 0.25 s is 12000 samples at
    // 48 kHz but would be 11025 at 44.1 kHz. The hat's 7200 is 0.15 s, which would be 6615 at the
    // old rate.
    EXPECT_EQ (kick.getToneGenerator().getMainLength(), 12000);
    EXPECT_EQ (hat.getToneGenerator().getMainLength(), 7200);
    EXPECT_EQ (rig.processor().getEngine().getGlobalEffects().getSampleRate(), 48000);
}

// Proves the counter before it is trusted: a count of zero in the next test would mean nothing if
// the counter were blind to JUCE's buffers.
TEST (Processor, TheAllocationCounterSeesBuffersThatGrow)
{
    // JUCE's buffers allocate and grow with malloc and realloc, not operator new.
    if (! AllocationCounter::seesCAllocations())
        GTEST_SKIP() << "the C allocation functions cannot be watched here";

    juce::HeapBlock<float> block;
    juce::AudioBuffer<float> buffer (2, 64);
    // Created after the buffer, so the buffer's first allocation is not counted. The heap block is
    // still empty at this point and owns no memory.
    AllocationCounter counter;

    block.malloc (256);
    EXPECT_EQ (counter.count(), 1);
    block.realloc (1 << 16);
    EXPECT_GE (counter.count(), 2); // a sanitizer counts a moving realloc as a new block and a release
    const auto beforeGrowing = counter.count();
    buffer.setSize (2, 1 << 16, true);
    EXPECT_GE (counter.count(), beforeGrowing + 2); // the new space and the old one released
    const auto beforeFreeing = counter.count();
    block.free();
    // Releases count as well as allocations, so a count of zero also rules out freeing memory on
    // the audio thread.
    EXPECT_EQ (counter.count(), beforeFreeing + 1);
}

TEST (Processor, ProcessBlockAllocatesNothingOnceWarm)
{
    for (int channels : { 1, 2 })
    {
        BrakkaAudioProcessor p;
        auto layout = p.getBusesLayout();
        layout.outputBuses.getReference (0) =
            channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        // The layout is set before preparing, so that the processor prepares for the channel count
        // of the buffers it is then given.
        p.setBusesLayout (layout);
        p.prepareToPlay (48000.0, 512);

        // Every effect busy: echoes, reverbs, saturation.
        for (auto [id, v] : { std::pair { "HIHAT_DELAY_LEVEL", 0.5f },
                              { "HIHAT_DELAY", 0.2f },
                              { "GLOBAL_DELAY_LEVEL", 0.5f },
                              { "GLOBAL_DELAY", 0.3f },
                              { "GLOBAL_DELAY_FEEDBACK", 10.0f },
                              { "GLOBAL_SATURATION_LEVEL", 0.7f } })
        {
            auto* param = p.parameters.getParameter (id);
            // A host sets parameters on a scale from 0 to 1, so the real value is converted first.
            // Passed as it is, a feedback of 10 would lie far outside that scale.
            param->setValueNotifyingHost (param->convertTo0to1 (v));
        }

        juce::AudioBuffer<float> buffer (channels, 512);
        juce::MidiBuffer midi;
        // Reserves room up front so that adding notes inside the counted stretch does not grow the
        // buffer. Clearing it between blocks keeps that room.
        midi.ensureSize (1024);

        // The messages are made before counting starts: the test's own work must not count.
        std::map<int, juce::MidiMessage> noteOns;
        for (auto note : { 36, 38, 42, 43 })
            noteOns.emplace (note, juce::MidiMessage::noteOn (1, note, 1.0f));

        auto block = [&] (int n, std::initializer_list<int> notes)
        {
            // A shorter block is a view of the same channels, as a host passes it.
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, n);
            midi.clear();
            for (auto note : notes)
                midi.addEvent (noteOns.at (note), 0);
            p.processBlock (view, midi);
        };

        // Warm up: the first block of each voice may size its scratch buffer.
        block (512, { 36, 38, 42, 43 });

        // Counting starts only here, after the warm-up, so whatever the first block allocates is
        // left out.
        AllocationCounter counter;
        // The two periods differ on purpose of coverage: every seventh block is short, every
        // sixteenth strikes all four drums, and the rest strike the hi-hat alone. Block 0 and
        // block 112 are both short and full, so a change of length coincides with new hits.
        for (int i = 0; i < 200; ++i)
            block (i % 7 == 0 ? 100 : 512,
                   i % 16 == 0 ? std::initializer_list<int> { 36, 38, 42, 43 } : std::initializer_list<int> { 42 });
        EXPECT_EQ (counter.count(), 0) << channels << " channel(s)";
    }
}

TEST (Processor, LongerBlocksThanPreparedAreRenderedSafely)
{
    Rig reference (48000.0, 2, 512);
    BrakkaAudioProcessor p;
    // Prepared for 64 samples but given 4096 at once, 64 times as many, so any buffer sized by the
    // preparation is far too small for the block as a whole.
    p.prepareToPlay (48000.0, 64);

    juce::AudioBuffer<float> big (2, 4096);
    big.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 42, 1.0f), 0);
    p.processBlock (big, midi);
    EXPECT_TRUE (allFinite (big));
    // Silence is finite too, so this makes sure the long block was really played and not dropped.
    EXPECT_GT (peak (big), 0.01f);
}

TEST (Processor, NothingFromBeforeADeactivationPlaysOn)
{
    // Every drum and every tail: the hi-hat's and the global echo, the reverbs.
    Rig rig (48000.0, 2, 256);
    rig.setParameter ("HIHAT_DELAY", 0.3f);
    rig.setParameter ("HIHAT_DELAY_LEVEL", 0.8f);
    rig.setParameter ("GLOBAL_DELAY", 0.4f);
    rig.setParameter ("GLOBAL_DELAY_LEVEL", 0.8f);
    rig.setParameter ("SNARE_REVERB_SIZE", 1.0f);
    rig.setParameter ("WOOD_REVERB_SIZE", 1.0f);
    rig.render (2400, { { 0, 36, 1.0f }, { 0, 38, 1.0f }, { 0, 42, 1.0f }, { 0, 43, 1.0f } });
    // Without this the silence expected below would prove nothing, since the tails might have died
    // away by themselves.
    ASSERT_GT (peak (rig.render (256)), 0.01f) << "still ringing";

    // The host deactivates and reactivates the plug-in, at the same or another rate.
    for (auto rate : { 48000.0, 44100.0 })
    {
        // Strikes again on each pass, because the pass before ended in silence. The unchanged rate
        // comes first: a preparation that skipped its clearing when nothing had changed would fail
        // there.
        rig.render (2400, { { 0, 36, 1.0f }, { 0, 38, 1.0f }, { 0, 42, 1.0f }, { 0, 43, 1.0f } });
        rig.processor().releaseResources();
        rig.prepare (rate, 2, 256);
        // A full second at 48 kHz and a little more at 44.1 kHz, so that leftovers deep in a delay
        // line have time to come out, not just those at its start.
        EXPECT_EQ (peak (rig.render (48000)), 0.0f) << rate;
    }
}

TEST (Processor, HostContract)
{
    BrakkaAudioProcessor p;
    EXPECT_EQ (p.getName(), "Brakka");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);

    // Both calls must have no effect: there is a single program, and its name is the same whatever
    // index is asked for, including 7, which does not exist.
    p.setCurrentProgram (3);
    p.changeProgramName (0, "Renamed");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_EQ (p.getProgramName (7), "Default");
}
