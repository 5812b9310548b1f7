#pragma once

#include "SynthDrum.h"

namespace brakka
{
/** The rim shot: two sines near 450 Hz and 1.7 kHz (x Tune, up by Octave;
    High sets the upper one's level) with a very fast decay and a noise click,
    through a high-pass. */
class Rim final : public SynthDrum
{
public:
    explicit Rim (const ParameterSnapshot& settings) : SynthDrum (DrumId::rim, settings) {}

private:
    double decaySeconds (const ParameterSnapshot& s) const noexcept override
    {
        return std::fmax (s.get (DrumId::rim, rim::decay), s.get (DrumId::rim, rim::clickLength));
    }
    void updateSound() override;
    void startSound (float hitGain, int note) override;
    void renderSound (float* out, int n) noexcept override;
    bool soundFinished() const noexcept override { return body.finished() && click.finished(); }
    void resetSound() noexcept override;
    void flushTinyStates() noexcept override { highPass.flushTiny(); }

    Decay body, click;
    StateVariableFilter highPass;
    float phaseLow = 0.0f, phaseHigh = 0.0f, incrementLow = 0.0f, incrementHigh = 0.0f;
    float highLevel = 0.45f; // the upper sine's, against the lower one's 0.7
};

/** The clap: band-passed noise (Q sets the band's width) in four short
    bursts a spread apart, the last of which opens into a decaying tail. */
class Clap final : public SynthDrum
{
public:
    static constexpr int numBursts = 4;

    explicit Clap (const ParameterSnapshot& settings) : SynthDrum (DrumId::clap, settings) {}

private:
    double decaySeconds (const ParameterSnapshot& s) const noexcept override
    {
        return s.get (DrumId::clap, clap::decay) + numBursts * s.get (DrumId::clap, clap::spread);
    }
    void updateSound() override;
    void startSound (float hitGain, int note) override;
    void renderSound (float* out, int n) noexcept override;
    bool soundFinished() const noexcept override { return burstsLeft == 0 && burst.finished() && tail.finished(); }
    void resetSound() noexcept override;
    void flushTinyStates() noexcept override { bandPass.flushTiny(); }

    Decay burst, tail;
    StateVariableFilter bandPass;
    int burstsLeft = 0, untilNextBurst = 0, spreadSamples = 1;
    float peak = 0.0f, qGain = 1.0f;
};

/** The toms: a sine body whose pitch falls from above the tuning to it (at
    Body's level), with noise of its own length, through a low-pass (Tone).
    The note sets the pitch (45 plays at Tune), and up to three hits ring at
    once, so a fill does not cut itself off. */
class Tom final : public SynthDrum
{
public:
    static constexpr int maxRinging = 3;
    static constexpr int referenceNote = 45;

    explicit Tom (const ParameterSnapshot& settings) : SynthDrum (DrumId::tom, settings) {}

    /** The body's settled pitch for a note, in Hz. */
    static double pitchFor (double tune, int note) noexcept { return tune * std::exp2 ((note - referenceNote) / 12.0); }

private:
    struct Voice
    {
        HeldDecay amplitude;
        Decay pitchDrop, noise;
        float phase = 0.0f, increment = 0.0f, overtonePhase = 0.0f;
        float startExtra = 0.0f; // how much higher than a plain hit the pitch starts, as a fraction
        juce::uint32 startedAt = 0;
        bool fading = false;

        bool finished() const noexcept { return amplitude.finished() && noise.finished(); }
    };

    double decaySeconds (const ParameterSnapshot& s) const noexcept override
    {
        return std::fmax (s.get (DrumId::tom, tom::hold) + s.get (DrumId::tom, tom::decay),
                          s.get (DrumId::tom, tom::noiseDecay));
    }
    void updateSound() override;
    void startSound (float hitGain, int note) override;
    void renderSound (float* out, int n) noexcept override;
    bool soundFinished() const noexcept override;
    void resetSound() noexcept override;
    void flushTinyStates() noexcept override { lowPass.flushTiny(); }

    // One more voice than may ring: a hit past three fades the oldest out in
    // a few milliseconds while the new one starts in the spare.
    std::array<Voice, maxRinging + 1> voices;
    StateVariableFilter lowPass;
    juce::uint32 hitsStarted = 0;
    float bend = 0.0f, overtone = 1.5f, overtoneLevel = 0.0f, bodyLevel = 1.0f;
};

/** The cowbell: two squares near 540 and 800 Hz through a band-pass (Q sets
    its width), with a short strike (Strike long) and a longer ring. */
class Cowbell final : public SynthDrum
{
public:
    static constexpr std::array<float, 2> frequencies { 540.0f, 800.0f };

    explicit Cowbell (const ParameterSnapshot& settings) : SynthDrum (DrumId::cowbell, settings) {}

private:
    double decaySeconds (const ParameterSnapshot& s) const noexcept override
    {
        return std::fmax (s.get (DrumId::cowbell, cowbell::decay), s.get (DrumId::cowbell, cowbell::strike));
    }
    void updateSound() override;
    void startSound (float hitGain, int note) override;
    void renderSound (float* out, int n) noexcept override;
    bool soundFinished() const noexcept override { return strike.finished() && ring.finished(); }
    void resetSound() noexcept override;
    void flushTinyStates() noexcept override { bandPass.flushTiny(); }

    SquareBank<2> squares;
    Decay strike, ring;
    StateVariableFilter bandPass;
    float qGain = 1.0f;
};
} // namespace brakka
