/*
 * Feeds one set of limits to two compressors and a make-up gain. Each setter stores its value and
 * resends the whole set-up through update, which the per-sample path then reads.
 */
#include "InlineLimiter.h"

#include <cmath>

namespace brakka
{
void InlineLimiter::prepare (const juce::dsp::ProcessSpec& spec)
{
    jassert (spec.sampleRate > 0);
    jassert (spec.numChannels > 0);

    sampleRate = spec.sampleRate;
    firstStage.prepare (spec);
    secondStage.prepare (spec);
    // Comes before reset, which snaps the make-up gain to the target set here, so the first sample
    // is not part of a glide.
    update();
    reset();
}

void InlineLimiter::reset()
{
    firstStage.reset();
    secondStage.reset();
    outputVolume.reset (sampleRate, 0.001);
}

void InlineLimiter::setThreshold (float newThresholdDb)
{
    thresholdDb = newThresholdDb;
    update();
}

void InlineLimiter::setRelease (float newReleaseMs)
{
    releaseMs = newReleaseMs;
    update();
}

void InlineLimiter::update()
{
    // The same calls, in the same order and precision, as JUCE's limiter.
    firstStage.setThreshold ((float) -10.0);
    firstStage.setRatio ((float) 4.0);
    firstStage.setAttack ((float) 2.0);
    firstStage.setRelease ((float) 200.0);

    secondStage.setThreshold (thresholdDb);
    secondStage.setRatio ((float) 1000.0);
    secondStage.setAttack ((float) 0.001);
    secondStage.setRelease (releaseMs);

    const auto ratioInverse = (float) (1.0 / 4.0);
    // At the default -10 dB threshold this is 10^(7.5 / 40), about 1.54, then times 3.16 for +10
    // dB, about 4.87.
    auto gain = (float) std::pow (10.0, 10.0 * (1.0 - ratioInverse) / 40.0);
    gain *= juce::Decibels::decibelsToGain (-thresholdDb, -100.0f);
    outputVolume.setTargetValue (gain);
}
} // namespace brakka
