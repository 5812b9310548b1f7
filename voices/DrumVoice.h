#pragma once

#include "ParameterHelpers.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** What every drum voice shares: the tree reference, the scratch buffer, and a
    render loop that never hands the effects more samples than they were
    prepared for. Each drum supplies its own note handling and chain.
*/
class DrumVoice : public juce::SynthesiserVoice
{
public:
    explicit DrumVoice (juce::AudioProcessorValueTreeState& tree) : parameters (tree) {}

    /** Prepares the voice for a sample rate, maximum block size and channel count. */
    virtual void prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels) = 0;

    bool canPlaySound (juce::SynthesiserSound*) override { return true; }
    void pitchWheelMoved (int) override {}
    void controllerMoved (int, int) override {}

    using juce::SynthesiserVoice::renderNextBlock;

    void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) final
    {
        if (! isVoiceActive())
            return;

        // A host may send a longer block than it announced; split it so the
        // effects never run past the buffers they were sized for.
        const auto chunk = juce::jmax (1, preparedBlockSize);

        while (numSamples > 0)
        {
            const auto n = juce::jmin (chunk, numSamples);
            renderChunk (output, startSample, n);
            startSample += n;
            numSamples -= n;
        }
    }

protected:
    /** Renders n samples, adding them into output from startSample on. */
    virtual void renderChunk (juce::AudioBuffer<float>& output, int startSample, int n) = 0;

    /** Sizes voiceBuffer for the block and clears it. */
    juce::dsp::AudioBlock<float> prepareVoiceBuffer (const juce::AudioBuffer<float>& output, int n)
    {
        voiceBuffer.setSize (output.getNumChannels(), n, false, false, true);
        voiceBuffer.clear();
        return juce::dsp::AudioBlock<float> (voiceBuffer).getSubBlock (0, (size_t) n);
    }

    void addVoiceBufferTo (juce::AudioBuffer<float>& output, int startSample, int n)
    {
        for (int ch = 0; ch < output.getNumChannels(); ++ch)
            output.addFrom (ch, startSample, voiceBuffer, ch, 0, n, 1.0f);
    }

    void rememberSpec (int maximumBlockSize, int numChannels)
    {
        preparedBlockSize = maximumBlockSize;
        // Pre-size the scratch buffer so the first block does not allocate.
        voiceBuffer.setSize (juce::jmax (1, numChannels), juce::jmax (1, maximumBlockSize), false, false, true);
    }

    juce::AudioProcessorValueTreeState& parameters;
    juce::AudioBuffer<float> voiceBuffer;
    int preparedBlockSize = 0;
};
