#pragma once

#include <juce_dsp/juce_dsp.h>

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

    /** Makes the noise repeatable: seeds this oscillator's generator and, with
        seeds derived from it, every modulator's. Renders that must match sample
        for sample (tests, comparisons) use it; the plug-in never does. */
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

    float processSample (float pitchFactor) noexcept;

    /** Advances the phases of this oscillator and its modulators over
        numSamples exactly as processSample would, without making output.
        Noise draws are not made: noise is not repeatable between instances. */
    void skip (int numSamples, float pitchFactor) noexcept;

    float getPhase() const noexcept { return phase; }
    double getFrequency() const noexcept { return frequency; }
    double getRatio() const noexcept { return ratio; }
    double getAmplitude() const noexcept { return amplitude; }
    Waveform getWaveform() const noexcept { return waveform; }
    int getNumModulators() const noexcept { return (int) modulators.size(); }
    FmOscillator* getModulator (int index) const noexcept { return modulators[(size_t) index].get(); }

private:
    juce::dsp::ProcessSpec spec { 44100.0, 0, 0 };
    float phase = 0.0f;
    std::vector<std::unique_ptr<FmOscillator>> modulators;
    double frequency = 0.0;
    double ratio;
    double amplitude;
    Waveform waveform;
    juce::Random random;

    // 2π / sampleRate, rounded to float once per preparation
    float radiansPerSample = (float) ((double) twoPi / 44100.0);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FmOscillator)
};
} // namespace brakka
