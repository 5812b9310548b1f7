// The dice: which parameters a throw draws, from what, that a seed repeats,
// and that the kit a throw leaves stays under full scale on the whole kit's groove.

#include "kits/Kits.h"
#include "offline/KitDice.h"
#include "offline/OfflineRender.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace brakka;

namespace
{
ParameterValues valuesOfKit (const char* name)
{
    BrakkaAudioProcessor p;
    p.loadKit (*findFactoryKit (name));
    return currentValues (p.parameters);
}

// The values as a processor holds them once set (snapped to each parameter's steps).
ParameterValues asHeld (const ParameterValues& values)
{
    BrakkaAudioProcessor p;
    setValuesDirectly (p, values);
    return currentValues (p.parameters);
}

float peakOf (const ParameterValues& values, const juce::MidiMessageSequence& groove, double sampleRate)
{
    BrakkaAudioProcessor p;
    setValuesDirectly (p, values);
    RenderSettings settings;
    settings.sampleRate = sampleRate;
    settings.tailSeconds = 1.0;
    const auto audio = renderOffline (p, groove, settings);
    EXPECT_TRUE (test::allFinite (audio));
    return test::peak (audio);
}

const ParameterEntry& entryOf (const juce::String& id)
{
    return allParameterEntries()[(size_t) findParameterIndex (id)];
}

// Every drawn value within its range, every other value as it was.
void expectDrawnWithinRanges (const ParameterValues& before, const ParameterValues& after, std::optional<DrumId> drum)
{
    for (const auto& [id, value] : asHeld (after))
    {
        const auto& entry = entryOf (id);

        if (isDrawnBy (entry, drum))
        {
            EXPECT_GE (value, entry.declaration->dice.low) << id;
            EXPECT_LE (value, entry.declaration->dice.high) << id;
        }
        else
        {
            EXPECT_EQ (value, before.at (id)) << id << " is not drawn";
        }
    }
}
} // namespace

TEST (DiceRanges, LieOnTheirParametersStepsAndOnlyTheSoundIsDrawn)
{
    BrakkaAudioProcessor p;

    for (const auto& entry : allParameterEntries())
    {
        const auto& d = *entry.declaration;
        SCOPED_TRACE (d.id);
        bool isPlaying = false;
        for (auto drum : allDrums)
            for (int i = 0; i < play::numPlayParameters; ++i)
                isPlaying = isPlaying || entry.declaration == &playParameters (drum)[i];

        if (isPlaying || ! d.inKits || ! d.automatable || d.kind == ParameterKind::choice)
        {
            EXPECT_FALSE (d.dice.isDrawn()) << "playing controls and settings keep their values";
            continue;
        }

        if (! d.dice.isDrawn())
            continue;

        // Inside the parameter's range, with both ends on its steps, so that a
        // drawn value snapped to a step stays inside the dice range.
        const auto* param = p.parameters.getParameter (d.id);
        EXPECT_GE (d.dice.low, d.minimum);
        EXPECT_LE (d.dice.high, d.maximum);
        EXPECT_FLOAT_EQ (param->getNormalisableRange().snapToLegalValue (d.dice.low), d.dice.low);
        EXPECT_FLOAT_EQ (param->getNormalisableRange().snapToLegalValue (d.dice.high), d.dice.high);
    }

    // No silent drums: every level is drawn, from clearly above silence.
    for (auto drum : allDrums)
    {
        const auto& level = describe (drum).parameters[describe (drum).levelParameter];
        SCOPED_TRACE (level.id);
        EXPECT_TRUE (level.dice.isDrawn());
        EXPECT_GE (juce::Decibels::gainToDecibels (level.dice.low), -32.0f);
    }
}

TEST (Dice, TheSameSeedGivesTheSameKitAndAnotherSeedAnother)
{
    const auto start = valuesOfKit ("Default");
    BrakkaAudioProcessor scratch;

    const auto first = throwDice (start, std::nullopt, 1234, scratch);
    const auto again = throwDice (start, std::nullopt, 1234, scratch);
    const auto other = throwDice (start, std::nullopt, 1235, scratch);

    EXPECT_EQ (first, again);
    EXPECT_NE (first, other);
    EXPECT_NE (first, start);

    // The draw depends on the seed and the starting values only, not on what
    // the scratch processor held before.
    BrakkaAudioProcessor fresh;
    EXPECT_EQ (throwDice (start, std::nullopt, 1234, fresh), first);
}

