// The per-drum outputs: which buses exist, which layouts are taken, and that
// each drum plays on its own bus, or in the main mix, exactly as the layout says.

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <array>

using namespace brakka;
using namespace brakka::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 480;
constexpr int grooveLength = 60000;
constexpr juce::int64 noiseSeed = 7;
constexpr std::array<int, 4> drumNotes { 36, 38, 42, 43 };

using BusChannels = std::array<int, 4>; // per drum: 0 disabled, 1 mono, 2 stereo

// Echo, reverb and a global chain that changes the sound, so anything sent the wrong way shows.
const std::pair<const char*, float> settings[] = {
    { "HIHAT_DELAY", 0.05f },       { "HIHAT_DELAY_LEVEL", 0.5f },       { "SNARE_REVERB", 0.4f },
    { "GLOBAL_CUTOFF", 6000.0f },   { "GLOBAL_SATURATION_LEVEL", 0.4f }, { "GLOBAL_DELAY", 0.1f },
    { "GLOBAL_DELAY_LEVEL", 0.3f }, { "GLOBAL_DELAY_FEEDBACK", 2.0f },
};

// Every drum a few times, with overlapping tails, in 1.25 s.
std::vector<NoteEvent> groove()
{
    std::vector<NoteEvent> hits;
    auto add = [&] (int drum, int sample, float velocity) {
        hits.push_back ({ sample, drumNotes[(size_t) drum], velocity });
    };

    for (int beat = 0; beat < 3; ++beat)
    {
        add (0, beat * 12000, 1.0f);
        add (1, beat * 12000 + 6000, 0.9f);
        add (2, beat * 12000 + 3000, 0.7f);
        add (2, beat * 12000 + 9000, 0.5f);
    }

    add (3, 36000, 0.8f);
    add (3, 48100, 0.6f);
    return hits;
}

juce::AudioChannelSet setFor (int channels) { return juce::AudioChannelSet::canonicalChannelSet (channels); }

bool applyLayout (BrakkaAudioProcessor& p, int mainChannels, BusChannels drumChannels)
{
    auto layout = p.getBusesLayout();
    layout.outputBuses.getReference (0) = setFor (mainChannels);

    for (int drum = 0; drum < 4; ++drum)
        layout.outputBuses.getReference (1 + drum) = setFor (drumChannels[(size_t) drum]);

    return p.setBusesLayout (layout);
}

void applySettings (BrakkaAudioProcessor& p)
{
    for (auto [id, v] : settings)
    {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (v));
    }
}

std::unique_ptr<BrakkaAudioProcessor> makeProcessor (int mainChannels, BusChannels drumChannels)
{
    auto p = std::make_unique<BrakkaAudioProcessor>();
    EXPECT_TRUE (applyLayout (*p, mainChannels, drumChannels));
    applySettings (*p);
    p->prepareToPlay (rate, blockSize);
    p->seedNoise (noiseSeed);
    return p;
}

// The note-ons in [start, start + n), placed from start on, or where they are when absolute.
juce::MidiBuffer midiFor (const std::vector<NoteEvent>& hits, int start, int n, bool absolute = false)
{
    juce::MidiBuffer midi;

    for (const auto& e : hits)
        if (e.sample >= start && e.sample < start + n)
            midi.addEvent (juce::MidiMessage::noteOn (1, e.note, e.velocity), absolute ? e.sample : e.sample - start);

    return midi;
}

/** Every output channel of every enabled bus, as the host would receive them. */
juce::AudioBuffer<float> renderAllBuses (BrakkaAudioProcessor& p, const std::vector<NoteEvent>& hits, int length,
                                         int startAt = 0)
{
    const auto channels = p.getTotalNumOutputChannels();
    juce::AudioBuffer<float> out (channels, length);
    juce::AudioBuffer<float> buffer (channels, blockSize);

    for (int pos = 0; pos < length; pos += blockSize)
    {
        const auto n = std::min (blockSize, length - pos);
        buffer.setSize (channels, n, false, false, true);

        // Stale data in the host buffer must never reach any bus.
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.123f, n);

        auto midi = midiFor (hits, startAt + pos, n);
        p.processBlock (buffer, midi);

        for (int ch = 0; ch < channels; ++ch)
            out.copyFrom (ch, pos, buffer, ch, 0, n);
    }

    return out;
}

/** One output bus's channels out of a render of every bus. */
juce::AudioBuffer<float> busOf (const BrakkaAudioProcessor& p, const juce::AudioBuffer<float>& all, int bus)
{
    const auto first = p.getChannelIndexInProcessBlockBuffer (false, bus, 0);
    const auto count = p.getBus (false, bus)->getNumberOfChannels();
    juce::AudioBuffer<float> result (count, all.getNumSamples());

    for (int ch = 0; ch < count; ++ch)
        result.copyFrom (ch, 0, all, first + ch, 0, all.getNumSamples());

    return result;
}

