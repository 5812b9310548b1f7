#include "../DrumTestSupport.h"

using namespace brakka;
using namespace brakka::test;

namespace
{
constexpr double rate = 48000.0;

int at (double seconds) { return (int) (seconds * rate); }
} // namespace

// The metal is six squares at the classic ratios: the 800 Hz square and its
// third harmonic stand out of the spectrum (no other partial lies near them)
// and move with Tune.
TEST (Cymbals, MetalPartialsStandOutAndFollowTune)
{
    struct Case
    {
        const char* prefix;
        int note;
        float tune;
    };

    for (const auto& c : { Case { "CRASH", 49, 1.0f }, Case { "CRASH", 49, 1.5f }, Case { "RIDE", 51, 1.0f },
                           Case { "RIDE", 51, 0.75f }, Case { "OPENHAT", 46, 1.0f } })
    {
        const juce::String prefix (c.prefix);
        Rig rig (rate, 1, 512);
        rig.setParameter (prefix + "_TONE", 1000.0f);
        rig.setParameter (prefix + "_DECAY", 3.0f);

        if (prefix == "OPENHAT")
            rig.setParameter ("OPENHAT_METAL", 1.0f);
        else
            rig.setParameter (prefix + "_TUNE", c.tune);

        const auto out = rig.renderNote (c.note, 1.0f, at (1.3));

        for (double hz : { 800.0, 2400.0 })
        {
            const auto f = hz * c.tune;
            const auto partial = toneMagnitude (out, rate, f, at (0.1), at (1.3));
            EXPECT_GT (partial, 4.0 * toneMagnitude (out, rate, f - 25.0, at (0.1), at (1.3))) << c.prefix << " " << f;
            EXPECT_GT (partial, 4.0 * toneMagnitude (out, rate, f + 25.0, at (0.1), at (1.3))) << c.prefix << " " << f;
        }
    }
}

// A closed or pedal hat silences a ringing open hat within 10 ms, as a fade:
// no step after the choke is larger than the hat's own largest step.
// A hat still in its Hold is choked the same way.
TEST (Cymbals, ClosedAndPedalHatsChokeTheOpenHatWithoutAClick)
{
    for (const auto [chokeNote, hold] : { std::pair { 42, 0.0f }, std::pair { 44, 0.0f }, std::pair { 42, 0.5f } })
    {
        Rig rig (rate, 1, 256);
        rig.setParameter ("OPENHAT_DECAY", 3.0f);
        rig.setParameter ("OPENHAT_HOLD", hold);
        rig.setParameter ("HIHAT_LEVEL", 0.0f); // the closed hat itself stays silent
        const auto openAt = at (0.05), chokeAt = at (0.3) + 37; // inside a block
        // A first closed hat, so its level has glided to 0 before the choke.
        const auto out = rig.render (at (0.5), { { 0, 42, 1.0f }, { openAt, 46, 1.0f }, { chokeAt, chokeNote, 1.0f } });

        float before = 0.0f, stepBefore = 0.0f, stepAfter = 0.0f;
        for (int n = openAt + 1; n < out.getNumSamples(); ++n)
        {
            const auto x = out.getSample (0, n);
            const auto step = std::abs (x - out.getSample (0, n - 1));

            if (n < chokeAt)
            {
                before = std::max (before, std::abs (x));
                stepBefore = std::max (stepBefore, step);
            }
            else
            {
                stepAfter = std::max (stepAfter, step);
            }
        }

        const auto ringing = peak (out, chokeAt - at (0.01), chokeAt);
        ASSERT_GT (ringing, 0.05f * before) << "still ringing when choked";
        EXPECT_LT (peak (out, chokeAt + at (0.01), out.getNumSamples()), ringing * 1.0e-3f) << chokeNote;
        EXPECT_LE (stepAfter, stepBefore) << chokeNote;
    }
}

// Hold keeps the open hat at its peak for that long (the noise alone, over
// windows long enough to be steady); Decay's 60 dB fall starts after it.
TEST (Cymbals, OpenHatHoldsAtItsPeakThenDecays)
{
    for (const auto hold : { 0.0f, 0.25f })
    {
        Rig rig (rate, 1, 512);
        rig.setParameter ("OPENHAT_METAL", 0.0f);
        rig.setParameter ("OPENHAT_DECAY", 0.3f);
        rig.setParameter ("OPENHAT_HOLD", hold);
        const auto out = rig.renderNote (46, 1.0f, at (1.0));
        const auto levelAt = [&] (double t) { return levelOver (out, at (t), at (0.01)); };

        if (hold > 0.0f)
            EXPECT_NEAR (juce::Decibels::gainToDecibels (rms (out, 0, at (hold - 0.06), at (hold))),
                         juce::Decibels::gainToDecibels (rms (out, 0, at (0.005), at (0.065))), 0.3);

        // From the hold's end it falls 20 dB in a third of the decay.
        EXPECT_NEAR (levelAt (hold + 0.1), levelAt (hold) - 20.0, 1.5) << "hold " << hold;
    }
}

