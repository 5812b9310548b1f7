// The matcher: its distance, hit loading, the single-drum render against the
// plug-in's own, and matches that recover a drum's settings or beat the
// factory kits on real hits.

#include "kits/Kits.h"
#include "match/Distance.h"
#include "match/DrumRenderer.h"
#include "match/HitFile.h"
#include "match/Matcher.h"
#include "offline/OfflineRender.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <random>

using namespace brakka;

namespace
{
constexpr double rate = match::analysisRate;

std::vector<float> sine (double hz, double seconds, double decaySeconds, int delay = 0, float gain = 0.5f)
{
    std::vector<float> x ((size_t) (delay + (int) (seconds * rate)), 0.0f);

    for (size_t i = (size_t) delay; i < x.size(); ++i)
    {
        const auto t = (double) (i - (size_t) delay) / rate;
        x[i] = gain * (float) (std::sin (juce::MathConstants<double>::twoPi * hz * t) * std::exp (-t / decaySeconds));
    }

    return x;
}

ParameterSnapshot defaultKit() { return match::snapshotOfKit (getFactoryKits().front().values); }

juce::File writeWav (const juce::File& file, const std::vector<std::vector<float>>& channels, double sampleRate,
                     bool aiff = false)
{
    juce::AudioBuffer<float> b ((int) channels.size(), (int) channels[0].size());

    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        b.copyFrom (ch, 0, channels[(size_t) ch].data(), b.getNumSamples());

    file.deleteFile();
    std::unique_ptr<juce::AudioFormat> format;
    if (aiff)
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), sampleRate, (unsigned) b.getNumChannels(), 24, {}, 0));
    EXPECT_NE (writer, nullptr);
    stream.release();
    writer->writeFromAudioSampleBuffer (b, 0, b.getNumSamples());
    return file;
}

struct TempFolder
{
    juce::TemporaryFile temp;
    juce::File dir = temp.getFile();
    TempFolder() { dir.createDirectory(); }
    ~TempFolder() { dir.deleteRecursively(); }
};

// Zero crossings upwards per second, over a span.
double crossingRate (const std::vector<float>& x, size_t start, size_t end)
{
    int crossings = 0;
    for (size_t i = start + 1; i < end; ++i)
        crossings += x[i - 1] < 0.0f && x[i] >= 0.0f ? 1 : 0;
    return crossings * rate / (double) (end - start);
}
} // namespace

TEST (MatchDistance, IsZeroForTheSameHitWhateverItsDelayAndGain)
{
    const auto hit = sine (200.0, 0.5, 0.1);
    EXPECT_EQ (match::acceptanceDistance (hit, hit), 0.0f);
    // The onset aligns a delay away (to within the frames' grid), and each spectrogram is normalised to its own peak.
    EXPECT_LT (match::acceptanceDistance (hit, sine (200.0, 0.5, 0.1, 3000, 0.05f)), 0.25f);

    const match::MatchDistance distance (match::alignAtOnset (hit, match::comparedSamples));
    EXPECT_LT (distance (sine (200.0, 0.5, 0.1, 777, 0.1f)), 0.25f);
}

TEST (MatchDistance, GrowsWithPitchAndDecay)
{
    const auto hit = sine (200.0, 1.0, 0.1);
    const auto semitone = match::acceptanceDistance (hit, sine (200.0 * std::pow (2.0, 1.0 / 12.0), 1.0, 0.1));
    const auto octave = match::acceptanceDistance (hit, sine (400.0, 1.0, 0.1));
    const auto longer = match::acceptanceDistance (hit, sine (200.0, 1.0, 0.3));

    EXPECT_GT (semitone, 0.5f);
    EXPECT_GT (octave, semitone);
    EXPECT_GT (longer, 1.0f);
    // Against silence beyond the floor: the mean distance of the hit's cells from -60 dB.
    EXPECT_GT (match::acceptanceDistance (hit, std::vector<float> (48000, 0.0f)), 20.0f);
}

TEST (MatchDistance, OnsetIsFivePercentOfThePeakLessOneMillisecond)
{
    std::vector<float> x (10000, 0.0f);
    x[5000] = 0.04f; // below 5 % of the peak
    x[6000] = 0.06f;
    x[7000] = -1.0f;
    EXPECT_EQ (match::findOnset (x.data(), (int) x.size()), 6000 - 48);
    EXPECT_EQ (match::findOnset (x.data(), 0), 0);
}