TEST (Dice, ADrumsThrowDrawsThatDrumAloneAsTheKitsThrowDrawsIt)
{
    const auto start = valuesOfKit ("Tight Dry");
    BrakkaAudioProcessor scratch;
    const auto kit = drawValues (start, std::nullopt, 99, scratch.parameters);

    for (auto drum : allDrums)
    {
        SCOPED_TRACE (describe (drum).name);
        const auto thrown = throwDice (start, drum, 99, scratch);
        expectDrawnWithinRanges (start, thrown, drum);

        // Each parameter draws from a stream of its own: the drum's sound is
        // the one the whole kit's throw from that seed gives it.
        const auto& d = describe (drum);
        for (int i = 0; i < d.numFirstParameters; ++i)
            if (i != d.levelParameter)
                EXPECT_EQ (thrown.at (d.parameters[i].id), kit.at (d.parameters[i].id)) << d.parameters[i].id;
    }
}

// Over many seeds, and with the playing controls (which a throw keeps) at
// their loudest: every throw stays within its ranges and under full scale on
// the whole kit's groove, played hard (as the check renders it) and as
// written, here and at another rate.
TEST (Dice, ManySeedsStayWithinTheirRangesAndUnderFullScale)
{
    struct Start
    {
        const char* what;
        ParameterValues values;
    };

    auto everyHitFull = valuesOfKit ("Default");
    auto varied = valuesOfKit ("Dub Echo");
    for (auto drum : allDrums)
    {
        everyHitFull[playParameters (drum)[play::velocity].id] = 0.0f;
        varied[playParameters (drum)[play::variation].id] = 1.0f;
        varied[playParameters (drum)[play::chokeGroup].id] = 0.0f;
    }

    const Start starts[] = { { "the Default kit", valuesOfKit ("Default") },
                             { "every hit at full level", everyHitFull },
                             { "every hit varied, nothing choked", varied } };
    const auto hard = withVelocity (makeFullGroove(), 127);
    const auto asWritten = makeFullGroove();
    const auto limit = juce::Decibels::decibelsToGain (dicePeakLimitDecibels);
    BrakkaAudioProcessor scratch;
    float loudest = 0.0f;

    for (size_t s = 0; s < std::size (starts); ++s)
    {
        SCOPED_TRACE (starts[s].what);
        const auto& start = starts[s].values;

        for (juce::int64 seed = 1; seed <= 20; ++seed)
        {
            SCOPED_TRACE (seed);
            const auto thrown = throwDice (start, std::nullopt, (juce::int64) s * 1000 + seed, scratch);
            ASSERT_NE (thrown, start) << "every seed finds a kit under the limit";
            expectDrawnWithinRanges (start, thrown, std::nullopt);

            const auto peak = peakOf (thrown, hard, 48000.0);
            EXPECT_LE (peak, limit);
            EXPECT_LT (peakOf (thrown, asWritten, 48000.0), 1.0f);
            loudest = juce::jmax (loudest, peak);

            if (seed % 5 == 0)
                EXPECT_LT (peakOf (thrown, hard, 44100.0), 1.0f);
        }
    }

    std::printf ("loudest throw: %.2f dBFS\n", (double) juce::Decibels::gainToDecibels (loudest));
}

// Where a draw is too loud for the limit, the throw brings the drawn levels
// down until the kit fits, each level still within its range; the dice's own
// ranges rarely need it at the real limit, so a stricter one shows it. Where
// the drums the throw may not touch are too loud by themselves, it leaves the
// kit as it was.
TEST (Dice, LoudDrawsComeDownUnderTheLimitOrTheKitStaysAsItWas)
{
    // Every drum on the kick's note, all playing at once.
    auto layered = valuesOfKit ("Default");
    for (auto drum : allDrums)
        layered[playParameters (drum)[play::triggerNote].id] = 36.0f;

    BrakkaAudioProcessor scratch;
    const auto hard = withVelocity (makeFullGroove(), 127);
    constexpr float strictLimit = -6.0f;
    int lowered = 0;

    for (juce::int64 seed = 1; seed <= 8; ++seed)
    {
        SCOPED_TRACE (seed);
        const auto drawn = drawValues (layered, std::nullopt, seed, scratch.parameters);
        const auto thrown = throwDice (layered, std::nullopt, seed, scratch, strictLimit);
        ASSERT_NE (thrown, layered);
        expectDrawnWithinRanges (layered, thrown, std::nullopt);
        EXPECT_LE (peakOf (thrown, hard, 48000.0), juce::Decibels::decibelsToGain (strictLimit));

        if (thrown.at ("KICK_LEVEL") < drawn.at ("KICK_LEVEL"))
            ++lowered;
    }

    EXPECT_GT (lowered, 0) << "no draw needed its levels lowered: the case does not test it";

    // Every other drum at full level on the kick's note: no kick the dice
    // could draw brings that under the limit.
    auto tooLoud = layered;
    for (auto drum : allDrums)
        tooLoud[describe (drum).parameters[describe (drum).levelParameter].id] = 1.0f;

    EXPECT_EQ (throwDice (tooLoud, DrumId::kick, 5, scratch), tooLoud);
}
