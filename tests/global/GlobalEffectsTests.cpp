#include "drums/DrumTestSupport.h"
#include "processor/ParameterSource.h"

#include <complex>

using namespace brakka;
using namespace brakka::test;

namespace
{
/** A global chain of its own, set through a processor's parameters and fed in
    blocks the way processBlock feeds it: settings read, then processed in place. */
struct Chain
{
    explicit Chain (double rate = 48000.0, int channels = 2, int block = 512)
        : sampleRate (rate), numChannels (channels), blockSize (block)
    {
    }

    void set (const char* id, float value)
    {
        auto* p = owner.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    void prepare()
    {
        source.read (settings);
        fx.prepare ({ sampleRate, (juce::uint32) blockSize, (juce::uint32) numChannels });
    }

    juce::AudioBuffer<float> run (juce::AudioBuffer<float> buffer)
    {
        juce::dsp::AudioBlock<float> whole (buffer);

        for (int pos = 0; pos < buffer.getNumSamples(); pos += blockSize)
        {
            auto block = whole.getSubBlock ((size_t) pos, (size_t) std::min (blockSize, buffer.getNumSamples() - pos));
            source.read (settings);
            fx.updateParameters();
            fx.process (juce::dsp::ProcessContextReplacing<float> (block));
        }

        return buffer;
    }

    BrakkaAudioProcessor owner; // only for its parameter tree
    ParameterSource source { owner.parameters };
    ParameterSnapshot settings;
    GlobalEffects fx { settings };
    double sampleRate;
    int numChannels, blockSize;
};

juce::AudioBuffer<float> sine (int channels, int numSamples, double hz, double rate, float amplitude)
{
    juce::AudioBuffer<float> b (channels, numSamples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            b.setSample (ch, i, amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * i / rate));
    return b;
}

juce::AudioBuffer<float> noise (int channels, int numSamples, float amplitude, juce::int64 seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> b (channels, numSamples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            b.setSample (ch, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));
    return b;
}

/** The chain's filter on its own: a 24 dB ladder low-pass at 20 kHz, settled. */
juce::AudioBuffer<float> lowPass20k (juce::AudioBuffer<float> buffer, double rate)
{
    juce::dsp::LadderFilter<float> filter;
    filter.prepare ({ rate, (juce::uint32) buffer.getNumSamples(), (juce::uint32) buffer.getNumChannels() });
    filter.setMode (juce::dsp::LadderFilterMode::LPF24);
    filter.setDrive (1.0f);
    filter.setResonance (0.0f);
    filter.setCutoffFrequencyHz (20000.0f);
    filter.reset();
    juce::dsp::AudioBlock<float> block (buffer);
    filter.process (juce::dsp::ProcessContextReplacing<float> (block));
    return buffer;
}
} // namespace

TEST (GlobalEffects, DefaultsLeaveOnlyThe20kHzLowPass)
{
    // Sample for sample the same as the lone filter: the echo and the
    // saturation add nothing.
    Chain chain;
    chain.prepare();
    const auto input = noise (2, 8192, 0.5f, 7);
    const auto out = chain.run (input);
    EXPECT_EQ (maxAbsDifference (out, lowPass20k (input, 48000.0)), 0.0f);
}

TEST (GlobalEffects, SaturationBlendsTheFilteredSignalWithItsTanh)
{
    // Balanced mixing: level s gives dry 2·min(1 - s, 0.5) and wet 2·min(s, 0.5).
    struct Case
    {
        float level, dry, wet;
    };

    const auto input = sine (2, 4096, 220.0, 48000.0, 2.0f);
    const auto filtered = lowPass20k (input, 48000.0);

    for (const auto& c : { Case { 0.0f, 1.0f, 0.0f }, Case { 0.25f, 1.0f, 0.5f }, Case { 0.5f, 1.0f, 1.0f },
                           Case { 1.0f, 0.0f, 1.0f } })
    {
        SCOPED_TRACE (testing::Message() << "saturation " << c.level);
        Chain chain;
        chain.set ("GLOBAL_SATURATION_LEVEL", c.level);
        chain.prepare();
        const auto out = chain.run (input);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                const auto f = filtered.getSample (ch, i);
                ASSERT_NEAR (out.getSample (ch, i), c.dry * f + c.wet * std::tanh (f), 2e-6f) << "sample " << i;
            }
    }
}

