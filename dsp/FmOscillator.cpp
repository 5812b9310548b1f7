#include "FmOscillator.h"

#include <cmath>

namespace brakka
{
FmOscillator::FmOscillator (float ratioToUse, float amplitudeToUse, Waveform waveformToUse)
    : ratio ((double) ratioToUse),
      amplitude ((double) amplitudeToUse),
      waveform (waveformToUse)
{
}

void FmOscillator::addModulator (FmOscillator* modulator)
{
    modulators.emplace_back (modulator);
}

void FmOscillator::seedNoise (juce::int64 seed) noexcept
{
    random.setSeed (seed);

    for (size_t i = 0; i < modulators.size(); ++i)
        modulators[i]->seedNoise (seed * 31 + (juce::int64) i + 1);
}

void FmOscillator::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    phase = 0.0f;
    radiansPerSample = (float) ((double) twoPi / spec.sampleRate);

    for (auto& m : modulators)
        m->prepare (newSpec);
}

void FmOscillator::setFrequency (float hz) noexcept
{
    frequency = (double) hz;

    for (auto& m : modulators)
        m->setFrequency (hz);
}

float FmOscillator::processSample (float pitchFactor) noexcept
{
    float modulation = 0.0f;

    for (auto& m : modulators)
        modulation += m->processSample (pitchFactor);

    const auto p0 = phase;
    const auto increment = (float) ((double) radiansPerSample * frequency * ratio * (double) pitchFactor);

    // The processor refuses sample rates below 8 kHz, so an increment stays
    // below two turns and this loops at most twice.
    auto p = p0 + increment;

    while (p >= twoPi)
        p -= twoPi;

    phase = p;

    // The output reads the phase from before the increment, offset by -π.
    const auto a = (p0 + modulation) - pi;
    float raw = 0.0f;

    switch (waveform)
    {
        case Waveform::Sine:   raw = std::sin (a); break;
        case Waveform::Square: raw = a < 0.0f ? -1.0f : 1.0f; break;
        case Waveform::Noise:  raw = (float) (random.nextDouble() * 2.0 - 1.0); break;
        case Waveform::Saw:    raw = a / pi; break;
        default:               break;
    }

    return (float) ((double) raw * amplitude);
}

void FmOscillator::skip (int numSamples, float pitchFactor) noexcept
{
    for (auto& m : modulators)
        m->skip (numSamples, pitchFactor);

    // The same float steps as processSample, so the phase lands on the same value.
    const auto increment = (float) ((double) radiansPerSample * frequency * ratio * (double) pitchFactor);
    auto p = phase;

    for (int i = 0; i < numSamples; ++i)
    {
        p += increment;

        while (p >= twoPi)
            p -= twoPi;
    }

    phase = p;
}
} // namespace brakka
