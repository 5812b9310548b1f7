#include "ToneGenerator.h"

#include <cmath>

ToneGenerator::ToneGenerator (FmOscillator* mainOscillatorToOwn, FmOscillator* transientOscillatorToOwn)
    : mainOscillator (mainOscillatorToOwn),
      transientOscillator (transientOscillatorToOwn)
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
    mainCounter = 0.0f;
    transientCounter = 0.0f;
    mainLength = (int) ((double) decaySeconds * spec.sampleRate);
    transientLength = (int) ((double) transientDecaySeconds * spec.sampleRate);
    mainOscillator->resetPhase();
    transientOscillator->resetPhase();
}

void ToneGenerator::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();

    // The velocity curve is the same for every sample of the block.
    const auto gain = (float) std::pow ((double) level, 1.25);
    const auto mainLengthF = (float) mainLength;
    const auto transientLengthF = (float) transientLength;

    for (size_t i = 0; i < numSamples; ++i)
    {
        // A length of 0 gives NaN or -inf here, neither of which is > 0.
        auto q = (mainLengthF - mainCounter) / mainLengthF;
        const auto em = q > 0.0f ? shapedCurve (q, shape) : 0.0f;
        mainCounter += 1.0f;

        q = (transientLengthF - transientCounter) / transientLengthF;
        const auto et = q > 0.0f ? q * q : 0.0f;
        transientCounter += 1.0f;

        // The click is always advanced before the body.
        const auto t = transientOscillator->processSample (pitchFollowsEnvelope ? et : 1.0f);
        const auto b = mainOscillator->processSample (pitchFollowsEnvelope ? em : 1.0f);

        const auto v = (t * et + b * em) * gain;

        for (size_t ch = 0; ch < numChannels; ++ch)
            block.getChannelPointer (ch)[i] = v;
    }
}
