#pragma once

#include <cmath>

namespace brakka
{
/** Frequency of a MIDI note in equal temperament with A4 = 440 Hz, computed in double. */
inline float noteToHz (int note) noexcept { return (float) (440.0 * std::pow (2.0, (note - 69) / 12.0)); }
} // namespace brakka
