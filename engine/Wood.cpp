#include "Wood.h"

#include "dsp/PowerCurve.h"
#include "dsp/VelocityCurve.h"

namespace brakka
{
Wood::Wood (const ParameterSnapshot& settings)
    : Drum (DrumId::wood, settings)
    , oscillator1 (std::make_unique<FmOscillator> (1.0f, carrierAmplitude, FmOscillator::Waveform::Sine))
    , oscillator2 (std::make_unique<FmOscillator> (1.0f, carrierAmplitude, FmOscillator::Waveform::Sine))
    , modulator1 (new FmOscillator (5.0f, modulator1Depth, FmOscillator::Waveform::Sine))
    , modulator2 (new FmOscillator (0.5f, modulator2Depth, FmOscillator::Waveform::Sine))
{
    // The carriers own their modulators.
    oscillator1->addModulator (modulator1);
    oscillator2->addModulator (modulator2);

    envelopeParameters.attack = attackSeconds;
    envelopeParameters.decay = setting (wood::decay);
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

    prepareLevel (gain, spec, setting (wood::level));

    // Filter and reverb start at the current settings (preparing them snaps
    // their glides), so a first hit sounds like every later one.
    ladderFilter.setMatchesReferenceRate (true);
    ladderFilter.setMode (juce::dsp::LadderFilterMode::LPF24);
    ladderFilter.setCutoffFrequencyHz (setting (wood::cutoff));
    ladderFilter.setDrive (1.0f);
    ladderFilter.setResonance (0.0f);
    ladderFilter.prepare (spec);
    ladderFilter.setEnabled (true);

    reverbParameters = reverbSettings (setting (wood::reverbSize), setting (wood::reverb));
    reverb.setParameters (reverbParameters);
    reverb.setSampleRate (sampleRate);
    reverbGlide.start (reverbGlideSamples (preparedRate));
}

void Wood::updateParameters()
{
    envelopeParameters.decay = setting (wood::decay) * currentHit.decay;

    // With sustain 0 the envelope recomputes a release rate of 0 and would cut a
    // running release off at once; the decay no longer matters by then anyway.
    if (! released)
        envelope.setParameters (envelopeParameters);

    gain.setGainLinear (setting (wood::level) * hitLevel);
    ladderFilter.setCutoffFrequencyHz (setting (wood::cutoff) * currentHit.brightness);
    modulator1->setRatio (setting (wood::fmRatioM1));
    modulator2->setRatio (setting (wood::fmRatioM2));

    moveReverb (reverb, reverbParameters, reverbGlide, preparedRate, setting (wood::reverbSize),
                setting (wood::reverb));
}

void Wood::beginHit (float velocity, int)
{
    // The level stage carries the hit's level: by default every hit is full.
    hitLevel = levelForVelocity (velocity);
    noteFrequency = (float) juce::MidiMessage::getMidiNoteInHertz ((int) setting (wood::note)) * currentHit.pitch;

    oscillator1->setFrequency (noteFrequency);
    oscillator2->setFrequency (noteFrequency);
    oscillator1->resetPhase();
    oscillator2->resetPhase();

    released = false;
    envelope.noteOn();

    // A new hit cuts the previous hit's reverberation.
    reverb.reset();
}

void Wood::releaseHit()
{
    // Only the envelope is released: the hit fades out through it.
    envelope.noteOff();
    released = true;
}

void Wood::renderChunk (juce::AudioBuffer<float>& output, int startSample, int n)
{
    updateParameters();

    auto block = prepareVoiceBuffer (output, n);
    const auto exponent = setting (wood::shape);
    const auto numChannels = voiceBuffer.getNumChannels();

    // Up to the reverb every channel carries the same signal.
    auto mono = monoPart (block);
    const auto toneChannels = (int) mono.getNumChannels();
    float e = 0.0f;

    // The pitch is fixed for the whole hit.
    oscillator1->setFrequency (noteFrequency);
    oscillator2->setFrequency (noteFrequency);

    // The ladder runs in this loop (same samples, less waiting on its feedback),
    // one step per sample for all channels: they carry the same signal.
    ladderFilter.runShared ((size_t) toneChannels,
                            [&] (auto& ladder)
                            {
                                for (int start = 0; start < n; start += FmOscillator::maxRun)
                                {
                                    // The carriers fill a run at a time (their sines vectorise).
                                    const auto runLength = std::min (FmOscillator::maxRun, n - start);
                                    float s1[FmOscillator::maxRun], s2[FmOscillator::maxRun];
                                    oscillator1->process (s1, nullptr, runLength);
                                    oscillator2->process (s2, nullptr, runLength);

                                    for (int i = 0; i < runLength; ++i)
                                    {
                                        e = envelope.getNextSample();
                                        const auto v = (s1[i] + s2[i]) * shapedCurve (e, exponent);

                                        ladder.advance();

                                        for (int ch = 0; ch < toneChannels; ++ch)
                                            voiceBuffer.setSample (ch, start + i, ladder.filter (v, (size_t) ch));
                                    }
                                }
                            });

    lastEnvelope = e;
    spreadMonoPart (block);

    // With a single output channel the reverb runs its mono processing.
    if (numChannels >= 2)
        reverb.processStereo (voiceBuffer.getWritePointer (0), voiceBuffer.getWritePointer (1), n);
    else if (numChannels == 1)
        reverb.processMono (voiceBuffer.getWritePointer (0), n);

    applyLevel (gain, block);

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
    glideReverbAfterSleep (parametersAtSleep, reverbParameters, reverbGlideSamples (preparedRate), voiceBuffer,
                           [this] (int n)
                           {
                               if (voiceBuffer.getNumChannels() >= 2)
                                   reverb.processStereo (voiceBuffer.getWritePointer (0),
                                                         voiceBuffer.getWritePointer (1), n);
                               else
                                   reverb.processMono (voiceBuffer.getWritePointer (0), n);
                           });
}

void Wood::whileAsleep (int numSamples) noexcept
{
    // The modulators run at a steady pitch and their phases carry into the
    // next hit, so they keep turning while the rest of the voice sleeps.
    modulator1->setRatio (setting (wood::fmRatioM1));
    modulator2->setRatio (setting (wood::fmRatioM2));
    oscillator1->setFrequency (noteFrequency);
    oscillator2->setFrequency (noteFrequency);
    modulator1->skip (numSamples, 1.0f);
    modulator2->skip (numSamples, 1.0f);
}
} // namespace brakka