// The analysis reads where a hit's 40 dB fall ends and how far down it is
// halfway through (its loudest 5 ms within 20 ms of there): 20 dB for a fall
// of steady dB, about 6 for a straight fall in amplitude; a click shorter than
// that window gives finite values.
TEST (MatchAnalysis, ReadsTheFallAndItsHalfway)
{
    struct Case
    {
        const char* what;
        std::vector<float> hit;
        double decaySeconds, halfwayDb, tolerance;
    };

    auto straight = sine (200.0, 0.4, 1.0e9);
    for (size_t i = 0; i < straight.size(); ++i)
        straight[i] *= (float) std::fmax (0.0, 1.0 - (double) i / (0.3 * rate));

    const std::vector<Case> cases {
        { "steady dB", sine (200.0, 1.5, 0.15), 0.15 * std::log (100.0), -20.0, 2.0 },
        { "straight", straight, 0.3, -6.0, 2.0 },
        { "click", sine (2000.0, 0.002, 1.0e9), 0.0, 0.0, 1.0e9 },
    };

    for (const auto& c : cases)
    {
        const auto a = match::analyseHit (c.hit);
        EXPECT_TRUE (std::isfinite (a.decaySeconds) && std::isfinite (a.halfwayDb)) << c.what;

        if (c.tolerance < 100.0)
        {
            EXPECT_NEAR (a.decaySeconds, c.decaySeconds, 0.02) << c.what;
            EXPECT_NEAR (a.halfwayDb, c.halfwayDb, c.tolerance) << c.what;
        }
    }
}

TEST (MatchHitFile, ResamplesAndMixesToMono)
{
    TempFolder t;
    // Stereo at 44.1 kHz, 1 kHz in both channels (opposite gains would cancel: use the same).
    std::vector<float> tone (44100);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * (double) i / 44100.0);

    for (bool aiff : { false, true })
    {
        juce::ScopedJuceInitialiser_GUI init;
        const auto file =
            writeWav (t.dir.getChildFile (aiff ? "tone.aiff" : "tone.wav"), { tone, tone }, 44100.0, aiff);
        match::Hit hit;
        juce::String error;
        ASSERT_TRUE (match::loadHit (file, hit, error)) << error;
        EXPECT_EQ (hit.fileChannels, 2);
        EXPECT_NEAR ((double) hit.samples.size(), 48000.0, 2.0);
        EXPECT_NEAR (crossingRate (hit.samples, 1000, 47000), 1000.0, 2.0);
        EXPECT_FALSE (hit.trimmed);

        float peak = 0.0f;
        for (size_t i = 1000; i < 47000; ++i)
            peak = std::max (peak, std::abs (hit.samples[i]));
        EXPECT_NEAR (peak, 0.5f, 0.01f);
    }
}

TEST (MatchHitFile, RefusesWhatIsNoHitAndKeepsTheFirstOfSeveral)
{
    TempFolder t;
    juce::ScopedJuceInitialiser_GUI init;
    match::Hit hit;
    juce::String error;

    EXPECT_FALSE (match::loadHit (t.dir.getChildFile ("missing.wav"), hit, error));
    EXPECT_TRUE (error.contains ("no such file"));

    t.dir.getChildFile ("text.wav").replaceWithText ("not audio at all");
    EXPECT_FALSE (match::loadHit (t.dir.getChildFile ("text.wav"), hit, error));
    EXPECT_TRUE (error.contains ("not an audio file"));

    writeWav (t.dir.getChildFile ("silent.wav"), { std::vector<float> (4800, 0.0f) }, 48000.0);
    EXPECT_FALSE (match::loadHit (t.dir.getChildFile ("silent.wav"), hit, error));
    EXPECT_TRUE (error.contains ("silent"));

    // Two hits half a second apart: the first is kept, up to the second's onset.
    auto two = sine (150.0, 1.0, 0.05);
    const auto second = sine (150.0, 0.5, 0.05);
    for (size_t i = 0; i < second.size(); ++i)
        two[24000 + i] += second[i];
    writeWav (t.dir.getChildFile ("two.wav"), { two }, 48000.0);
    ASSERT_TRUE (match::loadHit (t.dir.getChildFile ("two.wav"), hit, error)) << error;
    EXPECT_TRUE (hit.trimmed);
    EXPECT_NEAR ((double) hit.samples.size(), 24000.0 - 48.0, 60.0);

    // A ringing hit is one hit.
    writeWav (t.dir.getChildFile ("one.wav"), { sine (150.0, 1.0, 0.2) }, 48000.0);
    ASSERT_TRUE (match::loadHit (t.dir.getChildFile ("one.wav"), hit, error));
    EXPECT_FALSE (hit.trimmed);
}

