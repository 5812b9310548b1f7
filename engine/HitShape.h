#pragma once

#include "dsp/VelocityCurve.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace brakka
{
/** One hit, as a drum is asked to play it. Every factor is 1 for a plain hit,
    which then sounds exactly as the drum's settings say. */
struct ShapedHit
{
    float velocity = 1.0f; // what scales the level, before the drum's own curve (about 0 to 1)
    int note = 0; // the note in the drum's own layout (0: the drum's own note)
    float pitch = 1.0f; // a factor on the drum's whole pitch
    float startPitch = 1.0f; // a factor on where a falling pitch starts (the kick and the toms)
    float brightness = 1.0f; // a factor on the frequency of the drum's tone filter
    float decay = 1.0f; // a factor on its decay times
};

/** How a drum answers its hits: its Velocity, Velocity To Tone and Variation. */
struct HitStyle
{
    float velocityToLevel = 1.0f; // 1: the level follows velocity fully; 0: every hit is full
    float velocityToTone = 0.0f; // 1: velocity 0.1 is an octave darker (and lower) than velocity 1
    float variation = 0.0f; // 1: each hit's level, pitch and decay move by up to 1.5 dB, 30 cents, 10 %
};

inline constexpr float maximumLevelVariationDecibels = 1.5f;
inline constexpr float maximumPitchVariationCents = 30.0f;
inline constexpr float maximumDecayVariation = 0.1f;

/** Turns a note's velocity into a hit, by the drum's style. With the style's
    defaults the hit is plain and its velocity the note's own. Draws from the
    generator only when the style varies hits. */
inline ShapedHit shapeHit (float velocity, int note, const HitStyle& style, juce::Random& random) noexcept
{
    ShapedHit hit;
    hit.note = note;
    hit.velocity = velocity;

    const auto v = juce::jlimit (0.0f, 1.0f, velocity);

    // The drums raise the velocity to a power (dsp/VelocityCurve.h); an amount
    // a below 1 makes that power a times as large, down to a level that ignores velocity.
    if (style.velocityToLevel < 1.0f)
        hit.velocity = std::pow (v, juce::jmax (0.0f, style.velocityToLevel));

    if (style.velocityToTone > 0.0f)
    {
        // Full-velocity hits keep the drum's own tone; softer ones fall below it.
        const auto octaves = style.velocityToTone * (v - 1.0f) / 0.9f;
        hit.brightness = std::exp2 (octaves);
        hit.startPitch = hit.brightness;
        hit.decay = std::exp2 (0.25f * octaves);
    }

    if (style.variation > 0.0f)
    {
        const auto draw = [&random] { return 2.0f * random.nextFloat() - 1.0f; };
        const auto decibels = maximumLevelVariationDecibels * style.variation * draw();
        const auto cents = maximumPitchVariationCents * style.variation * draw();
        const auto decay = 1.0f + maximumDecayVariation * style.variation * draw();

        // Through the drums' velocity curve this moves the level by exactly those decibels.
        hit.velocity *= velocityFactorForGain (juce::Decibels::decibelsToGain (decibels));
        hit.pitch = std::exp2 (cents / 1200.0f);
        hit.decay *= decay;
    }

    return hit;
}

} // namespace brakka