/** What one drum adds to the mix before the global chain: that drum alone,
    rendered as processBlock renders it into a single output of the bus's
    width, with the same parameters and noise seeds. */
juce::AudioBuffer<float> drumAlone (int drum, int channels, const std::vector<NoteEvent>& hits, int length)
{
    auto p = makeProcessor (channels, { 0, 0, 0, 0 });

    juce::AudioBuffer<float> out (channels, length);
    out.clear();

    // As in processBlock.
    juce::ScopedNoDenormals noDenormals;

    for (int pos = 0; pos < length; pos += blockSize)
    {
        const auto n = std::min (blockSize, length - pos);
        juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), channels, pos, n);
        renderDrum (*p, static_cast<DrumId> (drum), view, midiFor (hits, pos, n));
    }

    return out;
}

void expectSame (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected, const char* what)
{
    ASSERT_EQ (actual.getNumChannels(), expected.getNumChannels()) << what;
    ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples()) << what;
    EXPECT_GT (peak (expected), 0.01f) << what << ": the reference is silent";
    EXPECT_EQ (maxAbsDifference (actual, expected), 0.0f) << what;
}

const char* drumName (int drum) { return describe ((DrumId) drum).name; }
} // namespace

TEST (Routing, OptionalDrumBusesAfterTheMainOutput)
{
    BrakkaAudioProcessor p;
    const char* names[] = { "Output", "Kick", "Snare",    "HiHat", "Wood", "Rim",
                            "Clap",   "Tom",  "Open Hat", "Crash", "Ride", "Cowbell" };
    ASSERT_EQ (p.getBusCount (false), (int) std::size (names));
    EXPECT_EQ (p.getBusCount (true), 0);

    for (int bus = 0; bus < (int) std::size (names); ++bus)
    {
        const auto* b = p.getBus (false, bus);
        EXPECT_EQ (b->getName(), names[bus]);
        EXPECT_EQ (b->getDefaultLayout(), juce::AudioChannelSet::stereo()) << names[bus];
        EXPECT_EQ (b->isEnabledByDefault(), bus == 0) << names[bus];
        EXPECT_EQ (b->isEnabled(), bus == 0) << names[bus];
    }

    // The default layout is the one stereo output it always was.
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getMainBusNumOutputChannels(), 2);
}

TEST (Routing, TakesMonoOrStereoOnEachBusAndRefusesTheRest)
{
    BrakkaAudioProcessor p;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto off = juce::AudioChannelSet::disabled();
    const auto surround = juce::AudioChannelSet::create5point1();
    const auto quad = juce::AudioChannelSet::quadraphonic();

    struct Case
    {
        juce::AudioChannelSet main;
        std::array<juce::AudioChannelSet, 4> drums;
        bool ok;
    };

    const Case cases[] = {
        { stereo, { off, off, off, off }, true },
        { mono, { off, off, off, off }, true },
        { stereo, { stereo, stereo, stereo, stereo }, true },
        { mono, { stereo, mono, off, stereo }, true },
        { stereo, { mono, mono, mono, mono }, true },
        { stereo, { surround, off, off, off }, false },
        { stereo, { off, off, off, quad }, false },
        { stereo, { stereo, stereo, juce::AudioChannelSet::discreteChannels (3), stereo }, false },
        { surround, { off, off, off, off }, false },
        { off, { stereo, stereo, stereo, stereo }, false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.outputBuses.add (c.main);
        for (const auto& set : c.drums)
            layout.outputBuses.add (set);
        // The later drums' outputs stay off.
        while (layout.outputBuses.size() < 1 + numDrums)
            layout.outputBuses.add (off);

        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.ok)
            << c.main.getDescription() << " / " << c.drums[0].getDescription() << ", " << c.drums[1].getDescription()
            << ", " << c.drums[2].getDescription() << ", " << c.drums[3].getDescription();
    }

    // A refused layout leaves the current one in place.
    auto layout = p.getBusesLayout();
    layout.outputBuses.getReference (2) = surround;
    EXPECT_FALSE (p.setBusesLayout (layout));
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
}

