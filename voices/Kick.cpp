/*
 * Synthesises the kick from two oscillators and two modulators, then mixes it into the output. The
 * constructor wires the oscillators together, prepareToPlay readies the stages, and startNote
 * fixes pitch, velocity and decay before triggering. renderChunk refreshes the parameters, runs
 * generator, ladder and gain over the chunk, then steps compressor and limiter together sample by
 * sample. The work is done on a mono part of the scratch buffer, which is spread over the channels
 * and added to the output at the end.
 */
#include "Kick.h"

ParameterList createKickParameters()
{
    using namespace brakka;
    ParameterList list;
    list.push_back (makeFloatParameter (KickIds::decay, "Kick Decay", 0.01f, 1.0f, 0.01f, 1.0f, 0.25f));
    list.push_back (makeFloatParameter (KickIds::shape, "Kick Shape", 1.0f, 5.0f, 0.1f, 1.0f, 1.0f));
    list.push_back (makeFloatParameter (KickIds::level, "Kick Level", 0.0f, 1.0f, 0.01f, 0.4f, 0.5f));
    list.push_back (makeFloatParameter (KickIds::drive, "Kick Drive", 1.0f, 10.0f, 1.0f, 1.0f, 1.0f));
    // The skew of 0.2 spreads the tiny values over most of the travel: the middle of the knob
    // gives 0.25 x 0.5^5, about 0.0078, not 0.125.
    list.push_back (makeFloatParameter (KickIds::noise, "Kick Noise", 0.0f, 0.25f, 0.00001f, 0.2f, 0.01f));
    // The default 33 is 55 Hz: 440 x 2^((33 - 69) / 12) = 440 / 8.
    list.push_back (makeIntParameter (KickIds::note, "Kick Note", 24, 36, 33));
    list.push_back (makeFloatParameter (KickIds::impact, "Kick Impact", 0.0001f, 1.0f, 0.0001f, 0.25f, 0.05f));
    list.push_back (makeFloatParameter (KickIds::fm, "Kick FM", 0.0f, 1.0f, 0.001f, 0.25f, 0.5f));
    return list;
}

Kick::Kick (juce::AudioProcessorValueTreeState& tree)
    : DrumVoice (tree),
      mainOscillator (new FmOscillator (1.0f, 1.0f, FmOscillator::Waveform::Sine)),
      transientOscillator (new FmOscillator (1.0f, 1.0f, FmOscillator::Waveform::Noise)),
      toneGenerator (mainOscillator, transientOscillator),
      decayParam (brakka::rawParameter (tree, KickIds::decay)),
      shapeParam (brakka::rawParameter (tree, KickIds::shape)),
      levelParam (brakka::rawParameter (tree, KickIds::level)),
      driveParam (brakka::rawParameter (tree, KickIds::drive)),
      noiseParam (brakka::rawParameter (tree, KickIds::noise)),
      noteParam (brakka::rawParameter (tree, KickIds::note)),
      impactParam (brakka::rawParameter (tree, KickIds::impact)),
      fmParam (brakka::rawParameter (tree, KickIds::fm))
{
    // The amplitudes given here are placeholders: updateParameters sets both from the noise and FM
    // parameters before the first chunk is rendered.
    noiseModulator = new FmOscillator (1.0f, 1.0f, FmOscillator::Waveform::Noise);
    fmModulator = new FmOscillator (2.0f, 1.0f, FmOscillator::Waveform::Sine);

    // The body's phase offset is the FM modulator plus the noise, in that order.
    mainOscillator->addModulator (fmModulator);
    mainOscillator->addModulator (noiseModulator);
}

void Kick::prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels)
{
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) maximumBlockSize, (juce::uint32) numChannels };
    rememberSpec (sampleRate, maximumBlockSize, numChannels);

    toneGenerator.prepare (spec);
    toneGenerator.setDecay (decayParam.load());

    prepareLevel (gain, spec, levelParam.load());

    prepareLadder (ladderFilter, spec, juce::dsp::LadderFilterMode::LPF24, 500.0f);
    prepareCompressor (compressor, spec);
    prepareLimiter (limiter, spec);
}

// Called at the start of each chunk, so these values follow the knobs while a note sounds. The
// pitch is not among them: it is read in startNote and stays fixed for the hit.
void Kick::updateParameters()
{
    toneGenerator.setDecay (decayParam.load());
    toneGenerator.setShape (shapeParam.load());
    gain.setGainLinear (levelParam.load());
    ladderFilter.setDrive (driveParam.load());
    noiseModulator->setAmplitude (noiseParam.load());
    fmModulator->setAmplitude (fmParam.load());
    transientOscillator->setAmplitude (impactParam.load());
    // The click's decay is tied to the body's at about a third of it: the default 0.25 gives
    // 0.0825. startNote uses the same factor, and the two must agree or the click's decay would
    // change at the first chunk.
    toneGenerator.setTransientDecay (decayParam.load() * 0.33f);
}

void Kick::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int)
{
    // The voice is offered every note, since canPlaySound accepts all sounds, and ignores those
    // that are not its own.
    if (midiNoteNumber != midiNote)
        return;

    wake();

    // Every hit takes the decay current at its note-on, also the first one.
    toneGenerator.setDecay (decayParam.load());
    toneGenerator.setTransientDecay (decayParam.load() * 0.33f);

    // The incoming note only selects the drum; the pitch comes from the note parameter, from 24
    // (about 32.7 Hz) to 36 (about 65.4 Hz).
    toneGenerator.setFrequency (brakka::noteToHz ((int) noteParam.load()));
    toneGenerator.setLevel (velocity);
    // Comes last, once decay, pitch and level for this hit are in place.
    toneGenerator.trigger();
}

void Kick::renderChunk (juce::AudioBuffer<float>& output, int startSample, int n)
{
    updateParameters();

    // The whole chain carries the same signal on every channel.
    auto block = prepareVoiceBuffer (output, n);
    auto chain = monoPart (block);
    const juce::dsp::ProcessContextReplacing<float> context (chain);

    // The ladder runs inside the tone generator's loop (same samples, less waiting).
    toneGenerator.processThrough (context, ladderFilter);
    // The gain sits ahead of the compressor, so raising the level also pushes the signal harder
    // into compressor and limiter instead of only making it louder.
    gain.process (context);

    // The compressor and the limiter step together, a sample at a time, so
    // their envelope loops overlap (same samples as one after the other).
    for (size_t i = 0; i < chain.getNumSamples(); ++i)
    {
        // Taken once per sample, outside the channel loop, so all channels of that sample get the
        // same volume.
        const auto volume = limiter.nextVolume();

        for (size_t ch = 0; ch < chain.getNumChannels(); ++ch)
        {
            auto& x = chain.getChannelPointer (ch)[i];
            // The inner call runs first, so the limiter works on the compressed sample. x is a
            // reference, so the result lands back in the scratch buffer.
            x = limiter.processSample ((int) ch, compressor.processSample ((int) ch, x), volume);
        }
    }

    // Fills the remaining scratch channels, which addVoiceBufferTo reads one by one for the output
    // channels.
    spreadMonoPart (block);
    addVoiceBufferTo (output, startSample, n);
}

void Kick::resetSource() noexcept { toneGenerator.stop(); }

// Clears what the filter, gain, compressor and limiter remember, so no trace of earlier sound
// carries over. The generator is left to resetSource.
void Kick::resetEffects() noexcept
{
    ladderFilter.reset();
    gain.reset();
    compressor.reset();
    limiter.reset();
}

