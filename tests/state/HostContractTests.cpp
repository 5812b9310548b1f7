/*
 * Checks the processor from the host's side: what the plug-in entry point creates, how it answers
 * about buses and programs, and how long a tail it reports. The tail is approached in three ways:
 * against sums worked out by hand, at the extremes of the settings that feed it, and against the
 * time a rendered note really rings. In each case the parameters are set first and the tail is
 * read afterwards, since it depends on their current values.
 */
#include "engine/HiHat.h"
#include "engine/Kick.h"
#include "engine/Snare.h"
#include "engine/Wood.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brakka;
using namespace brakka::test;

// JUCE expects each plug-in to define this function and leaves the declaration to whoever calls
// it.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
void set (BrakkaAudioProcessor& p, const char* id, float value)
{
    // Takes the value in the parameter's own units, as the host call wants 0 to 1. The id must
    // exist, since getParameter returns null for an unknown one.
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}
} // namespace

TEST (HostContract, EntryPointMakesTheInstrument)
{
    // The entry point hands over ownership; p only borrows.
    std::unique_ptr<juce::AudioProcessor> made (createPluginFilter());
    auto* p = dynamic_cast<BrakkaAudioProcessor*> (made.get());
    ASSERT_NE (p, nullptr);

    EXPECT_EQ (p->getName(), "Brakka");
    EXPECT_TRUE (p->acceptsMidi());
    EXPECT_FALSE (p->producesMidi());
    EXPECT_FALSE (p->isMidiEffect());
    EXPECT_TRUE (p->hasEditor());
    EXPECT_EQ (p->getTotalNumInputChannels(), 0);
    EXPECT_EQ (p->getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p->getBus (false, 0)->getName(), "Output");

    // One program, "Default", that selecting or renaming leaves as it is,
    // together with every parameter value.
    set (*p, "KICK_DECAY", 0.7f);
    // Taken after KICK_DECAY was moved, so a program change that put parameters back to their
    // defaults would show as a difference.
    juce::MemoryBlock before;
    p->getStateInformation (before);

    EXPECT_EQ (p->getNumPrograms(), 1);
    // Includes indexes outside the single program, which must be harmless too.
    for (int index : { -1, 0, 1, 5 })
    {
        p->setCurrentProgram (index);
        p->changeProgramName (index, "Renamed");
        EXPECT_EQ (p->getCurrentProgram(), 0);
        EXPECT_EQ (p->getProgramName (index), "Default") << index;
    }

    juce::MemoryBlock after;
    p->getStateInformation (after);
    EXPECT_EQ (after, before);
}

TEST (Tail, CoversEveryEchoThatIsHeard)
{
    BrakkaAudioProcessor p;
    const auto base = p.getTailLengthSeconds();
    EXPECT_GT (base, 0.0);
    EXPECT_LT (base, 5.0);

    struct Case
    {
        float hatTime, hatLevel, hatStages, globalTime, globalLevel, globalStages;
        double extra; // seconds above the base
    };

    // An audible echo adds time * stages, and the two add up: 0.25 * 3 + 0.5 * 4 = 2.75. Each case
    // sets all six parameters, so none depends on the one before.
    const Case cases[] = {
        { 0.5f, 0.0f, 10, 1.0f, 0.0f, 10, 0.0 }, // silent echoes add nothing
        { 0.0f, 0.0f, 1, 0.5f, 0.3f, 4, 2.0 },
        { 0.0f, 0.0f, 1, 1.0f, 0.01f, 10, 10.0 },
        { 0.25f, 0.5f, 3, 0.0f, 0.0f, 1, 0.75 },
        { 0.25f, 0.5f, 3, 0.5f, 0.3f, 4, 2.75 }, // the hi-hat's echoes are echoed again
        { 0.0f, 0.0f, 1, 0.3f, 1.0f, 0, 0.3 }, // 0 stages still echo once
    };

    for (const auto& c : cases)
    {
        set (p, "HIHAT_DELAY", c.hatTime);
        set (p, "HIHAT_DELAY_LEVEL", c.hatLevel);
        set (p, "HIHAT_DELAY_FEEDBACK", c.hatStages);
        set (p, "GLOBAL_DELAY", c.globalTime);
        set (p, "GLOBAL_DELAY_LEVEL", c.globalLevel);
        set (p, "GLOBAL_DELAY_FEEDBACK", c.globalStages);
        EXPECT_NEAR (p.getTailLengthSeconds() - base, c.extra, 1e-4) << c.extra;
    }
}

