#include "LinearDelayLine.h"

#include <algorithm>
#include <cmath>

namespace brakka
{
void LinearDelayLine::prepare (const juce::dsp::ProcessSpec& spec)
{
    jassert (spec.numChannels > 0);
    buffer.setSize ((int) spec.numChannels, totalSize, false, false, true);
    writePos.resize (spec.numChannels);
    readPos.resize (spec.numChannels);
    reset();
}

void LinearDelayLine::setMaximumDelayInSamples (int maxDelayInSamples)
{
    jassert (maxDelayInSamples >= 0);
    totalSize = juce::jmax (4, maxDelayInSamples + spareSlots);
    buffer.setSize (buffer.getNumChannels(), totalSize, false, false, true);
    reset();
}

void LinearDelayLine::setDelay (float newDelayInSamples) noexcept
{
    const auto upperLimit = (float) getMaximumDelayInSamples();
    delay = juce::jlimit (0.0f, upperLimit, newDelayInSamples);
    delayInt = static_cast<int> (std::floor (delay));
    delayFrac = delay - (float) delayInt;
}

void LinearDelayLine::reset() noexcept
{
    std::fill (writePos.begin(), writePos.end(), 0);
    std::fill (readPos.begin(), readPos.end(), 0);
    buffer.clear();
}

void LinearDelayLine::pushSample (int channel, float sample) noexcept
{
    auto& w = writePos[(size_t) channel];
    buffer.setSample (channel, w, sample);
    w = w == 0 ? totalSize - 1 : w - 1;
}

namespace
{
// Reads the line delayInt + frac samples behind position. The position is below
// size and the delay below size, so one subtraction does what JUCE's modulo
// does, and the interpolation is written exactly as JUCE writes it.
inline float readLinear (const float* samples, int position, int delayInt, float frac, int size) noexcept
{
    auto index1 = position + delayInt;
    auto index2 = index1 + 1;

    if (index2 >= size)
    {
        if (index1 >= size)
            index1 -= size;

        index2 -= size;
    }

    const auto value1 = samples[index1];
    const auto value2 = samples[index2];
    return value1 + frac * (value2 - value1);
}
} // namespace

float LinearDelayLine::popSample (int channel) noexcept
{
    auto& r = readPos[(size_t) channel];
    const auto result = readLinear (buffer.getReadPointer (channel), r, delayInt, delayFrac, totalSize);
    r = r == 0 ? totalSize - 1 : r - 1;
    return result;
}

void LinearDelayLine::process (int channel, const float* input, float* output, int numSamples) noexcept
{
    auto* samples = buffer.getWritePointer (channel);
    auto w = writePos[(size_t) channel];
    auto r = readPos[(size_t) channel];
    const auto size = totalSize;
    const auto dInt = delayInt;
    const auto frac = delayFrac;

    // The write slot and both read slots all step down one a sample, wrapping
    // to the top, so the first read slot stays the same distance above the
    // write slot. While no read in the run lands on a slot the run writes after
    // it, the run can write all its samples first and then read them all, in
    // loops the compiler vectorises; between wraps they are plain sweeps.
    auto read1 = r + dInt >= size ? r + dInt - size : r + dInt;
    const auto ahead = read1 >= w ? read1 - w : read1 - w + size;

    if (ahead + numSamples >= size)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            samples[w] = input[i];
            w = w == 0 ? size - 1 : w - 1;
            output[i] = readLinear (samples, r, dInt, frac, size);
            r = r == 0 ? size - 1 : r - 1;
        }
    }
    else
    {
        for (int done = 0; done < numSamples;)
        {
            const auto read2 = read1 + 1 == size ? 0 : read1 + 1;
            const auto n = std::min ({ numSamples - done, w + 1, read1 + 1, read2 + 1 });
            const auto* in = input + done;
            auto* out = output + done;
            auto* written = samples + w;
            const auto* first = samples + read1;
            const auto* second = samples + read2;

            for (int i = 0; i < n; ++i)
                written[-i] = in[i];

            for (int i = 0; i < n; ++i)
                out[i] = first[-i] + frac * (second[-i] - first[-i]);

            const auto stepDown = [size, n] (int position)
            { return position >= n ? position - n : position - n + size; };
            w = stepDown (w);
            r = stepDown (r);
            read1 = stepDown (read1);
            done += n;
        }
    }

    writePos[(size_t) channel] = w;
    readPos[(size_t) channel] = r;
}

void LinearDelayLine::processCrossfading (int channel, const float* input, float* output, int numSamples,
                                          float fromDelay, float fadeStart, float fadeStep) noexcept
{
    auto* samples = buffer.getWritePointer (channel);
    auto w = writePos[(size_t) channel];
    auto r = readPos[(size_t) channel];
    const auto size = totalSize;
    const auto clampedFrom = juce::jlimit (0.0f, (float) getMaximumDelayInSamples(), fromDelay);
    const auto fromInt = static_cast<int> (std::floor (clampedFrom));
    const auto fromFrac = clampedFrom - (float) fromInt;

    for (int i = 0; i < numSamples; ++i)
    {
        samples[w] = input[i];
        w = w == 0 ? size - 1 : w - 1;
        const auto now = readLinear (samples, r, delayInt, delayFrac, size);
        const auto before = readLinear (samples, r, fromInt, fromFrac, size);
        const auto weight = juce::jmin (1.0f, fadeStart + (float) (i + 1) * fadeStep);
        output[i] = before + weight * (now - before);
        r = r == 0 ? size - 1 : r - 1;
    }

    writePos[(size_t) channel] = w;
    readPos[(size_t) channel] = r;
}
} // namespace brakka
