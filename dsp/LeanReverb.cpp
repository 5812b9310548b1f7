#include "LeanReverb.h"

#include <algorithm>

namespace brakka
{
namespace
{
// The switch is a threshold, not a blend: 0.5 already freezes, 0.49 does not.
bool isFrozen (float freezeMode) noexcept { return freezeMode >= 0.5f; }

// JUCE_UNDENORMALISE for a float or a SIMD register (nothing where JUCE does nothing).
template <typename T>
inline void undenormalise (T& x) noexcept
{
    JUCE_UNDENORMALISE (x)
    juce::ignoreUnused (x);
}

/** A glide's next n values; a glide that has arrived stays where it is. */
void fillFrom (juce::SmoothedValue<float>& value, float* dest, int n) noexcept
{
    // An arrived value has nothing left to advance, so the array can be filled without stepping
    // it.
    if (! value.isSmoothing())
    {
        std::fill (dest, dest + n, value.getTargetValue());
        return;
    }

    // Stepping moves the glide on by n samples, so each value must be fetched exactly once per
    // run. If the glide ends part-way, the remaining entries hold the target.
    for (int i = 0; i < n; ++i)
        dest[i] = value.getNextValue();
}

/** A gain that has arrived, read as the arrays of a glide are. */
struct Fixed
{
    // Ignoring the index lets one loop template serve both cases, and the compiler can treat the
    // level as a constant across the loop.
    float value;
    float operator[] (int) const noexcept { return value; }
};

// The same values from sample i on.
inline const float* from (const float* values, int i) noexcept { return values + i; }
inline Fixed from (Fixed value, int) noexcept { return value; }

// Takes pointers because an initializer_list would otherwise copy the glides.
bool anyGlides (std::initializer_list<const juce::SmoothedValue<float>*> values) noexcept
{
    return std::any_of (values.begin(), values.end(), [] (auto* v) { return v->isSmoothing(); });
}

// The loops below run across time; restrict lets the compiler vectorise them
// without checking every pair of pointers for overlap.

/** Four combs' delayed samples: added to the sum in comb order, and scaled by
    1 - damping into their lanes, one sample's four side by side. */
template <typename Gain>
void readFour (const float* __restrict b0, const float* __restrict b1, const float* __restrict b2,
               const float* __restrict b3, Gain oneMinusDamp, float* __restrict sum, float* __restrict dest,
               int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float o0 = b0[i], o1 = b1[i], o2 = b2[i], o3 = b3[i], od = oneMinusDamp[i];
        sum[i] = (((sum[i] + o0) + o1) + o2) + o3;
        dest[4 * i] = o0 * od;
        dest[4 * i + 1] = o1 * od;
        dest[4 * i + 2] = o2 * od;
        dest[4 * i + 3] = o3 * od;
    }
}

/** Writes four combs' new samples: the input plus the damped output times the feedback. */
template <typename Gain>
void writeFour (float* __restrict b0, float* __restrict b1, float* __restrict b2, float* __restrict b3,
                const float* __restrict input, Gain feedbackLevel, const float* __restrict damped, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const float in = input[i], fb = feedbackLevel[i];
        float t0 = in + (damped[4 * i] * fb);
        float t1 = in + (damped[4 * i + 1] * fb);
        float t2 = in + (damped[4 * i + 2] * fb);
        float t3 = in + (damped[4 * i + 3] * fb);
        undenormalise (t0);
        undenormalise (t1);
        undenormalise (t2);
        undenormalise (t3);
        b0[i] = t0;
        b1[i] = t1;
        b2[i] = t2;
        b3[i] = t3;
    }
}

/** The four all-passes in series over a stretch that wraps none of their lines:
    each sample goes through all four in turn. */
void allPassStretch (float* __restrict b0, float* __restrict b1, float* __restrict b2, float* __restrict b3,
                     float* __restrict samples, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        // Each stage stores its input plus half the delayed value, and hands on the delayed value
        // minus its input. With x0 = 1 and y0 = 0.4 the line receives 1.2 and the next stage gets
        // -0.6. y0 must be read before b0[i] is overwritten.
        const float x0 = samples[i], y0 = b0[i];
        float t0 = x0 + (y0 * 0.5f);
        undenormalise (t0);
        b0[i] = t0;

        const float x1 = y0 - x0, y1 = b1[i];
        float t1 = x1 + (y1 * 0.5f);
        undenormalise (t1);
        b1[i] = t1;

        const float x2 = y1 - x1, y2 = b2[i];
        float t2 = x2 + (y2 * 0.5f);
        undenormalise (t2);
        b2[i] = t2;

        const float x3 = y2 - x2, y3 = b3[i];
        float t3 = x3 + (y3 * 0.5f);
        undenormalise (t3);
        b3[i] = t3;

        samples[i] = y3 - x3;
    }
}

