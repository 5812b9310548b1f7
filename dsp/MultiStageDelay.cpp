/*
 * Runs a block through echo stages in place, each delaying the mix left by the one before and
 * blending it with its own input. All stages share one crossfade counter, and a delay that arrives
 * during a fade waits until a block completes it. Settings made between prepare or reset and the
 * next processed block skip both the crossfade and the gain glide.
 */
#include "MultiStageDelay.h"

namespace brakka
{
void MultiStageDelay::prepare (const juce::dsp::ProcessSpec& spec)
{
    for (int i = 0; i < maxStages; ++i)
    {
        auto& line = delayLines[(size_t) i];
        auto& mixer = mixers[(size_t) i];

        line.prepare (spec);
        mixer.prepare (spec);
        line.setMaximumDelayInSamples ((int) spec.sampleRate);
        mixer.setMixingRule (juce::dsp::DryWetMixingRule::balanced);
        mixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, 0.5f / (float) (i + 1)));
    }

    // At 48 kHz a crossfade lasts 0.02 × 48000 = 960 samples; the minimum of 1 keeps the division
    // in process defined.
    fadeLength = juce::jmax (1, (int) (crossfadeSeconds * spec.sampleRate));
    fadeDone = fadeLength;
    hasPendingDelay = false;
    settleAtOnce = true;
    // The mixers now hold default shares, so even a level equal to the stored one must be applied
    // again.
    levelIsSet = false;
}

void MultiStageDelay::setLineDelays (float delayInSamples) noexcept
{
    // Stages not in use follow too, so raising the stage count finds them at the current delay.
    for (auto& line : delayLines)
        line.setDelay (delayInSamples);
}

void MultiStageDelay::setDelay (float delayInSamples)
{
    // NaN and negative delays count as no delay.
    const auto target = delayInSamples > 0.0f ? juce::jmin (delayInSamples, (float) getMaximumDelayInSamples()) : 0.0f;

    if (settleAtOnce)
    {
        setLineDelays (target);
        fadeDone = fadeLength;
        hasPendingDelay = false;
        return;
    }

    if (isCrossfading())
    {
        pendingDelay = target;
        // Going back to the delay now being faded in cancels the waiting change.
        hasPendingDelay = ! juce::exactlyEqual (target, getDelay());
        return;
    }

    if (! juce::exactlyEqual (target, getDelay()))
        startCrossfade (target);
}

void MultiStageDelay::startCrossfade (float toDelay) noexcept
{
    // Read before the lines change, because getDelay reports the first line's delay.
    fadeFromDelay = getDelay();
    setLineDelays (toDelay);
    fadeDone = 0;
}

void MultiStageDelay::setLevel (float level)
{
    // Setting the mixers costs trigonometry; a level that has not moved leaves
    // their targets as they are.
    if (! settleAtOnce && levelIsSet && juce::exactlyEqual (level, currentLevel))
        return;

    levelIsSet = true;
    currentLevel = level;

    for (int i = 0; i < maxStages; ++i)
        mixers[(size_t) i].setWetMixProportion (juce::jlimit (0.0f, 1.0f, (float) ((double) level / (i + 1.0))));

    if (settleAtOnce)
        for (auto& mixer : mixers)
            mixer.reset();
}

void MultiStageDelay::reset() noexcept
{
    for (auto& line : delayLines)
        line.reset();

    // The mixers' gains settle at their targets.
    for (auto& mixer : mixers)
        mixer.reset();

    // A waiting delay becomes current here, so reset drops the fade but keeps the setting.
    if (hasPendingDelay)
        setLineDelays (pendingDelay);

    fadeDone = fadeLength;
    hasPendingDelay = false;
    settleAtOnce = true;
}

void MultiStageDelay::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    const auto& input = context.getInputBlock();
    auto& output = context.getOutputBlock();
    const auto numChannels = output.getNumChannels();
    const auto numSamples = output.getNumSamples();

    // The part of the block still inside a delay-time crossfade.
    const auto fading = (size_t) juce::jmin ((int) numSamples, fadeLength - fadeDone);
    // With a fade of 960 and blocks of 512, the first block fades throughout; the second starts
    // from weight 512 / 960, fades 448 samples and runs its last 64 at the new delay alone.
    const auto fadeStep = 1.0f / (float) fadeLength;
    const auto fadeStart = (float) fadeDone * fadeStep;

    // Input and output are the same memory, so each stage must save its dry samples before its
    // line overwrites them.
    for (int i = 0; i < numStages; ++i)
    {
        auto& line = delayLines[(size_t) i];
        auto& mixer = mixers[(size_t) i];

        // The mixer keeps its gains from block to block, so a level change glides.
        mixer.pushDrySamples (input);

        if (context.isBypassed)
        {
            output.copyFrom (input);
        }
        else
        {
            for (size_t ch = 0; ch < numChannels; ++ch)
            {
                const auto* in = input.getChannelPointer (ch);
                auto* out = output.getChannelPointer (ch);

                if (fading > 0)
                    line.processCrossfading ((int) ch, in, out, (int) fading, fadeFromDelay, fadeStart, fadeStep);

                line.process ((int) ch, in + fading, out + fading, (int) (numSamples - fading));
            }
        }

        mixer.mixWetSamples (output);
    }

    fadeDone += (int) fading;
    settleAtOnce = false;

    if (! isCrossfading() && hasPendingDelay)
    {
        hasPendingDelay = false;

        if (! juce::exactlyEqual (pendingDelay, getDelay()))
            startCrossfade (pendingDelay);
    }
}
} // namespace brakka
