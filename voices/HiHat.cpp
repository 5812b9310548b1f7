/*
 * Turns note 42 into a decaying noise burst and mixes it into the output. The constructor binds
 * references to the tree's atomics, prepareToPlay sizes the stages, startNote arms and triggers
 * the generator, and renderChunk does the audio work. Each chunk first copies the current
 * parameter values into the stages, then runs generator and ladder, echo, gain and limiter in
 * place on a mono part of the scratch buffer. The result is spread to the other channels and added
 * to the output, so other voices already mixed there are kept.
 */
#include "HiHat.h"

ParameterList createHiHatParameters()
{
    using namespace brakka;
    ParameterList list;
    list.push_back (makeFloatParameter (HiHatIds::decay, "HiHat Decay", 0.01f, 1.0f, 0.01f, 1.0f, 0.15f));
    // The numbers are minimum, maximum, interval, skew and default. A skew below 1 gives low
    // values more of the knob's travel: with 0.4, the middle position gives 0.5^2.5, about 0.177,
    // which snaps to 0.18.
    list.push_back (makeFloatParameter (HiHatIds::level, "HiHat Level", 0.0f, 1.0f, 0.01f, 0.4f, 0.6f));
    list.push_back (makeFloatParameter (HiHatIds::shape, "HiHat Shape", 1.0f, 5.0f, 0.1f, 1.0f, 2.0f));
    list.push_back (makeFloatParameter (HiHatIds::drive, "HiHat Drive", 1.0f, 10.0f, 1.0f, 1.0f, 1.0f));
    list.push_back (makeFloatParameter (HiHatIds::noise, "HiHat Noise", 0.0f, 1.0f, 0.01f, 1.0f, 0.8f));
    list.push_back (makeFloatParameter (HiHatIds::delay, "HiHat Delay", 0.0f, 1.0f, 0.01f, 1.0f, 0.0f));
    list.push_back (makeFloatParameter (HiHatIds::delayLevel, "HiHat Delay Level", 0.0f, 1.0f, 0.01f, 0.4f, 0.0f));
    list.push_back (makeIntParameter (HiHatIds::delayFeedback, "HiHat Delay Feedback", 0, 10, 1));
    return list;
}

HiHat::HiHat (juce::AudioProcessorValueTreeState& tree)
    : DrumVoice (tree),
      // The transient oscillator is silent (amplitude 0); the generator always has two.
      toneGenerator (new FmOscillator (1.0f, 1.0f, FmOscillator::Waveform::Noise),
                     new FmOscillator (1.0f, 0.0f, FmOscillator::Waveform::Noise)),
      decayParam (brakka::rawParameter (tree, HiHatIds::decay)),
      levelParam (brakka::rawParameter (tree, HiHatIds::level)),
      shapeParam (brakka::rawParameter (tree, HiHatIds::shape)),
      driveParam (brakka::rawParameter (tree, HiHatIds::drive)),
      noiseParam (brakka::rawParameter (tree, HiHatIds::noise)),
      delayParam (brakka::rawParameter (tree, HiHatIds::delay)),
      delayLevelParam (brakka::rawParameter (tree, HiHatIds::delayLevel)),
      delayFeedbackParam (brakka::rawParameter (tree, HiHatIds::delayFeedback))
{
}

void HiHat::prepareToPlay (double newSampleRate, int maximumBlockSize, int numChannels)
{
    const juce::dsp::ProcessSpec spec { newSampleRate, (juce::uint32) maximumBlockSize, (juce::uint32) numChannels };
    rememberSpec (newSampleRate, maximumBlockSize, numChannels);

    toneGenerator.prepare (spec);
    toneGenerator.setDecay (decayParam.load());

    prepareLevel (gain, spec, levelParam.load());

    prepareLadder (ladderFilter, spec, juce::dsp::LadderFilterMode::HPF24, 500.0f);
    prepareLimiter (limiter, spec);

    delay.prepare (spec);
    // Kept because updateParameters needs it to turn the delay time into samples.
    sampleRate = (float) newSampleRate;
}

void HiHat::updateParameters()
{
    toneGenerator.setDecay (decayParam.load());
    toneGenerator.getMainOscillator().setAmplitude (noiseParam.load());
    toneGenerator.setShape (shapeParam.load());
    gain.setGainLinear (levelParam.load());
    ladderFilter.setDrive (driveParam.load());
    // The parameter is in seconds and the delay line counts samples: 0.25 at 44100 Hz becomes
    // 11025.
    delay.setDelay (delayParam.load() * sampleRate);
    delay.setLevel (delayLevelParam.load());
    delay.setNumStages ((int) delayFeedbackParam.load());
}

void HiHat::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int)
{
    // canPlaySound accepts every sound, so this test is what keeps the voice to its own note. Any
    // other note returns before anything is changed.
    if (midiNoteNumber != midiNote)
        return;

    wake();

    // Every hit takes the envelope length current at its note-on.
    toneGenerator.setDecay (decayParam.load());

    // Frequency and velocity are set before trigger(), so the hit starts with its own values and
    // not those of the last one. Note 42 gives about 92.5 Hz.
    toneGenerator.setFrequency ((float) juce::MidiMessage::getMidiNoteInHertz (midiNote));
    toneGenerator.setLevel (velocity);
    toneGenerator.trigger();
}

void HiHat::renderChunk (juce::AudioBuffer<float>& output, int startSample, int n)
{
    // Runs once per chunk, so a knob moved during a note is heard from the next chunk on.
    updateParameters();

    // The whole chain carries the same signal on every channel.
    auto block = prepareVoiceBuffer (output, n);
    auto chain = monoPart (block);
    const juce::dsp::ProcessContextReplacing<float> context (chain);

    // The ladder runs inside the tone generator's loop (same samples, less waiting).
    toneGenerator.processThrough (context, ladderFilter);
    // The echo comes before gain and limiter, so the level knob scales the repeats along with the
    // dry hit, and the limiter sees their sum.
    delay.process (context);
    gain.process (context);
    limiter.process (context);

    // Has to precede the mix, because addVoiceBufferTo reads a separate scratch channel for each
    // output channel.
    spreadMonoPart (block);
    addVoiceBufferTo (output, startSample, n);
}

// Stops the generator only; the echo's stored sound is cleared separately in resetEffects.
void HiHat::resetSource() noexcept { toneGenerator.stop(); }

void HiHat::resetEffects() noexcept
{
    ladderFilter.reset();
    delay.reset();
    gain.reset();
    limiter.reset();
}

