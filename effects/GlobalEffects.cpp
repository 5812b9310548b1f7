#include "GlobalEffects.h"

namespace
{
template <typename Block>
float peakOf (const Block& block) noexcept
{
    float peak = 0.0f;

    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (block.getChannelPointer (ch),
                                                                      (int) block.getNumSamples());
        peak = juce::jmax (peak, range.getEnd(), -range.getStart());
    }

    return peak;
}
} // namespace

ParameterList createGlobalEffectsParameters()
{
    using namespace brakka;
    ParameterList list;
    list.push_back (makeFloatParameter (GlobalIds::delay, "Global Delay", 0.0f, 1.0f, 0.01f, 0.4f, 0.0f));
    list.push_back (makeFloatParameter (GlobalIds::delayLevel, "Global Delay Level", 0.0f, 1.0f, 0.01f, 0.3f, 0.0f));
    list.push_back (makeIntParameter (GlobalIds::delayFeedback, "Global Delay Feedback", 0, 10, 1));
    list.push_back (makeFloatParameter (GlobalIds::cutoff, "Global Filter Cutoff", 1.0f, 20000.0f, 1.0f, 0.3f, 20000.0f));
    list.push_back (makeFloatParameter (GlobalIds::resonance, "Global Filter Resonance", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f));
    list.push_back (makeFloatParameter (GlobalIds::saturation, "Global Saturation", 0.0f, 1.0f, 0.01f, 0.4f, 0.0f));
    return list;
}

GlobalEffects::GlobalEffects (juce::AudioProcessorValueTreeState& tree)
    : delayParam (brakka::rawParameter (tree, GlobalIds::delay)),
      delayLevelParam (brakka::rawParameter (tree, GlobalIds::delayLevel)),
      delayFeedbackParam (brakka::rawParameter (tree, GlobalIds::delayFeedback)),
      cutoffParam (brakka::rawParameter (tree, GlobalIds::cutoff)),
      resonanceParam (brakka::rawParameter (tree, GlobalIds::resonance)),
      saturationParam (brakka::rawParameter (tree, GlobalIds::saturation))
{
}

void GlobalEffects::prepare (const juce::dsp::ProcessSpec& spec)
{
    delay.prepare (spec);
    // prepare keeps the lines' contents only when their size is unchanged
    delay.reset();

    filter.prepare (spec);
    filter.setMode (juce::dsp::LadderFilterMode::LPF24);
    filter.setDrive (1.0f);
    filter.setResonance (0.0f);
    filter.setCutoffFrequencyHz (20000.0f);

    // Start at the current cutoff and resonance instead of gliding to them
    // from 20 kHz, so the first block after preparation is already filtered.
    filter.setCutoffFrequencyHz (cutoffParam.load());
    filter.setResonance (resonanceParam.load());
    filter.reset();

    saturationMixer.prepare (spec);
    saturationMixer.setMixingRule (juce::dsp::DryWetMixingRule::balanced);
    saturationMixer.setWetMixProportion (0.5f);

    // Start clean: the mixer's gains sit at the current saturation level from
    // the first sample instead of gliding there from the preparation default.
    saturationMixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, saturationParam.load()));
    saturationMixer.reset();
    mixerSaturation = juce::jlimit (0.0f, 1.0f, saturationParam.load());
    mixerGlide.start (0);

    isPrepared = true;
    sampleRate = (int) spec.sampleRate;
    sleeping = false;
    quietSamples = 0;
    holdSeconds = 0.0;
}

void GlobalEffects::updateParameters()
{
    delay.setDelay ((float) sampleRate * delayParam.load());
    delay.setLevel (delayLevelParam.load());
    delay.setNumStages ((int) delayFeedbackParam.load());
    filter.setCutoffFrequencyHz (cutoffParam.load());
    filter.setResonance (resonanceParam.load());

    const auto saturation = juce::jlimit (0.0f, 1.0f, saturationParam.load());
    saturationMixer.setWetMixProportion (saturation);

    if (! juce::exactlyEqual (saturation, mixerSaturation))
    {
        // The mixer glides its gains for 50 ms; one more sample keeps the count safe.
        mixerSaturation = saturation;
        mixerGlide.start ((int) (0.05 * sampleRate) + 1);
    }

    // The most the chain can raise a steady signal: each echo stage adds its
    // wet share to its dry one, the ladder passes up to 1.03 at resonance 0 (and
    // more with resonance), and tanh never has a slope above 1.
    const auto level = delayLevelParam.load();
    double gain = 1.03 * (1.0 + 3.0 * (double) resonanceParam.load());

    if (level > 0.0f)
        for (int i = 0; i < juce::jlimit (1, 10, (int) delayFeedbackParam.load()); ++i)
        {
            const auto wet = juce::jlimit (0.0, 1.0, (double) level / (i + 1.0));
            gain *= 2.0 * juce::jmin (0.5, 1.0 - wet) + 2.0 * juce::jmin (0.5, wet);
        }

    const auto s = (double) juce::jlimit (0.0f, 1.0f, saturationParam.load());
    gain *= 2.0 * juce::jmin (0.5, 1.0 - s) + 2.0 * juce::jmin (0.5, s);

    constexpr double audibleLimit = 1.0e-6; // -120 dBFS
    voiceSilenceLimit = (float) juce::jmin ((double) DrumVoice::silenceThreshold, audibleLimit / (2.0 * gain));
    // Asleep the chain passes its input on untouched instead of through a gain of at most "gain".
    inputSilenceLimit = (float) juce::jmin ((double) DrumVoice::silenceThreshold, audibleLimit / (2.0 * (gain + 1.0)));
}

void GlobalEffects::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    if (! options.silenceDetection)
    {
        runChain (context);
        return;
    }

    const auto numSamples = (int) context.getInputBlock().getNumSamples();
    const auto inputQuiet = peakOf (context.getInputBlock()) < inputSilenceLimit;

    if (sleeping)
    {
        // Asleep the chain passes its sub-threshold input on untouched.
        if (inputQuiet)
            return;

        // The state was cleared on going to sleep; bring the glides to target.
        sleeping = false;
        filter.reset();
        saturationMixer.reset();
        mixerGlide.start (0);
    }

    runChain (context);

    if (! inputQuiet)
    {
        quietSamples = 0;
        holdSeconds = 0.0;
        return;
    }

    const auto outputPeak = peakOf (context.getOutputBlock());
    holdSeconds = juce::jmax (holdSeconds, holdSecondsNow());
    quietSamples = outputPeak < DrumVoice::silenceThreshold ? quietSamples + numSamples : 0;

    if ((double) quietSamples >= holdSeconds * sampleRate)
    {
        sleeping = true;
        delay.reset();
        filter.reset();
        saturationMixer.reset();
        mixerGlide.start (0);
    }
}

void GlobalEffects::reset() noexcept
{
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
    const auto cutoff = juce::jmax (1.0f, cutoffParam.load());
    return DrumVoice::settleSeconds
           + DrumVoice::echoHoldSeconds (delayLevelParam.load(), (int) delayFeedbackParam.load())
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
