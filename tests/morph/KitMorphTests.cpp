// Kit Morph: what the drums play between kit A (the parameters) and kit B.

#include "offline/OfflineRender.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using namespace brakka;
using namespace brakka::test;

namespace
{
constexpr double rate = 48000.0;

const Kit& factory (const char* name)
{
    const auto* kit = findFactoryKit (name);
    jassert (kit != nullptr);
    return *kit;
}

void setMorph (BrakkaAudioProcessor& p, float amount)
{
    auto* param = p.parameters.getParameter ("KIT_MORPH");
    param->setValueNotifyingHost (param->convertTo0to1 (amount));
}

// The whole kit's groove, from a fresh processor set up by the caller.
juce::AudioBuffer<float> renderGroove (const std::function<void (BrakkaAudioProcessor&)>& setUp)
{
    BrakkaAudioProcessor p;
    setUp (p);
    RenderSettings settings;
    settings.sampleRate = rate;
    settings.blockSize = 128;
    settings.tailSeconds = 1.0;
    return renderOffline (p, makeFullGroove(), settings);
}

struct KitPair
{
    const char* a;
    const char* b;
};

const KitPair pairs[] = { { "Tight Dry", "Deep Long" },
                          { "Default", "Lo-Fi Crush" },
                          { "Dub Echo", "Bright Electro" } };
} // namespace

// It keeps its index: parameters added later come after it.
TEST (KitMorph, KeepsItsPlaceIsAutomatableAndInNoKit)
{
    const auto& morph = *allParameterEntries()[(size_t) firstMorphParameter].declaration;
    EXPECT_STREQ (morph.id, "KIT_MORPH");
    EXPECT_EQ (firstMorphParameter, endOfAppendedParameters);
    EXPECT_EQ (morph.minimum, 0.0f);
    EXPECT_EQ (morph.maximum, 1.0f);
    EXPECT_EQ (morph.defaultValue, 0.0f);
    EXPECT_TRUE (morph.automatable);
    EXPECT_FALSE (isKitParameter ("KIT_MORPH"));
}

// At 0 the instrument plays A to the bit, B or not; at 1 it plays B as if B
// had been loaded; and a B chosen leaves the morph's default sound alone.
TEST (KitMorph, AtZeroPlaysAAndAtOnePlaysB)
{
    for (const auto& pair : pairs)
    {
        const auto aAlone = renderGroove ([&] (auto& p) { p.loadKit (factory (pair.a)); });
        const auto bAlone = renderGroove ([&] (auto& p) { p.loadKit (factory (pair.b)); });
        ASSERT_GT (maxAbsDifference (aAlone, bAlone), 0.01f) << pair.a << " and " << pair.b << " sound alike";

        const auto atZero = renderGroove (
            [&] (auto& p)
            {
                p.loadKit (factory (pair.a));
                p.setKitB (&factory (pair.b));
            });
        EXPECT_EQ (maxAbsDifference (atZero, aAlone), 0.0f) << pair.a << " to " << pair.b << " at 0";

        const auto atOne = renderGroove (
            [&] (auto& p)
            {
                p.loadKit (factory (pair.a));
                p.setKitB (&factory (pair.b));
                setMorph (p, 1.0f);
            });
        EXPECT_EQ (maxAbsDifference (atOne, bAlone), 0.0f) << pair.a << " to " << pair.b << " at 1";

        // Without a B the amount changes nothing.
        const auto noB = renderGroove (
            [&] (auto& p)
            {
                p.loadKit (factory (pair.a));
                setMorph (p, 1.0f);
            });
        EXPECT_EQ (maxAbsDifference (noB, aAlone), 0.0f) << pair.a << " without a B";
    }
}

