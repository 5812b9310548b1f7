#include "Snare.h"

#include "dsp/NoteToHz.h"

namespace brakka
{
Snare::Snare (const ParameterSnapshot& settings)
    : Drum (DrumId::snare, settings)
    , mainOscillator (new FmOscillator (1.0f, 1.0f, FmOscillator::Waveform::Sine))
    , transientOscillator (new FmOscillator (1.0f, defaultSnappy, FmOscillator::Waveform::Noise))
    , toneGenerator (mainOscillator, transientOscillator)
{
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
    toneGenerator.setDecay (setting (snare::decay));

    prepareLevel (gain, spec, setting (snare::level));

    prepareLadder (ladderFilter, spec, juce::dsp::LadderFilterMode::HPF12, 150.0f);
    prepareCompressor (compressor, spec);
    prepareLimiter (limiter, spec);

    noiseGate.prepare (spec);
    noiseGate.setAttack (0.05f);
    noiseGate.setRelease (0.1f);
    noiseGate.setThreshold (-25.0f);
    noiseGate.setRatio (8.0f);

    // The reverb starts at the current settings (preparing it snaps its
    // glides), so a first hit sounds like every later one.
    reverbParameters = reverbSettings (setting (snare::reverbSize), setting (snare::reverb));
    reverb.setParameters (reverbParameters);
    reverb.prepare (spec);
    reverbGlide.start (reverbGlideSamples (preparedRate));
}

void Snare::updateParameters()
{
    toneGenerator.setDecay (setting (snare::decay));
    // A brighter hit rattles more: more noise and FM on the body's phase.
    noiseModulator->setAmplitude (setting (snare::noise) * currentHit.brightness);
    fmModulator->setAmplitude (setting (snare::fm) * currentHit.brightness);
    toneGenerator.setShape (setting (snare::shape));
    compressor.setThreshold (setting (snare::compThreshold));
    toneGenerator.setPitchSweep (setting (snare::sweep));
    toneGenerator.setTransientGain (setting (snare::snappy) / defaultSnappy);
    noiseGate.setThreshold (setting (snare::gateThreshold));
    gain.setGainLinear (setting (snare::level));
    ladderFilter.setDrive (setting (snare::drive));

    moveReverb (reverb, reverbParameters, reverbGlide, preparedRate, setting (snare::reverbSize),
                setting (snare::reverb));

    toneGenerator.setTransientDecay (setting (snare::transientDecay) * currentHit.decay);

    // At its lowest the click passes as it always has.
    const auto wireTone = setting (snare::snappyTone);
    wiresFiltered = wireTone > minimumSnappyTone;
    if (wiresFiltered)
        wireFilter.setAsAtReferenceRate (wireTone * currentHit.brightness, 0.707, preparedRate);
}

void Snare::beginHit (float velocity, int)
{
    // Every hit takes the body decay and click length current at its note-on.
    toneGenerator.setDecay (setting (snare::decay) * currentHit.decay);
    toneGenerator.setTransientDecay (setting (snare::transientDecay) * currentHit.decay);

    toneGenerator.setPitchDecay (setting (snare::pitchDecay) * currentHit.decay);
    toneGenerator.setCurve (setting (snare::curve));

    // Octave lifts the note by whole octaves, up to a snare shell's pitch.
    const auto octave = setting (snare::octave);
    const auto noteHz = noteToHz ((int) setting (snare::note));
    toneGenerator.setFrequency ((octave > 0.0f ? noteHz * std::exp2 (octave) : noteHz) * currentHit.pitch);
    toneGenerator.setLevel (velocity);
    toneGenerator.trigger();
}

void Snare::renderChunk (juce::AudioBuffer<float>& output, int startSample, int n)
{
    updateParameters();

    // Up to the gate every channel carries the same signal; the stereo reverb
    // is where they part.
    auto block = prepareVoiceBuffer (output, n);
    auto chain = monoPart (block);
    const juce::dsp::ProcessContextReplacing<float> mono (chain);

    // The ladder runs inside the tone generator's loop (same samples, less
    // waiting), one step per sample for all channels: they carry the same signal.
    ladderFilter.runShared (chain.getNumChannels(),
                            [&] (auto& ladder)
                            {
                                if (! wiresFiltered)
                                {
                                    toneGenerator.processThrough (mono, ladder);
                                    return;
                                }

                                toneGenerator.processThrough (
                                    mono, ladder, [] (float*, int) noexcept {},
                                    [this] (float* click, int count) noexcept
                                    {
                                        for (int i = 0; i < count; ++i)
                                            click[i] = wireFilter.highPass (click[i]);
                                    });
                            });
    wireFilter.flushTiny();

    // The compressor and the gate step together, a sample at a time. Each
    // keeps its state per channel, so a channel at a time gives the same result.
    for (size_t ch = 0; ch < chain.getNumChannels(); ++ch)
    {
        auto* x = chain.getChannelPointer (ch);

        for (size_t i = 0; i < chain.getNumSamples(); ++i)
            x[i] = noiseGate.processSample ((int) ch, compressor.processSample ((int) ch, x[i]));
    }

    spreadMonoPart (block);
    const juce::dsp::ProcessContextReplacing<float> context (block);

    reverb.process (context);

    // The limiter after it would hide a NaN the reverb holds for good.
    resetIfNonFinite (block);

    applyLevel (gain, context.getOutputBlock());
    limiter.process (context);

    addVoiceBufferTo (output, startSample, n);

    // The reverb's settings glide for 10 ms; stay awake until they have arrived,
    // so a sleeping reverb is always at its target.
    reverbGlide.advance (n);
    if (reverbGlide.isGliding())
        keepAwake();
}

void Snare::resetSource() noexcept
{
    toneGenerator.stop();
    wireFilter.reset();
}

void Snare::resetEffects() noexcept
{
    ladderFilter.reset();
    compressor.reset();
    noiseGate.reset();
    reverb.reset();
    gain.reset();
    limiter.reset();
    parametersAtSleep = reverbParameters;
}

void Snare::wakeEffects() noexcept
{
    updateParameters();
    ladderFilter.reset();
    glideReverbAfterSleep (parametersAtSleep, reverbParameters, reverbGlideSamples (preparedRate), voiceBuffer,
                           [this] (int n)
                           {
                               auto block = juce::dsp::AudioBlock<float> (voiceBuffer).getSubBlock (0, (size_t) n);
                               reverb.process (juce::dsp::ProcessContextReplacing<float> (block));
                           });
}
} // namespace brakka
