#pragma once

#include <cstdint>
#include <cstring>

namespace brakka
{
/** True when any of the samples is a NaN or an infinity. Tests the exponent
    bits, which vectorises, so a whole block costs next to nothing. */
inline bool containsNonFinite (const float* samples, int numSamples) noexcept
{
    std::uint32_t found = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        found |= (std::uint32_t) ((bits & 0x7f800000u) == 0x7f800000u);
    }

    return found != 0;
}
} // namespace brakka
