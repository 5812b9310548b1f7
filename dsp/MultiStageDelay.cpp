#include "MultiStageDelay.h"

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
}

void MultiStageDelay::setDelay (float delayInSamples)
{
    for (auto& line : delayLines)
        line.setDelay (delayInSamples);
}

void MultiStageDelay::setLevel (float level)
{
    for (int i = 0; i < maxStages; ++i)
        mixers[(size_t) i].setWetMixProportion (juce::jlimit (0.0f, 1.0f, (float) ((double) level / (i + 1.0))));
}

void MultiStageDelay::reset() noexcept
{
    for (auto& line : delayLines)
        line.reset();

    for (auto& mixer : mixers)
        mixer.reset();
}

void MultiStageDelay::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    const auto& input = context.getInputBlock();
    auto& output = context.getOutputBlock();
    const auto numChannels = output.getNumChannels();
    const auto numSamples = output.getNumSamples();

    for (int i = 0; i < numStages; ++i)
    {
        auto& line = delayLines[(size_t) i];
        auto& mixer = mixers[(size_t) i];

        // Resetting every block makes gain changes land exactly at the block
        // start, with no ramp, and empties the mixer's dry queue.
        mixer.reset();
        mixer.pushDrySamples (input);

        if (context.isBypassed)
        {
            output.copyFrom (input);
        }
        else
        {
            for (size_t ch = 0; ch < numChannels; ++ch)
                line.process ((int) ch, input.getChannelPointer (ch), output.getChannelPointer (ch), (int) numSamples);
        }

        mixer.mixWetSamples (output);
    }
}
