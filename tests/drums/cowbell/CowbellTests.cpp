/*
 * Renders one cowbell note per tune setting and checks that two tuned partials stand well above
 * the spectrum beside them.
 */
#include "../DrumTestSupport.h"

using namespace brakka;
using namespace brakka::test;

TEST (Cowbell, TwoSquaresNear540And800HzScaledByTune)
{
    constexpr double rate = 48000.0;

    for (float tune : { 1.0f, 1.5f })
    {
        Rig rig (rate, 1, 512);
        rig.setParameter ("COWBELL_TUNE", tune);
        rig.setParameter ("COWBELL_DECAY", 1.0f);
        rig.setParameter ("COWBELL_TONE", 670.0f * tune); // between the two, so both pass
        const auto out = rig.renderNote (56, 1.0f, (int) (0.5 * rate));
        const auto start = (int) (0.1 * rate), end = (int) (0.4 * rate);

        for (double hz : { 540.0, 800.0 })
        {
            const auto partial = toneMagnitude (out, rate, hz * tune, start, end);
            // The neighbours sit a fixed 60 Hz away on both sides: at tune 1.5 the 540 Hz partial
            // moves to 810 Hz and must be ten times stronger than 750 and 870 Hz.
            EXPECT_GT (partial, 10.0 * toneMagnitude (out, rate, hz * tune + 60.0, start, end)) << hz << " x " << tune;
            EXPECT_GT (partial, 10.0 * toneMagnitude (out, rate, hz * tune - 60.0, start, end)) << hz << " x " << tune;
        }
    }
}