TEST (GlobalEffects, SaturationTurnedDownGlidesOutExactly)
{
    // Turned from 1 to 0 mid-stream, the mixer glides for 50 ms. The chain skips
    // the tanh once its wet gain is exactly 0; sample for sample it must match
    // a chain that always computes it, through the glide and after.
    constexpr int blockSize = 512, blocksBefore = 4, blocksAfter = 12;
    constexpr int splitAt = blockSize * blocksBefore;
    const auto input = noise (2, blockSize * (blocksBefore + blocksAfter), 0.8f, 11);

    Chain chain (48000.0, 2, blockSize);
    chain.set ("GLOBAL_SATURATION_LEVEL", 1.0f);
    chain.prepare();

    juce::AudioBuffer<float> before (2, splitAt), after (2, input.getNumSamples() - splitAt);

    for (int ch = 0; ch < 2; ++ch)
    {
        before.copyFrom (ch, 0, input, ch, 0, splitAt);
        after.copyFrom (ch, 0, input, ch, splitAt, after.getNumSamples());
    }

    const auto out1 = chain.run (before);
    chain.set ("GLOBAL_SATURATION_LEVEL", 0.0f);
    const auto out2 = chain.run (after);

    // The same stages from JUCE, never skipping anything.
    juce::AudioBuffer<float> reference (input);
    juce::dsp::LadderFilter<float> filter;
    juce::dsp::WaveShaper<float, float (*) (float)> shaper { [] (float x) { return std::tanh (x); } };
    juce::dsp::DryWetMixer<float> mixer;
    const juce::dsp::ProcessSpec spec { 48000.0, (juce::uint32) blockSize, 2 };
    filter.prepare (spec);
    filter.setMode (juce::dsp::LadderFilterMode::LPF24);
    filter.setDrive (1.0f);
    filter.setResonance (0.0f);
    filter.setCutoffFrequencyHz (20000.0f);
    filter.reset();
    mixer.prepare (spec);
    mixer.setMixingRule (juce::dsp::DryWetMixingRule::balanced);
    mixer.setWetMixProportion (1.0f);
    mixer.reset();

    juce::dsp::AudioBlock<float> whole (reference);

    for (int b = 0; b < blocksBefore + blocksAfter; ++b)
    {
        if (b == blocksBefore)
            mixer.setWetMixProportion (0.0f);

        auto block = whole.getSubBlock ((size_t) (b * blockSize), (size_t) blockSize);
        const juce::dsp::ProcessContextReplacing<float> context (block);
        filter.process (context);
        mixer.pushDrySamples (block);
        shaper.process (context);
        mixer.mixWetSamples (block);
    }

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < splitAt; ++i)
            ASSERT_EQ (out1.getSample (ch, i), reference.getSample (ch, i)) << "sample " << i;

        for (int i = 0; i < out2.getNumSamples(); ++i)
            ASSERT_EQ (out2.getSample (ch, i), reference.getSample (ch, splitAt + i)) << "sample " << splitAt + i;
    }

    // And the glide did happen: half-way through it the output is neither end.
    const auto mid = splitAt + 1200;
    const auto f = lowPass20k (input, 48000.0).getSample (0, mid);
    EXPECT_NE (reference.getSample (0, mid), f);
}

TEST (GlobalEffects, OneHertzCutoffRemovesNearlyEverything)
{
    // A fresh chain glides down from 20 kHz for 50 ms; whatever enters during
    // the glide lingers in the filter at a 1 Hz pace, so let it settle on
    // silence first. What remains is the filter's own rounding, near -50 dB.
    struct Case
    {
        const char* name;
        juce::AudioBuffer<float> input;
    };

    for (auto& c :
         { Case { "100 Hz", sine (2, 48000, 100.0, 48000.0, 0.5f) }, Case { "noise", noise (2, 48000, 0.5f, 11) } })
    {
        Chain chain;
        chain.set ("GLOBAL_CUTOFF", 1.0f);
        chain.prepare();

        juce::AudioBuffer<float> silence (2, 4800);
        silence.clear();
        chain.run (silence);

        const auto out = chain.run (c.input);
        EXPECT_LT (rms (out, 0), 0.01f * rms (c.input, 0)) << c.name;
    }
}

