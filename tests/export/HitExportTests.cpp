// Hits out as samples: each drum's WAV is its hit as the instrument plays it,
// until its tail has died, and the SFZ beside them plays them on the drums' notes.

#include "kits/Kits.h"
#include "offline/HitExport.h"
#include "offline/OfflineRender.h"
#include "support/TestHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

using namespace brakka;

namespace
{
// An SFZ file read the way a sampler reads it: headers, each followed by
// opcode=value pairs, comments from // to the end of the line. A region takes
// its group's and the global header's opcodes unless it sets them itself.
struct Sfz
{
    std::vector<std::map<juce::String, juce::String>> regions;
    juce::String error;
};

Sfz parseSfz (const juce::String& text)
{
    // The opcodes this exporter may write; anything else is a fault.
    const juce::StringArray known { "sample",    "lokey",        "hikey", "key",    "pitch_keycenter", "pitch_keytrack",
                                    "loop_mode", "amp_veltrack", "group", "off_by", "polyphony" };
    Sfz sfz;
    std::map<juce::String, juce::String> global, group, *current = nullptr;
    bool inRegion = false;

    const auto closeRegion = [&]
    {
        if (! inRegion)
            return;
        auto region = global;
        for (const auto& [k, v] : group)
            region[k] = v;
        for (const auto& [k, v] : *current)
            region[k] = v;
        sfz.regions.push_back (region);
        inRegion = false;
    };

    std::map<juce::String, juce::String> regionOpcodes;

    for (auto line : juce::StringArray::fromLines (text))
    {
        line = line.upToFirstOccurrenceOf ("//", false, false);

        for (const auto& token : juce::StringArray::fromTokens (line, " \t", ""))
        {
            if (token.isEmpty())
                continue;

            if (token.startsWith ("<"))
            {
                closeRegion();
                if (token == "<global>")
                    current = &global;
                else if (token == "<group>")
                    current = &group, group.clear();
                else if (token == "<region>")
                    current = &regionOpcodes, regionOpcodes.clear(), inRegion = true;
                else
                    sfz.error = "unknown header " + token;
                continue;
            }

            const auto opcode = token.upToFirstOccurrenceOf ("=", false, false);
            const auto value = token.fromFirstOccurrenceOf ("=", false, false);

            if (current == nullptr || ! token.containsChar ('=') || value.isEmpty())
                sfz.error = "not an opcode in a header: " + token;
            else if (! known.contains (opcode) && ! opcode.startsWith ("amp_velcurve_"))
                sfz.error = "unknown opcode " + opcode;
            else
                (*current)[opcode] = value;
        }
    }

    closeRegion();
    return sfz;
}

juce::AudioBuffer<float> readWav (const juce::File& file, double& sampleRate, int& bits)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};

    sampleRate = reader->sampleRate;
    bits = (int) reader->bitsPerSample;
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return audio;
}

// The same hit through the general offline render: the note as the grooves
// play it, and a long tail after it.
juce::AudioBuffer<float> renderNoteOffline (const ParameterValues& values, DrumId drum, double sampleRate,
                                            double seconds)
{
    BrakkaAudioProcessor p;
    setValuesDirectly (p, values);
    juce::MidiMessageSequence note;
    note.addEvent (juce::MidiMessage::noteOn (10, triggerNoteOf (values, drum), (juce::uint8) 127), 0.0);
    note.addEvent (juce::MidiMessage::noteOff (10, triggerNoteOf (values, drum)), hitNoteSeconds);
    RenderSettings settings;
    settings.sampleRate = sampleRate;
    settings.lengthSeconds = hitNoteSeconds;
    settings.tailSeconds = seconds - hitNoteSeconds;
    return renderOffline (p, note, settings);
}

struct Export : ::testing::Test
{
    Export() { dir.createDirectory(); }
    ~Export() override { dir.deleteRecursively(); }