// Low mixes the unfiltered metal and noise under the filters: below the
// high-pass its level follows Low (power by its square), and without it
// hardly anything is there.
TEST (Cymbals, LowMixesTheUnfilteredSoundUnderTheFilters)
{
    for (const auto& [prefix, note] :
         { std::pair { "OPENHAT", 46 }, std::pair { "CRASH", 49 }, std::pair { "RIDE", 51 } })
    {
        SCOPED_TRACE (prefix);
        const auto lowBand = [prefix = juce::String (prefix), note = note] (float low)
        {
            Rig rig (rate, 1, 512);
            rig.setParameter (prefix + "_TONE", 10000.0f);
            rig.setParameter (prefix + "_LEVEL", 0.1f); // under the limiter
            rig.setParameter (prefix + "_LOW", low);
            rig.render (at (0.1)); // once the level has glided down from its default
            return Spectrum (rig.renderNote (note, 1.0f, at (0.3)), rate).between (100.0, 1000.0);
        };

        const auto full = lowBand (1.0f);
        EXPECT_NEAR (lowBand (0.5f) / full, 0.25, 0.03);
        EXPECT_LT (lowBand (0.0f), 1.0e-3 * full);
    }
}

// The open hat's Low-pass (12 dB, Butterworth) over its high-pass: the same
// noise falls band by band against the unfiltered hat as the filter's response
// does. Strike lifts the start by 1 + Strike, falling 60 dB in 30 ms, over
// the hit's own fall.
TEST (Cymbals, OpenHatLowPassAndStrikeShapeTheHit)
{
    constexpr double cutoff = 4000.0;
    const auto hat = [] (float lowPass, float strike)
    {
        Rig rig (rate, 1, 512);
        rig.setParameter ("OPENHAT_TONE", 1000.0f);
        rig.setParameter ("OPENHAT_METAL", 0.0f);
        rig.setParameter ("OPENHAT_LEVEL", 0.1f); // under the limiter
        rig.setParameter ("OPENHAT_LOWPASS", lowPass);
        rig.setParameter ("OPENHAT_STRIKE", strike);
        rig.render (at (0.1)); // once the level has glided down from its default
        return rig.renderNote (46, 1.0f, at (0.3));
    };

    const Spectrum plain (hat (20000.0f, 0.0f), rate), filtered (hat ((float) cutoff, 0.0f), rate);

    for (double hz : { 2000.0, 4000.0, 8000.0, 12000.0 })
    {
        const auto w = std::tan (juce::MathConstants<double>::pi * hz / rate)
                       / std::tan (juce::MathConstants<double>::pi * cutoff / rate);
        EXPECT_NEAR (10.0 * std::log10 (filtered.between (hz / 1.1, hz * 1.1) / plain.between (hz / 1.1, hz * 1.1)),
                     10.0 * std::log10 (1.0 / (1.0 + std::pow (w, 4.0))), 1.0)
            << hz << " Hz";
    }

    const auto unstruck = hat (20000.0f, 0.0f);

    for (float strike : { 1.0f, 2.0f })
    {
        const auto struck = hat (20000.0f, strike);

        for (double t : { 0.005, 0.02, 0.06 })
            EXPECT_NEAR (levelOver (struck, at (t), at (0.002)) - levelOver (unstruck, at (t), at (0.002)),
                         juce::Decibels::gainToDecibels (1.0 + strike * std::pow (1.0e-3, (t + 0.001) / 0.03)), 0.3)
                << "strike " << strike << " at " << t << " s";
    }
}

TEST (Cymbals, CrashAndRideRingForTheirDecay)
{
    // Each falls by 60 dB in about its Decay (the band filters ring a little on).
    for (const auto& [prefix, note] : { std::pair { "CRASH", 49 }, std::pair { "RIDE", 51 } })
    {
        Rig rig (rate, 1, 512);
        rig.setParameter (juce::String (prefix) + "_DECAY", 1.0f);
        const auto out = rig.renderNote (note, 1.0f, at (2.0));
        const auto top = peak (out);
        EXPECT_GT (peak (out, at (0.5), at (0.6)), top * 1.0e-2f) << prefix;
        EXPECT_LT (peak (out, at (1.2), at (2.0)), top * 2.0e-3f) << prefix;
    }
}

// Attack swells the crash and the ride in (by default within a couple of
// milliseconds), and Hold keeps them at full level before Decay's fall.
TEST (Cymbals, CrashAndRideSwellInByAttackAndHoldBeforeTheyDecay)
{
    for (const auto& [prefix, note] :
         { std::pair { juce::String ("CRASH"), 49 }, std::pair { juce::String ("RIDE"), 51 } })
    {
        SCOPED_TRACE (prefix);
        const auto render = [prefix = prefix, note = note] (float attack, float hold)
        {
            Rig rig (rate, 1, 512);
            rig.setParameter (prefix + "_DECAY", 1.0f);
            rig.setParameter (prefix + "_ATTACK", attack);
            rig.setParameter (prefix + "_HOLD", hold);
            return rig.renderNote (note, 1.0f, at (1.0));
        };
        const auto levelOf = [] (const juce::AudioBuffer<float>& b, double from, double to)
        { return juce::Decibels::gainToDecibels (rms (b, 0, at (from), at (to))); };

        const auto sudden = render (0.002f, 0.0f);
        EXPECT_GT (levelOf (sudden, 0.0, 0.005), levelOf (sudden, 0.005, 0.01) - 3.0);

        // The ride's bell pings at once, over its swelling body.
        const auto slow = render (0.05f, 0.0f);
        EXPECT_LT (levelOf (slow, 0.0, 0.005), levelOf (slow, 0.04, 0.06) - (prefix == "CRASH" ? 6.0 : 2.0));

        // Without a hold a 1 s decay has fallen 15 dB by 0.25 s.
        const auto held = render (0.002f, 0.3f);
        EXPECT_NEAR (levelOf (held, 0.25, 0.3), levelOf (held, 0.03, 0.08), 1.0);
        EXPECT_LT (levelOf (sudden, 0.25, 0.3), levelOf (sudden, 0.03, 0.08) - 10.0);
    }
}
