#pragma once

#include "ReferenceRate.h"
#include "WhiteNoise.h"

#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace brakka
{
/** One oscillator whose phase can be modulated by other oscillators.

    A modulator runs at the carrier's base frequency times its own ratio: setting
    the frequency passes the same base frequency down the modulator tree. Its
    output is added to the carrier's phase, so its amplitude is a phase
    deviation in radians.
*/
class FmOscillator final
{
public:
    enum class Waveform
    {
        Sine = 0,
        Square = 1,
        Noise = 2,
        Saw = 3
    };

    static constexpr float twoPi = 6.2831855f;
    static constexpr float pi = 3.1415927f;

    FmOscillator (float ratioToUse, float amplitudeToUse, Waveform waveformToUse);

    /** Appends a modulator and takes ownership of it. */
    void addModulator (FmOscillator* modulator);

    void prepare (const juce::dsp::ProcessSpec& newSpec);

    /** Sets the base frequency here and on every modulator, recursively. */
    void setFrequency (float hz) noexcept;
    void setRatio (float newRatio) noexcept { ratio = (double) newRatio; }
    void setAmplitude (float newAmplitude) noexcept { amplitude = (double) newAmplitude; }

    /** Seeds this oscillator's noise and, with seeds derived from it, every
        modulator's. The drums reseed at every hit, so renders repeat. */
    void seedNoise (juce::int64 seed) noexcept;

    /** Puts the phase back to 0; modulators are left alone. */
    void resetPhase() noexcept { phase = 0.0f; }

    /** Puts the phase of this oscillator and of every modulator back to 0. */
    void resetAllPhases() noexcept
    {
        phase = 0.0f;

        for (auto& m : modulators)
            m->resetAllPhases();
    }

    /** The next sample; what process() gives for a run of one. */
    float processSample (float pitchFactor) noexcept;

    /** Fills out[0, numSamples) with the next samples, the pitch factor of each
        read from pitchFactors (nullptr: 1 throughout). The modulator tree runs
        a run of samples at a time instead of a sample at a time, so the
        phases step in one tight loop and the waveforms are computed in another
        the compiler can vectorise. */
    void process (float* out, const float* pitchFactors, int numSamples) noexcept;

    /** The longest run process() computes at once (its buffers live on the stack). */
    static constexpr int maxRun = 128;

    /** sin (x) within a few float roundings for |x| up to several thousand,
        without a library call, so loops over it vectorise. Any finite x gives
        a value in [-1, 1] (a meaningless one once x's own rounding exceeds a
        turn); NaN and infinities give NaN. */
    static float sine (float x) noexcept
    {
        // Adding 1.5 * 2^23 rounds x / pi to the nearest integer k and leaves k's
        // parity in the lowest mantissa bit (this relies on strict float
        // arithmetic: no -ffast-math).
        constexpr float roundingOffset = 12582912.0f;
        const auto t = x * 0.31830987f + roundingOffset;
        const auto k = t - roundingOffset;

        // x - k pi with pi in three parts (Cody and Waite): while |k| < 2^12 the first
        // two products and the first difference are exact, so the reduction stays
        // as precise as the argument however far out FM pushes it.
        auto r = ((x - k * 3.1416015625f) + k * 8.9071691e-06f) + k * 1.7411031e-09f;

        // x / pi is rounded before k is, so r can pass pi/2 by a little; past the
        // exact range it grows. Bounding |r| by 2 keeps any finite x's result finite.
        // Done on the bits, since a float comparison would stop the loop from
        // vectorising; NaN passes through.
        constexpr std::int32_t twoBits = 0x40000000, infinityBits = 0x7f800000;
        std::int32_t rBits;
        std::memcpy (&rBits, &r, sizeof (rBits));
        const auto magnitude = rBits & 0x7fffffff;
        const auto beyond = (magnitude > twoBits) & (magnitude <= infinityBits);
        rBits = beyond ? ((rBits ^ magnitude) | twoBits) : rBits;
        std::memcpy (&r, &rBits, sizeof (r));

        // Minimax odd polynomial on [-pi/2, pi/2] (good a little beyond), leading
        // coefficient fixed at 1 so that small arguments keep their relative precision.
        const auto z = r * r;
        auto s = r + r * z * (-0.16666657f + z * (0.0083330173f + z * (-0.00019806615f + z * 2.6000548e-06f)));

        // sin (r + k pi) = (-1)^k sin (r)
        std::uint32_t kBits, sBits;
        std::memcpy (&kBits, &t, sizeof (kBits));
        std::memcpy (&sBits, &s, sizeof (sBits));
        sBits ^= kBits << 31;
        std::memcpy (&s, &sBits, sizeof (s));
        return s;
    }

    /** Advances the phases of this oscillator and its modulators over
        numSamples exactly as processSample would, without making output.
        Noise draws are not made: noise is not repeatable between instances.
        (A noise oscillator's own phase never moves: nothing reads it.) */
    void skip (int numSamples, float pitchFactor) noexcept;

    float getPhase() const noexcept { return phase; }
    double getFrequency() const noexcept { return frequency; }
    double getRatio() const noexcept { return ratio; }
    double getAmplitude() const noexcept { return amplitude; }
    Waveform getWaveform() const noexcept { return waveform; }
    int getNumModulators() const noexcept { return (int) modulators.size(); }
    FmOscillator* getModulator (int index) const noexcept { return modulators[(size_t) index].get(); }

private:
    void processRun (float* out, const float* pitchFactors, int numSamples) noexcept;

    juce::dsp::ProcessSpec spec { 44100.0, 0, 0 };
    float phase = 0.0f;
    std::vector<std::unique_ptr<FmOscillator>> modulators;
    double frequency = 0.0;
    double ratio;
    double amplitude;
    Waveform waveform;
    NoiseSource<NoiseSequence::juceRandom> noise;

    // 2π / sampleRate, rounded to float once per preparation
    float radiansPerSample = (float) ((double) twoPi / 44100.0);

    // Noise keeps its level per Hz at every rate (see noiseGainForRate), and
    // its band (see ReferenceBand).
    double noiseGain = 1.0;
    ReferenceBand noiseBand;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FmOscillator)
};
} // namespace brakka