TEST (GlobalEffects, EveryPreparationSetsTheRateChannelsAndACleanState)
{
    // The processor re-prepares its chain each time. A one-second echo at full
    // level is one second of samples at the latest rate, on every channel; an
    // echo still pending from before the preparation would arrive early; and
    // a 1 kHz cutoff stays at 1 kHz. There the four one-pole stages give 1/4
    // at -180°; the ladder's feedback at zero resonance (0.4) and its output
    // gain (1.2) make that 1.44 · 0.25 / (1 - 0.4 · 0.25) = 0.4, or -7.96 dB.
    struct Prep
    {
        double rate;
        int channels, block;
    };

    const std::vector<std::vector<Prep>> sequences {
        { { 44100.0, 2, 512 } },
        { { 44100.0, 2, 512 }, { 96000.0, 2, 512 } },
        { { 96000.0, 2, 512 }, { 44100.0, 2, 512 } },
        { { 48000.0, 1, 64 }, { 48000.0, 2, 1024 } },
    };

    for (const auto& sequence : sequences)
    {
        const auto& last = sequence.back();
        SCOPED_TRACE (testing::Message() << sequence.size() << " preparation(s), last at " << last.rate << " Hz, "
                                         << last.channels << " channel(s)");
        Rig rig (sequence.front().rate, sequence.front().channels, sequence.front().block);
        rig.setParameter ("GLOBAL_DELAY", 1.0f);
        rig.setParameter ("GLOBAL_DELAY_LEVEL", 1.0f);
        auto& fx = rig.processor().getEngine().getGlobalEffects();

        auto run = [&] (juce::AudioBuffer<float>& buffer)
        {
            juce::dsp::AudioBlock<float> whole (buffer);
            for (int pos = 0; pos < buffer.getNumSamples(); pos += rig.blockSize())
            {
                auto block =
                    whole.getSubBlock ((size_t) pos, (size_t) std::min (rig.blockSize(), buffer.getNumSamples() - pos));
                rig.processor().readParameters();
                fx.updateParameters();
                fx.process (juce::dsp::ProcessContextReplacing<float> (block));
            }
        };

        auto impulse = [] (int channels, int numSamples)
        {
            juce::AudioBuffer<float> b (channels, numSamples);
            b.clear();
            for (int ch = 0; ch < channels; ++ch)
                b.setSample (ch, 0, 1.0f);
            return b;
        };

        for (size_t i = 1; i < sequence.size(); ++i)
        {
            // Leave an echo half-way along its line, then prepare again.
            auto pending = impulse (rig.numChannels(), (int) rig.sampleRate() / 2);
            run (pending);
            rig.prepare (sequence[i].rate, sequence[i].channels, sequence[i].block);
        }

        const auto oneSecond = (int) last.rate;
        EXPECT_EQ (fx.getSampleRate(), oneSecond);

        auto echo = impulse (last.channels, oneSecond + 100);
        run (echo);
        for (int ch = 0; ch < last.channels; ++ch)
        {
            juce::AudioBuffer<float> one (echo.getArrayOfWritePointers() + ch, 1, echo.getNumSamples());
            EXPECT_EQ (firstNonSilent (one), oneSecond) << "channel " << ch;
            // Above 48 kHz the chain keeps to 48 kHz's band, so a band-limited
            // impulse's peak falls as the rate rises.
            EXPECT_GT (peak (one, oneSecond, oneSecond + 4), 0.2f * (float) (48000.0 / std::max (48000.0, last.rate)))
                << "channel " << ch;
        }

        rig.setParameter ("GLOBAL_DELAY_LEVEL", 0.0f);
        rig.setParameter ("GLOBAL_CUTOFF", 1000.0f);
        auto tone = sine (last.channels, (int) (last.rate * 0.3), 1000.0, last.rate, 0.05f);
        const auto in = rms (tone, 0, (int) (last.rate * 0.1), tone.getNumSamples());
        run (tone);
        const auto gain = toDecibels (rms (tone, 0, (int) (last.rate * 0.1), tone.getNumSamples()) / in);
        EXPECT_NEAR (gain, toDecibels (0.4), 0.3f);
    }
}

