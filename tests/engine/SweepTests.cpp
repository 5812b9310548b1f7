#include "drums/DrumTestSupport.h"
#include "engine/HiHat.h"
#include "engine/Snare.h"
#include "offline/OfflineRender.h"

using namespace brakka;
using namespace brakka::test;

namespace
{
// The controls that decide whether a note plays at all: the trigger notes and
// the MIDI channel. Swept alone like every other, but held at their defaults
// when many move at once, so that the groove still reaches every drum.
bool decidesWhatPlays (int index)
{
    for (auto drum : allDrums)
        if (index == firstPlayParameterOf (drum) + play::triggerNote)
            return true;

    return index == firstSettingsParameter + settings::midiChannel;
}

void setPlain (juce::RangedAudioParameter& p, float value) { p.setValueNotifyingHost (p.convertTo0to1 (value)); }
} // namespace

TEST (Kit, EverySettingGivesFiniteOutputWithoutDenormals)
{
    // A bar of the demo groove (kick, snare, 16th hi-hats), a hit of every other drum, and the tails,
    // once per setting: every parameter of the layout alone at its minimum and
    // maximum, all of them at once at either end, and seeded random combinations.
    auto groove = brakka::makeDemoGroove (1, 120.0);

    // and every other drum once, the open hat choked by the closed hat after it
    for (const auto& [note, seconds] : { std::pair { 43, 0.05 },
                                         { 37, 0.1 },
                                         { 39, 0.3 },
                                         { 41, 0.5 },
                                         { 50, 0.55 },
                                         { 46, 0.7 },
                                         { 49, 0.9 },
                                         { 51, 1.1 },
                                         { 56, 1.3 },
                                         { 44, 1.45 } })
        groove.addEvent (juce::MidiMessage::noteOn (10, note, 0.9f), seconds);
    groove.sort();

    brakka::RenderSettings settings;
    settings.sampleRate = 44100.0;
    settings.tailSeconds = 1.0;

    BrakkaAudioProcessor stereoProcessor, monoProcessor;
    // The layout's order is the declarations' order.
    ASSERT_EQ (allParameters (stereoProcessor).size(), allParameterEntries().size());

    auto renderWith = [&] (const juce::String& label, int channels,
                           const std::function<float (juce::RangedAudioParameter&)>& valueFor, bool holdNotes)
    {
        auto& p = channels == 1 ? monoProcessor : stereoProcessor;
        const auto params = allParameters (p);

        for (size_t i = 0; i < params.size(); ++i)
        {
            auto& param = *params[i];
            param.setValueNotifyingHost (param.getDefaultValue());

            if (! (holdNotes && decidesWhatPlays ((int) i)))
                setPlain (param, valueFor (param));
        }

        settings.numChannels = channels;
        // The output is flushed; the watch sees a denormal anywhere in the work.
        const DenormalWatch watch;
        const auto out = brakka::renderOffline (p, groove, settings);
        EXPECT_TRUE (allFinite (out)) << label;
        EXPECT_FALSE (watch.sawDenormal()) << label;
    };

    for (const auto& entry : allParameterEntries())
    {
        auto* swept = allParameters (stereoProcessor)[(size_t) entry.index];
        ASSERT_EQ (swept->getParameterID(), juce::String (entry.declaration->id));
        const auto id = swept->getParameterID();
        const auto& range = swept->getNormalisableRange();

        for (auto end : { range.start, range.end })
            renderWith (
                id + " = " + juce::String (end), 2,
                [&] (juce::RangedAudioParameter& param)
                { return param.getParameterID() == id ? end : param.convertFrom0to1 (param.getDefaultValue()); },
                false);
    }

    for (int channels : { 1, 2 })
    {
        renderWith (
            "all at minimum", channels,
            [] (juce::RangedAudioParameter& param) { return param.getNormalisableRange().start; }, true);
        renderWith (
            "all at maximum", channels,
            [] (juce::RangedAudioParameter& param) { return param.getNormalisableRange().end; }, true);
    }

    juce::Random random (20240601);
    for (int round = 0; round < 8; ++round)
        renderWith (
            "random round " + juce::String (round), round % 2 == 0 ? 2 : 1,
            [&] (juce::RangedAudioParameter& param) { return param.convertFrom0to1 (random.nextFloat()); }, true);
}

