#include "../DrumTestSupport.h"

using namespace brakka;
using namespace brakka::test;

// The clap's bursts, from its envelope: each burst starts far above what is
// left of the one before, so its onset is where the 1 ms RMS jumps.
TEST (Clap, BurstsComeASpreadApart)
{
    constexpr double rate = 48000.0;
    constexpr int frame = 48;

    for (float spread : { 0.01f, 0.02f, 0.03f })
    {
        Rig rig (rate, 1, 512);
        rig.setParameter ("CLAP_SPREAD", spread);
        rig.setParameter ("CLAP_DECAY", 0.05f);
        const auto out = rig.renderNote (39, 1.0f, (int) (0.2 * rate));

        std::vector<float> frames;
        for (int start = 0; start + frame <= out.getNumSamples(); start += frame)
            frames.push_back (rms (out, 0, start, start + frame));

        const auto loudest = *std::max_element (frames.begin(), frames.end());
        std::vector<int> onsets;

        for (size_t i = 2; i < frames.size(); ++i)
            if (frames[i] > 0.2f * loudest && frames[i] > 8.0f * frames[i - 2]
                && (onsets.empty() || (int) i - onsets.back() > 2))
                onsets.push_back ((int) i);

        ASSERT_EQ (onsets.size(), 3u) << "spread " << spread; // the first burst starts from silence at frame 0

        for (size_t k = 0; k < onsets.size(); ++k)
            EXPECT_NEAR ((onsets[k] + 0.5) * frame / rate, (double) (k + 1) * spread, 0.0015) << "spread " << spread;
    }
}

// Q sets the band's width: the noise's density an octave either side of Tone
// falls against the centre's as the band-pass's response does, while the
// clap's loudness stays about where it is at the default.
TEST (Clap, QSetsTheBandsWidthAtAboutTheSameLoudness)
{
    constexpr double rate = 48000.0, tone = 2000.0;
    const auto render = [&] (float q)
    {
        Rig rig (rate, 1, 512);
        rig.setParameter ("CLAP_TONE", (float) tone);
        rig.setParameter ("CLAP_DECAY", 1.0f);
        rig.setParameter ("CLAP_Q", q);
        return rig.renderNote (39, 1.0f, (int) rate);
    };

    const auto plainLevel = levelOver (render (1.8f), 0, (int) rate);

    for (float q : { 0.4f, 1.8f, 5.0f })
    {
        const auto out = render (q);
        const Spectrum s (out, rate);
        const auto bandAround = [&] (double hz) { return s.between (hz / 1.05, hz * 1.05) / hz; };
        const auto centre = bandAround (tone);

        for (double hz : { tone / 2.0, tone * 2.0 })
            EXPECT_NEAR (10.0 * std::log10 (bandAround (hz) / centre),
                         10.0 * std::log10 (bandPassPowerRatio (hz, tone, q, rate)), 1.0)
                << "Q " << q << ", " << hz << " Hz";

        EXPECT_NEAR (levelOver (out, 0, (int) rate), plainLevel, 3.0) << "Q " << q;
    }
}