// The dry and wet gains per sample while they glide, or fixed.
template <typename Gain>
void mixStereo (float* __restrict left, float* __restrict right, const float* __restrict sumL,
                const float* __restrict sumR, Gain dry, Gain wet1, Gain wet2, int n) noexcept
{
    // Each side takes its own sum at wet1 and the other side's at wet2. Because of the restrict
    // qualifiers, left and right must be separate buffers that do not overlap.
    for (int i = 0; i < n; ++i)
    {
        const float l = sumL[i] * wet1[i] + sumR[i] * wet2[i] + left[i] * dry[i];
        const float r = sumR[i] * wet1[i] + sumL[i] * wet2[i] + right[i] * dry[i];
        left[i] = l;
        right[i] = r;
    }
}

template <typename Gain>
void mixMono (float* __restrict samples, const float* __restrict sum, Gain dry, Gain wet1, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        samples[i] = sum[i] * wet1[i] + samples[i] * dry[i];
}

/** The combs' damping filters, a register per four combs: last = delayed x (1 - damping) + last x damping. */
template <size_t numGroups, typename Vec, typename Gain>
void dampLanes (Vec (&last)[numGroups], float* const (&data)[numGroups], Gain damp, int n) noexcept
{
    // This loop has to run in time order, since each result feeds the next sample. It works in
    // place: the lanes come in holding the scaled delayed samples and leave holding the damped
    // ones that writeFour needs. The raw loads and stores need 16-byte alignment, which holds
    // because the lanes start aligned and each step is four floats.
    for (int i = 0; i < n; ++i)
    {
        const auto d = Vec::expand (damp[i]);

        for (size_t g = 0; g < numGroups; ++g)
        {
            float* const p = data[g] + 4 * i;
            auto l = Vec::fromRawArray (p) + (last[g] * d);
            undenormalise (l);
            last[g] = l;
            l.copyToRawArray (p);
        }
    }
}
} // namespace

void LeanReverb::Line::setSize (int size)
{
    // A line needs at least one sample; juce::Reverb would divide by zero here.
    size = juce::jmax (1, size);

    // An unchanged size keeps both the storage and the position. A new size restarts at 0, as the
    // old index could lie beyond the new end. Either way the contents are cleared below.
    if (size != (int) buffer.size())
    {
        index = 0;
        buffer.assign ((size_t) size, 0.0f);
    }

    clear();
}

void LeanReverb::Line::clear() noexcept
{
    // As juce::Reverb: the contents and the damping state go, the position stays.
    last = 0.0f;
    std::fill (buffer.begin(), buffer.end(), 0.0f);
}

// Targets are set first because setSampleRate snaps every glide to its target. The other way
// round, the reverb would begin by gliding up from zero.
LeanReverb::LeanReverb()
{
    setParameters (Parameters());
    setSampleRate (44100.0);
}

// Sets glide targets from the user's settings; the audio methods then move towards them. The
// parametersSet flag matters on the constructor's call: the defaults passed in equal the stored
// ones, so without it the early return would leave all targets at zero.
void LeanReverb::setParameters (const Parameters& newParams)
{
    // Settings that have not moved leave every target where it is.
    if (parametersSet && sameParameters (newParams, parameters))
        return;

    parametersSet = true;

    // The same expressions as juce::Reverb, so the targets match to the bit.
    const float wetScaleFactor = 3.0f;
    const float dryScaleFactor = 2.0f;

    const float wet = newParams.wetLevel * wetScaleFactor;
    dryGain.setTargetValue (newParams.dryLevel * dryScaleFactor);
    // Width shares the wet level between a side's own sum and the opposite one. With wetLevel
    // 0.33, wet is 0.99: width 1 gives 0.99 and 0, width 0 gives 0.495 each.
    wetGain1.setTargetValue (0.5f * wet * (1.0f + newParams.width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - newParams.width));

    // This input gain changes at once, without a glide. At 0 while frozen, no new sound enters the
    // combs.
    gain = isFrozen (newParams.freezeMode) ? 0.0f : 0.015f;
    parameters = newParams;

    const float roomScaleFactor = 0.28f;
    const float roomOffset = 0.7f;
    const float dampScaleFactor = 0.4f;

    if (isFrozen (parameters.freezeMode))
    {
        // With no damping and a feedback of 1, each comb writes back what it reads, so the held
        // tail keeps circulating.
        damping.setTargetValue (0.0f);
        feedback.setTargetValue (1.0f);
    }
    else
    {
        damping.setTargetValue (parameters.damping * dampScaleFactor);
        // A roomSize of 0.5 gives 0.84. Over the range 0 to 1 the feedback runs from 0.7 to 0.98,
        // staying below 1 so that the loops die away.
        feedback.setTargetValue (parameters.roomSize * roomScaleFactor + roomOffset);
    }
}

