#pragma once

#include "FmOscillator.h"
#include "PowerCurve.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <memory>

namespace brakka
{
/** A main and a transient oscillator, each under its own decaying power-curve
    envelope. The envelopes double as pitch factors, so the pitch falls with the
    amplitude. The output is mono, written to every channel of the block.
*/
class ToneGenerator final
{
public:
    ToneGenerator (FmOscillator* mainOscillatorToOwn, FmOscillator* transientOscillatorToOwn);

    void prepare (const juce::dsp::ProcessSpec& newSpec);

    /** Sets both oscillators (and through them their modulators). */
    void setFrequency (float hz) noexcept;
    void setLevel (float newLevel) noexcept { level = newLevel; }
    void setDecay (float seconds) noexcept { decaySeconds = seconds; }
    void setShape (float newShape) noexcept { shape = newShape; }
    void setTransientDecay (float seconds) noexcept { transientDecaySeconds = seconds; }
    void setPitchFollowsEnvelope (bool shouldFollow) noexcept { pitchFollowsEnvelope = shouldFollow; }

    /** Starts a hit: counters to 0, lengths fixed from the current decay values,
        phases of the two oscillators to 0 (their modulators keep theirs). */
    void trigger() noexcept;

    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    /** Ends both envelopes at once and puts every phase back to 0, modulators
        included: what is left after a fault, silent until the next trigger. */
    void stop() noexcept
    {
        mainCounter = (float) mainLength;
        transientCounter = (float) transientLength;
        mainOscillator->resetAllPhases();
        transientOscillator->resetAllPhases();
    }

    /** The same samples as process() followed by the filter's own processing,
        with the filter run in the same loop (see InlineLadder). */
    template <typename Filter>
    void processThrough (const juce::dsp::ProcessContextReplacing<float>& context, Filter& filter) noexcept
    {
        auto& block = context.getOutputBlock();
        const auto numChannels = block.getNumChannels();
        startBlock();

        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            const auto v = nextSample();
            filter.advance();

            for (size_t ch = 0; ch < numChannels; ++ch)
                block.getChannelPointer (ch)[i] = filter.filter (v, ch);
        }
    }

    void seedNoise (juce::int64 seed) noexcept
    {
        mainOscillator->seedNoise (seed);
        transientOscillator->seedNoise (seed + 7919);
    }

    /** True once both envelopes have run out, so every further sample is 0. */
    bool envelopesFinished() const noexcept
    {
        return ! (mainCounter < (float) mainLength) && ! (transientCounter < (float) transientLength);
    }

    FmOscillator& getMainOscillator() noexcept { return *mainOscillator; }
    FmOscillator& getTransientOscillator() noexcept { return *transientOscillator; }

    float getDecay() const noexcept { return decaySeconds; }
    float getTransientDecay() const noexcept { return transientDecaySeconds; }
    float getShape() const noexcept { return shape; }
    float getLevel() const noexcept { return level; }
    int getMainLength() const noexcept { return mainLength; }
    int getTransientLength() const noexcept { return transientLength; }

private:
    void startBlock() noexcept
    {
        // The velocity curve and the lengths hold for the whole block.
        blockGain = (float) std::pow ((double) level, 1.25);
        mainLengthF = (float) mainLength;
        transientLengthF = (float) transientLength;
    }

    float nextSample() noexcept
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

        return (t * et + b * em) * blockGain;
    }

    std::unique_ptr<FmOscillator> mainOscillator;
    std::unique_ptr<FmOscillator> transientOscillator;
    juce::dsp::ProcessSpec spec {};
    float decaySeconds = 0.25f;
    float shape = 2.0f;
    float mainCounter = 0.0f;
    int mainLength = 0;
    bool pitchFollowsEnvelope = true;
    float transientDecaySeconds = 0.075f;
    float transientCounter = 0.0f;
    int transientLength = 0;
    float level = 1.0f;
    float blockGain = 1.0f, mainLengthF = 0.0f, transientLengthF = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToneGenerator)
};
} // namespace brakka