TEST (GlobalEffects, SettingsChangedWhileAsleepTakeHoldOnWaking)
{
    // Asleep, the chain's state is cleared and its stages wait for settings.
    // Woken by a burst after the settings moved, it must play the burst as a
    // chain freshly prepared with those settings does, to the bit.
    Chain slept;
    slept.set ("GLOBAL_DELAY", 0.05f);
    slept.set ("GLOBAL_DELAY_LEVEL", 0.3f);
    slept.set ("GLOBAL_SATURATION_LEVEL", 0.2f);
    slept.prepare();

    const auto burst = noise (2, 4800, 0.5f, 3);
    slept.run (burst);

    juce::AudioBuffer<float> silence (2, 512 * 800);
    silence.clear();
    slept.run (silence);
    ASSERT_TRUE (slept.fx.isSleeping());

    Chain fresh;
    const std::pair<const char*, float> moved[] {
        { "GLOBAL_DELAY", 0.12f },    { "GLOBAL_DELAY_LEVEL", 0.5f }, { "GLOBAL_DELAY_FEEDBACK", 3.0f },
        { "GLOBAL_CUTOFF", 2500.0f }, { "GLOBAL_RES", 0.4f },         { "GLOBAL_SATURATION_LEVEL", 0.7f }
    };

    for (const auto& [id, value] : moved)
    {
        slept.set (id, value);
        fresh.set (id, value);
    }

    // A few more silent blocks with the new settings, still asleep.
    juce::AudioBuffer<float> moreSilence (2, 512 * 4);
    moreSilence.clear();
    slept.run (moreSilence);
    ASSERT_TRUE (slept.fx.isSleeping());

    fresh.prepare();
    const auto woken = slept.run (burst);
    const auto reference = fresh.run (burst);

    EXPECT_GT (peak (reference), 0.1f);
    EXPECT_EQ (maxAbsDifference (woken, reference), 0.0f);
}

namespace
{
/** The chain's response in dB at each frequency, from its impulse response
    (silence detection off, so the tail is never cut). */
std::vector<double> responseDb (double rate, float cutoff, float resonance, const std::vector<double>& hz)
{
    Chain chain (rate, 1, 512);
    chain.set ("GLOBAL_CUTOFF", cutoff);
    chain.set ("GLOBAL_RES", resonance);
    chain.fx.setRenderOptions ({ false });
    chain.prepare();

    // Inside the first segment of the ladder's tanh table, where it is exactly
    // linear, and far above the table's rounding of tiny inputs.
    constexpr float height = 0.03f;
    juce::AudioBuffer<float> impulse (1, (int) (rate * 0.25));
    impulse.clear();
    impulse.setSample (0, 0, height);
    const auto h = chain.run (impulse);

    std::vector<double> result;

    for (const auto f : hz)
    {
        const auto step = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * f / rate);
        std::complex<double> sum, turn (1.0);

        for (int i = 0; i < h.getNumSamples(); ++i, turn *= step)
            sum += (double) h.getSample (0, i) * turn;

        result.push_back (20.0 * std::log10 (std::abs (sum) / height));
    }

    return result;
}
} // namespace

TEST (GlobalEffects, LowPassRespondsAsAtItsStageRate)
{
    // Above 48 kHz the ladder runs as at rate / R: 96 and 192 kHz give 48 kHz's
    // response, 88.2 and 176.4 kHz 44.1 kHz's, whose own departure from
    // 48 kHz's is the top octave that 44.1 kHz cannot reach.
    struct Case
    {
        double rate, stageRate, againstStageRate, against48k;
    };

    const Case cases[] { { 96000.0, 48000.0, 0.15, 0.15 },
                         { 192000.0, 48000.0, 0.15, 0.15 },
                         { 88200.0, 44100.0, 0.15, 1.3 },
                         { 176400.0, 44100.0, 0.15, 1.3 } };

    std::vector<double> hz;
    for (double f = 100.0; f <= 18000.0; f *= std::pow (2.0, 1.0 / 6.0))
        hz.push_back (f);

    for (const auto cutoff : { 1000.0f, 2000.0f, 5000.0f, 10000.0f, 15000.0f, 20000.0f })
        for (const auto resonance : { 0.0f, 0.5f, 0.9f })
        {
            const auto at48k = responseDb (48000.0, cutoff, resonance, hz);
            const auto at44k = responseDb (44100.0, cutoff, resonance, hz);
            // Down to 60 dB below the peak: further down the ladder's rounding shows.
            const auto floor = *std::max_element (at48k.begin(), at48k.end()) - 60.0;

            for (const auto& c : cases)
            {
                const auto here = responseDb (c.rate, cutoff, resonance, hz);
                const auto& stage = juce::exactlyEqual (c.stageRate, 48000.0) ? at48k : at44k;

                for (size_t i = 0; i < hz.size(); ++i)
                {
                    if (at48k[i] < floor)
                        continue;

                    const auto where = std::to_string ((int) c.rate) + " Hz, cutoff " + std::to_string ((int) cutoff)
                                       + ", resonance " + std::to_string (resonance) + ", at "
                                       + std::to_string ((int) hz[i]) + " Hz";
                    EXPECT_NEAR (here[i], stage[i], c.againstStageRate) << where;
                    EXPECT_NEAR (here[i], at48k[i], c.against48k) << where;
                }
            }
        }
}