TEST (Kit, OtherNotesAndNoteOffsNeitherStartNorCutAHit)
{
    const std::vector<NoteEvent> others { { 0, 36, 1.0f }, { 0, 40, 1.0f }, { 0, 43, 1.0f }, { 0, 60, 1.0f } };

    // The snare, made deterministic (no noise, silent click), sounds exactly the
    // same with other notes and its own note-off arriving during the hit.
    {
        auto plainSnare = [] (Rig& rig) -> BrakkaAudioProcessor&
        {
            rig.setParameter ("SNARE_NOISE", 0.0f);
            rig.processor().getEngine().getSnare().getToneGenerator().getTransientOscillator().setAmplitude (0.0f);
            return rig.processor();
        };

        Rig alone, crowded;
        auto& a = plainSnare (alone);
        auto& c = plainSnare (crowded);

        EXPECT_EQ (peak (renderAlone (c, DrumId::snare, 2, 4096, others)), 0.0f) << "other notes never start the snare";
        renderAlone (a, DrumId::snare, 2, 4096, { { 0, 37, 1.0f } }); // the same history for both

        const auto lone = renderAlone (a, DrumId::snare, 2, 22050, { { 0, 38, 1.0f } });
        const auto mixed = renderAlone (
            c, DrumId::snare, 2, 22050,
            { { 0, 38, 1.0f }, { 300, 38, 0.0f }, { 700, 36, 1.0f }, { 1500, 42, 1.0f }, { 2500, 40, 1.0f } });
        EXPECT_GT (peak (lone), 0.05f);
        EXPECT_LT (maxAbsDifference (lone, mixed), 1e-6f);
    }

    // The hi-hat's noise is random, so the test is its length: 7200 samples at
    // 48 kHz, neither cut short nor restarted by the notes in between.
    {
        Rig rig (48000.0);
        EXPECT_EQ (peak (renderAlone (rig.processor(), DrumId::hiHat, 2, 4096, others)), 0.0f)
            << "other notes never start the hi-hat";

        const auto out = renderAlone (
            rig.processor(), DrumId::hiHat, 2, 12000,
            { { 0, 42, 1.0f }, { 500, 42, 0.0f }, { 1000, 38, 1.0f }, { 2000, 36, 1.0f }, { 3000, 40, 1.0f } });
        EXPECT_GT (rms (out, 0, 4000, 5000), 1e-3f) << "still sounding";
        EXPECT_LT (peak (out, 7300), 1e-5f) << "not restarted";
    }
}

TEST (Kit, ParameterMovesWhilePlayingAllocateNothing)
{
    // Complements the processor's allocation test: every kit parameter jumps
    // to random values between blocks while the groove plays, in mono and
    // stereo. Only processBlock itself is counted.
    juce::Random random (99);

    for (int channels : { 1, 2 })
    {
        BrakkaAudioProcessor p;
        auto layout = p.getBusesLayout();
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (channels);
        p.setBusesLayout (layout);
        p.prepareToPlay (48000.0, 256);
        const auto params = allParameters (p);

        juce::AudioBuffer<float> buffer (channels, 256);
        juce::MidiBuffer midi;
        midi.ensureSize (1024);

        long allocations = 0;
        for (int i = 0; i < 400; ++i)
        {
            for (int k = 0; k < 4; ++k)
                params[(size_t) random.nextInt ((int) params.size())]->setValueNotifyingHost (random.nextFloat());

            midi.clear();
            for (int note : { 36, 38, 42 })
                if (i % 6 == 0 || note == 42)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), random.nextInt (256));

            buffer.setSize (channels, i % 5 == 0 ? 100 : 256, false, false, true);

            if (i == 0)
            {
                p.processBlock (buffer, midi); // warm-up
                continue;
            }

            AllocationCounter counter;
            p.processBlock (buffer, midi);
            allocations += counter.count();
        }

        EXPECT_EQ (allocations, 0) << channels << " channel(s)";
    }
}
