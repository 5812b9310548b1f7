#include "Snare.h"

ParameterList createSnareParameters()
{
    using namespace brakka;
    ParameterList list;
    list.push_back (makeFloatParameter (SnareIds::decay, "Snare Decay", 0.01f, 0.5f, 0.01f, 1.0f, 0.25f));
    list.push_back (makeFloatParameter (SnareIds::shape, "Snare Shape", 1.0f, 5.0f, 0.1f, 1.0f, 1.0f));
    list.push_back (makeFloatParameter (SnareIds::level, "Snare Level", 0.0f, 1.0f, 0.01f, 0.4f, 0.3f));
    list.push_back (makeFloatParameter (SnareIds::drive, "Snare Drive", 1.0f, 10.0f, 1.0f, 1.0f, 2.0f));
    list.push_back (makeFloatParameter (SnareIds::noise, "Snare Noise", 0.0f, 0.25f, 0.00001f, 0.2f, 0.01f));
    list.push_back (makeFloatParameter (SnareIds::reverb, "Snare Reverb", 0.0f, 1.0f, 0.01f, 1.0f, 0.3f));
    list.push_back (makeFloatParameter (SnareIds::reverbSize, "Snare Reverb Size", 0.0f, 1.0f, 0.01f, 1.0f, 0.3f));
    list.push_back (makeFloatParameter (SnareIds::gateThreshold, "Snare Gate Threshold", -50.0f, -1.0f, 0.1f, 0.3f, -40.0f));
    list.push_back (makeIntParameter (SnareIds::note, "Snare Note", 36, 48, 45));
    list.push_back (makeFloatParameter (SnareIds::impact, "Snare Impact", 0.0001f, 1.0f, 0.0001f, 0.25f, 0.05f));
    list.push_back (makeFloatParameter (SnareIds::fm, "Snare FM", 0.0f, 1.0f, 0.001f, 0.25f, 0.5f));
    return list;
}

Snare::Snare (juce::AudioProcessorValueTreeState& tree)
    : DrumVoice (tree),
      mainOscillator (new FmOscillator (1.0f, 1.0f, FmOscillator::Waveform::Sine)),
      transientOscillator (new FmOscillator (1.0f, 0.1f, FmOscillator::Waveform::Noise)),
      toneGenerator (mainOscillator, transientOscillator),
      decayParam (brakka::rawParameter (tree, SnareIds::decay)),
      shapeParam (brakka::rawParameter (tree, SnareIds::shape)),
      levelParam (brakka::rawParameter (tree, SnareIds::level)),
      driveParam (brakka::rawParameter (tree, SnareIds::drive)),
      noiseParam (brakka::rawParameter (tree, SnareIds::noise)),
      reverbParam (brakka::rawParameter (tree, SnareIds::reverb)),
      reverbSizeParam (brakka::rawParameter (tree, SnareIds::reverbSize)),
      gateThresholdParam (brakka::rawParameter (tree, SnareIds::gateThreshold)),
      noteParam (brakka::rawParameter (tree, SnareIds::note)),
      impactParam (brakka::rawParameter (tree, SnareIds::impact)),
      fmParam (brakka::rawParameter (tree, SnareIds::fm))
{
    noiseModulator = new FmOscillator (1.0f, 0.3f, FmOscillator::Waveform::Noise);
    fmModulator = new FmOscillator (2.0f, 1.0f, FmOscillator::Waveform::Sine);

    mainOscillator->addModulator (fmModulator);
    mainOscillator->addModulator (noiseModulator);
}

void Snare::prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels)
{
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) maximumBlockSize, (juce::uint32) numChannels };
    rememberSpec (maximumBlockSize, numChannels);

    toneGenerator.prepare (spec);
    toneGenerator.setDecay (decayParam.load());

    gain.prepare (spec);
    gain.setGainLinear (0.4f);

    ladderFilter.prepare (spec);
    ladderFilter.setEnabled (true);
    ladderFilter.setMode (juce::dsp::LadderFilterMode::HPF12);
    ladderFilter.setDrive (1.0f);
    ladderFilter.setResonance (0.0f);
    ladderFilter.setCutoffFrequencyHz (150.0f);

    compressor.prepare (spec);
    compressor.setAttack (10.0f);
    compressor.setRelease (25.0f);
    compressor.setRatio (8.0f);
    compressor.setThreshold (-15.0f);

    limiter.prepare (spec);
    limiter.setThreshold (-2.0f);
    limiter.setRelease (25.0f);

    noiseGate.prepare (spec);
    noiseGate.setAttack (0.05f);
    noiseGate.setRelease (0.1f);
    noiseGate.setThreshold (-25.0f);
    noiseGate.setRatio (8.0f);

    reverbParameters.roomSize = 0.6f;
    reverbParameters.damping = 0.4f;
    reverbParameters.wetLevel = 0.3f;
    reverbParameters.dryLevel = 0.7f;
    reverbParameters.width = 0.2f;
    reverbParameters.freezeMode = 0.0f;
    reverb.setParameters (reverbParameters);
    reverb.prepare (spec);
}

void Snare::updateParameters()
{
    toneGenerator.setDecay (decayParam.load());
    noiseModulator->setAmplitude (noiseParam.load());
    fmModulator->setAmplitude (fmParam.load());
    toneGenerator.setShape (shapeParam.load());
    noiseGate.setThreshold (gateThresholdParam.load());
    gain.setGainLinear (levelParam.load());
    ladderFilter.setDrive (driveParam.load());

    const auto wet = reverbParam.load();
    reverbParameters.wetLevel = wet;
    reverbParameters.dryLevel = 1.0f - wet;
    reverbParameters.roomSize = reverbSizeParam.load();
    reverb.setParameters (reverbParameters);

    toneGenerator.setTransientDecay (impactParam.load());
}

void Snare::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int)
{
    if (midiNoteNumber != midiNote)
        return;

    // Every hit takes the body decay and click length current at its note-on.
    toneGenerator.setDecay (decayParam.load());
    toneGenerator.setTransientDecay (impactParam.load());

    toneGenerator.setFrequency (brakka::noteToHz ((int) noteParam.load()));
    toneGenerator.setLevel (velocity);
    toneGenerator.trigger();
}

void Snare::stopNote (float, bool allowTailOff)
{
    if (! allowTailOff)
        clearCurrentNote();
}

void Snare::renderChunk (juce::AudioBuffer<float>& output, int startSample, int n)
{
    updateParameters();

    auto block = prepareVoiceBuffer (output, n);
    const juce::dsp::ProcessContextReplacing<float> context (block);

    toneGenerator.process (context);
    ladderFilter.process (context);
    compressor.process (context);
    noiseGate.process (context);
    reverb.process (context);
    gain.process (context);
    limiter.process (context);

    addVoiceBufferTo (output, startSample, n);
}
