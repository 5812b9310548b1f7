#pragma once

#include <cmath>

namespace brakka
{
/** Every drum plays a hit of velocity v (0 to 1) at level v^1.25. */
inline constexpr float velocityCurveExponent = 1.25f;

inline float levelForVelocity (float velocity) noexcept { return std::pow (velocity, velocityCurveExponent); }

/** The factor on a velocity that moves its hit's level by the given gain. */
inline float velocityFactorForGain (float gain) noexcept { return std::pow (gain, 1.0f / velocityCurveExponent); }
} // namespace brakka
