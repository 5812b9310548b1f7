// The same drum at every sample rate: each drum's hits rendered at 48 kHz and
// at the other common rates, compared below 18 kHz in each render's own
// spectrum (energies per band, which need no resampling); and two bounces of
// the same notes are the same file.

#include "support/TestHelpers.h"

#include "offline/OfflineRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <iostream>

using namespace brakka;
using namespace brakka::test;

namespace
{
using Settings = std::vector<std::pair<const char*, float>>;

constexpr double unchecked = 1.0e9;

struct Case
{
    DrumId drum;
    const char* label;
    Settings settings;
    bool tonal; // one hit will do: it plays the same every time
    // The largest differences allowed: energy and bands in dB, and the
    // aliasing excess, checked where noise does not fill the spectrum.
    double energyLimit = 0.5, bandsLimit = 1.0, aliasingLimit = unchecked;
};

// Each drum at its defaults and at its extremes: highest tune, all metal, most noise.
const Case cases[] {
    { DrumId::kick, "defaults", {}, true, 0.5, 1.0, 1.0 },
    { DrumId::kick,
      "extremes",
      { { "KICK_NOTE", 36.0f }, { "KICK_NOISE", 0.25f }, { "KICK_IMPACT", 1.0f }, { "KICK_FM", 1.0f } },
      false },
    { DrumId::snare, "defaults", {}, false },
    { DrumId::snare, "extremes", { { "SNARE_NOTE", 48.0f }, { "SNARE_NOISE", 0.25f }, { "SNARE_FM", 1.0f } }, false },
    { DrumId::hiHat, "defaults", {}, false },
    { DrumId::hiHat, "extremes", { { "HIHAT_NOISE", 1.0f } }, false },
    // All metal above a high Tone, and the noise alone there. The bright
    // hat's own output copies 48 kHz's at every rate; its bands below 2 kHz in
    // the mix are the global ladder's saturating input, which at 48 kHz folds
    // the products of the hat's loud top octave back down to them. Above
    // 48 kHz those products stay above 24 kHz, and the bands come out quieter.
    { DrumId::hiHat, "metal", { { "HIHAT_METAL", 1.0f }, { "HIHAT_TONE", 8000.0f } }, true, 0.5, 1.0, 1.0 },
    { DrumId::hiHat, "bright", { { "HIHAT_TONE", 8000.0f } }, false, 0.5, 3.0 },
    { DrumId::wood, "defaults", {}, true, 0.5, 1.0, 1.0 },
    { DrumId::wood,
      "extremes",
      { { "WOOD_NOTE", 72.0f }, { "WOOD_FM_RATIO_M1", 16.0f }, { "WOOD_FM_RATIO_M2", 16.0f } },
      true,
      0.5,
      1.0,
      1.0 },
    { DrumId::rim, "defaults", {}, false },
    { DrumId::rim, "extremes", { { "RIM_TUNE", 2.0f }, { "RIM_TONE", 5000.0f } }, false },
    { DrumId::rim, "highest", { { "RIM_TUNE", 2.0f }, { "RIM_OCTAVE", 2.0f }, { "RIM_TONE", 5000.0f } }, false },
    { DrumId::clap, "defaults", {}, false },
    { DrumId::clap, "extremes", { { "CLAP_TONE", 5000.0f } }, false },
    { DrumId::tom, "defaults", {}, false },
    { DrumId::tom, "extremes", { { "TOM_TUNE", 400.0f }, { "TOM_NOISE", 0.5f } }, false },
    { DrumId::tom,
      "highest",
      { { "TOM_TUNE", 400.0f }, { "TOM_OCTAVE", 2.0f }, { "TOM_TONE", 16000.0f }, { "TOM_NOISE", 0.5f } },
      false },
    { DrumId::openHat, "defaults", {}, false },
    // All metal: the squares' highest partials stand alone above the high-pass,
    // where anything that folds back at 48 kHz (a hit's onset too) shows most.
    { DrumId::openHat, "extremes", { { "OPENHAT_METAL", 1.0f } }, true, 0.5, 1.0, 1.0 },
    { DrumId::crash, "defaults", {}, false },
    { DrumId::crash, "extremes", { { "CRASH_TUNE", 2.0f } }, false, 0.5, 1.0, 1.0 },
    { DrumId::ride, "defaults", {}, false },
    { DrumId::ride, "extremes", { { "RIDE_TUNE", 2.0f } }, false, 0.5, 1.0, 1.0 },
    { DrumId::cowbell, "defaults", {}, true, 0.5, 1.0, 1.0 },
    { DrumId::cowbell, "extremes", { { "COWBELL_TUNE", 2.0f } }, true, 0.5, 1.0, 1.0 },
};

constexpr double referenceRate = 48000.0;
constexpr double rates[] { 44100.0, 88200.0, 96000.0, 176400.0, 192000.0 };
constexpr double topHz = 18000.0;

// Noise is compared over many hits, so that chance evens out; a tonal sound
// plays the same at every hit, so one does. The first hit comes after a
// moment of silence, and the last rings out.
constexpr int noisyHits = 12;
constexpr double hitSpacing = 0.2, firstHit = 0.05, ringOut = 1.0;

juce::AudioBuffer<float> renderCase (const Case& c, double rate)
{
    BrakkaAudioProcessor p;

    for (auto [id, value] : c.settings)
    {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    juce::MidiMessageSequence notes;
    const auto hits = c.tonal ? 1 : noisyHits;

    for (int i = 0; i < hits; ++i)
        notes.addEvent (juce::MidiMessage::noteOn (1, describe (c.drum).note, 1.0f), firstHit + i * hitSpacing);

    RenderSettings settings;
    settings.sampleRate = rate;
    settings.numChannels = 1;
    settings.lengthSeconds = firstHit + hits * hitSpacing;
    settings.tailSeconds = ringOut;
    return renderOffline (p, notes, settings);
}

double dB (double ratio) { return 10.0 * std::log10 (std::max (ratio, 1.0e-30)); }

struct Measures
{
    double energyDb; // the energy below 18 kHz, against 48 kHz
    double bandsDb; // mean absolute third-octave band difference, 63 Hz to 16 kHz
    double aliasingDb; // how far the lower rate's spectrum lies above the higher's
};

Measures compare (const Spectrum& reference, const Spectrum& other, bool otherIsHigher)
{
    Measures m {};
    m.energyDb = dB (other.between (20.0, topHz) / reference.between (20.0, topHz));

    // Third-octave bands within 40 dB of the loudest.
    std::vector<std::pair<double, double>> bands;
    for (int k = -14; k <= 12; ++k)
    {
        const auto centre = 1000.0 * std::exp2 (k / 3.0);
        bands.emplace_back (reference.between (centre * std::exp2 (-1.0 / 6.0), centre * std::exp2 (1.0 / 6.0)),
                            other.between (centre * std::exp2 (-1.0 / 6.0), centre * std::exp2 (1.0 / 6.0)));
    }

    double loudest = 0.0;
    for (auto [r, o] : bands)
        loudest = std::max (loudest, r);

    double sum = 0.0;
    int counted = 0;
    for (auto [r, o] : bands)
        if (r > loudest * 1.0e-4)
        {
            sum += std::abs (dB (o / r));
            ++counted;
        }

    m.bandsDb = counted > 0 ? sum / counted : 0.0;

    // Aliasing: the energy in narrow bins, where the partials of a tonal sound
    // stand apart; the mean excess of the lower rate's render over the
    // higher's, over the bins within 60 dB of the loudest. (Further down, the
    // filters' warping near a low rate's Nyquist makes it quieter, not louder.)
    const auto& lower = otherIsHigher ? reference : other;
    const auto& higher = otherIsHigher ? other : reference;
    constexpr double binWidth = 20.0;
    std::vector<std::pair<double, double>> bins;
    double loudestBin = 0.0;

    for (double f = 100.0; f + binWidth <= topHz; f += binWidth)
    {
        bins.emplace_back (lower.between (f, f + binWidth), higher.between (f, f + binWidth));
        loudestBin = std::max (loudestBin, bins.back().second);
    }

    sum = 0.0;
    counted = 0;
    for (auto [l, h] : bins)
        if (h > loudestBin * 1.0e-6)
        {
            sum += std::max (0.0, dB (l / h));
            ++counted;
        }

    m.aliasingDb = counted > 0 ? sum / counted : 0.0;
    return m;
}
} // namespace

// One table over the drums and rates, printed whole and then checked.
TEST (Rates, EveryDrumSoundsTheSameAtEveryRate)
{
    std::cout << std::fixed << std::setprecision (2)
              << "drum      case      rate     energy dB  bands dB  aliasing dB\n";

    for (const auto& c : cases)
    {
        const Spectrum reference (renderCase (c, referenceRate), referenceRate);

        for (auto rate : rates)
        {
            const Spectrum other (renderCase (c, rate), rate);
            const auto m = compare (reference, other, rate > referenceRate);

            std::cout << std::left << std::setw (10) << describe (c.drum).name << std::setw (10) << c.label
                      << std::right << std::setw (6) << rate / 1000.0 << std::setw (12) << m.energyDb << std::setw (10)
                      << m.bandsDb << std::setw (13) << m.aliasingDb << "\n";

            const auto where =
                juce::String (describe (c.drum).name) + " " + c.label + " at " + juce::String (rate) + " Hz";
            EXPECT_LE (std::abs (m.energyDb), c.energyLimit) << where;
            EXPECT_LE (m.bandsDb, c.bandsLimit) << where;
            EXPECT_LE (m.aliasingDb, c.aliasingLimit) << where;
        }
    }
}

// A bounce of the same notes gives the same file: again from the same instance,
// and from a fresh one, at any rate.
TEST (Rates, TwoBouncesOfOneGrooveAreIdentical)
{
    const auto groove = makeFullGroove();

    for (auto rate : { 48000.0, 96000.0 })
    {
        RenderSettings settings;
        settings.sampleRate = rate;
        settings.tailSeconds = 1.0;

        BrakkaAudioProcessor first, second;
        const auto a = renderOffline (first, groove, settings);
        const auto again = renderOffline (first, groove, settings);
        const auto fresh = renderOffline (second, groove, settings);

        ASSERT_GT (peak (a), 0.1f);
        EXPECT_EQ (maxAbsDifference (a, again), 0.0f) << rate << " Hz, same instance";
        EXPECT_EQ (maxAbsDifference (a, fresh), 0.0f) << rate << " Hz, fresh instance";
    }
}