TEST (Routing, EachDrumBusCarriesExactlyWhatItsDrumAddsAndTheMainOutputNothing)
{
    struct Case
    {
        int mainChannels, drumChannels;
    };

    for (const auto c : { Case { 2, 2 }, Case { 1, 2 }, Case { 2, 1 } })
    {
        const auto hits = groove();
        const auto d = c.drumChannels;
        auto p = makeProcessor (c.mainChannels, { d, d, d, d });
        const auto all = renderAllBuses (*p, hits, grooveLength);
        EXPECT_TRUE (allFinite (all));

        for (int drum = 0; drum < 4; ++drum)
        {
            SCOPED_TRACE (testing::Message() << drumName (drum) << ", main " << c.mainChannels << ", drums " << d);
            expectSame (busOf (*p, all, 1 + drum), drumAlone (drum, d, hits, grooveLength), drumName (drum));
        }

        // Nothing is left for the main mix, and the global chain adds nothing of its own.
        EXPECT_EQ (peak (busOf (*p, all, 0)), 0.0f);
    }
}

TEST (Routing, TheMainOutputIsTheGlobalChainOverTheDrumsLeftInIt)
{
    struct Case
    {
        int mainChannels;
        BusChannels drums;
    };

    const Case cases[] = {
        { 2, { 2, 0, 0, 0 } },
        { 2, { 0, 1, 0, 2 } },
        { 1, { 0, 0, 2, 0 } },
        { 2, { 2, 2, 2, 0 } },
    };

    for (const auto& c : cases)
    {
        const auto hits = groove();
        auto p = makeProcessor (c.mainChannels, c.drums);
        const auto all = renderAllBuses (*p, hits, grooveLength);

        // The single-output processor with the same notes, the drums that have
        // their own output turned down to nothing.
        auto reference = makeProcessor (c.mainChannels, { 0, 0, 0, 0 });
        const char* levels[] = { "KICK_LEVEL", "SNARE_LEVEL", "HIHAT_LEVEL", "WOOD_LEVEL" };
        for (size_t drum = 0; drum < 4; ++drum)
            if (c.drums[drum] > 0)
                reference->parameters.getParameter (levels[drum])->setValueNotifyingHost (0.0f);

        // Prepared again, so the levels start there instead of gliding there.
        reference->prepareToPlay (rate, blockSize);
        reference->seedNoise (noiseSeed);

        const auto expectedMain = renderAllBuses (*reference, hits, grooveLength);

        SCOPED_TRACE (testing::Message() << "main " << c.mainChannels << ", drums " << c.drums[0] << c.drums[1]
                                         << c.drums[2] << c.drums[3]);
        expectSame (busOf (*p, all, 0), expectedMain, "main");

        for (int drum = 0; drum < 4; ++drum)
            if (c.drums[(size_t) drum] > 0)
                expectSame (busOf (*p, all, 1 + drum), drumAlone (drum, c.drums[(size_t) drum], hits, grooveLength),
                            drumName (drum));
    }
}

TEST (Routing, BusesSwitchedBetweenPreparationsFollowTheNewLayout)
{
    // One processor through every combination of drum buses, with the main
    // output and the drum buses changing between mono and stereo as well.
    BrakkaAudioProcessor p;
    applySettings (p);
    constexpr int gap = 96000; // long enough for the tails of the last drum to die away
    constexpr int window = 12000;

    for (int combination = 0; combination < 16; ++combination)
    {
        const auto gray = combination ^ (combination >> 1); // one bus changes at a time
        const auto mainChannels = combination % 3 == 0 ? 1 : 2;
        BusChannels drums {};
        for (int drum = 0; drum < 4; ++drum)
            drums[(size_t) drum] = (gray >> drum) & 1 ? 1 + (drum + combination) % 2 : 0;

        SCOPED_TRACE (testing::Message() << "main " << mainChannels << ", drums " << drums[0] << drums[1] << drums[2]
                                         << drums[3]);
        ASSERT_TRUE (applyLayout (p, mainChannels, drums));
        p.prepareToPlay (rate, blockSize);
        ASSERT_EQ (p.getTotalNumOutputChannels(), mainChannels + drums[0] + drums[1] + drums[2] + drums[3]);

        for (int drum = 0; drum < 4; ++drum)
        {
            // Quiet first, then the one drum.
            const auto all = renderAllBuses (p, { { gap, drumNotes[(size_t) drum], 1.0f } }, gap + window);
            ASSERT_TRUE (allFinite (all));

            // Heard where the layout sends it, and nowhere else (below -100 dBFS).
            const auto ownBus = drums[(size_t) drum] > 0;
            const auto mainPeak = peak (busOf (p, all, 0), gap);
            if (ownBus)
                EXPECT_LT (mainPeak, 1.0e-5f) << drumName (drum) << " in the main mix";
            else
                EXPECT_GT (mainPeak, 0.01f) << drumName (drum) << " missing from the main mix";

            for (int other = 0; other < 4; ++other)
            {
                if (drums[(size_t) other] == 0)
                    continue;

                const auto busPeak = peak (busOf (p, all, 1 + other), gap);
                if (other == drum)
                    EXPECT_GT (busPeak, 0.01f) << drumName (drum) << " missing from its own bus";
                else
                    EXPECT_LT (busPeak, 1.0e-5f) << drumName (drum) << " on the " << drumName (other) << " bus";
            }
        }
    }
}

