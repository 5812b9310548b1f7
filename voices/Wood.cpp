#include "Wood.h"

#include "../dsp/PowerCurve.h"

#include <cmath>

ParameterList createWoodParameters()
{
    using namespace brakka;
    ParameterList list;
    list.push_back (makeFloatParameter (WoodIds::decay, "Wood Decay", 0.01f, 0.5f, 0.01f, 1.0f, 0.25f));
    list.push_back (makeFloatParameter (WoodIds::shape, "Wood Shape", 1.0f, 5.0f, 0.1f, 1.0f, 1.0f));
    list.push_back (makeFloatParameter (WoodIds::level, "Wood Level", 0.0f, 1.0f, 0.01f, 0.4f, 0.3f));
    list.push_back (makeFloatParameter (WoodIds::cutoff, "Wood Filter Cutoff", 10.0f, 7500.0f, 10.0f, 0.3f, 7500.0f));
    list.push_back (makeFloatParameter (WoodIds::fmRatioM1, "Wood FM Ratio M1", 0.5f, 16.0f, 0.5f, 1.0f, 5.0f));
    list.push_back (makeFloatParameter (WoodIds::fmRatioM2, "Wood FM Ratio M2", 0.5f, 16.0f, 0.5f, 1.0f, 0.5f));
    list.push_back (makeFloatParameter (WoodIds::reverb, "Wood Reverb", 0.0f, 1.0f, 0.01f, 1.0f, 0.3f));
    list.push_back (makeFloatParameter (WoodIds::reverbSize, "Wood Reverb Size", 0.0f, 1.0f, 0.01f, 1.0f, 0.3f));
    // Starts at its minimum, 60: an int parameter declared with a default below its
    // range would keep that out-of-range value as its own until first set.
    list.push_back (makeIntParameter (WoodIds::note, "Wood Note", 60, 72, 60));
    return list;
}

Wood::Wood (juce::AudioProcessorValueTreeState& tree)
    : DrumVoice (tree),
      oscillator1 (std::make_unique<FmOscillator> (1.0f, carrierAmplitude, FmOscillator::Waveform::Sine)),
      oscillator2 (std::make_unique<FmOscillator> (1.0f, carrierAmplitude, FmOscillator::Waveform::Sine)),
      modulator1 (new FmOscillator (5.0f, modulator1Depth, FmOscillator::Waveform::Sine)),
      modulator2 (new FmOscillator (0.5f, modulator2Depth, FmOscillator::Waveform::Sine)),
      decayParam (brakka::rawParameter (tree, WoodIds::decay)),
      shapeParam (brakka::rawParameter (tree, WoodIds::shape)),
      levelParam (brakka::rawParameter (tree, WoodIds::level)),
      cutoffParam (brakka::rawParameter (tree, WoodIds::cutoff)),
      fmRatioM1Param (brakka::rawParameter (tree, WoodIds::fmRatioM1)),
      fmRatioM2Param (brakka::rawParameter (tree, WoodIds::fmRatioM2)),
      reverbParam (brakka::rawParameter (tree, WoodIds::reverb)),
      reverbSizeParam (brakka::rawParameter (tree, WoodIds::reverbSize)),
      noteParam (brakka::rawParameter (tree, WoodIds::note))
{
    // The carriers own their modulators.
    oscillator1->addModulator (modulator1);
    oscillator2->addModulator (modulator2);

    envelopeParameters.attack = attackSeconds;
    envelopeParameters.decay = decayParam.load();
    envelopeParameters.sustain = 0.0f;
    envelopeParameters.release = releaseSeconds;
    envelope.setParameters (envelopeParameters);
}

void Wood::prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels)
{
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) maximumBlockSize, (juce::uint32) numChannels };
    rememberSpec (sampleRate, maximumBlockSize, numChannels);

    oscillator1->prepare (spec);
    oscillator2->prepare (spec);

    envelope.setSampleRate (sampleRate);

    prepareLevel (gain, spec, levelParam.load());

    // Filter and reverb start at the current settings (preparing them snaps
    // their glides), so a first hit sounds like every later one.
    ladderFilter.setMode (juce::dsp::LadderFilterMode::LPF24);
    ladderFilter.setCutoffFrequencyHz (cutoffParam.load());
    ladderFilter.setDrive (1.0f);
    ladderFilter.setResonance (0.0f);
    ladderFilter.prepare (spec);
    ladderFilter.setEnabled (true);

    reverbParameters.roomSize = reverbSizeParam.load();
    reverbParameters.damping = 0.4f;
    reverbParameters.wetLevel = reverbParam.load();
    reverbParameters.dryLevel = 1.0f - reverbParameters.wetLevel;
    reverbParameters.width = 0.2f;
    reverbParameters.freezeMode = 0.0f;
    reverb.setParameters (reverbParameters);
    reverb.setSampleRate (sampleRate);
    reverbGlide.start (reverbGlideSamples());
}

