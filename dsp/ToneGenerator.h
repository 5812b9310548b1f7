#pragma once

#include "FmOscillator.h"
#include "PowerCurve.h"
#include "VelocityCurve.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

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

    /** Scales the transient against its oscillator's own amplitude (1: as it is). */
    void setTransientGain (float newGain) noexcept { transientGain = newGain; }

    /** How long the main envelope stays at its peak before it falls, from the next trigger. */
    void setHold (float seconds) noexcept { holdSeconds = seconds; }
    void setPitchFollowsEnvelope (bool shouldFollow) noexcept { pitchFollowsEnvelope = shouldFollow; }

    /** How far the main oscillator's pitch falls with its envelope: 1, all the
        way with it; 0, not at all; between, to that share of its start. */
    void setPitchSweep (float newSweep) noexcept { pitchSweep = newSweep; }

    /** Above 0, the pitch falls on an envelope of its own, 60 dB down after
        this long, rather than with the level (from the next trigger). */
    void setPitchDecay (float seconds) noexcept { pitchDecaySeconds = seconds; }

    /** How far the main envelope leans from its power curve towards a fall
        of a constant number of dB per second (60 dB over its length, then
        down to 0), as a resonator's: 0, the power curve alone; 1, that fall
        alone (from the next trigger). */
    void setCurve (float newCurve) noexcept { curve = newCurve; }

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
        processThrough (context, filter, [] (float*, int) noexcept {});
    }

    /** As above, with mixIntoBody (float* body, int n) free to change each run
        of the main oscillator's samples before its envelope: another source
        mixed into the body. */
    template <typename Filter, typename Mix>
    void processThrough (const juce::dsp::ProcessContextReplacing<float>& context, Filter& filter,
                         Mix&& mixIntoBody) noexcept
    {
        processThrough (context, filter, std::forward<Mix> (mixIntoBody), [] (float*, int) noexcept {});
    }

    /** As above, with shapeClick (float* click, int n) free to change each run
        of the transient oscillator's samples before its envelope. */
    template <typename Filter, typename Mix, typename Shape>
    void processThrough (const juce::dsp::ProcessContextReplacing<float>& context, Filter& filter, Mix&& mixIntoBody,
                         Shape&& shapeClick) noexcept
    {
        auto& block = context.getOutputBlock();
        const auto numChannels = block.getNumChannels();
        const auto numSamples = (int) block.getNumSamples();
        startBlock();

        // The oscillators fill a run at a time; the envelopes, their sum and the
        // filter then step a sample at a time.
        for (int start = 0; start < numSamples; start += FmOscillator::maxRun)
        {
            const auto n = std::min (FmOscillator::maxRun, numSamples - start);
            float mainEnvelope[FmOscillator::maxRun], transientEnvelope[FmOscillator::maxRun];
            float body[FmOscillator::maxRun], click[FmOscillator::maxRun];
            nextEnvelopes (mainEnvelope, transientEnvelope, n);

            transientOscillator->process (click, pitchFollowsEnvelope ? transientEnvelope : nullptr, n);
            shapeClick (click, n);

            // A full sweep is the envelope itself, as the pitch always followed it.
            const float* pitch = pitchFollowsEnvelope ? mainEnvelope : nullptr;
            float heldPitch[FmOscillator::maxRun];

            if (pitch != nullptr && pitchFall < 1.0f)
            {
                auto e = pitchEnvelope;

                for (int i = 0; i < n; ++i)
                {
                    heldPitch[i] = 1.0f - pitchSweep * (1.0f - e);
                    e *= pitchFall;
                }

                // Long past audible, it rests at 0 rather than sink into denormals.
                pitchEnvelope = e < 1.0e-6f ? 0.0f : e;
                pitch = heldPitch;
            }
            else if (pitch != nullptr && pitchSweep < 1.0f)
            {
                for (int i = 0; i < n; ++i)
                    heldPitch[i] = 1.0f - pitchSweep * (1.0f - mainEnvelope[i]);

                pitch = heldPitch;
            }

            mainOscillator->process (body, pitch, n);
            mixIntoBody (body, n);

            for (int i = 0; i < n; ++i)
            {
                const auto v =
                    (click[i] * transientEnvelope[i] * transientGain + body[i] * mainEnvelope[i]) * blockGain;
                filter.advance();

                for (size_t ch = 0; ch < numChannels; ++ch)
                    block.getChannelPointer (ch)[start + i] = filter.filter (v, ch);
            }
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
        blockGain = (float) std::pow ((double) level, (double) velocityCurveExponent);
        mainLengthF = (float) mainLength;
        transientLengthF = (float) transientLength;
    }

    void nextEnvelopes (float* mainEnvelope, float* transientEnvelope, int numSamples) noexcept
    {
        if (triggeredCurve > 0.0f)
        {
            nextCurvedEnvelopes (mainEnvelope, transientEnvelope, numSamples);
            return;
        }

        for (int i = 0; i < numSamples; ++i)
        {
            // A length of 0 gives NaN or -inf here, neither of which is > 0.
            // Held (the counter below 0), the envelope stays at its peak.
            auto q = (mainLengthF - mainCounter) / mainLengthF;
            q = q > 1.0f ? 1.0f : q; // (a NaN stays NaN)
            mainEnvelope[i] = q > 0.0f ? shapedCurve (q, shape) : 0.0f;
            mainCounter += 1.0f;

            q = (transientLengthF - transientCounter) / transientLengthF;
            transientEnvelope[i] = q > 0.0f ? q * q : 0.0f;
            transientCounter += 1.0f;
        }
    }

    // As nextEnvelopes, with the main envelope leaning towards the steady fall.
    void nextCurvedEnvelopes (float* mainEnvelope, float* transientEnvelope, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            auto q = (mainLengthF - mainCounter) / mainLengthF;
            q = q > 1.0f ? 1.0f : q;
            const auto steady = std::fmax (0.0f, (steadyFall - steadyFloor) * steadyScale);
            const auto power = shapedCurve (q, shape);
            mainEnvelope[i] = q > 0.0f ? power + triggeredCurve * (steady - power) : 0.0f;

            if (mainCounter >= 0.0f)
                steadyFall *= steadyFactor;

            mainCounter += 1.0f;

            q = (transientLengthF - transientCounter) / transientLengthF;
            transientEnvelope[i] = q > 0.0f ? q * q : 0.0f;
            transientCounter += 1.0f;
        }
    }

    static constexpr float steadyFloor = 1.0e-3f; // 60 dB down, where the steady fall meets 0

    std::unique_ptr<FmOscillator> mainOscillator;
    std::unique_ptr<FmOscillator> transientOscillator;
    juce::dsp::ProcessSpec spec {};
    float decaySeconds = 0.25f;
    float shape = 2.0f;
    float mainCounter = 0.0f;
    int mainLength = 0;
    bool pitchFollowsEnvelope = true;
    float pitchSweep = 1.0f;
    float holdSeconds = 0.0f;
    float pitchDecaySeconds = 0.0f;
    float pitchEnvelope = 1.0f, pitchFall = 1.0f; // 1: the pitch follows the level
    float curve = 0.0f, triggeredCurve = 0.0f;
    float steadyFall = 1.0f, steadyFactor = 1.0f, steadyScale = 1.0f;
    float transientDecaySeconds = 0.075f;
    float transientGain = 1.0f;
    float transientCounter = 0.0f;
    int transientLength = 0;
    float level = 1.0f;
    float blockGain = 1.0f, mainLengthF = 0.0f, transientLengthF = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToneGenerator)
};
} // namespace brakka
