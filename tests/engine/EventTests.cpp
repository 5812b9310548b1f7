// How notes reach the drums: every event at its own sample, each drum only its
// own notes, and the editor's trigger posted without a lock.

#include "engine/Wood.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <future>
#include <thread>

using namespace brakka;
using namespace brakka::test;

namespace
{

/** Renders each drum alone, block by block, with the whole MIDI of every block
    routed as processBlock routes it: the sample where each drum starts shows. */
std::array<juce::AudioBuffer<float>, numDrums> renderEachDrum (const std::vector<NoteEvent>& events, int numSamples,
                                                               int blockSize)
{
    Rig rig (48000.0, 1, blockSize);
    auto& p = rig.processor();
    p.seedNoise (3);
    std::array<juce::AudioBuffer<float>, numDrums> out;
    juce::AudioBuffer<float> block (1, blockSize);
    juce::MidiBuffer midi;

    for (auto& b : out)
        b.setSize (1, numSamples);

    for (int pos = 0; pos < numSamples; pos += blockSize)
    {
        fillBlockMidi (midi, events, pos, blockSize);

        for (size_t d = 0; d < allDrums.size(); ++d)
        {
            block.clear();
            renderDrum (p, allDrums[d], block, midi);
            out[d].copyFrom (0, pos, block, 0, 0, blockSize);
        }
    }

    return out;
}
} // namespace

TEST (Routing, EveryHitStartsOnItsOwnSample)
{
    // Events a few samples apart, in 64-sample blocks from sample 100, so
    // several pairs straddle a block edge (at 128 and 192).
    constexpr int k = 36, s = 38, h = 42, w = 43;
    struct Case
    {
        const char* what;
        std::vector<NoteEvent> events;
    };

    std::vector<Case> cases;

    for (int gap : { 0, 1, 17, 31, 40 })
    {
        cases.push_back ({ "kick then hi-hat", { { 100, k, 1.0f }, { 100 + gap, h, 0.8f } } });
        cases.push_back ({ "hi-hat then kick", { { 120, h, 0.8f }, { 120 + gap, k, 1.0f } } });
        cases.push_back ({ "wood then snare", { { 110, w, 0.7f }, { 110 + gap, s, 0.9f } } });
        cases.push_back ({ "three drums", { { 100, s, 0.9f }, { 100 + gap, w, 0.7f }, { 100 + 2 * gap, k, 1.0f } } });
        // Other drums' note-offs between the hits must not move them either.
        cases.push_back ({ "note-offs between",
                           { { 100, k, 1.0f },
                             { 101, k, 0.0f },
                             { 105 + gap, s, 0.0f },
                             { 110 + gap, s, 0.9f },
                             { 111 + gap, h, 0.0f },
                             { 120 + 2 * gap, h, 0.8f } } });
    }

    for (const auto& c : cases)
    {
        const auto out = renderEachDrum (c.events, 512, 64);

        for (size_t d = 0; d < allDrums.size(); ++d)
        {
            // The drum with only its own events, which nothing can move.
            const auto note = BrakkaAudioProcessor::noteOf (allDrums[d]);
            std::vector<NoteEvent> own;
            for (const auto& e : c.events)
                if (e.note == note)
                    own.push_back (e);

            const auto alone = renderEachDrum (own, 512, 64)[d];
            const auto label = juce::String (c.what) + ", note " + juce::String (note) + ", events at "
                               + juce::String (c.events.front().sample) + ".." + juce::String (c.events.back().sample);

            if (own.empty())
            {
                EXPECT_EQ (peak (out[d]), 0.0f) << label;
                continue;
            }

            // Its first sample is its note's (the wood block's ladder passes its
            // first, tiny sample as 0, so it shows one later).
            const auto noteOn =
                std::find_if (own.begin(), own.end(), [] (auto& e) { return e.velocity > 0.0f; })->sample;
            const auto first = firstNonSilent (out[d]);
            EXPECT_GE (first, noteOn) << label;
            EXPECT_LE (first, noteOn + (allDrums[d] == DrumId::wood ? 1 : 0)) << label;
            EXPECT_EQ (maxAbsDifference (out[d], alone), 0.0f) << label;
        }
    }
}

