/*
 * Turns a trigger note into a percussive hit built from two oscillators and a chain of effects.
 * prepareToPlay has to come first, since it gives the stages their sample rate; startNote then
 * sets up and triggers the tone generator, and renderChunk reloads the parameters, shapes one mono
 * part, spreads it over the channels and adds reverb, gain and limiting. reverbParameters is the
 * shared record of what the reverb was last told: updateParameters compares new values against it,
 * and resetEffects copies it so that wakeEffects can hand over both the old and the new settings.
 */
#include "Snare.h"

// The constructor looks up each of these ids in the tree, so a parameter removed here has to lose
// its reference member in Snare as well.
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
    // This is the pitch of the drum, not the key that plays it. The default, 45, has to stay
    // within 36 to 48.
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
    // addModulator hands both oscillators over to mainOscillator; the raw pointers are kept only
    // to change their amplitudes. The 0.3 and 1.0 given here last until the first
    // updateParameters, which replaces them with the noise and FM parameters.
    noiseModulator = new FmOscillator (1.0f, 0.3f, FmOscillator::Waveform::Noise);
    fmModulator = new FmOscillator (2.0f, 1.0f, FmOscillator::Waveform::Sine);

    mainOscillator->addModulator (fmModulator);
    mainOscillator->addModulator (noiseModulator);
}

void Snare::prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels)
{
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) maximumBlockSize, (juce::uint32) numChannels };
    rememberSpec (sampleRate, maximumBlockSize, numChannels);

    toneGenerator.prepare (spec);
    toneGenerator.setDecay (decayParam.load());

    prepareLevel (gain, spec, levelParam.load());

    prepareLadder (ladderFilter, spec, juce::dsp::LadderFilterMode::HPF12, 150.0f);
    prepareCompressor (compressor, spec);
    prepareLimiter (limiter, spec);

    noiseGate.prepare (spec);
    noiseGate.setAttack (0.05f);
    noiseGate.setRelease (0.1f);
    // Holds only until updateParameters puts the gate threshold parameter in its place, which
    // renderChunk does before it processes a sample.
    noiseGate.setThreshold (-25.0f);
    // Below the threshold the gate multiplies the distance by the ratio: a level 2 dB under comes
    // out 16 dB under.
    noiseGate.setRatio (8.0f);

    // The reverb starts at the current settings (preparing it snaps its
    // glides), so a first hit sounds like every later one.
    reverbParameters.roomSize = reverbSizeParam.load();
    reverbParameters.damping = 0.4f;
    reverbParameters.wetLevel = reverbParam.load();
    reverbParameters.dryLevel = 1.0f - reverbParameters.wetLevel;
    reverbParameters.width = 0.2f;
    reverbParameters.freezeMode = 0.0f;
    reverb.setParameters (reverbParameters);
    reverb.prepare (spec);
    reverbGlide.start (reverbGlideSamples());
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
    const auto size = reverbSizeParam.load();

    // Has to run before the assignments below, which overwrite the old values it compares with. An
    // unchanged pair leaves the countdown alone; restarting it on each chunk would keep the voice
    // awake for good.
    if (! juce::exactlyEqual (wet, reverbParameters.wetLevel) || ! juce::exactlyEqual (size, reverbParameters.roomSize))
        reverbGlide.start (reverbGlideSamples());

    reverbParameters.wetLevel = wet;
    reverbParameters.dryLevel = 1.0f - wet;
    reverbParameters.roomSize = size;
    reverb.setParameters (reverbParameters);

    toneGenerator.setTransientDecay (impactParam.load());
}

void Snare::startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int)
{
    // Leaving before wake() means that another drum's note neither wakes this voice nor disturbs a
    // hit that is still sounding.
    if (midiNoteNumber != midiNote)
        return;

    wake();

    // Every hit takes the body decay and click length current at its note-on.
    toneGenerator.setDecay (decayParam.load());
    toneGenerator.setTransientDecay (impactParam.load());

    // The pitch comes from the parameter, never from midiNoteNumber, which is 38 whenever this
    // line is reached.
    toneGenerator.setFrequency (brakka::noteToHz ((int) noteParam.load()));
    toneGenerator.setLevel (velocity);
    toneGenerator.trigger();
}

void Snare::renderChunk (juce::AudioBuffer<float>& output, int startSample, int n)
{
    updateParameters();

    // Up to the gate every channel carries the same signal; the stereo reverb
    // is where they part.
    auto block = prepareVoiceBuffer (output, n);
    // A view into block, not a copy: what the tone generator, compressor and gate write through it
    // is already in place when spreadMonoPart runs.
    auto chain = monoPart (block);
    const juce::dsp::ProcessContextReplacing<float> mono (chain);

    // The ladder runs inside the tone generator's loop (same samples, less waiting).
    toneGenerator.processThrough (mono, ladderFilter);

    // The compressor and the gate step together, a sample at a time.
    for (size_t i = 0; i < chain.getNumSamples(); ++i)
        for (size_t ch = 0; ch < chain.getNumChannels(); ++ch)
        {
            auto& x = chain.getChannelPointer (ch)[i];
            // Compressor first, then gate, each with its own state per channel. Interleaving them
            // gives the same result as two full passes, because the gate's output at sample i
            // depends only on compressed samples up to i.
            x = noiseGate.processSample ((int) ch, compressor.processSample ((int) ch, x));
        }

    spreadMonoPart (block);
    const juce::dsp::ProcessContextReplacing<float> context (block);

    reverb.process (context);

    // The limiter after it would hide a NaN the reverb holds for good.
    resetIfNonFinite (block);

    gain.process (context);
    limiter.process (context);

    addVoiceBufferTo (output, startSample, n);

    // The reverb's settings glide for 10 ms; stay awake until they have arrived,
    // so a sleeping reverb is always at its target.
    reverbGlide.advance (n);
    // Checked after this chunk has been counted off. With a glide of 480 samples and chunks of
    // 128, the voice is kept awake after the first three chunks and released after the fourth, at
    // 512.
    if (reverbGlide.isGliding())
        keepAwake();
}

void Snare::resetSource() noexcept { toneGenerator.stop(); }

void Snare::resetEffects() noexcept
{
    ladderFilter.reset();
    compressor.reset();
    noiseGate.reset();
    reverb.reset();
    gain.reset();
    limiter.reset();
    // The snapshot must not follow later changes to reverbParameters, or wakeEffects would find no
    // difference between the two.
    parametersAtSleep = reverbParameters;
}

void Snare::wakeEffects() noexcept
{
    // Comes first so that reverbParameters holds today's settings while parametersAtSleep still
    // holds the old ones. If reverb went from 0.3 to 0.6 during sleep, the wet/dry pairs passed on
    // below are 0.3/0.7 and 0.6/0.4.
    updateParameters();
    ladderFilter.reset();
    glideReverbAfterSleep (parametersAtSleep, reverbParameters, [this] (int n)
    {
        // The reverb runs in place on the first n samples of voiceBuffer, so n must not exceed its
        // length. Nothing is added to the output here.
        auto block = juce::dsp::AudioBlock<float> (voiceBuffer).getSubBlock (0, (size_t) n);
        reverb.process (juce::dsp::ProcessContextReplacing<float> (block));
    });
}