    const juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                               .getNonexistentChildFile ("brakka-hits-" + juce::Uuid().toString(), {}, false);
};
} // namespace

// Each WAV equals the hit rendered afresh, to 24-bit precision, and ends
// where a long render of it has gone below the silence threshold for good.
TEST_F (Export, EachSampleIsItsDrumsHitUntilItsTailHasDied)
{
    struct Case
    {
        const char* kit;
        double sampleRate;
    };

    for (const auto& c : { Case { "Default", 48000.0 }, Case { "Dub Echo", 44100.0 } })
    {
        SCOPED_TRACE (c.kit);
        BrakkaAudioProcessor p;
        p.loadKit (*findFactoryKit (c.kit));
        const auto values = currentValues (p.parameters);

        HitSettings settings;
        settings.sampleRate = c.sampleRate;
        BrakkaAudioProcessor scratch;
        juce::String error;
        const auto folder = dir.getChildFile (c.kit);
        const auto files = exportHits (values, c.kit, folder, settings, scratch, error);
        ASSERT_EQ (files.size(), numDrums + 1) << error;

        const auto silence = juce::Decibels::decibelsToGain (hitSilenceDecibels, -200.0f);
        const auto lsb = 1.0f / 8388608.0f;

        for (auto drum : allDrums)
        {
            SCOPED_TRACE (describe (drum).name);
            double rate = 0.0;
            int bits = 0;
            const auto wav = readWav (folder.getChildFile (hitFileName (drum)), rate, bits);
            EXPECT_EQ (rate, c.sampleRate);
            EXPECT_EQ (bits, 24);
            ASSERT_EQ (wav.getNumChannels(), 2);

            const auto fresh = renderNoteOffline (values, drum, c.sampleRate, wav.getNumSamples() / c.sampleRate + 3.0);
            ASSERT_GT (fresh.getNumSamples(), wav.getNumSamples());
            EXPECT_GT (test::peak (wav), 0.001f) << "no silent hit";

            float worst = 0.0f;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < wav.getNumSamples(); ++i)
                    worst = juce::jmax (worst, std::abs (wav.getSample (ch, i) - fresh.getSample (ch, i)));
            EXPECT_LE (worst, lsb) << "more than a 24-bit step from the render";

            // Its last sample is above the threshold, and after it the hit never is.
            EXPECT_GT (juce::jmax (std::abs (fresh.getSample (0, wav.getNumSamples() - 1)),
                                   std::abs (fresh.getSample (1, wav.getNumSamples() - 1))),
                       silence);
            EXPECT_LE (test::peak (fresh, wav.getNumSamples()), silence);
        }
    }
}

