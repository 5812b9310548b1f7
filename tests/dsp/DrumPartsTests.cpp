// The later drums' parts above the reference rate: what they play there is
// what they play at 48 kHz, sample for sample where the rates share a sample.

#include "dsp/DrumParts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace brakka;

namespace
{
enum class Output
{
    low,
    band,
    high
};

std::vector<float> impulseResponse (Output output, double cutoffHz, double q, double rate, int length)
{
    StateVariableFilter filter;
    filter.setAsAtReferenceRate (cutoffHz, q, rate);
    std::vector<float> out ((size_t) length);

    for (int i = 0; i < length; ++i)
    {
        const auto o = filter.process (i == 0 ? 1.0f : 0.0f);
        out[(size_t) i] = output == Output::low ? o.low : (output == Output::band ? o.band : o.high);
    }

    return out;
}

template <size_t N>
std::vector<float> squares (const std::array<float, N>& frequencies, double rate, int length)
{
    SquareBank<N> bank;
    bank.tune (frequencies, 1.0f, rate);
    bank.resetPhases();
    std::vector<float> out ((size_t) length);

    for (int i = 0; i < length; i += 64)
        bank.process (out.data() + i, std::min (64, length - i));

    return out;
}
} // namespace

// At 96 and 192 kHz the filter is 48 kHz's with every delay R samples long:
// its impulse response is 48 kHz's with R - 1 zeros after each sample.
TEST (StateVariableFilter, AboveTheReferenceRateRespondsAsAtIt)
{
    struct Case
    {
        Output output;
        double cutoffHz, q;
    };

    const Case cases[] { { Output::high, 7000.0, 0.707 },
                         { Output::band, 8485.0, 0.9 },
                         { Output::low, 16000.0, 0.707 },
                         { Output::band, 2500.0, 3.0 } };

    for (const auto& c : cases)
    {
        const auto reference = impulseResponse (c.output, c.cutoffHz, c.q, 48000.0, 400);

        for (const auto spacing : { 2, 4 })
        {
            const auto response = impulseResponse (c.output, c.cutoffHz, c.q, 48000.0 * spacing, 400 * spacing);

            for (size_t i = 0; i < response.size(); ++i)
            {
                const auto expected = i % (size_t) spacing == 0 ? reference[i / (size_t) spacing] : 0.0f;
                ASSERT_EQ (response[i], expected) << c.cutoffHz << " Hz at " << 48 * spacing << " kHz, sample " << i;
            }
        }
    }
}

// A change of rate starts the filter clean, and at and below the reference
// rate it is the plain filter.
TEST (StateVariableFilter, AtAndBelowTheReferenceRateIsThePlainFilter)
{
    for (const auto rate : { 44100.0, 48000.0 })
    {
        StateVariableFilter plain, matched;
        plain.set (5000.0, 0.707, rate);
        matched.setAsAtReferenceRate (96000.0, 0.707, 96000.0);
        matched.process (1.0f);
        matched.setAsAtReferenceRate (5000.0, 0.707, rate);

        for (int i = 0; i < 200; ++i)
        {
            const auto x = i == 0 ? 1.0f : 0.0f;
            ASSERT_EQ (matched.highPass (x), plain.highPass (x)) << rate << " Hz, sample " << i;
        }
    }
}

// The squares sample one signal at every rate above the reference: each edge
// rounded over the reference rate's two samples. Where 192 kHz and 48 kHz
// share a sample they agree, the start of the squares included.
TEST (SquareBank, AboveTheReferenceRateRoundsEdgesAsAtIt)
{
    constexpr std::array<float, 6> frequencies { 205.3f, 304.4f, 369.6f, 522.7f, 540.0f, 800.0f };
    constexpr int length = 480;
    const auto reference = squares (frequencies, 48000.0, length);
    const auto high = squares (frequencies, 192000.0, 4 * length);

    double worst = 0.0;
    for (int i = 0; i < length; ++i)
        worst = std::fmax (worst, std::abs ((double) high[(size_t) (4 * i)] - reference[(size_t) i]));

    // Float phases drift apart, slowly: 10 ms of it.
    EXPECT_LT (worst, 3.0e-3) << worst;
    EXPECT_EQ (high[0], reference[0]);
}
