#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using namespace brakka;
using namespace brakka::test;

namespace
{
class ExtremeSettings : public ::testing::TestWithParam<DrumId>
{
};
} // namespace

// Every sound and playing control of the drum at its minimum, then at its
// maximum, from the drum's own declarations: a hard hit, a soft one on its
// tail, and the tail to its end. The trigger note and the level stay, so the
// hits land and reach the effects.
TEST_P (ExtremeSettings, EveryControlOfTheDrumAtEitherEndStaysFiniteWithoutDenormals)
{
    const auto drum = GetParam();
    const auto& description = describe (drum);
    const auto* play = playParameters (drum);

    for (bool useMax : { false, true })
    {
        SCOPED_TRACE (useMax ? "all at maximum" : "all at minimum");
        Rig rig (44100.0);
        const auto atEnd = [&] (const ParameterDeclaration& d)
        { rig.setParameter (d.id, useMax ? d.maximum : d.minimum); };

        for (int i = 0; i < description.numFirstParameters; ++i)
            if (i != description.levelParameter)
                atEnd (description.parameters[i]);

        for (int i = 0; i < play::numPlayParameters; ++i)
            if (i != play::triggerNote)
                atEnd (play[i]);

        // The output is flushed; the watch sees a denormal anywhere in the work.
        const DenormalWatch watch;
        const auto out = rig.render (44100 * 2, { { 0, description.note, 1.0f }, { 30000, description.note, 0.3f } });
        EXPECT_TRUE (allFinite (out));
        EXPECT_FALSE (watch.sawDenormal());
    }
}

INSTANTIATE_TEST_SUITE_P (EveryDrum, ExtremeSettings, ::testing::ValuesIn (allDrums),
                          [] (const ::testing::TestParamInfo<DrumId>& info)
                          { return juce::String (describe (info.param).name).removeCharacters (" ").toStdString(); });