// Between them: a continuous parameter sits at the blend of its normalised
// values, a stepped one switches at half way, and the playing controls and
// the plug-in's settings stay A's.
TEST (KitMorph, ContinuousValuesBlendInTheirNormalisedRangeAndSteppedOnesSwitchAtHalfWay)
{
    BrakkaAudioProcessor p;
    p.loadKit (factory ("Tight Dry"));

    // B differs from A in every playing control too, to show they stay A's.
    auto b = factory ("Deep Long");
    for (auto drum : allDrums)
        for (int i = 0; i < play::numPlayParameters; ++i)
        {
            const auto& d = playParameters (drum)[i];
            b.values[d.id] = d.defaultValue == d.maximum ? d.minimum : d.maximum;
        }
    p.setKitB (&b);

    const auto resolvedB = *p.getKitB();
    int continuous = 0, stepped = 0;

    for (const float amount : { 0.0f, 0.25f, 0.49f, 0.5f, 0.8f, 1.0f })
    {
        setMorph (p, amount);
        p.readParameters();
        const auto& played = p.getPlayedSettings();

        for (const auto& e : allParameterEntries())
        {
            const auto& d = *e.declaration;
            auto* param = p.parameters.getParameter (d.id);
            const auto a = param->convertFrom0to1 (param->getValue());
            const auto value = played[e.index];
            const auto found = resolvedB.values.find (d.id);

            if (! d.inKits || ! d.morphs)
            {
                EXPECT_EQ (value, a) << d.id << " at " << amount;
                continue;
            }

            ASSERT_NE (found, resolvedB.values.end()) << d.id;
            const auto bValue = found->second;

            if (d.kind != ParameterKind::real)
            {
                EXPECT_EQ (value, amount < 0.5f ? a : bValue) << d.id << " at " << amount;
                stepped += a != bValue ? 1 : 0;
                continue;
            }

            // The plain normalised mapping, without the parameter's snapping to its steps.
            const juce::NormalisableRange<float> range (d.minimum, d.maximum, 0.0f, d.skew);
            const auto expected = range.convertFrom0to1 (
                range.convertTo0to1 (a) + amount * (range.convertTo0to1 (bValue) - range.convertTo0to1 (a)));
            // A skewed range's round trip may land a rounding step beside an end.
            const auto tolerance = 1.0e-5f * (d.maximum - d.minimum);
            EXPECT_NEAR (value, expected, tolerance) << d.id << " at " << amount;
            EXPECT_GE (value, juce::jmin (a, bValue) - tolerance) << d.id;
            EXPECT_LE (value, juce::jmax (a, bValue) + tolerance) << d.id;
            continuous += a != bValue ? 1 : 0;
        }
    }

    EXPECT_GT (continuous, 100) << "too few values differ between the kits to show the blend";
    EXPECT_GT (stepped, 6);
}

// Moving the morph from 0 to 1 over a few blocks while a long hit rings makes
// no step larger than the drum's own largest in A or in B (as a choke is
// held), for every drum alone.
TEST (KitMorph, AnAutomatedMorphMakesNoStepLargerThanTheDrumsOwn)
{
    constexpr int blockSize = 128;
    constexpr int morphStart = 24 * blockSize; // 64 ms into the hit: it rings, past its attack
    constexpr int morphBlocks = 8;
    constexpr int length = morphStart + 24 * blockSize;

    // A long kit into a short one and back: the decays, tones and levels all move.
    for (const auto& [a, b] : { std::pair { "Deep Long", "Tight Dry" }, { "Tight Dry", "Deep Long" } })
        for (auto drum : allDrums)
        {
            // morphing: 0 (A held), 1 (B held), or 2 (moved from 0 to 1 from morphStart on).
            auto render = [&, a = a, b = b] (int morphing)
            {
                Rig rig (rate, 1, blockSize);
                auto& p = rig.processor();
                p.loadKit (factory (a));
                p.setKitB (&factory (b));
                p.seedNoise (5);
                juce::AudioBuffer<float> out (1, length);
                out.clear();

                for (int pos = 0; pos < length; pos += blockSize)
                {
                    const auto block = pos / blockSize - morphStart / blockSize;
                    setMorph (p, morphing < 2 ? (float) morphing
                                              : juce::jlimit (0.0f, 1.0f, (float) (block + 1) / (float) morphBlocks));
                    juce::MidiBuffer midi;
                    if (pos == 0)
                        midi.addEvent (juce::MidiMessage::noteOn (1, describe (drum).note, 1.0f), 0);

                    juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 1, pos, blockSize);
                    renderDrum (p, drum, view, midi);
                }

                return out;
            };

            auto largestStep = [] (const juce::AudioBuffer<float>& x, int from, int to)
            {
                float largest = 0.0f;
                for (int i = juce::jmax (1, from); i < to; ++i)
                    largest = juce::jmax (largest, std::abs (x.getSample (0, i) - x.getSample (0, i - 1)));
                return largest;
            };

            const auto heldA = render (0), heldB = render (1), moved = render (2);
            const auto own = juce::jmax (largestStep (heldA, 0, length), largestStep (heldB, 0, length));
            const auto step = largestStep (moved, morphStart - blockSize, length);

            EXPECT_TRUE (allFinite (moved));
            EXPECT_LE (step, own) << describe (drum).name << ", " << a << " to " << b << ": a step of " << step
                                  << " against the drum's own " << own;
        }
}

