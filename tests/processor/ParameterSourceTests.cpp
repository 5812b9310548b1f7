// The snapshot the audio thread plays from: each block sees every value the
// parameters hold, however the snapshot was touched in between.

#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <limits>

using namespace brakka;

TEST (ParameterSource, EachReadSeesTheParametersAsTheyAre)
{
    BrakkaAudioProcessor owner;
    ParameterSource source { owner.parameters };
    ParameterSnapshot snapshot;
    const auto decay = findParameterIndex ("KICK_DECAY");
    const auto cutoff = findParameterIndex ("GLOBAL_CUTOFF");
    auto& rawDecay = *owner.parameters.getRawParameterValue ("KICK_DECAY");
    auto& rawCutoff = *owner.parameters.getRawParameterValue ("GLOBAL_CUTOFF");

    EXPECT_EQ (source.read (snapshot), 0);
    const auto first = snapshot.getVersion();

    // Nothing moved: the same values, the same version.
    EXPECT_EQ (source.read (snapshot), 0);
    EXPECT_EQ (snapshot.getVersion(), first);

    // One value moved: seen, and the version says so.
    rawDecay = 0.3f;
    source.read (snapshot);
    EXPECT_EQ (snapshot[decay], 0.3f);
    EXPECT_NE (snapshot.getVersion(), first);

    // A value set on the snapshot by hand is replaced by the parameter's at the next read.
    const auto before = snapshot[cutoff];
    snapshot.set (cutoff, 100.0f);
    source.read (snapshot);
    EXPECT_EQ (snapshot[cutoff], before);

    // Out of range is clamped; NaN and infinity play the default and are
    // counted at every read while they stay, moved or not.
    rawCutoff = 1.0e9f;
    source.read (snapshot);
    EXPECT_EQ (snapshot[cutoff], allParameterEntries()[(size_t) cutoff].declaration->maximum);

    for (const auto poison : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        rawDecay = poison;

        for (int block = 0; block < 3; ++block)
        {
            EXPECT_EQ (source.read (snapshot), 1) << poison << ", block " << block;
            EXPECT_EQ (snapshot[decay], allParameterEntries()[(size_t) decay].declaration->defaultValue);
        }
    }

    rawDecay = 0.2f;
    EXPECT_EQ (source.read (snapshot), 0);
    EXPECT_EQ (snapshot[decay], 0.2f);
}
