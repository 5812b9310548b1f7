/*
 * Fixes each hit's envelope state from the stored settings, which the header's loop then renders.
 * prepare must run before trigger, which turns seconds into samples. Decay and hold changes
 * therefore wait for the next trigger, while level and shape act from the next block.
 */
#include "ToneGenerator.h"

#include <cmath>

namespace brakka
{
ToneGenerator::ToneGenerator (FmOscillator* mainOscillatorToOwn, FmOscillator* transientOscillatorToOwn)
    : mainOscillator (mainOscillatorToOwn), transientOscillator (transientOscillatorToOwn)
{
}

void ToneGenerator::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    mainOscillator->prepare (newSpec);
    transientOscillator->prepare (newSpec);
}

void ToneGenerator::setFrequency (float hz) noexcept
{
    mainOscillator->setFrequency (hz);
    transientOscillator->setFrequency (hz);
}

void ToneGenerator::trigger() noexcept
{
    // Below 0 during the hold: 0.01 s at 48 kHz starts at -480, and the envelope stays clamped at
    // 1 until 0.
    mainCounter = -std::round ((float) ((double) holdSeconds * spec.sampleRate));
    transientCounter = 0.0f;
    mainLength = (int) ((double) decaySeconds * spec.sampleRate);
    transientLength = (int) ((double) transientDecaySeconds * spec.sampleRate);
    const auto pitchDecaySamples = (double) pitchDecaySeconds * spec.sampleRate;
    pitchEnvelope = 1.0f;
    // Reaches 0.001 after the pitch decay; 1 makes processThrough follow the main envelope
    // instead.
    pitchFall = pitchDecaySamples >= 1.0 ? (float) std::exp (std::log (0.001) / pitchDecaySamples) : 1.0f;
    triggeredCurve = mainLength > 0 ? curve : 0.0f;
    steadyFall = 1.0f;
    steadyFactor = mainLength > 0 ? (float) std::pow ((double) steadyFloor, 1.0 / mainLength) : 0.0f;
    // Stretches steadyFloor..1 to 0..1, so the steady fall starts at 1 and meets 0 at the floor.
    steadyScale = 1.0f / (1.0f - steadyFloor);
    mainOscillator->resetPhase();
    transientOscillator->resetPhase();
}

void ToneGenerator::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    // No filter: each sample goes to every channel as it is.
    struct PassThrough
    {
        void advance() noexcept {}
        float filter (float v, size_t) noexcept { return v; }
    } passThrough;

    processThrough (context, passThrough);
}
} // namespace brakka
