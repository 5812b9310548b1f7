#include "Percussion.h"

namespace brakka
{
// Rim ------------------------------------------------------------------------

void Rim::updateSound() { highPass.setAsAtReferenceRate (setting (rim::tone) * currentHit.brightness, 0.707, rate()); }

void Rim::startSound (float hitGain, int)
{
    // Octave moves the pair up whole octaves, to a clave's pitch.
    const auto tune = setting (rim::tune) * currentHit.pitch * std::exp2 (setting (rim::octave));
    incrementLow = (float) std::fmin (0.45, 450.0 * tune / rate());
    incrementHigh = (float) std::fmin (0.45, 1700.0 * tune / rate());
    phaseLow = phaseHigh = 0.0f;
    highLevel = setting (rim::high);
    body.start (hitGain, setting (rim::decay) * currentHit.decay, rate());
    // The click's default length as it always was, to the bit.
    const auto clickLength = setting (rim::clickLength);
    click.start (setting (rim::click) * hitGain,
                 juce::exactlyEqual (clickLength, 0.004f) ? 0.004 : (double) clickLength, rate());
}

void Rim::renderSound (float* out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        const auto tone = 0.7f * sineOfPhase (phaseLow) + highLevel * sineOfPhase (phaseHigh);
        const auto x = body.next() * tone + click.next() * noise.next();

        phaseLow += incrementLow;
        phaseLow -= (float) (phaseLow >= 1.0f);
        phaseHigh += incrementHigh;
        phaseHigh -= (float) (phaseHigh >= 1.0f);

        out[i] = highPass.highPass (x);
    }
}

void Rim::resetSound() noexcept
{
    body.stop();
    click.stop();
    highPass.reset();
}

// Clap -----------------------------------------------------------------------

void Clap::updateSound()
{
    // The default as it always was, to the bit; a wider or narrower band keeps
    // about the same loudness of noise through it.
    const auto q = setting (clap::q);
    const auto plainQ = juce::exactlyEqual (q, 1.8f);
    bandPass.setAsAtReferenceRate (setting (clap::tone) * currentHit.brightness * currentHit.pitch,
                                   plainQ ? 1.8 : (double) q, rate());
    qGain = plainQ ? 1.0f : std::sqrt (q / 1.8f);
}

void Clap::startSound (float hitGain, int)
{
    peak = hitGain;
    burstsLeft = numBursts;
    // Zero makes the first burst start on the next sample rendered. The tail of an earlier hit
    // rings on until this hit's last burst restarts it.
    untilNextBurst = 0;
    // At least one sample: a spread of 0 would set the countdown to -1, which never meets 0 again,
    // and the later bursts and the tail would not start.
    spreadSamples = juce::jmax (1, (int) std::lround (setting (clap::spread) * rate()));
}

void Clap::renderSound (float* out, int n) noexcept
{
    // Band-passed noise is far quieter than its source; this brings the clap
    // up to the other drums' level.
    constexpr float makeUp = 4.0f;

    for (int i = 0; i < n; ++i)
    {
        if (burstsLeft > 0 && untilNextBurst-- == 0)
        {
            // Each burst falls by 60 dB before the next, so each is heard apart.
            burst.start (peak, (double) spreadSamples / rate(), rate());
            untilNextBurst = spreadSamples - 1;

            if (--burstsLeft == 0)
                tail.start (0.6f * peak, setting (clap::decay) * currentHit.decay, rate());
        }

        const auto x = (burst.next() + tail.next()) * noise.next();
        out[i] = makeUp * qGain * bandPass.bandPass (x);
    }
}

void Clap::resetSound() noexcept
{
    // Bursts still waiting must be dropped as well, or they would sound after the reset.
    burstsLeft = 0;
    burst.stop();
    tail.stop();
    bandPass.reset();
}

// Tom ------------------------------------------------------------------------

void Tom::updateSound()
{
    bend = setting (tom::bend);
    overtone = setting (tom::overtone);
    overtoneLevel = setting (tom::overtoneLevel);
    bodyLevel = setting (tom::body);
    lowPass.setAsAtReferenceRate ((double) setting (tom::tone) * currentHit.brightness, 0.707, rate());
}

