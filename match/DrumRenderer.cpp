/*
 * Plays one trigger note through the engine block by block and folds the output to a single
 * channel. The mono check runs that same path twice and compares the results, so both methods
 * overwrite the one engine and block buffer, and an instance can serve only one thread at a time.
 */
#include "DrumRenderer.h"

#include <cmath>

namespace brakka::match
{
DrumRenderer::DrumRenderer() : buffer (2, blockSize) {}

void DrumRenderer::render (DrumId drum, int numSamples, std::vector<float>& out, bool stereo)
{
    juce::ScopedNoDenormals noDenormals;
    const int channels = stereo ? 2 : 1;

    // Only the main output: the drum plays in the main mix, through the global chain.
    OutputLayout layout;
    layout.mainChannels = channels;
    engine.prepare (sampleRate, blockSize, layout, OutputRouting::Mode::exclusive);
    preparedChannels = channels;

    noteOn.clear();
    noteOn.addEvent (juce::MidiMessage::noteOn (1, (int) snapshot.play (drum, play::triggerNote), (juce::uint8) 127),
                     0);

    // Zeroed up front, so the early exit below leaves silence; a negative length gives an empty
    // result.
    out.assign ((size_t) juce::jmax (0, numSamples), 0.0f);
    buffer.setSize (channels, blockSize, false, false, true);

    for (int pos = 0; pos < numSamples; pos += blockSize)
    {
        const auto n = juce::jmin (blockSize, numSamples - pos);
        // A view onto the buffer's own memory, cut to n: 24000 samples make 46 full blocks and a
        // last one of 448.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), channels, n);
        block.clear();
        // The note goes in with the first block only; repeating it would strike the drum again
        // every 512 samples.
        engine.process (block, pos == 0 ? noteOn : empty);

        const auto* left = block.getReadPointer (0);
        auto* dest = out.data() + pos;

        if (channels == 1)
        {
            std::copy (left, left + n, dest);
        }
        else
        {
            const auto* right = block.getReadPointer (1);

            for (int i = 0; i < n; ++i)
                dest[i] = 0.5f * (left[i] + right[i]);
        }

        if (pos > 0 && engine.isIdle())
            break;
    }
}

bool DrumRenderer::monoMatchesStereo (DrumId drum, int numSamples)
{
    render (drum, numSamples, scratch, true);
    std::vector<float> mono;
    render (drum, numSamples, mono, false);

    // Two silent renders give 0 <= 0 and so count as matching.
    double difference = 0.0, energy = 0.0;

    for (size_t i = 0; i < mono.size(); ++i)
    {
        difference += (double) (mono[i] - scratch[i]) * (mono[i] - scratch[i]);
        energy += (double) scratch[i] * scratch[i];
    }

    // -90 dB below the hit: inaudible in any comparison.
    return difference <= energy * 1.0e-9;
}
} // namespace brakka::match