TEST (Routing, ProcessBlockAllocatesNothingWithEveryBusEnabled)
{
    auto p = makeProcessor (2, { 2, 1, 2, 1 });
    juce::AudioBuffer<float> buffer (p->getTotalNumOutputChannels(), blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (256);

    AllocationCounter counter;
    for (int i = 0; i < 200; ++i)
    {
        midi.clear();
        if (i % 10 == 0)
            for (auto note : drumNotes)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), 0);
        p->processBlock (buffer, midi);
    }
    EXPECT_EQ (counter.count(), 0);
}

TEST (Routing, ABufferWithoutADrumsBusNeverGetsMoreChannelsOfThatDrum)
{
    // Prepared with mono drum buses, then handed only the stereo main output,
    // as by a host that changed the layout without preparing again: each drum
    // falls back to the main mix on the one channel its effects were set up
    // for, allocating nothing.
    auto p = makeProcessor (2, { 1, 1, 1, 1 });
    juce::AudioBuffer<float> mainOnly (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (256);

    AllocationCounter counter;
    for (int i = 0; i < 50; ++i)
    {
        midi.clear();
        if (i % 10 == 0)
            for (auto note : drumNotes)
                midi.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), 0);
        p->processBlock (mainOnly, midi);
        ASSERT_TRUE (allFinite (mainOnly));
    }
    EXPECT_EQ (counter.count(), 0);
}

TEST (Routing, AnLv2InstanceCopiesEachDrumToItsBusAndKeepsTheWholeMix)
{
    // An LV2 host cannot switch buses: the bundle publishes every port and
    // every bus is enabled, so the main output must keep the whole kit.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    BrakkaAudioProcessor p;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    ASSERT_TRUE (p.enableAllBuses());
    applySettings (p);
    p.prepareToPlay (rate, blockSize);
    p.seedNoise (noiseSeed);

    const auto hits = groove();
    const auto all = renderAllBuses (p, hits, grooveLength);
    auto reference = makeProcessor (2, { 0, 0, 0, 0 });
    expectSame (busOf (p, all, 0), renderAllBuses (*reference, hits, grooveLength), "main");

    for (int drum = 0; drum < 4; ++drum)
        expectSame (busOf (p, all, 1 + drum), drumAlone (drum, 2, hits, grooveLength), drumName (drum));
}

TEST (Routing, AnLv2InstanceSetToSeparatePlaysEachDrumOnlyOnItsOwnPair)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    BrakkaAudioProcessor p;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    ASSERT_TRUE (p.enableAllBuses());
    applySettings (p);
    p.prepareToPlay (rate, blockSize);
    p.seedNoise (noiseSeed);

    // Switched while playing, as from the host's generic controls: no new preparation.
    auto* outputs = p.parameters.getParameter (BrakkaAudioProcessor::drumOutputsId);
    ASSERT_NE (outputs, nullptr);
    EXPECT_FALSE (outputs->isAutomatable());
    EXPECT_EQ (outputs->getCurrentValueAsText(), "Copies");
    outputs->setValueNotifyingHost (outputs->getValueForText ("Separate"));

    // Every drum has a pair of its own, so the main pair carries none of them.
    const auto hits = groove();
    const auto all = renderAllBuses (p, hits, grooveLength);
    EXPECT_LT (peak (busOf (p, all, 0)), 1.0e-5f);

    for (int drum = 0; drum < 4; ++drum)
        expectSame (busOf (p, all, 1 + drum), drumAlone (drum, 2, hits, grooveLength), drumName (drum));

    // Saved with the state.
    juce::MemoryBlock state;
    p.getStateInformation (state);
    BrakkaAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.parameters.getParameter (BrakkaAudioProcessor::drumOutputsId)->getCurrentValueAsText(),
               "Separate");
}

TEST (Routing, TheStandaloneAppKeepsTheMainOutputAlone)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    BrakkaAudioProcessor p;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    EXPECT_FALSE (applyLayout (p, 2, { 2, 0, 0, 0 }));
    EXPECT_TRUE (applyLayout (p, 1, { 0, 0, 0, 0 }));
    EXPECT_EQ (p.getTotalNumOutputChannels(), 1);
}
