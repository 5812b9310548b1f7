#pragma once

#include "ReferenceRate.h"

#include <cstdint>

namespace brakka
{
/** The instrument's white noise, repeatable from a seed. Its two sequences
    are two modes of one source, and stay two because each is pinned by the
    drums that play it: the first four drums' FM oscillators draw juce::Random's
    numbers (their renders are the golden ones), the later drums a 32-bit
    xorshift, cheaper per sample. */
enum class NoiseSequence
{
    juceRandom, // juce::Random's 48-bit linear congruence, drawn as its nextDouble
    xorshift // a 32-bit xorshift
};

template <NoiseSequence sequence>
class NoiseSource;

/** juce::Random's sequence, draw for draw, without a call per sample: seeded
    as juce::Random::setSeed, each draw as juce::Random::nextDouble. */
template <>
class NoiseSource<NoiseSequence::juceRandom> final
{
public:
    void seed (std::int64_t s) noexcept { state = (std::uint64_t) s; }

    /** A draw in [0, 1). */
    double nextUnit() noexcept
    {
        state = (state * 0x5deece66dULL + 11) & 0xffffffffffffULL;
        return (double) (std::uint32_t) (state >> 16) * (1.0 / 4294967296.0);
    }

    /** A sample in [-1, 1). */
    float next() noexcept { return (float) (nextUnit() * 2.0 - 1.0); }

private:
    std::uint64_t state = 1;
};

/** The xorshift: its level per Hz is the same at every sample rate. */
template <>
class NoiseSource<NoiseSequence::xorshift> final
{
public:
    void setSampleRate (double sampleRate) noexcept { scale = (float) (noiseGainForRate (sampleRate) / 2147483648.0); }

    void seed (std::int64_t s) noexcept
    {
        state = (std::uint32_t) (s ^ (s >> 32)) * 2654435761u;
        if (state == 0)
            state = 0x9e3779b9u;
    }

    /** A sample in [-1, 1) at the reference rate; wider above it. */
    float next() noexcept
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float) (std::int32_t) state * scale;
    }

private:
    std::uint32_t state = 0x9e3779b9u;
    float scale = 1.0f / 2147483648.0f;
};

/** The later drums' noise. */
using WhiteNoise = NoiseSource<NoiseSequence::xorshift>;
} // namespace brakka
