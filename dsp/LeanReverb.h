#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <vector>

namespace brakka
{
/** JUCE's Freeverb-style reverb (juce::Reverb), computed the same way sample
    for sample, at a fraction of the cost.

    juce::Reverb steps its 16 combs and 8 all-passes one sample at a time, each
    wrapping its index with an integer division and keeping its state in
    memory. Here the work runs over whole runs of samples. A comb only reads
    what it wrote a full line ago, so within a run shorter than the line its
    reads and writes are plain arrays across time; only its damping filter is a
    loop, and that runs four combs to a SIMD register, all of a side's (or both
    sides') combs at once. An all-pass is not a loop at all within a run
    shorter than its line, so it runs across time. Every sum is taken in
    juce::Reverb's order, so the output is juce::Reverb's to the bit.

    Offers both interfaces the voices use: juce::Reverb's (setSampleRate,
    processStereo, processMono) and juce::dsp::Reverb's (prepare, process).
*/
class LeanReverb final
{
public:
    using Parameters = juce::Reverb::Parameters;

    LeanReverb();

    const Parameters& getParameters() const noexcept { return parameters; }
    void setParameters (const Parameters& newParams);

    void setSampleRate (double sampleRate);
    void prepare (const juce::dsp::ProcessSpec& spec) { setSampleRate (spec.sampleRate); }

    /** Clears the filters; the parameter glides are left as they are. */
    void reset() noexcept;

    void processStereo (float* left, float* right, int numSamples) noexcept;
    void processMono (float* samples, int numSamples) noexcept;

    bool isEnabled() const noexcept { return enabled; }
    void setEnabled (bool shouldBeEnabled) noexcept { enabled = shouldBeEnabled; }

    /** As juce::dsp::Reverb: mono on one channel, stereo on two. */
    template <typename ProcessContext>
    void process (const ProcessContext& context) noexcept
    {
        const auto& input = context.getInputBlock();
        auto& output = context.getOutputBlock();
        const auto numSamples = (int) output.getNumSamples();

        output.copyFrom (input);

        if (! enabled || context.isBypassed)
            return;

        if (input.getNumChannels() == 1 && output.getNumChannels() == 1)
            processMono (output.getChannelPointer (0), numSamples);
        else if (input.getNumChannels() == 2 && output.getNumChannels() == 2)
            processStereo (output.getChannelPointer (0), output.getChannelPointer (1), numSamples);
    }

    static constexpr int numCombs = 8;
    static constexpr int numAllPasses = 4;

    /** Seconds until the reverb's loops have fallen by the given number of
        decibels once its input stops: the slowest comb (1617 + 23 samples at
        44.1 kHz, the same time at every rate) with feedback roomSize x 0.28 +
        0.7 needs that many trips round its loop. */
    static double decaySeconds (float roomSize, double decibels) noexcept
    {
        constexpr double slowestLoopSeconds = (1617.0 + 23.0) / 44100.0;
        const auto feedback = juce::jlimit (0.0, 0.999, (double) roomSize * 0.28 + 0.7);
        return slowestLoopSeconds * std::log (std::pow (10.0, -decibels / 20.0)) / std::log (feedback);
    }

private:
    struct Line
    {
        std::vector<float> buffer;
        int index = 0;
        float last = 0.0f; // the comb's damping filter; unused by all-passes

        void setSize (int size);
        void clear() noexcept;
    };

    using Vec = juce::dsp::SIMDRegister<float>;
    static constexpr int lanes = 4; // combs per register, and per transposing loop
    static_assert (Vec::SIMDNumElements == (size_t) lanes, "SSE2 and NEON registers hold four floats");
    static constexpr int groupsPerSide = numCombs / lanes;

    // Samples per inner run, at most: a run must not be longer than the shortest
    // comb, so that every comb's reads in it come before its writes.
    static constexpr int runLength = 128;

    // The damping and feedback levels come as per-sample arrays while they
    // glide, and as one fixed value once they have arrived.
    template <size_t numGroups>
    void runCombs (int n) noexcept;
    template <size_t numGroups, typename Gain>
    void runCombs (int n, Gain damping, Gain oneMinusDamping, Gain feedbackLevel) noexcept;
    template <typename Gain>
    void readCombs (int group, Gain oneMinusDamping, float* sum, int n) noexcept;
    template <typename Gain>
    void writeCombs (int group, Gain feedbackLevel, int n) noexcept;
    static void runAllPasses (std::array<Line, numAllPasses>& allPasses, float* samples, int n) noexcept;

    /** A line's index after len more samples, len reaching its end at most. */
    static int advance (int index, int len, const Line& line) noexcept
    {
        index += len;
        return index == (int) line.buffer.size() ? 0 : index;
    }

    /** Runs stretch (p0, p1, p2, p3, i, len) over n samples of four lines, in stretches up to the next line's
        wrap, with pk at line k's place; with keepPlaces, each line's index moves on by n. */
    template <typename Stretch>
    static void inStretches (Line& l0, Line& l1, Line& l2, Line& l3, int n, bool keepPlaces, Stretch&& stretch)
    {
        int i0 = l0.index, i1 = l1.index, i2 = l2.index, i3 = l3.index;

        for (int i = 0; i < n;)
        {
            const int len = juce::jmin (n - i, juce::jmin ((int) l0.buffer.size() - i0, (int) l1.buffer.size() - i1,
                                                           (int) l2.buffer.size() - i2, (int) l3.buffer.size() - i3));
            stretch (l0.buffer.data() + i0, l1.buffer.data() + i1, l2.buffer.data() + i2, l3.buffer.data() + i3, i,
                     len);

            i += len;
            i0 = advance (i0, len, l0);
            i1 = advance (i1, len, l1);
            i2 = advance (i2, len, l2);
            i3 = advance (i3, len, l3);
        }

        if (keepPlaces)
        {
            l0.index = i0;
            l1.index = i1;
            l2.index = i2;
            l3.index = i3;
        }
    }

    Line& combOf (int group, int lane) noexcept
    {
        return comb[(size_t) (group / groupsPerSide)][(size_t) ((group % groupsPerSide) * lanes + lane)];
    }

    Parameters parameters;
    bool parametersSet = false;

    static bool sameParameters (const Parameters& a, const Parameters& b) noexcept
    {
        return juce::exactlyEqual (a.roomSize, b.roomSize) && juce::exactlyEqual (a.damping, b.damping)
               && juce::exactlyEqual (a.wetLevel, b.wetLevel) && juce::exactlyEqual (a.dryLevel, b.dryLevel)
               && juce::exactlyEqual (a.width, b.width) && juce::exactlyEqual (a.freezeMode, b.freezeMode);
    }
    float gain = 0.015f;
    bool enabled = true;
    std::array<std::array<Line, numCombs>, 2> comb;
    std::array<std::array<Line, numAllPasses>, 2> allPass;
    juce::SmoothedValue<float> damping, feedback, dryGain, wetGain1, wetGain2;
    int maxRun = runLength;

    // Scratch for one run. combLanes holds each group of four combs interleaved
    // sample by sample, the layout their damping loop reads and writes.
    alignas (16) std::array<std::array<float, runLength * lanes>, 2 * groupsPerSide> combLanes {};
    std::array<float, runLength> combInput {}, damp {}, oneMinusDamp {}, feed {}, sumL {}, sumR {};
    std::array<float, runLength> dry {}, wet1 {}, wet2 {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LeanReverb)
};
} // namespace brakka