TEST (MatchParameters, AreEverySoundParameterButTheLevelFromTheDeclarations)
{
    for (auto drum : allDrums)
    {
        const auto& d = describe (drum);
        const auto searched = match::searchedParameters (drum);
        EXPECT_EQ ((int) searched.size(), numSoundParameters (d) - 1) << d.name;

        for (auto p : searched)
        {
            EXPECT_NE (p, d.levelParameter);
            EXPECT_GE (p, 0);
            EXPECT_LT (p, numSoundParameters (d));
        }

        EXPECT_EQ (match::findDrumByName (juce::String (d.name).toUpperCase().replace (" ", "")), drum);
        EXPECT_EQ (match::findDrumByName (juce::String (" ") + d.name), drum);
    }

    EXPECT_FALSE (match::findDrumByName ("bongo"));
}

// The renderer the search uses plays exactly what the plug-in plays for one
// hit of the drum at velocity 127, as the mean of its two channels.
TEST (MatchRenderer, PlaysWhatTheProcessorPlays)
{
    juce::ScopedJuceInitialiser_GUI init;

    for (auto drum : allDrums)
    {
        BrakkaAudioProcessor processor;
        processor.loadKit (getFactoryKits().front());

        juce::MidiMessageSequence hit;
        hit.addEvent (juce::MidiMessage::noteOn (1, describe (drum).note, (juce::uint8) 127), 0.0);
        RenderSettings settings;
        settings.numChannels = 2;
        settings.lengthSeconds = 0.5;
        settings.tailSeconds = 0.0;
        const auto expected = renderOffline (processor, hit, settings);

        const auto got = match::renderHit (drum, defaultKit(), expected.getNumSamples());
        ASSERT_EQ ((int) got.size(), expected.getNumSamples());

        float worst = 0.0f;
        for (int i = 0; i < expected.getNumSamples(); ++i)
            worst = std::max (
                worst, std::abs (got[(size_t) i] - 0.5f * (expected.getSample (0, i) + expected.getSample (1, i))));

        // Mono where the drum sounds the same in mono: the same to -80 dB.
        EXPECT_LT (worst, 1.0e-4f) << describe (drum).name;
    }
}

namespace
{
match::MatchOptions smallBudget (double seconds, std::uint64_t seed = 1)
{
    match::MatchOptions o;
    o.seed = seed;
    o.budgetSeconds = seconds;
    o.threads = 2;
    o.stopAtDeadline = false; // the whole budget of renders, however busy the machine
    return o;
}
} // namespace

// Random settings of each drum, played by the instrument itself, are found
// again, within 1 dB on a small budget. The first four drums (seven to ten
// knobs, a compressor or reverb after the level) need far more renders than a
// test should spend, and the crash's tuning has a dip too narrow for a small
// budget to find: they stay out of the suite (see the README), and
// DISABLED_TheOthers runs them by hand on the default budget.
namespace
{
float recoveryDistance (DrumId drum, double budget)
{
    std::mt19937 random (7 + (unsigned) drum);
    auto target = defaultKit();
    const auto& d = describe (drum);

    for (int p = 0; p < numSoundParameters (d); ++p)
    {
        const auto& declaration = soundParameter (d, p);
        // On the knob's steps, as a host or the editor sets it.
        juce::NormalisableRange<float> range (declaration.minimum, declaration.maximum, declaration.interval,
                                              declaration.skew);
        target.set (
            drum, p,
            range.snapToLegalValue (range.convertFrom0to1 (0.15f + 0.7f * (float) random() / (float) random.max())));
    }

    const auto hit = match::renderHit (drum, target, match::comparedSamples);
    return match::matchDrum (hit, drum, defaultKit(), smallBudget (budget)).distance;
}

struct MatchRecovery : ::testing::TestWithParam<DrumId>
{
};
} // namespace

