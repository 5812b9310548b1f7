#pragma once

#include "SynthDrum.h"

namespace brakka
{
/** The six square oscillators of the classic analogue cymbal, in Hz at Tune 1. */
inline constexpr std::array<float, 6> metalFrequencies { 205.3f, 304.4f, 369.6f, 522.7f, 540.0f, 800.0f };

/** The open hat: the metal and noise, mixed by Metal, through a high-pass
    (and a low-pass, when set), with a long decay and a short strike over its
    start. A closed or pedal hat chokes it in a few milliseconds. */
class OpenHat final : public SynthDrum
{
public:
    static constexpr double chokeSeconds = 0.003;

    /** The hit rises to full in a fraction of a millisecond: a hit that
        started at full level would be a step, whose spectrum folds back
        between the partials at 48 kHz however well the squares are
        band-limited. */
    static constexpr double attackSeconds = 0.0005;

    explicit OpenHat (const ParameterSnapshot& settings) : SynthDrum (DrumId::openHat, settings) {}

    void choke() noexcept override { envelope.setTime (chokeSeconds, rate()); }

private:
    double decaySeconds (const ParameterSnapshot& s) const noexcept override
    {
        return s.get (DrumId::openHat, openHat::hold) + s.get (DrumId::openHat, openHat::decay);
    }
    void updateSound() override;
    void startSound (float hitGain, int note) override;
    void renderSound (float* out, int n) noexcept override;
    bool soundFinished() const noexcept override { return envelope.finished(); }
    void resetSound() noexcept override;
    void flushTinyStates() noexcept override
    {
        highPass.flushTiny();
        lowPass.flushTiny();
    }
    void resetOscillators() noexcept override { squares.resetPhases(); }

    static constexpr float lowPassOffHz = 20000.0f;
    static constexpr double strikeSeconds = 0.03; // the strike's 60 dB fall

    SquareBank<6> squares;
    HeldDecay envelope;
    Decay attack, strike;
    StateVariableFilter highPass, lowPass;
    float metal = 0.0f, low = 0.0f, strikeLevel = 0.0f;
    bool lowPassOn = false;
};

/** The crash and the ride: the metal and noise, band- then high-passed, with a
    fast attack and a long decay. The ride is brighter and drier, with a short
    bell ping. */
class Cymbal final : public SynthDrum
{
public:
    struct Voicing
    {
        float metal, noise; // the source's mix
        float bandHz, bandQ; // the band-pass before the high-pass, at Tune 1
        float bell; // the bell ping's level (0: none)
    };

    static constexpr Voicing crash { 0.55f, 0.45f, 3500.0f, 0.6f, 0.0f };
    static constexpr Voicing ride { 0.8f, 0.2f, 6000.0f, 0.9f, 0.35f };

    Cymbal (DrumId drumId, const ParameterSnapshot& settings)
        : SynthDrum (drumId, settings), voicing (drumId == DrumId::ride ? ride : crash)
    {
    }

private:
    double decaySeconds (const ParameterSnapshot& s) const noexcept override
    {
        return s.get (id, metal::attack) + s.get (id, metal::hold) + s.get (id, metal::decay);
    }
    void updateSound() override;
    void startSound (float hitGain, int note) override;
    void renderSound (float* out, int n) noexcept override;
    bool soundFinished() const noexcept override { return envelope.finished() && bellEnvelope.finished(); }
    void resetSound() noexcept override;
    void flushTinyStates() noexcept override
    {
        bandPass.flushTiny();
        highPass.flushTiny();
        bellFilter.flushTiny();
    }
    void resetOscillators() noexcept override { squares.resetPhases(); }

    const Voicing voicing;
    SquareBank<6> squares;
    HeldDecay envelope;
    Decay attack, bellEnvelope;
    StateVariableFilter bandPass, highPass, bellFilter;
    float low = 0.0f; // the unfiltered source's level under the filters
};
} // namespace brakka