void Wood::updateParameters()
{
    envelopeParameters.decay = decayParam.load();

    // With sustain 0 the envelope recomputes a release rate of 0 and would cut a
    // running release off at once; the decay no longer matters by then anyway.
    if (! released)
        envelope.setParameters (envelopeParameters);

    gain.setGainLinear (levelParam.load());
    ladderFilter.setCutoffFrequencyHz (cutoffParam.load());
    modulator1->setRatio (fmRatioM1Param.load());
    modulator2->setRatio (fmRatioM2Param.load());

    const auto wet = reverbParam.load();
    const auto size = reverbSizeParam.load();

    if (! juce::exactlyEqual (wet, reverbParameters.wetLevel) || ! juce::exactlyEqual (size, reverbParameters.roomSize))
        reverbGlide.start (reverbGlideSamples());

    reverbParameters.roomSize = size;
    reverbParameters.wetLevel = wet;
    reverbParameters.dryLevel = 1.0f - wet;
    reverb.setParameters (reverbParameters);
}

void Wood::startNote (int midiNoteNumber, float, juce::SynthesiserSound*, int)
{
    if (midiNoteNumber != midiNote)
        return;

    wake();

    noteFrequency = (float) juce::MidiMessage::getMidiNoteInHertz ((int) noteParam.load());

    oscillator1->setFrequency (noteFrequency);
    oscillator2->setFrequency (noteFrequency);
    oscillator1->resetPhase();
    oscillator2->resetPhase();

    released = false;
    envelope.noteOn();

    // A new hit cuts the previous hit's reverberation.
    reverb.reset();
}

void Wood::stopNote (float, bool)
{
    // The note stays assigned; only the envelope is released.
    envelope.noteOff();
    released = true;
}

void Wood::renderChunk (juce::AudioBuffer<float>& output, int startSample, int n)
{
    updateParameters();

    auto block = prepareVoiceBuffer (output, n);
    const auto exponent = shapeParam.load();
    const auto numChannels = voiceBuffer.getNumChannels();

    // Up to the reverb every channel carries the same signal.
    auto mono = monoPart (block);
    const auto toneChannels = (int) mono.getNumChannels();
    float e = 0.0f;

    // The pitch is fixed for the whole hit.
    oscillator1->setFrequency (noteFrequency);
    oscillator2->setFrequency (noteFrequency);

    for (int i = 0; i < n; ++i)
    {
        e = envelope.getNextSample();

        const auto s1 = oscillator1->processSample (1.0f);
        const auto s2 = oscillator2->processSample (1.0f);
        const auto v = (s1 + s2) * shapedCurve (e, exponent);

        // The ladder runs in this loop (same samples, less waiting on its feedback).
        ladderFilter.advance();

        for (int ch = 0; ch < toneChannels; ++ch)
            voiceBuffer.setSample (ch, i, ladderFilter.filter (v, (size_t) ch));
    }

    lastEnvelope = e;
    spreadMonoPart (block);

    // With a single output channel the reverb runs its mono processing.
    if (numChannels >= 2)
        reverb.processStereo (voiceBuffer.getWritePointer (0), voiceBuffer.getWritePointer (1), n);
    else if (numChannels == 1)
        reverb.processMono (voiceBuffer.getWritePointer (0), n);

    gain.process (juce::dsp::ProcessContextReplacing<float> (block));

    addVoiceBufferTo (output, startSample, n);

    // The reverb's settings glide for 10 ms; stay awake until they have arrived.
    reverbGlide.advance (n);
    if (reverbGlide.isGliding())
        keepAwake();
}

void Wood::resetSource() noexcept
{
    envelope.reset();
    lastEnvelope = 0.0f;
    oscillator1->resetAllPhases();
    oscillator2->resetAllPhases();
}

void Wood::resetEffects() noexcept
{
    ladderFilter.reset();
    reverb.reset();
    gain.reset();
    parametersAtSleep = reverbParameters;
}

void Wood::wakeEffects() noexcept
{
    updateParameters();
    ladderFilter.reset();
    glideReverbAfterSleep (parametersAtSleep, reverbParameters, [this] (int n)
    {
        if (voiceBuffer.getNumChannels() >= 2)
            reverb.processStereo (voiceBuffer.getWritePointer (0), voiceBuffer.getWritePointer (1), n);
        else
            reverb.processMono (voiceBuffer.getWritePointer (0), n);
    });
}

void Wood::whileAsleep (int numSamples) noexcept
{
    // The modulators run at a steady pitch and their phases carry into the
    // next hit, so they keep turning while the rest of the voice sleeps.
    modulator1->setRatio (fmRatioM1Param.load());
    modulator2->setRatio (fmRatioM2Param.load());
    oscillator1->setFrequency (noteFrequency);
    oscillator2->setFrequency (noteFrequency);
    modulator1->skip (numSamples, 1.0f);
    modulator2->skip (numSamples, 1.0f);
}
