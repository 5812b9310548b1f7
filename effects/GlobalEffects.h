#pragma once

#include "dsp/GlideCountdown.h"
#include "dsp/InlineLadder.h"
#include "dsp/MultiStageDelay.h"
#include "dsp/RenderOptions.h"
#include "instrument/ParameterSnapshot.h"

#include <juce_dsp/juce_dsp.h>

namespace brakka
{
/** The chain over the summed drums: multi-stage echo, 24 dB ladder low-pass,
    and a tanh saturation blended with the filtered signal.
*/
class GlobalEffects final
{
public:
    explicit GlobalEffects (const ParameterSnapshot& settings);

    /** Prepares (and clears) the whole chain. Runs on every preparation, so the
        echo time and cutoff follow the current rate and the buffers fit the
        current block size and channel count. */
    void prepare (const juce::dsp::ProcessSpec& spec);
    void updateParameters();

    /** Runs the chain in place. inputIsSilence says the caller knows the input
        is all zeros, which spares the look at it. Returns false when the chain
        slept through the block and left its input as it was. */
    bool process (const juce::dsp::ProcessContextReplacing<float>& context, bool inputIsSilence = false);

    /** Clears the echo, filter and mixer (after a NaN reached them); settings stay. */
    void reset() noexcept;

    /** Silence detection can be switched off (tests compare both ways). */
    void setRenderOptions (RenderOptions newOptions) noexcept { options = newOptions; }
    bool isSleeping() const noexcept { return sleeping; }

    /** How loud a voice may stay and still count as silent, for the current
        settings: -120 dBFS shared by two voices, divided by the most the echo,
        filter and saturation can raise a steady signal. Updated every block. */
    const float* getVoiceSilenceLimit() const noexcept { return &voiceSilenceLimit; }

    int getSampleRate() const noexcept { return sampleRate; }
    bool getIsPrepared() const noexcept { return isPrepared; }
    const MultiStageDelay& getDelay() const noexcept { return delay; }

private:
    void runChain (const juce::dsp::ProcessContextReplacing<float>& context);
    void applySettings();
    void updateSilenceLimits();
    double holdSecondsNow() const noexcept;

    static float saturate (float x) noexcept { return std::tanh (x); }

    bool isPrepared = false;
    int sampleRate = 0;
    MultiStageDelay delay;
    InlineLadder filter; // juce::dsp::LadderFilter's samples
    juce::dsp::WaveShaper<float, float (*) (float)> saturator { &GlobalEffects::saturate };
    juce::dsp::DryWetMixer<float> saturationMixer;

    float setting (int parameter) const noexcept { return settings.global (parameter); }

    const ParameterSnapshot& settings;

    // Silence detection: the chain sleeps once its input and output have been
    // below -126 dBFS for long enough that the echo lines and the filter hold
    // only silence, and wakes at the first block with sound in it.
    RenderOptions options;
    float voiceSilenceLimit = silenceThreshold;
    float inputSilenceLimit = silenceThreshold;
    bool sleeping = false;
    int quietSamples = 0;
    double holdSeconds = 0.0;

    // At saturation 0 the mixer's wet gain is exactly 0 once its glide is over,
    // and 0 * tanh f carries the same signed zero as 0 * f, so the tanh can be
    // left out with the output unchanged to the bit.
    float mixerSaturation = 0.0f;
    GlideCountdown mixerGlide;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalEffects)
};
} // namespace brakka