TEST (Tail, IsCappedFiniteAndNeverNegative)
{
    const char* ids[] = { "HIHAT_DELAY",       "HIHAT_DELAY_LEVEL",  "HIHAT_DELAY_FEEDBACK",
                          "GLOBAL_DELAY",      "GLOBAL_DELAY_LEVEL", "GLOBAL_DELAY_FEEDBACK",
                          "SNARE_REVERB_SIZE", "WOOD_REVERB_SIZE",   "SNARE_REVERB",
                          "WOOD_REVERB" };
    constexpr int numIds = (int) std::size (ids);

    BrakkaAudioProcessor p;
    double longest = 0.0;

    // Every corner of the settings that feed the tail.
    for (int corner = 0; corner < (1 << numIds); ++corner)
    {
        for (int i = 0; i < numIds; ++i)
            p.parameters.getParameter (ids[i])->setValueNotifyingHost ((corner >> i) & 1 ? 1.0f : 0.0f);

        const auto tail = p.getTailLengthSeconds();
        ASSERT_TRUE (std::isfinite (tail)) << corner;
        ASSERT_GE (tail, 0.0) << corner;
        ASSERT_LE (tail, 30.0) << corner;
        longest = std::max (longest, tail);
    }

    // Some corner must actually reach the cap, or the limit above would be untested.
    EXPECT_EQ (longest, 30.0);
}

TEST (Tail, LastsAtLeastAsLongAsTheSoundRings)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, float>> settings;
        int note;
    };

    const Case cases[] = {
        { "defaults, kick", {}, 36 },
        { "defaults, wood", {}, 43 },
        { "big snare reverb", { { "SNARE_REVERB", 1.0f }, { "SNARE_REVERB_SIZE", 1.0f } }, 38 },
        { "big wood reverb", { { "WOOD_REVERB", 1.0f }, { "WOOD_REVERB_SIZE", 1.0f } }, 43 },
        { "long kick through the global echo",
          { { "KICK_DECAY", 1.0f },
            { "GLOBAL_DELAY", 0.4f },
            { "GLOBAL_DELAY_LEVEL", 0.8f },
            { "GLOBAL_DELAY_FEEDBACK", 6.0f } },
          36 },
        { "hi-hat echoes through the global echo",
          { { "HIHAT_DECAY", 1.0f },
            { "HIHAT_DELAY", 0.3f },
            { "HIHAT_DELAY_LEVEL", 0.8f },
            { "HIHAT_DELAY_FEEDBACK", 5.0f },
            { "GLOBAL_DELAY", 0.2f },
            { "GLOBAL_DELAY_LEVEL", 0.5f },
            { "GLOBAL_DELAY_FEEDBACK", 4.0f } },
          42 },
    };

    constexpr double sampleRate = 16000.0;

    for (const auto& c : cases)
    {
        Rig rig (sampleRate, 2, 512);
        for (const auto& [id, value] : c.settings)
            rig.setParameter (id, value);

        const auto tail = rig.processor().getTailLengthSeconds();
        // Rendered 3 seconds past the claimed tail, so a sound that outlasts it is caught.
        const auto out = rig.renderNote (c.note, 1.0f, (int) ((tail + 3.0) * sampleRate));

        // Heard until it has fallen 60 dB below its peak.
        const auto rings = lastNonSilent (out, peak (out) * 1.0e-3f) / sampleRate;
        EXPECT_GT (rings, 0.0) << c.what;
        EXPECT_LE (rings, tail) << c.what;
        EXPECT_LT (tail, rings + 6.0) << c.what << ": the tail claims far longer than the sound";
    }
}
