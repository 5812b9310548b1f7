#include "GlobalEffects.h"

namespace brakka
{
namespace
{
template <typename Block>
float peakOf (const Block& block) noexcept
{
    float peak = 0.0f;

    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        const auto range =
            juce::FloatVectorOperations::findMinAndMax (block.getChannelPointer (ch), (int) block.getNumSamples());
        peak = juce::jmax (peak, range.getEnd(), -range.getStart());
    }

    return peak;
}
} // namespace

GlobalEffects::GlobalEffects (const ParameterSnapshot& parameterSettings) : settings (parameterSettings) {}

void GlobalEffects::prepare (const juce::dsp::ProcessSpec& spec)
{
    delay.prepare (spec);
    // prepare keeps the lines' contents only when their size is unchanged
    delay.reset();

    filter.setMatchesReferenceRate (true);
    filter.setSpacesStages (true);
    filter.prepare (spec);
    filter.setMode (juce::dsp::LadderFilterMode::LPF24);
    filter.setDrive (1.0f);
    filter.setResonance (0.0f);
    filter.setCutoffFrequencyHz (20000.0f);

    // Start at the current cutoff and resonance instead of gliding to them
    // from 20 kHz, so the first block after preparation is already filtered.
    filter.setCutoffFrequencyHz (setting (global::cutoff));
    filter.setResonance (setting (global::resonance));
    filter.reset();

    saturationMixer.prepare (spec);
    saturationMixer.setMixingRule (juce::dsp::DryWetMixingRule::balanced);
    saturationMixer.setWetMixProportion (0.5f);

    // Start clean: the mixer's gains sit at the current saturation level from
    // the first sample instead of gliding there from the preparation default.
    saturationMixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, setting (global::saturation)));
    saturationMixer.reset();
    mixerSaturation = juce::jlimit (0.0f, 1.0f, setting (global::saturation));
    mixerGlide.start (0);

    isPrepared = true;
    sampleRate = (int) spec.sampleRate;
    sleeping = false;
    quietSamples = 0;
    holdSeconds = 0.0;
}

void GlobalEffects::updateParameters()
{
    // Asleep, the stages hold only silence and wait: they take the settings
    // when the chain wakes, as they would have taken them by then anyway.
    if (! sleeping)
        applySettings();

    updateSilenceLimits();
}

void GlobalEffects::applySettings()
{
    delay.setDelay ((float) sampleRate * setting (global::delay));
    delay.setLevel (setting (global::delayLevel));
    delay.setNumStages ((int) setting (global::delayFeedback));
    filter.setCutoffFrequencyHz (setting (global::cutoff));
    filter.setResonance (setting (global::resonance));

    const auto saturation = juce::jlimit (0.0f, 1.0f, setting (global::saturation));
    saturationMixer.setWetMixProportion (saturation);

    if (! juce::exactlyEqual (saturation, mixerSaturation))
    {
        // The mixer glides its gains for 50 ms; one more sample keeps the count safe.
        mixerSaturation = saturation;
        mixerGlide.start ((int) (0.05 * sampleRate) + 1);
    }
}

void GlobalEffects::updateSilenceLimits()
{
    // The most the chain can raise a steady signal: each echo stage adds its
    // wet share to its dry one, the ladder passes up to 1.03 at resonance 0 (and
    // more with resonance), and tanh never has a slope above 1.
    const auto level = setting (global::delayLevel);
    double gain = 1.03 * (1.0 + 3.0 * (double) setting (global::resonance));

    if (level > 0.0f)
        for (int i = 0; i < juce::jlimit (1, 10, (int) setting (global::delayFeedback)); ++i)
        {
            const auto wet = juce::jlimit (0.0, 1.0, (double) level / (i + 1.0));
            gain *= 2.0 * juce::jmin (0.5, 1.0 - wet) + 2.0 * juce::jmin (0.5, wet);
        }

    const auto s = (double) juce::jlimit (0.0f, 1.0f, setting (global::saturation));
    gain *= 2.0 * juce::jmin (0.5, 1.0 - s) + 2.0 * juce::jmin (0.5, s);

    constexpr double audibleLimit = 1.0e-6; // -120 dBFS
    voiceSilenceLimit = (float) juce::jmin ((double) silenceThreshold, audibleLimit / (2.0 * gain));
    // Asleep the chain passes its input on untouched instead of through a gain of at most "gain".
    inputSilenceLimit = (float) juce::jmin ((double) silenceThreshold, audibleLimit / (2.0 * (gain + 1.0)));
}

bool GlobalEffects::process (const juce::dsp::ProcessContextReplacing<float>& context, bool inputIsSilence)
{
    if (! options.silenceDetection)
    {
        runChain (context);
        return true;
    }

    // Asleep the chain passes its sub-threshold input on untouched.
    if (sleeping && inputIsSilence)
        return false;

    const auto numSamples = (int) context.getInputBlock().getNumSamples();
    const auto inputQuiet = inputIsSilence || peakOf (context.getInputBlock()) < inputSilenceLimit;

    if (sleeping)
    {
        if (inputQuiet)
            return false;

        // The state was cleared on going to sleep; the stages take the
        // settings they waited for, and the glides start at their targets.
        sleeping = false;
        applySettings();
        filter.reset();
        saturationMixer.reset();
        mixerGlide.start (0);
    }

    runChain (context);

    if (! inputQuiet)
    {
        quietSamples = 0;
        holdSeconds = 0.0;
        return true;
    }

    const auto outputPeak = peakOf (context.getOutputBlock());
    holdSeconds = juce::jmax (holdSeconds, holdSecondsNow());
    quietSamples = outputPeak < silenceThreshold ? quietSamples + numSamples : 0;

    if ((double) quietSamples >= holdSeconds * sampleRate)
    {
        sleeping = true;
        delay.reset();
        filter.reset();
        saturationMixer.reset();
        mixerGlide.start (0);
    }

    return true;
}

void GlobalEffects::reset() noexcept
{
    if (sleeping)
        applySettings();

    delay.reset();
    filter.reset();
    saturationMixer.reset();
    mixerGlide.start (0);
    sleeping = false;
    quietSamples = 0;
    holdSeconds = 0.0;
}

double GlobalEffects::holdSecondsNow() const noexcept
{
    // The echo lines, plus a few periods of the filter's cutoff for its ringing.
    const auto cutoff = juce::jmax (1.0f, setting (global::cutoff));
    return settleSeconds
           + MultiStageDelay::holdSeconds (setting (global::delayLevel), (int) setting (global::delayFeedback))
           + juce::jmin (3.0, 3.0 / (double) cutoff);
}

void GlobalEffects::runChain (const juce::dsp::ProcessContextReplacing<float>& context)
{
    delay.process (context);
    filter.process (context);
    saturationMixer.pushDrySamples (context.getInputBlock());

    if (! juce::exactlyEqual (mixerSaturation, 0.0f) || mixerGlide.isGliding())
        saturator.process (context);

    saturationMixer.mixWetSamples (context.getOutputBlock());
    mixerGlide.advance ((int) context.getOutputBlock().getNumSamples());
}
} // namespace brakka