// Sizes and clears every line for the rate, then ends all glides at their targets. It can
// allocate, so it does not belong in the audio callback.
void LeanReverb::setSampleRate (double sampleRate)
{
    jassert (sampleRate > 0);

    static constexpr short combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 }; // at 44.1 kHz
    static constexpr short allPassTunings[] = { 556, 441, 341, 225 };
    constexpr int stereoSpread = 23;
    const int intSampleRate = (int) sampleRate;

    for (int i = 0; i < numCombs; ++i)
    {
        // Integer arithmetic truncates the length: at 48 kHz the first comb is 48000 * 1116 /
        // 44100 = 1214 samples. The largest product, with 1640, fits an int up to about 1.3 MHz.
        comb[0][(size_t) i].setSize ((intSampleRate * combTunings[i]) / 44100);
        comb[1][(size_t) i].setSize ((intSampleRate * (combTunings[i] + stereoSpread)) / 44100);
    }

    for (int i = 0; i < numAllPasses; ++i)
    {
        allPass[0][(size_t) i].setSize ((intSampleRate * allPassTunings[i]) / 44100);
        allPass[1][(size_t) i].setSize ((intSampleRate * (allPassTunings[i] + stereoSpread)) / 44100);
    }

    // The shortest comb caps the run, which matters only at about 5 kHz and below; at 44.1 kHz the
    // shortest is 1116, so the run stays at 128. All-passes need no part in this, as runAllPasses
    // splits at their wraps. Since no line is shorter than 1, maxRun is at least 1 and the
    // processing loops advance.
    maxRun = runLength;

    for (const auto& side : comb)
        for (const auto& line : side)
            maxRun = juce::jmin (maxRun, (int) line.buffer.size());

    const double smoothTime = 0.01;
    // Resetting a glide also jumps it to its target. The new length is 441 steps at 44.1 kHz.
    damping.reset (sampleRate, smoothTime);
    feedback.reset (sampleRate, smoothTime);
    dryGain.reset (sampleRate, smoothTime);
    wetGain1.reset (sampleRate, smoothTime);
    wetGain2.reset (sampleRate, smoothTime);
}

void LeanReverb::reset() noexcept
{
    for (auto& side : comb)
        for (auto& line : side)
            line.clear();

    for (auto& side : allPass)
        for (auto& line : side)
            line.clear();
}

template <typename Gain>
void LeanReverb::readCombs (int group, Gain od, float* sum, int n) noexcept
{
    float* const dest = combLanes[(size_t) group].data();

    inStretches (combOf (group, 0), combOf (group, 1), combOf (group, 2), combOf (group, 3), n, false,
                 [&] (float* p0, float* p1, float* p2, float* p3, int i, int len)
                 { readFour (p0, p1, p2, p3, from (od, i), sum + i, dest + lanes * i, len); });
}

template <typename Gain>
void LeanReverb::writeCombs (int group, Gain feedbackLevel, int n) noexcept
{
    const float* const damped = combLanes[(size_t) group].data();

    // The same stretches as readCombs, which read these places first.
    inStretches (combOf (group, 0), combOf (group, 1), combOf (group, 2), combOf (group, 3), n, true,
                 [&] (float* p0, float* p1, float* p2, float* p3, int i, int len) {
                     writeFour (p0, p1, p2, p3, combInput.data() + i, from (feedbackLevel, i), damped + lanes * i, len);
                 });
}

// Picks the array or the fixed form of the loop levels. Stereo runs four groups; mono runs two,
// which are the left side's combs.
template <size_t numGroups>
void LeanReverb::runCombs (int n) noexcept
{
    // All levels share one Gain type, so if either one glides, both are expanded into arrays.
    if (anyGlides ({ &damping, &feedback }))
    {
        fillFrom (damping, damp.data(), n);
        fillFrom (feedback, feed.data(), n);

        for (int i = 0; i < n; ++i)
            oneMinusDamp[(size_t) i] = 1.0f - damp[(size_t) i];

        runCombs<numGroups, const float*> (n, damp.data(), oneMinusDamp.data(), feed.data());
    }
    else
    {
        const auto d = damping.getTargetValue();
        runCombs<numGroups> (n, Fixed { d }, Fixed { 1.0f - d }, Fixed { feedback.getTargetValue() });
    }
}