// The level glides' own criterion: with A and B apart in one drum's level
// only, the morph thrown from 0 to 1 at a block edge moves the drum's gain in
// the same straight 5 ms glide as a level knob thrown there.
TEST (KitMorph, AMorphThrownAtABlockEdgeGlidesAsALevelKnobDoes)
{
    constexpr int blockSize = 256;
    constexpr int edge = 16 * blockSize;
    constexpr float top = 0.1f; // low enough that no compressor or limiter after the level acts
    const auto glideSamples = 0.005 * rate;

    struct Case
    {
        DrumId drum;
        const char* levelId;
        std::vector<std::pair<const char*, float>> settings; // a long hit
    };

    const Case cases[] = {
        { DrumId::kick, "KICK_LEVEL", { { "KICK_DECAY", 1.0f } } },
        { DrumId::snare, "SNARE_LEVEL", { { "SNARE_DECAY", 0.5f }, { "SNARE_REVERB", 0.0f } } },
        { DrumId::tom, "TOM_LEVEL", { { "TOM_DECAY", 2.0f } } },
    };

    for (const auto& c : cases)
    {
        // A at `top`; B the same kit but for the level; the morph at 0 before the edge and 1 from there.
        auto render = [&] (float bLevel)
        {
            Rig rig (rate, 1, blockSize);
            auto& p = rig.processor();
            for (const auto& [id, value] : c.settings)
                rig.setParameter (id, value);
            rig.setParameter (c.levelId, top);

            auto b = captureKit (p.parameters, "B");
            b.values[c.levelId] = bLevel;
            p.setKitB (&b);
            p.seedNoise (11);

            constexpr int length = edge + 8 * blockSize;
            juce::AudioBuffer<float> out (1, length);
            out.clear();

            for (int pos = 0; pos < length; pos += blockSize)
            {
                setMorph (p, pos < edge ? 0.0f : 1.0f);
                juce::MidiBuffer midi;
                if (pos == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, describe (c.drum).note, 1.0f), 0);

                juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 1, pos, blockSize);
                renderDrum (p, c.drum, view, midi);
            }

            return out;
        };

        expectStraightGlide (render (top), render (0.0f), edge, blockSize, glideSamples, top, top, 0.0f, c.levelId);
    }
}

// The audio thread takes a new B, and blends every block, without allocating.
TEST (KitMorph, BlendsAndTakesANewBWithoutAllocating)
{
    Rig rig (rate, 2, 256);
    auto& p = rig.processor();
    p.loadKit (factory ("Tight Dry"));
    rig.render (256, { { 0, 36, 1.0f } });

    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 38, 1.0f), 10);

    for (int i = 0; i < 20; ++i)
    {
        p.setKitB (&factory (i % 2 == 0 ? "Deep Long" : "Dub Echo"));
        setMorph (p, (float) i / 19.0f);

        const AllocationCounter counter;
        p.processBlock (buffer, midi);
        EXPECT_EQ (counter.count(), 0) << "block " << i;
    }
}

// The tail a host is told covers B's longer ring once the morph plays B.
TEST (KitMorph, TheTailFollowsTheBlend)
{
    BrakkaAudioProcessor p;
    p.loadKit (factory ("Tight Dry"));
    const auto aTail = p.getTailLengthSeconds();

    p.setKitB (&factory ("Deep Long"));
    EXPECT_EQ (p.getTailLengthSeconds(), aTail);

    setMorph (p, 1.0f);
    BrakkaAudioProcessor b;
    b.loadKit (factory ("Deep Long"));
    EXPECT_EQ (p.getTailLengthSeconds(), b.getTailLengthSeconds());
    EXPECT_GT (p.getTailLengthSeconds(), aTail);
}
