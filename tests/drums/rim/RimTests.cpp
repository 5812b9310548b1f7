/*
 * Plays note 37 on a fresh rig per setting and judges the rendered audio alone, once by its
 * spectrum and once by how soon it dies away.
 */
#include "../DrumTestSupport.h"

using namespace brakka;
using namespace brakka::test;

TEST (Rim, TwoSinesNear450HzAnd1700HzScaledByTune)
{
    constexpr double rate = 48000.0;

    for (float tune : { 1.0f, 0.7f })
    {
        Rig rig (rate, 1, 512);
        rig.setParameter ("RIM_TUNE", tune);
        rig.setParameter ("RIM_DECAY", 0.2f);
        rig.setParameter ("RIM_TONE", 200.0f);
        const auto out = rig.renderNote (37, 1.0f, (int) (0.3 * rate));
        const auto start = (int) (0.02 * rate), end = (int) (0.2 * rate);

        for (double hz : { 450.0, 1700.0 })
        {
            const auto partial = toneMagnitude (out, rate, hz * tune, start, end);
            // The reference lies 20% above the partial, so it scales with the tune: at 0.7, 315 Hz
            // is compared with 378 Hz.
            EXPECT_GT (partial, 20.0 * toneMagnitude (out, rate, hz * tune * 1.2, start, end)) << hz << " x " << tune;
        }
    }
}

TEST (Rim, IsShort)
{
    // At the shortest decay it has fallen by 60 dB within a few tens of milliseconds.
    constexpr double rate = 48000.0;
    Rig rig (rate, 1, 512);
    rig.setParameter ("RIM_DECAY", 0.005f);
    const auto out = rig.renderNote (37, 1.0f, (int) (0.2 * rate));
    // The threshold is relative to the hit's own peak, so the output level doesn't matter; the
    // limit is about sample 1440.
    EXPECT_LT (lastNonSilent (out, peak (out) * 1.0e-3f), (int) (0.03 * rate));
}