TEST (Routing, WoodHitSurvivesAnotherDrumOnTheSameSample)
{
    // The kick is muted, so any difference from the wood alone is the wood's.
    auto render = [] (std::vector<NoteEvent> events)
    {
        auto p = std::make_unique<Rig> (48000.0, 2, 256);
        p->setParameter ("KICK_LEVEL", 0.0f);
        p->prepare (48000.0, 2, 256);
        return p->render (24000, events);
    };

    const auto alone = render ({ { 1000, 43, 1.0f } });
    ASSERT_GT (peak (alone), 0.01f);

    for (const auto& events : { std::vector<NoteEvent> { { 1000, 43, 1.0f }, { 1000, 36, 1.0f } },
                                std::vector<NoteEvent> { { 1000, 36, 1.0f }, { 1000, 43, 1.0f } },
                                std::vector<NoteEvent> { { 1000, 43, 1.0f }, { 1200, 36, 1.0f }, { 1300, 42, 0.0f } } })
        EXPECT_EQ (maxAbsDifference (render (events), alone), 0.0f) << "kick at " << events[1].sample;
}

TEST (Routing, WoodKeepsItsEnvelopeForItsOwnNoteOff)
{
    Rig rig (48000.0, 2, 256);
    const auto& wood = rig.processor().getEngine().getWood();

    // The default decay is 0.25 s: without the note-off the envelope would still run at 0.1 s.
    rig.render (480 + 2400 + 256, { { 0, 43, 1.0f }, { 480, 43, 0.0f } });
    EXPECT_FALSE (wood.getEnvelope().isActive()) << "released at sample 480 for 50 ms";
}

TEST (Routing, TriggerPlaysLikeAHostNoteAtTheNextBlock)
{
    for (auto drum : allDrums)
    {
        Rig played (48000.0, 2, 256), triggered (48000.0, 2, 256);
        played.processor().seedNoise (7);
        triggered.processor().seedNoise (7);
        played.render (256);
        triggered.render (256);

        triggered.processor().triggerDrum (drum);
        EXPECT_EQ (triggered.processor().getHitCount (drum), 0u) << "nothing starts before the audio thread runs";

        const auto expected = played.render (4800, { { 0, BrakkaAudioProcessor::noteOf (drum), 1.0f } });
        const auto actual = triggered.render (4800);

        EXPECT_GT (peak (actual), 0.01f);
        EXPECT_LT (maxAbsDifference (actual, expected), 1.0e-5f) << BrakkaAudioProcessor::noteOf (drum);
        EXPECT_EQ (triggered.processor().getHitCount (drum), 1u);
    }
}

TEST (Routing, TriggerNeverWaitsForTheAudioThread)
{
    Rig rig (48000.0, 2, 256);

    // The audio thread busy with long blocks the whole time, as a host under load.
    std::atomic<bool> running { true };
    std::promise<void> started;
    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> block (2, 96000);
            juce::MidiBuffer midi;
            started.set_value();
            while (running)
                rig.processor().processBlock (block, midi);
        });
    started.get_future().wait();

    auto press = std::async (std::launch::async, [&] { rig.processor().triggerDrum (DrumId::snare); });
    const auto returned = press.wait_for (std::chrono::seconds (2)) == std::future_status::ready;

    running = false;
    audio.join();
    press.wait();

    EXPECT_TRUE (returned) << "the press waited for the audio thread";
    rig.render (256);
    EXPECT_EQ (rig.processor().getHitCount (DrumId::snare), 1u);
}

