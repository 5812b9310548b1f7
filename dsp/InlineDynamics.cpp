/*
 * Turns decibel, ratio and millisecond settings into the linear threshold, exponent and envelope
 * coefficients that the per-sample code reads. A changed setting is stored, then update() derives
 * the whole set again. prepare() must come before processing, because it sizes the per-channel
 * envelopes.
 */
#include "InlineDynamics.h"

namespace brakka
{
void InlineCompressor::setThreshold (float newThresholdDb)
{
    thresholdDb = newThresholdDb;
    update();
}

void InlineCompressor::setRatio (float newRatio)
{
    jassert (newRatio >= 1.0f);
    ratio = newRatio;
    update();
}

void InlineCompressor::setAttack (float newAttackMs)
{
    attackMs = newAttackMs;
    update();
}

void InlineCompressor::setRelease (float newReleaseMs)
{
    releaseMs = newReleaseMs;
    update();
}

void InlineCompressor::prepare (const juce::dsp::ProcessSpec& spec)
{
    jassert (spec.sampleRate > 0);
    jassert (spec.numChannels > 0);

    ballistics.prepare (spec.sampleRate, spec.numChannels);
    // The attack and release coefficients depend on the sample rate, so they are derived after
    // ballistics has it.
    update();
    reset();
}

void InlineCompressor::update()
{
    // JUCE's order and precision: the pow's exponent is 1 / ratio - 1 in float.
    threshold = juce::Decibels::decibelsToGain (thresholdDb, -200.0f);
    thresholdInverse = 1.0f / threshold;
    // A ratio of 4 gives -0.75, so an envelope at twice the threshold gets a gain of 2^-0.75,
    // about 0.59.
    exponent = 1.0f / ratio - 1.0f;
    ballistics.setTimes (attackMs, releaseMs);
}

void InlineNoiseGate::setThreshold (float newThresholdDb)
{
    // The snare sets it every block; the same threshold gives the same state.
    if (juce::exactlyEqual (newThresholdDb, thresholdDb))
        return;

    thresholdDb = newThresholdDb;
    update();
}

void InlineNoiseGate::setRatio (float newRatio)
{
    jassert (newRatio >= 1.0f);
    ratio = newRatio;
    update();
}

void InlineNoiseGate::setAttack (float newAttackMs)
{
    attackMs = newAttackMs;
    update();
}

void InlineNoiseGate::setRelease (float newReleaseMs)
{
    releaseMs = newReleaseMs;
    update();
}

void InlineNoiseGate::prepare (const juce::dsp::ProcessSpec& spec)
{
    jassert (spec.sampleRate > 0);
    jassert (spec.numChannels > 0);

    rms.prepare (spec.sampleRate, spec.numChannels);
    // update() leaves the RMS times alone, so they are renewed here for the new rate.
    rms.setTimes (0.0f, 50.0f);
    ballistics.prepare (spec.sampleRate, spec.numChannels);
    update();
    reset();
}

void InlineNoiseGate::update()
{
    threshold = juce::Decibels::decibelsToGain (thresholdDb, -200.0f);
    thresholdInverse = 1.0f / threshold;
    // A ratio of 10 gives 9: an envelope at half the threshold gets 0.5^9, about 0.002.
    exponent = ratio - 1.0f;
    ballistics.setTimes (attackMs, releaseMs);
}
} // namespace brakka