// Runs one stretch of combs in three phases: read every group, damp them all together, write them
// back. A group must be read before it is written, or its old samples would be lost.
template <size_t numGroups, typename Gain>
void LeanReverb::runCombs (int n, Gain dampingLevel, Gain oneMinusDampingLevel, Gain feedbackLevel) noexcept
{
    constexpr int groups = (int) numGroups;

    // Comb order within each side, so each sum is added up as juce::Reverb adds it.
    for (int g = 0; g < groups; ++g)
        readCombs (g, oneMinusDampingLevel, g < groupsPerSide ? sumL.data() : sumR.data(), n);

    Vec last[numGroups];
    float* data[numGroups];

    for (int g = 0; g < groups; ++g)
    {
        alignas (16) float l[lanes];

        // The filter states live in the lines between runs and are gathered into one register per
        // group. Group 2, lane 1 is the right side's second comb.
        for (int k = 0; k < lanes; ++k)
            l[k] = combOf (g, k).last;

        last[(size_t) g] = Vec::fromRawArray (l);
        data[(size_t) g] = combLanes[(size_t) g].data();
    }

    dampLanes (last, data, dampingLevel, n);

    for (int g = 0; g < groups; ++g)
    {
        alignas (16) float l[lanes];
        last[(size_t) g].copyToRawArray (l);

        // Saving the states lets the next run's filters continue where this one stopped.
        for (int k = 0; k < lanes; ++k)
            combOf (g, k).last = l[k];

        writeCombs (g, feedbackLevel, n);
    }
}

void LeanReverb::runAllPasses (std::array<Line, numAllPasses>& allPasses, float* samples, int n) noexcept
{
    static_assert (numAllPasses == 4);

    // None reads what it wrote in the same stretch.
    inStretches (allPasses[0], allPasses[1], allPasses[2], allPasses[3], n, true,
                 [samples] (float* p0, float* p1, float* p2, float* p3, int i, int len)
                 { allPassStretch (p0, p1, p2, p3, samples + i, len); });
}

// Processes in place, in runs of at most maxRun: with 300 samples and a maxRun of 128 the runs are
// 128, 128 and 44. A count of zero does nothing.
void LeanReverb::processStereo (float* left, float* right, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += maxRun)
    {
        const int n = juce::jmin (maxRun, numSamples - start);
        float* const l = left + start;
        float* const r = right + start;

        // Both sides' combs share this one mono input; their differing line lengths are what make
        // the two sums differ. It is taken before the mix overwrites l and r.
        for (int i = 0; i < n; ++i)
            combInput[(size_t) i] = (l[i] + r[i]) * gain;

        // The combs add to these sums, so the previous run's output has to be cleared first.
        std::fill (sumL.begin(), sumL.begin() + n, 0.0f);
        std::fill (sumR.begin(), sumR.begin() + n, 0.0f);

        runCombs<2 * groupsPerSide> (n);
        runAllPasses (allPass[0], sumL.data(), n);
        runAllPasses (allPass[1], sumR.data(), n);

        // Checked anew for each run. A 441-step glide starting with a run of 128 uses arrays for
        // four runs, ending 57 samples into the fourth, and fixed values after that.
        if (anyGlides ({ &dryGain, &wetGain1, &wetGain2 }))
        {
            fillFrom (dryGain, dry.data(), n);
            fillFrom (wetGain1, wet1.data(), n);
            fillFrom (wetGain2, wet2.data(), n);
            mixStereo<const float*> (l, r, sumL.data(), sumR.data(), dry.data(), wet1.data(), wet2.data(), n);
        }
        else
        {
            mixStereo (l, r, sumL.data(), sumR.data(), Fixed { dryGain.getTargetValue() },
                       Fixed { wetGain1.getTargetValue() }, Fixed { wetGain2.getTargetValue() }, n);
        }
    }
}

// Uses the left side's lines only. The right side's contents and positions stay as they are, and a
// later stereo call picks them up from there.
void LeanReverb::processMono (float* samples, int numSamples) noexcept
{
    for (int start = 0; start < numSamples; start += maxRun)
    {
        const int n = juce::jmin (maxRun, numSamples - start);
        float* const s = samples + start;

        // The single channel is scaled alone, whereas stereo adds two, so equal left and right
        // channels drive the combs twice as hard as the same signal in mono.
        for (int i = 0; i < n; ++i)
            combInput[(size_t) i] = s[i] * gain;

        std::fill (sumL.begin(), sumL.begin() + n, 0.0f);

        runCombs<groupsPerSide> (n);
        runAllPasses (allPass[0], sumL.data(), n);

        // Mono uses the first wet gain only; the second stays where it is.
        if (anyGlides ({ &dryGain, &wetGain1 }))
        {
            fillFrom (dryGain, dry.data(), n);
            fillFrom (wetGain1, wet1.data(), n);
            mixMono<const float*> (s, sumL.data(), dry.data(), wet1.data(), n);
        }
        else
        {
            mixMono (s, sumL.data(), Fixed { dryGain.getTargetValue() }, Fixed { wetGain1.getTargetValue() }, n);
        }
    }
}
} // namespace brakka