TEST (Routing, PressesBetweenTwoBlocksPlayOneHit)
{
    for (auto drum : allDrums)
    {
        // Presses while the processor is not yet prepared (or audio is
        // stopped) wait, and play once when audio comes, not as a burst.
        BrakkaAudioProcessor waiting, once;
        waiting.seedNoise (5);
        once.seedNoise (5);

        for (int i = 0; i < 20; ++i)
            waiting.triggerDrum (drum);
        once.triggerDrum (drum);

        juce::AudioBuffer<float> unprepared (2, 256);
        juce::MidiBuffer midi;
        waiting.processBlock (unprepared, midi);
        EXPECT_EQ (waiting.getHitCount (drum), 0u);

        juce::AudioBuffer<float> first (2, 4800), single (2, 4800);
        for (auto* p : { &waiting, &once })
            p->prepareToPlay (48000.0, 4800);
        waiting.processBlock (first, midi);
        once.processBlock (single, midi);

        EXPECT_EQ (waiting.getHitCount (drum), 1u) << BrakkaAudioProcessor::noteOf (drum);
        EXPECT_EQ (maxAbsDifference (first, single), 0.0f) << BrakkaAudioProcessor::noteOf (drum);

        // While audio runs too: a handful of presses within one block is one hit.
        for (int i = 0; i < 5; ++i)
            waiting.triggerDrum (drum);
        waiting.processBlock (first, midi);
        waiting.processBlock (first, midi);
        EXPECT_EQ (waiting.getHitCount (drum), 2u) << BrakkaAudioProcessor::noteOf (drum);
    }
}

TEST (Routing, PressesFromAnotherThreadAreNeverLost)
{
    Rig rig (48000.0, 2, 64);
    auto& p = rig.processor();
    constexpr int pressesPerDrum = 500;
    std::atomic<bool> pressing { true };
    std::atomic<int> blocks { 0 };

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 64);
            juce::MidiBuffer midi;

            // Run until the presses are over and the last of them has played.
            for (int quietBlocks = 0; quietBlocks < 4;)
            {
                const auto before = p.getHitCount (DrumId::wood);
                p.processBlock (buffer, midi);
                ++blocks;
                const auto started = p.getHitCount (DrumId::wood) != before;
                quietBlocks = pressing.load() || started ? 0 : quietBlocks + 1;
            }
        });

    for (int i = 0; i < pressesPerDrum; ++i)
    {
        for (auto drum : allDrums)
            p.triggerDrum (drum);

        if (i % 50 == 0)
            std::this_thread::sleep_for (std::chrono::microseconds (200));
    }

    pressing = false;
    audio.join();

    // At most one hit per block, at least one for the last presses, none left waiting.
    for (auto drum : allDrums)
    {
        EXPECT_GE (p.getHitCount (drum), 1u) << BrakkaAudioProcessor::noteOf (drum);
        EXPECT_LE (p.getHitCount (drum), (juce::uint32) juce::jmin (pressesPerDrum, blocks.load()));
        const auto settled = p.getHitCount (drum);
        rig.render (64);
        EXPECT_EQ (p.getHitCount (drum), settled) << BrakkaAudioProcessor::noteOf (drum);
    }
}

TEST (Routing, HitCountsCountHostNotesAndTriggers)
{
    Rig rig (48000.0, 2, 128);
    rig.processor().triggerDrum (DrumId::kick);
    rig.render (1024, { { 10, 36, 1.0f }, { 11, 36, 0.0f }, { 300, 42, 0.5f }, { 301, 42, 0.5f }, { 500, 60, 1.0f } });

    EXPECT_EQ (rig.processor().getHitCount (DrumId::kick), 2u);
    EXPECT_EQ (rig.processor().getHitCount (DrumId::snare), 0u);
    EXPECT_EQ (rig.processor().getHitCount (DrumId::hiHat), 2u);
    EXPECT_EQ (rig.processor().getHitCount (DrumId::wood), 0u);
}