void Tom::startSound (float hitGain, int note)
{
    // With three hits ringing, the oldest fades out in a few milliseconds.
    int ringing = 0;
    Voice* oldest = nullptr;

    for (auto& v : voices)
    {
        if (v.finished() || v.fading)
            continue;

        ++ringing;
        if (oldest == nullptr || v.startedAt < oldest->startedAt)
            oldest = &v;
    }

    if (ringing >= maxRinging && oldest != nullptr)
    {
        oldest->fading = true;
        oldest->amplitude.setTime (0.004, rate());
        oldest->noise.setTime (0.004, rate());
    }

    // A finished voice, else the quietest fading one.
    Voice* chosen = nullptr;

    for (auto& v : voices)
    {
        if (v.finished())
        {
            chosen = &v;
            break;
        }

        if (v.fading && (chosen == nullptr || v.amplitude.current() < chosen->amplitude.current()))
            chosen = &v;
    }

    if (chosen == nullptr)
        chosen = oldest != nullptr ? oldest : &voices[0];

    auto& v = *chosen;
    v.fading = false;
    v.phase = v.overtonePhase = 0.0f;
    // Octave lifts the tuning by whole octaves (at 0, Tune as it always was).
    const auto tune = setting (tom::tune) * std::exp2 (setting (tom::octave));
    v.increment = (float) std::fmin (0.2, pitchFor (tune, note) * currentHit.pitch / rate());
    v.startExtra = currentHit.startPitch - 1.0f;
    v.startedAt = ++hitsStarted;
    v.amplitude.start (hitGain, setting (tom::decay) * currentHit.decay, setting (tom::hold) * currentHit.decay,
                       rate());
    v.pitchDrop.start (1.0f, 0.12, rate());
    // The noise's default length as it always was, to the bit.
    const auto noiseDecay = setting (tom::noiseDecay);
    v.noise.start (hitGain * setting (tom::noise), juce::exactlyEqual (noiseDecay, 0.05f) ? 0.05 : (double) noiseDecay,
                   rate());
}

void Tom::renderSound (float* out, int n) noexcept
{
    std::fill (out, out + n, 0.0f);

    for (auto& v : voices)
    {
        if (v.finished())
            continue;

        // The overtone only where even its highest start stays below Nyquist.
        const auto overtoneOn =
            overtoneLevel > 0.0f
            && v.increment * overtone * (1.0f + bend) * (1.0f + std::fmax (0.0f, v.startExtra)) < 0.45f;

        for (int i = 0; i < n; ++i)
        {
            // The pitch starts up to an octave above (more for a harder hit,
            // when velocity moves the tone) and falls to the tuning.
            const auto drop = v.pitchDrop.next();
            const auto step = v.increment * (1.0f + bend * drop) * (1.0f + v.startExtra * drop);
            v.phase += step;
            v.phase -= (float) (v.phase >= 1.0f);
            auto body = sineOfPhase (v.phase);

            if (overtoneOn)
            {
                v.overtonePhase += step * overtone;
                v.overtonePhase -= std::floor (v.overtonePhase);
                body += overtoneLevel * sineOfPhase (v.overtonePhase);
            }

            out[i] += v.amplitude.next() * bodyLevel * body + v.noise.next() * noise.next();
        }
    }

    for (int i = 0; i < n; ++i)
        out[i] = lowPass.lowPass (out[i]);
}

bool Tom::soundFinished() const noexcept
{
    for (const auto& v : voices)
        if (! v.finished())
            return false;

    return true;
}

void Tom::resetSound() noexcept
{
    for (auto& v : voices)
    {
        v.amplitude.stop();
        v.noise.stop();
        v.pitchDrop.stop();
        v.fading = false;
    }

    lowPass.reset();
}

// Cowbell --------------------------------------------------------------------

void Cowbell::updateSound()
{
    const auto q = setting (cowbell::q);
    bandPass.setAsAtReferenceRate (setting (cowbell::tone) * currentHit.brightness, q, rate());
    qGain = juce::exactlyEqual (q, 2.5f) ? 1.0f : std::sqrt (q / 2.5f);
}

void Cowbell::startSound (float hitGain, int)
{
    squares.tune (frequencies, setting (cowbell::tune) * currentHit.pitch, rate());
    squares.resetPhases();
    // The strike's default length as it always was, to the bit.
    const auto strikeLength = setting (cowbell::strike);
    strike.start (0.6f * hitGain, juce::exactlyEqual (strikeLength, 0.05f) ? 0.05 : (double) strikeLength, rate());
    ring.start (0.4f * hitGain, setting (cowbell::decay) * currentHit.decay, rate());
}

void Cowbell::renderSound (float* out, int n) noexcept
{
    constexpr float makeUp = 1.6f;

    squares.process (out, n);

    for (int i = 0; i < n; ++i)
        out[i] = makeUp * qGain * bandPass.bandPass ((strike.next() + ring.next()) * out[i]);
}

void Cowbell::resetSound() noexcept
{
    strike.stop();
    ring.stop();
    bandPass.reset();
}
} // namespace brakka