TEST_F (Export, TheSfzPlaysEachHitOnEveryNoteOfItsDrumWithTheChokeGroups)
{
    // Moved trigger notes (the toms and the pedal hat keep their distance,
    // a crash note past 127 is dropped), a layer, and a choke group of two.
    BrakkaAudioProcessor p;
    auto values = currentValues (p.parameters);
    values["TOM_TRIGGER_NOTE"] = 60.0f;
    values["HIHAT_TRIGGER_NOTE"] = 40.0f;
    values["CRASH_TRIGGER_NOTE"] = 120.0f;
    values["RIM_TRIGGER_NOTE"] = 36.0f;
    values["CLAP_CHOKE"] = 3.0f;
    values["COWBELL_CHOKE"] = 3.0f;
    values["WOOD_VELOCITY"] = 0.0f;
    values["KICK_VELOCITY"] = 0.5f;

    const auto sfz = parseSfz (makeSfz (values, "Moved"));
    ASSERT_TRUE (sfz.error.isEmpty()) << sfz.error;

    struct Expected
    {
        DrumId drum;
        std::vector<int> notes;
        int group; // 0: chokes nothing
    };

    const Expected expected[] = {
        { DrumId::kick, { 36 }, 0 },
        { DrumId::snare, { 38 }, 0 },
        { DrumId::hiHat, { 40, 42 }, 1 },
        { DrumId::wood, { 43 }, 0 },
        { DrumId::rim, { 36 }, 0 },
        { DrumId::clap, { 39 }, 3 },
        { DrumId::tom, { 56, 60, 62, 63, 65 }, 0 },
        { DrumId::openHat, { 46 }, 1 },
        { DrumId::crash, { 120 }, 0 },
        { DrumId::ride, { 51, 59 }, 0 },
        { DrumId::cowbell, { 56 }, 3 },
    };

    size_t regionsSeen = 0;

    for (const auto& e : expected)
    {
        SCOPED_TRACE (describe (e.drum).name);
        std::vector<int> notes;

        for (const auto& region : sfz.regions)
        {
            if (region.at ("sample") != hitFileName (e.drum))
                continue;

            ++regionsSeen;
            const auto note = region.at ("lokey").getIntValue();
            notes.push_back (note);
            EXPECT_EQ (region.at ("hikey").getIntValue(), note);
            EXPECT_EQ (region.at ("loop_mode"), "one_shot");

            // The toms are tuned from the hit on their trigger note; every
            // other drum plays its hit as it is.
            if (e.drum == DrumId::tom)
            {
                EXPECT_EQ (region.at ("pitch_keycenter"), "60");
                EXPECT_EQ (region.count ("pitch_keytrack"), 0u);
            }
            else
            {
                EXPECT_EQ (region.at ("pitch_keytrack"), "0");
            }

            if (e.group > 0)
            {
                EXPECT_EQ (region.at ("group").getIntValue(), e.group);
                EXPECT_EQ (region.at ("off_by").getIntValue(), e.group);
            }
            else
            {
                EXPECT_EQ (region.count ("off_by"), 0u);
            }
        }

        EXPECT_EQ (notes, e.notes);
    }

    EXPECT_EQ (regionsSeen, sfz.regions.size());

    // Velocity: the kick's curve is v^(1.25 × 0.5), the wood block ignores it.
    for (const auto& region : sfz.regions)
    {
        if (region.at ("sample") == hitFileName (DrumId::kick))
        {
            EXPECT_NEAR (region.at ("amp_velcurve_64").getDoubleValue(), std::pow (64.0 / 127.0, 0.625), 1e-5);
            EXPECT_EQ (region.at ("amp_velcurve_127"), "1");
        }
        if (region.at ("sample") == hitFileName (DrumId::wood))
            EXPECT_EQ (region.at ("amp_veltrack"), "0");
    }
}

TEST_F (Export, WritesTheKitsSfzBesideTheHitsAndLeavesNothingWhenItCannot)
{
    BrakkaAudioProcessor p, scratch;
    const auto values = currentValues (p.parameters);
    juce::String error;

    const auto files = exportHits (values, "My/Kit", dir, {}, scratch, error);
    ASSERT_EQ (files.size(), numDrums + 1) << error;
    EXPECT_EQ (files.getLast().getFileName(), juce::File::createLegalFileName ("My/Kit") + ".sfz");
    EXPECT_EQ (files.getLast().getParentDirectory(), dir);
    EXPECT_TRUE (dir.getChildFile ("OpenHat.wav").existsAsFile());

    // A folder that cannot be made: an error, and no file.
    const auto blocker = dir.getChildFile ("file");
    blocker.replaceWithText ("x");
    EXPECT_TRUE (exportHits (values, "Kit", blocker.getChildFile ("sub"), {}, scratch, error).isEmpty());
    EXPECT_TRUE (error.isNotEmpty());

    // Stopped half way: what it wrote is taken away again.
    const auto stopped = dir.getChildFile ("stopped");
    int calls = 0;
    EXPECT_TRUE (
        exportHits (values, "Kit", stopped, {}, scratch, error, [&calls] (double) { return ++calls < 3; }).isEmpty());
    EXPECT_EQ (stopped.getNumberOfChildFiles (juce::File::findFiles), 0);
}
