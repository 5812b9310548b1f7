#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace brakka
{
/** q raised to a curve's shape. Shapes 1 and 2 are the defaults and by far the
    most used, so they multiply instead of calling pow: pow (q, 1) is q itself,
    and q * q is the correctly rounded square pow aims at. */
inline float shapedCurve (float q, float shape) noexcept
{
    if (juce::exactlyEqual (shape, 1.0f))
        return q;

    if (juce::exactlyEqual (shape, 2.0f))
        return q * q;

    return std::pow (q, shape);
}
} // namespace brakka
