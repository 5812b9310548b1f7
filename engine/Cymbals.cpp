/*
 * Synthesises the open hat, crash and ride by mixing a bank of squares with noise, shaping the mix
 * with envelopes and filtering it. updateSound turns settings into mix levels and filter
 * coefficients, startSound tunes the squares and starts the envelopes, and renderSound writes the
 * squares into out, then reworks that buffer in place. The first two read currentHit, so it must
 * already hold the new hit.
 */
#include "Cymbals.h"

namespace brakka
{
// Open hat -------------------------------------------------------------------

void OpenHat::updateSound()
{
    metal = setting (openHat::metal);
    low = setting (openHat::low);
    highPass.setAsAtReferenceRate (setting (openHat::tone) * currentHit.brightness, 0.707, rate());
    const auto lowPassHz = setting (openHat::lowPass);
    lowPassOn = lowPassHz < lowPassOffHz;
    if (lowPassOn)
        lowPass.setAsAtReferenceRate (lowPassHz * currentHit.brightness, 0.707, rate());
}

void OpenHat::startSound (float hitGain, int)
{
    squares.tune (metalFrequencies, currentHit.pitch, rate());
    envelope.start (hitGain, setting (openHat::decay) * currentHit.decay, setting (openHat::hold) * currentHit.decay,
                    rate());
    attack.start (1.0f, attackSeconds, rate());
    strikeLevel = setting (openHat::strike);
    // With Strike at 0.5, renderSound multiplies the level by about 1.5 at the onset and by about
    // 1.0005 after the 60 dB fall.
    strike.start (strikeLevel, strikeSeconds, rate());
}

void OpenHat::renderSound (float* out, int n) noexcept
{
    // The squares first, then the rest over them, a sample at a time.
    squares.process (out, n);

    for (int i = 0; i < n; ++i)
    {
        const auto source = metal * out[i] + (1.0f - metal) * noise.next();
        auto level = envelope.next();

        // The strike rides on the hit's own fall, so a choke ends it too.
        if (strikeLevel > 0.0f)
            level *= 1.0f + strike.next();

        const auto x = level * (1.0f - attack.next()) * source;
        out[i] = highPass.highPass (x);

        if (lowPassOn)
            out[i] = lowPass.lowPass (out[i]);

        // x is taken before both filters, so this puts back lows the high-pass removes.
        if (low > 0.0f)
            out[i] += low * x;
    }
}

void OpenHat::resetSound() noexcept
{
    envelope.stop();
    attack.stop();
    strike.stop();
    highPass.reset();
    lowPass.reset();
}

// Crash and ride -------------------------------------------------------------

void Cymbal::updateSound()
{
    const auto tune = setting (metal::tune) * currentHit.pitch;
    // The square root moves the band half as far as the pitch, in octaves: a tune of 4 takes the
    // crash's band from 3500 to 7000 Hz.
    bandPass.setAsAtReferenceRate (voicing.bandHz * std::sqrt (tune), voicing.bandQ, rate());
    highPass.setAsAtReferenceRate (setting (metal::tone) * currentHit.brightness, 0.707, rate());
    low = setting (metal::low);
    bellFilter.setAsAtReferenceRate (2500.0 * tune, 3.0, rate());
}

void Cymbal::startSound (float hitGain, int)
{
    squares.tune (metalFrequencies, setting (metal::tune) * currentHit.pitch, rate());
    envelope.start (hitGain, setting (metal::decay) * currentHit.decay, setting (metal::hold) * currentHit.decay,
                    rate());
    // 1 - attack rises from 0 to full in about half the Attack (by default a
    // millisecond: no click); the default as it always was, to the bit.
    const auto attackSeconds = setting (metal::attack);
    // 0.002f widened to double is not exactly 0.002, hence the separate literal.
    attack.start (1.0f, juce::exactlyEqual (attackSeconds, 0.002f) ? 0.002 : (double) attackSeconds, rate());

    if (voicing.bell > 0.0f)
        bellEnvelope.start (voicing.bell * hitGain, 0.35, rate());
}

void Cymbal::renderSound (float* out, int n) noexcept
{
    constexpr float makeUp = 1.5f;

    squares.process (out, n);

    for (int i = 0; i < n; ++i)
    {
        const auto metal = out[i];
        const auto source = voicing.metal * metal + voicing.noise * noise.next();
        const auto level = envelope.next() * (1.0f - attack.next());
        const auto body = highPass.highPass (bandPass.bandPass (level * source));
        // The bell filters the squares alone, and neither the attack nor makeUp scales it.
        const auto bell = bellEnvelope.finished() ? 0.0f : bellFilter.bandPass (bellEnvelope.next() * metal);
        out[i] = makeUp * body + bell;

        if (low > 0.0f)
            out[i] += low * level * source;
    }
}

void Cymbal::resetSound() noexcept
{
    // soundFinished waits for both this envelope and the bell's, so both must stop. The squares'
    // phases are left to resetOscillators.
    envelope.stop();
    attack.stop();
    bellEnvelope.stop();
    bandPass.reset();
    highPass.reset();
    bellFilter.reset();
}
} // namespace brakka
