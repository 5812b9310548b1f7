#include "GlobalEffects.h"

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
    : parameters (tree),
      delayParam (brakka::rawParameter (tree, GlobalIds::delay)),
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
    filter.reset();

    saturationMixer.prepare (spec);
    saturationMixer.setMixingRule (juce::dsp::DryWetMixingRule::balanced);
    saturationMixer.setWetMixProportion (0.5f);

    // Start clean: the mixer's gains sit at the current saturation level from
    // the first sample instead of gliding there from the preparation default.
    saturationMixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, saturationParam.load()));
    saturationMixer.reset();

    isPrepared = true;
    sampleRate = (int) spec.sampleRate;
}

void GlobalEffects::updateParameters()
{
    delay.setDelay ((float) sampleRate * delayParam.load());
    delay.setLevel (delayLevelParam.load());
    delay.setNumStages ((int) delayFeedbackParam.load());
    filter.setCutoffFrequencyHz (cutoffParam.load());
    filter.setResonance (resonanceParam.load());
    saturationMixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, saturationParam.load()));
}

void GlobalEffects::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    delay.process (context);
    filter.process (context);
    saturationMixer.pushDrySamples (context.getInputBlock());
    saturator.process (context);
    saturationMixer.mixWetSamples (context.getOutputBlock());
}
