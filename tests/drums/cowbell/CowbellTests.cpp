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

// Strike sets how long the strike lasts before only the ring is left: the
// level over the first tenths of a second against the ring's, late on, follows
// the two decays' sum (0.6 of the hit falling by 60 dB in Strike, 0.4 in Decay).
TEST (Cowbell, StrikeSetsTheStrikesLength)
{
    constexpr double rate = 48000.0, ring = 1.5;
    constexpr int window = (int) (0.02 * rate);
    const auto envelopePower = [] (double t, double strike)
    {
        const auto e = 0.6 * std::pow (1.0e-3, t / strike) + 0.4 * std::pow (1.0e-3, t / ring);
        return e * e;
    };
    const auto windowPower = [&] (double from, double strike)
    {
        double sum = 0.0;
        for (int i = 0; i < window; ++i)
            sum += envelopePower (from + i / rate, strike);
        return sum / window;
    };

    for (float strike : { 0.01f, 0.05f, 0.2f })
    {
        Rig rig (rate, 1, 512);
        rig.setParameter ("COWBELL_DECAY", (float) ring);
        rig.setParameter ("COWBELL_STRIKE", strike);
        const auto out = rig.renderNote (56, 1.0f, (int) (0.5 * rate));
        const auto late = 0.45;
        const auto lateLevel = levelOver (out, (int) (late * rate), window);

        for (double t : { 0.005, 0.03, 0.1 })
            EXPECT_NEAR (levelOver (out, (int) (t * rate), window) - lateLevel,
                         10.0 * std::log10 (windowPower (t, strike) / windowPower (late, strike)), 1.0)
                << "Strike " << strike << ", at " << t << " s";
    }
}

// Q sets the band's width: the 800 Hz square's third harmonic, an octave and a
// half above Tone's centre, against the square itself an octave below it,
// moves from the default's ratio as the band-pass's response does.
TEST (Cowbell, QSetsTheBandsWidth)
{
    constexpr double rate = 48000.0, tone = 1600.0;
    const auto ratioWith = [&] (float q)
    {
        Rig rig (rate, 1, 512);
        rig.setParameter ("COWBELL_DECAY", 1.5f);
        rig.setParameter ("COWBELL_TONE", (float) tone);
        rig.setParameter ("COWBELL_Q", q);
        const auto out = rig.renderNote (56, 1.0f, (int) (0.5 * rate));
        const auto start = (int) (0.1 * rate), end = (int) (0.5 * rate);
        return toneMagnitude (out, rate, 2400.0, start, end) / toneMagnitude (out, rate, 800.0, start, end);
    };
    const auto theory = [&] (double q)
    { return std::sqrt (bandPassPowerRatio (2400.0, tone, q, rate) / bandPassPowerRatio (800.0, tone, q, rate)); };

    const auto plain = ratioWith (2.5f);

    for (float q : { 0.7f, 6.0f, 10.0f })
        EXPECT_NEAR (20.0 * std::log10 (ratioWith (q) / plain), 20.0 * std::log10 (theory (q) / theory (2.5)), 0.5)
            << "Q " << q;
}
