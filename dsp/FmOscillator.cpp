#include "FmOscillator.h"
#include "PhaseSteps.h"
#include "ReferenceRate.h"

#include <algorithm>
#include <cmath>

namespace brakka
{
FmOscillator::FmOscillator (float ratioToUse, float amplitudeToUse, Waveform waveformToUse)
    : ratio ((double) ratioToUse), amplitude ((double) amplitudeToUse), waveform (waveformToUse)
{
    // Unseeded, each oscillator draws its own noise, as a fresh juce::Random does.
    noise.seed (juce::Random().getSeed());
}

void FmOscillator::addModulator (FmOscillator* modulator) { modulators.emplace_back (modulator); }

void FmOscillator::seedNoise (juce::int64 seed) noexcept
{
    noise.seed (seed);

    for (size_t i = 0; i < modulators.size(); ++i)
        modulators[i]->seedNoise (seed * 31 + (juce::int64) i + 1);
}

void FmOscillator::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    phase = 0.0f;
    radiansPerSample = (float) ((double) twoPi / spec.sampleRate);
    noiseGain = noiseGainForRate (spec.sampleRate);
    noiseBand.set (spec.sampleRate);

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
    float out;
    processRun (&out, &pitchFactor, 1);
    return out;
}

void FmOscillator::process (float* out, const float* pitchFactors, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += maxRun)
        processRun (out + start, pitchFactors != nullptr ? pitchFactors + start : nullptr,
                    std::min (maxRun, numSamples - start));
}

void FmOscillator::processRun (float* out, const float* pitchFactors, int numSamples) noexcept
{
    jassert (numSamples <= maxRun);

    // The phase offset: the modulators' outputs summed in their order.
    float modulation[maxRun];
    const auto numModulators = modulators.size();

    if (numModulators > 0)
    {
        modulators[0]->processRun (modulation, pitchFactors, numSamples);

        for (size_t m = 1; m < numModulators; ++m)
        {
            float other[maxRun];
            modulators[m]->processRun (other, pitchFactors, numSamples);

            for (int i = 0; i < numSamples; ++i)
                modulation[i] += other[i];
        }
    }

    // The amplitude holds a float, so the float product is the double product rounded.
    const auto gain = (float) amplitude;

    // Noise has no use for a phase: it stays where it is.
    if (waveform == Waveform::Noise)
    {
        // A copy in registers for the run.
        auto source = noise;
        // Above the reference rate the band and its mapping work on noise of
        // unit amplitude, and the amplitude comes after them.
        const auto noiseLevel = (float) ((noiseBand.active ? 1.0 : amplitude) * noiseGain);

        for (int i = 0; i < numSamples; ++i)
            out[i] = source.next() * noiseLevel;

        noise = source;

        if (noiseBand.active)
            for (int i = 0; i < numSamples; ++i)
                out[i] = noiseBand.uniformise (noiseBand.process (out[i])) * gain;

        return;
    }

    // The same double product as one sample at a time would take, so every
    // increment is rounded to the same float.
    const auto step = (double) radiansPerSample * frequency * ratio;
    float increments[maxRun];

    if (pitchFactors != nullptr)
        for (int i = 0; i < numSamples; ++i)
            increments[i] = (float) (step * (double) pitchFactors[i]);
    else
        for (int i = 0; i < numSamples; ++i)
            increments[i] = (float) step;

    // The output reads the phase from before the increment. The processor
    // refuses sample rates below 8 kHz, so an increment stays below two turns
    // and the reduction loops at most twice.
    float phases[maxRun];
    auto p = phase;

    for (int i = 0; i < numSamples; ++i)
    {
        phases[i] = p;
        p += increments[i];

        while (p >= twoPi)
            p -= twoPi;
    }

    phase = p;

    switch (waveform)
    {
        case Waveform::Sine:
            // Offset by -pi; with no modulators the offset's sum is left out (adding 0 changes nothing).
            if (numModulators > 0)
                for (int i = 0; i < numSamples; ++i)
                    out[i] = sine ((phases[i] + modulation[i]) - pi) * gain;
            else
                for (int i = 0; i < numSamples; ++i)
                    out[i] = sine (phases[i] - pi) * gain;
            break;

        case Waveform::Square:
            for (int i = 0; i < numSamples; ++i)
            {
                const auto a = (phases[i] + (numModulators > 0 ? modulation[i] : 0.0f)) - pi;
                out[i] = (a < 0.0f ? -1.0f : 1.0f) * gain;
            }
            break;

        case Waveform::Saw:
            for (int i = 0; i < numSamples; ++i)
            {
                const auto a = (phases[i] + (numModulators > 0 ? modulation[i] : 0.0f)) - pi;
                out[i] = (a / pi) * gain;
            }
            break;

        case Waveform::Noise: // drawn above
        default:
            std::fill (out, out + numSamples, 0.0f);
            break;
    }
}

void FmOscillator::skip (int numSamples, float pitchFactor) noexcept
{
    for (auto& m : modulators)
        m->skip (numSamples, pitchFactor);

    if (waveform == Waveform::Noise)
        return;

    // The same float steps as processSample, so the phase lands on the same value.
    const auto increment = (float) ((double) radiansPerSample * frequency * ratio * (double) pitchFactor);
    phase = stepPhase (phase, increment, twoPi, numSamples);
}
} // namespace brakka