TEST_P (MatchRecovery, FindsRandomSettingsWithinOneDecibel)
{
    // The tom searches the most knobs of these (twelve); the ride's tuning has
    // dips that its six others hide on a small budget.
    const auto budget = GetParam() == DrumId::tom ? 48.0 : GetParam() == DrumId::ride ? 18.0 : 9.0;
    EXPECT_LT (recoveryDistance (GetParam(), budget), 1.0f) << describe (GetParam()).name;
}

INSTANTIATE_TEST_SUITE_P (LaterDrums, MatchRecovery,
                          ::testing::Values (DrumId::rim, DrumId::clap, DrumId::tom, DrumId::openHat, DrumId::ride,
                                             DrumId::cowbell),
                          [] (const auto& info)
                          { return juce::String (describe (info.param).name).removeCharacters (" ").toStdString(); });

TEST (MatchRecoveryByHand, DISABLED_TheOthers)
{
    for (auto drum : { DrumId::kick, DrumId::snare, DrumId::hiHat, DrumId::wood, DrumId::crash })
        EXPECT_LT (recoveryDistance (drum, 30.0), 1.0f) << describe (drum).name;
}

TEST (MatchRepeat, SameSeedSameKitOnAnyNumberOfThreads)
{
    const auto hit = sine (180.0, 0.6, 0.12);
    auto one = smallBudget (0.5, 5), other = smallBudget (0.5, 5);
    other.threads = 3;
    const auto a = match::matchDrum (hit, DrumId::tom, defaultKit(), one);
    const auto b = match::matchDrum (hit, DrumId::tom, defaultKit(), other);

    for (int i = 0; i < brakka::numLayoutParameters; ++i)
        EXPECT_EQ (a.values[i], b.values[i]) << i;

    EXPECT_EQ (a.distance, b.distance);
    EXPECT_EQ (a.evaluations, b.evaluations);
}

// Cancelled under way, a match stops within a few renders, judges nothing
// more and says so, with the base kit's values: what the editor's Cancel needs.
TEST (MatchCancel, StopsSoonAndSetsNothing)
{
    const auto hit = sine (180.0, 0.6, 0.12);
    const auto base = defaultKit();

    struct Case
    {
        const char* what;
        std::function<match::MatchResult (const match::MatchOptions&)> run;
        bool oneDrum;
    };
    const Case cases[] = {
        { "one drum", [&] (const match::MatchOptions& o) { return match::matchDrum (hit, DrumId::tom, base, o); },
          true },
        { "any drum", [&] (const match::MatchOptions& o) { return match::matchAnyDrum (hit, base, o); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::atomic<bool> cancel { false };
        std::atomic<int> renders { 0 };
        auto options = smallBudget (30.0);
        options.cancel = &cancel;
        options.progress = [&] (double)
        {
            if (++renders == 10)
                cancel = true;
        };

        const auto result = c.run (options);
        EXPECT_TRUE (result.cancelled);
        EXPECT_LT (renders.load(), 100) << "a 30 s budget is thousands of renders";
        if (c.oneDrum)
            for (int i = 0; i < brakka::numLayoutParameters; ++i)
                EXPECT_EQ (result.values[i], base[i]) << i;
    }
}

TEST (MatchRealHits, BeatTheClosestFactoryKit)
{
    juce::ScopedJuceInitialiser_GUI init;
    const juce::File folder (BRAKKA_MATCH_HITS);

    for (const auto& [file, drum] : { std::pair { "walter-odington__garage-city-snare-snappy.wav", DrumId::snare },
                                      std::pair { "cbeeching__hat-light.wav", DrumId::hiHat },
                                      std::pair { "menegass__noise-tom1.wav", DrumId::tom } })
    {
        match::Hit hit;
        juce::String error;
        ASSERT_TRUE (match::loadHit (folder.getChildFile (file), hit, error)) << error;

        const auto factory = match::closestFactoryKit (hit.samples, drum, 2);
        const auto result = match::matchDrum (hit.samples, drum, defaultKit(), smallBudget (3.0));
        EXPECT_LT (result.distance, factory.distance) << file;

        // The distance reported is what the matched values play.
        EXPECT_NEAR (match::distanceOf (hit.samples, drum, result.values), result.distance, 1.0e-4f);
        // The playing controls and the global chain stay as the kit has them.
        for (int p = 0; p < play::numPlayParameters; ++p)
            EXPECT_EQ (result.values.play (drum, p), defaultKit().play (drum, p));
        for (int p = 0; p < global::numGlobalParameters; ++p)
            EXPECT_EQ (result.values.global (p), defaultKit().global (p));
    }
}
