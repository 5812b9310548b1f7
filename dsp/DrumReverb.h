#pragma once

#include "GlideCountdown.h"
#include "LeanReverb.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace brakka
{
/** How the snare and the wood block drive their reverb. */

/** Seconds a reverb of this room size may still ring below an audible
    output: until its loops have fallen by 140 dB, and a quarter more for safety. */
inline double reverbHoldSeconds (float roomSize) noexcept { return 1.25 * LeanReverb::decaySeconds (roomSize, 140.0); }

/** The reverb settings the drums share, at a room size and wet level. */
inline juce::Reverb::Parameters reverbSettings (float roomSize, float wetLevel) noexcept
{
    juce::Reverb::Parameters p;
    p.roomSize = roomSize;
    p.damping = 0.4f;
    p.wetLevel = wetLevel;
    p.dryLevel = 1.0f - wetLevel;
    p.width = 0.2f;
    p.freezeMode = 0.0f;
    return p;
}

/** Samples to stay awake after a reverb setting moved: its 10 ms glide, and a little more. */
inline int reverbGlideSamples (double sampleRate) noexcept { return (int) std::ceil (0.011 * sampleRate); }

/** Moves a reverb to a new room size and wet level; when either changed, its
    gains glide there, and glide counts the samples the drum stays awake for. */
template <typename Reverb>
void moveReverb (Reverb& reverb, juce::Reverb::Parameters& current, GlideCountdown& glide, double sampleRate,
                 float roomSize, float wetLevel) noexcept
{
    if (! juce::exactlyEqual (wetLevel, current.wetLevel) || ! juce::exactlyEqual (roomSize, current.roomSize))
        glide.start (reverbGlideSamples (sampleRate));

    current.roomSize = roomSize;
    current.wetLevel = wetLevel;
    current.dryLevel = 1.0f - wetLevel;
    reverb.setParameters (current);
}

/** A reverb's gains glide for 10 ms after a change. If its settings moved
    while it slept, run that glide now over silence in the scratch buffer (its
    state is clear, so it stays silent), as it would have happened while it rang out. */
template <typename ProcessSilence>
void glideReverbAfterSleep (const juce::Reverb::Parameters& atSleep, const juce::Reverb::Parameters& now,
                            int glideSamples, juce::AudioBuffer<float>& scratch, ProcessSilence&& processSilence)
{
    if (juce::exactlyEqual (atSleep.wetLevel, now.wetLevel) && juce::exactlyEqual (atSleep.roomSize, now.roomSize))
        return;

    const auto chunk = juce::jmax (1, scratch.getNumSamples());

    for (int done = 0; done < glideSamples;)
    {
        const auto n = juce::jmin (chunk, glideSamples - done);
        scratch.clear();
        processSilence (n);
        done += n;
    }

    scratch.clear();
}
} // namespace brakka
