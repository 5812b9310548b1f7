#pragma once

#include "ReferenceRate.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

namespace brakka
{
/** juce::dsp::LadderFilter<float>'s arithmetic, operation for operation, so
    the samples are JUCE's own, in a form that costs less.

    JUCE steps the filter through an out-of-line call per sample and channel,
    reading its state, coefficients and lookup table from memory each time and
    summing all five poles into the output whatever the mode. Here the step is
    inline; over a block each channel runs with its state and coefficients in
    registers; the glides are only stepped while they move; the output sums
    only the poles the mode uses (the others add exact zeros). The saturation
    is JUCE's: the same 128-point table of tanh, read the same way.

    Three ways to run it:
    - process(), over a block, as JUCE's process();
    - advance() once per sample, then filter() once per channel: JUCE's
      per-sample step, for a stage that feeds the ladder from its own loop;
    - runShared(), for a stage that feeds every channel the same signal: one
      channel is computed and its output handed to every channel, which gives
      each channel exactly what it would have computed, as long as their states
      are equal (they start equal at every reset; runShared checks, and steps
      each channel on its own otherwise).

    Stepped by advance() and filter() or runShared(), the filter always filters:
    setEnabled (false) only affects process(), as in JUCE.

    With stage spacing (setSpacesStages) and above the reference rate, process()
    runs the ladder as it runs at a rate near the reference rate: see there.
*/
class InlineLadder final
{
public:
    using Mode = juce::dsp::LadderFilterMode;

    InlineLadder();

    void setEnabled (bool isEnabled) noexcept { enabled = isEnabled; }
    void setMode (Mode newMode) noexcept;
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    size_t getNumChannels() const noexcept { return state.size(); }

    void setCutoffFrequencyHz (float newCutoff) noexcept;

    /** From here on, a cutoff is taken as it sounds at the reference rate
        (48 kHz): at other rates the poles move so that the response below
        the top octave stays that of the reference rate. JUCE's own mapping,
        which this leaves at the reference rate, warps near Nyquist. */
    void setMatchesReferenceRate (bool shouldMatch) noexcept
    {
        matchesReferenceRate = shouldMatch;
        updateCutoffFreq();
    }

    /** Above the reference rate, every one-sample delay of the stages and of
        the feedback becomes R samples, R being the rate over 44.1 kHz rounded
        down: the ladder runs as R interleaved copies of itself at rate / R
        (the reference rate itself at 96 and 192 kHz), so its response, zeros
        and resonance included, is that rate's one below its Nyquist, which no
        placement of one pole per stage at the full rate copies. A fixed
        low-pass first removes the band above that Nyquist, which the stages
        would pass at their mirrored response. Only process() runs this way;
        takes effect at prepare(). */
    void setSpacesStages (bool shouldSpace) noexcept { spacesStages = shouldSpace; }

    /** The stage pole that gives, at this rate, the magnitude that a stage
        set to this cutoff has at the reference rate, matched at the cutoff
        (or at 12 kHz for a cutoff above it). */
    static float poleMatchingReferenceRate (float cutoffHz, double sampleRate) noexcept;

    /** A high-pass mode's level well above its cutoff, relative to the
        input's, for a stage pole at a rate (resonance scaled as the ladder
        scales it). The stages' real part leaks into the high-pass sum, so the
        level depends on the pole: at another rate the matched pole alone
        would leave the high-pass louder than at the reference rate. */
    static double highPassLevel (Mode mode, double pole, double scaledResonance, double sampleRate) noexcept;

    void setResonance (float newResonance) noexcept;
    void setDrive (float newDrive) noexcept;

    /** The same samples as juce::dsp::LadderFilter::process. */
    template <typename ProcessContext>
    void process (const ProcessContext& context) noexcept
    {
        const auto& inputBlock = context.getInputBlock();
        auto& outputBlock = context.getOutputBlock();
        const auto numChannels = outputBlock.getNumChannels();
        const auto numSamples = outputBlock.getNumSamples();

        jassert (inputBlock.getNumChannels() <= getNumChannels());
        jassert (inputBlock.getNumChannels() == numChannels);
        jassert (inputBlock.getNumSamples() == numSamples);

        if (! enabled || context.isBypassed)
        {
            outputBlock.copyFrom (inputBlock);
            return;
        }

        if (spacing > 1)
        {
            processSpaced (inputBlock, outputBlock);
            return;
        }

        // While a glide moves, its coefficients are worked out once per sample
        // for a stretch, then every channel runs over that stretch.
        constexpr size_t stretch = 64;
        std::array<Coefficients, stretch> gliding;

        for (size_t start = 0; start < numSamples;)
        {
            if (isGliding())
            {
                const auto n = juce::jmin (stretch, numSamples - start);

                for (size_t i = 0; i < n; ++i)
                    gliding[i] = nextCoefficients();

                for (size_t ch = 0; ch < numChannels; ++ch)
                    runChannel (inputBlock.getChannelPointer (ch) + start, outputBlock.getChannelPointer (ch) + start,
                                n, state[ch], GlidingSource { gliding.data() });

                start += n;
            }
            else
            {
                const auto n = numSamples - start;
                current = nextCoefficients();

                for (size_t ch = 0; ch < numChannels; ++ch)
                    runChannel (inputBlock.getChannelPointer (ch) + start, outputBlock.getChannelPointer (ch) + start,
                                n, state[ch], SteadySource { current });

                start += n;
            }
        }
    }

    /** Moves the cutoff and resonance glides on by one sample. */
    void advance() noexcept
    {
        jassert (spacing == 1);
        current = nextCoefficients();
    }

    /** Filters one sample of one channel, after advance() for this sample. */
    float filter (float input, size_t channel) noexcept
    {
        auto& s = state[channel];
        Poles p { s[0], s[1], s[2], s[3], s[4] };
        stage.step (input, p, current);
        s = { p.s0, p.s1, p.s2, p.s3, p.s4 };
        return stage.mix (mode, p);
    }

    /** Runs body with a filter (advance() and filter (input, channel), as on
        this class) for a stretch in which every one of numChannels channels is
        fed the same input each sample, channel 0 first. */
    template <typename Body>
    void runShared (size_t numChannels, Body&& body)
    {
        jassert (numChannels >= 1 && numChannels <= getNumChannels());
        jassert (spacing == 1);

        if (! channelsEqual (numChannels))
        {
            body (*this);
            return;
        }

        switch (mode)
        {
            case Mode::LPF12:
                runSharedAs<Mode::LPF12> (numChannels, body);
                break;
            case Mode::HPF12:
                runSharedAs<Mode::HPF12> (numChannels, body);
                break;
            case Mode::BPF12:
                runSharedAs<Mode::BPF12> (numChannels, body);
                break;
            case Mode::LPF24:
                runSharedAs<Mode::LPF24> (numChannels, body);
                break;
            case Mode::HPF24:
                runSharedAs<Mode::HPF24> (numChannels, body);
                break;
            case Mode::BPF24:
                runSharedAs<Mode::BPF24> (numChannels, body);
                break;
            default:
                jassertfalse;
                break;
        }
    }

private:
    struct Coefficients
    {
        float a1, b0, b1, feedback;
    };

    struct Poles
    {
        float s0, s1, s2, s3, s4;
    };

    /** A point of the saturation table and the rise to the next one. */
    struct TablePoint
    {
        float value, rise;
    };

    static constexpr int tablePoints = 128;
    static constexpr float tableMin = -5.0f, tableMax = 5.0f;
    static const TablePoint* saturationTable() noexcept;

    bool isGliding() const noexcept
    {
        return cutoffTransformSmoother.isSmoothing() || scaledResonanceSmoother.isSmoothing();
    }

    Coefficients nextCoefficients() noexcept
    {
        return coefficientsFor (cutoffTransformSmoother.getNextValue(), scaledResonanceSmoother.getNextValue());
    }

    static Coefficients coefficientsFor (float a1, float scaledResonance) noexcept
    {
        const auto g = a1 * -1.0f + 1.0f;
        return { a1, g * (float) 0.76923076923, g * (float) 0.23076923076, scaledResonance * -4.0f };
    }

    /** What a sample's step reads besides the coefficients: drive, gains,
        feedback compensation, output weights and the saturation table. Copied
        into locals for a run, so the loop keeps them in registers. */
    struct Stage
    {
        float drive = 0.0f, drive2 = 0.0f, gain = 0.0f, gain2 = 0.0f, comp = 0.0f;
        float scaler = 0.0f, offset = 0.0f;
        const TablePoint* table = nullptr;
        std::array<float, 5> A {};

        /** JUCE's LookupTableTransform::processSample on the tanh table. */
        float saturate (float x) const noexcept
        {
            const auto clamped = juce::jlimit (tableMin, tableMax, x);
            const auto index = scaler * clamped + offset;
            // The index is in [0, 127] for every number. A NaN is converted as 0
            // (converting it directly is undefined), and the result is NaN anyway.
            const auto i = static_cast<unsigned int> (index >= 0.0f ? index : 0.0f) & (unsigned int) (tablePoints - 1);
            const auto f = index - (float) i;
            return table[i].value + f * table[i].rise;
        }

        /** One sample through the poles; the mode's mix reads the output from them. */
        void step (float input, Poles& p, const Coefficients& c) const noexcept
        {
            const auto dx = gain * saturate (drive * input);
            const auto a = dx + c.feedback * (gain2 * saturate (drive2 * p.s4) - dx * comp);

            const auto b = c.b1 * p.s0 + c.a1 * p.s1 + c.b0 * a;
            const auto cc = c.b1 * p.s1 + c.a1 * p.s2 + c.b0 * b;
            const auto d = c.b1 * p.s2 + c.a1 * p.s3 + c.b0 * cc;
            const auto e = c.b1 * p.s3 + c.a1 * p.s4 + c.b0 * d;

            p = { a, b, cc, d, e };
        }

        /** The output in mode m: a pole with a weight of 0 adds an exact zero, so it's left out. */
        template <Mode m>
        float mix (const Poles& p) const noexcept
        {
            if constexpr (m == Mode::LPF12)
                return p.s2 * A[2];
            else if constexpr (m == Mode::HPF12)
                return p.s0 * A[0] + p.s1 * A[1] + p.s2 * A[2];
            else if constexpr (m == Mode::BPF12)
                return p.s1 * A[1] + p.s2 * A[2];
            else if constexpr (m == Mode::LPF24)
                return p.s4 * A[4];
            else if constexpr (m == Mode::HPF24)
                return p.s0 * A[0] + p.s1 * A[1] + p.s2 * A[2] + p.s3 * A[3] + p.s4 * A[4];
            else
                return p.s2 * A[2] + p.s3 * A[3] + p.s4 * A[4];
        }

        float mix (Mode m, const Poles& p) const noexcept
        {
            switch (m)
            {
                case Mode::LPF12:
                    return mix<Mode::LPF12> (p);
                case Mode::HPF12:
                    return mix<Mode::HPF12> (p);
                case Mode::BPF12:
                    return mix<Mode::BPF12> (p);
                case Mode::LPF24:
                    return mix<Mode::LPF24> (p);
                case Mode::HPF24:
                    return mix<Mode::HPF24> (p);
                case Mode::BPF24:
                    return mix<Mode::BPF24> (p);
                default:
                    break;
            }

            return p.s0 * A[0] + p.s1 * A[1] + p.s2 * A[2] + p.s3 * A[3] + p.s4 * A[4];
        }
    };

    struct SteadySource
    {
        Coefficients c;
        const Coefficients& at (size_t) const noexcept { return c; }
    };

    struct GlidingSource
    {
        const Coefficients* c;
        const Coefficients& at (size_t i) const noexcept { return c[i]; }
    };

    template <typename Source>
    void runChannel (const float* in, float* out, size_t n, std::array<float, 5>& s, Source source) const noexcept
    {
        switch (mode)
        {
            case Mode::LPF12:
                runChannelAs<Mode::LPF12> (in, out, n, s, source);
                break;
            case Mode::HPF12:
                runChannelAs<Mode::HPF12> (in, out, n, s, source);
                break;
            case Mode::BPF12:
                runChannelAs<Mode::BPF12> (in, out, n, s, source);
                break;
            case Mode::LPF24:
                runChannelAs<Mode::LPF24> (in, out, n, s, source);
                break;
            case Mode::HPF24:
                runChannelAs<Mode::HPF24> (in, out, n, s, source);
                break;
            case Mode::BPF24:
                runChannelAs<Mode::BPF24> (in, out, n, s, source);
                break;
            default:
                jassertfalse;
                break;
        }
    }

    template <Mode m, typename Source>
    void runChannelAs (const float* in, float* out, size_t n, std::array<float, 5>& s, Source source) const noexcept
    {
        const auto st = stage;
        Poles p { s[0], s[1], s[2], s[3], s[4] };

        for (size_t i = 0; i < n; ++i)
        {
            st.step (in[i], p, source.at (i));
            out[i] = st.template mix<m> (p);
        }

        s = { p.s0, p.s1, p.s2, p.s3, p.s4 };
    }

    /** The filter as runShared hands it out: channel 0's state and the
        coefficients in locals, one step per sample, its output for every channel. */
    template <Mode m>
    class SharedRun final
    {
    public:
        explicit SharedRun (InlineLadder& ladderToRun) noexcept
            : ladder (ladderToRun)
            , stage (ladderToRun.stage)
            , gliding (ladderToRun.isGliding())
            , poles { ladderToRun.state[0][0], ladderToRun.state[0][1], ladderToRun.state[0][2],
                      ladderToRun.state[0][3], ladderToRun.state[0][4] }
            ,
            // Steady coefficients are the glides' targets, for the whole run.
            c (gliding ? ladderToRun.current : ladderToRun.nextCoefficients())
        {
        }

        void advance() noexcept
        {
            if (gliding)
            {
                c = ladder.nextCoefficients();
                gliding = ladder.isGliding();
            }
        }

        float filter (float input, size_t channel) noexcept
        {
            if (channel == 0)
            {
                stage.step (input, poles, c);
                output = stage.template mix<m> (poles);
            }

            return output;
        }

    private:
        friend class InlineLadder;

        InlineLadder& ladder;
        const Stage stage;
        bool gliding;
        Poles poles;
        Coefficients c;
        float output = 0.0f;
    };

    template <Mode m, typename Body>
    void runSharedAs (size_t numChannels, Body& body)
    {
        SharedRun<m> run (*this);
        body (run);
        current = run.c;

        for (size_t ch = 0; ch < numChannels; ++ch)
            state[ch] = { run.poles.s0, run.poles.s1, run.poles.s2, run.poles.s3, run.poles.s4 };
    }

    void processSpaced (const juce::dsp::AudioBlock<const float>& input, juce::dsp::AudioBlock<float>& output) noexcept;

    template <Mode m, typename Source>
    void runSpacedChannelAs (const float* in, float* out, size_t n, std::array<float, 5>* phases,
                             Source source) const noexcept
    {
        const auto st = stage;
        auto phase = spacedPhase;

        for (size_t i = 0; i < n; ++i)
        {
            auto& s = phases[phase];
            Poles p { s[0], s[1], s[2], s[3], s[4] };
            st.step (in[i], p, source.at (i));
            s = { p.s0, p.s1, p.s2, p.s3, p.s4 };
            out[i] = st.template mix<m> (p);

            if (++phase == (size_t) spacing)
                phase = 0;
        }
    }

    template <typename Source>
    void runSpacedChannel (const float* in, float* out, size_t n, std::array<float, 5>* phases,
                           Source source) const noexcept
    {
        switch (mode)
        {
            case Mode::LPF12:
                runSpacedChannelAs<Mode::LPF12> (in, out, n, phases, source);
                break;
            case Mode::HPF12:
                runSpacedChannelAs<Mode::HPF12> (in, out, n, phases, source);
                break;
            case Mode::BPF12:
                runSpacedChannelAs<Mode::BPF12> (in, out, n, phases, source);
                break;
            case Mode::LPF24:
                runSpacedChannelAs<Mode::LPF24> (in, out, n, phases, source);
                break;
            case Mode::HPF24:
                runSpacedChannelAs<Mode::HPF24> (in, out, n, phases, source);
                break;
            case Mode::BPF24:
                runSpacedChannelAs<Mode::BPF24> (in, out, n, phases, source);
                break;
            default:
                jassertfalse;
                break;
        }
    }

    /** The low-pass before a spaced ladder: an eighth-order Butterworth, as
        four second-order sections (transposed direct form II). */
    static constexpr size_t bandSections = 4;

    struct Section
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    void designBandFilter (double sampleRate) noexcept;

    bool channelsEqual (size_t numChannels) const noexcept
    {
        for (size_t ch = 1; ch < numChannels; ++ch)
            if (state[ch] != state[0])
                return false;

        return true;
    }

    void setSampleRate (float newValue) noexcept;
    bool matchingAnotherRate() const noexcept
    {
        return matchesReferenceRate && ! juce::exactlyEqual ((double) preparedRate, referenceSampleRate);
    }
    void updateCutoffFreq() noexcept
    {
        if (matchingAnotherRate())
            cutoffTransformSmoother.setTargetValue (poleMatchingReferenceRate (cutoffFreqHz, preparedRate));
        else
            cutoffTransformSmoother.setTargetValue (std::exp (cutoffFreqHz * cutoffFreqScaler));

        updateOutputWeights();
    }
    void updateResonance() noexcept
    {
        scaledResonanceSmoother.setTargetValue (juce::jmap (resonance, 0.1f, 1.0f));
        updateOutputWeights();
    }
    void updateOutputWeights() noexcept;

    Stage stage;
    // The mode's output weights, before any correction of the high-pass level.
    std::array<float, 5> modeWeights {};
    std::vector<std::array<float, 5>> state;
    juce::SmoothedValue<float> cutoffTransformSmoother, scaledResonanceSmoother;
    Coefficients current {};
    float cutoffFreqHz = 200.0f;
    float resonance = 0.0f;
    float cutoffFreqScaler = 0.0f;
    float preparedRate = (float) referenceSampleRate;
    bool matchesReferenceRate = false;
    bool spacesStages = false;
    int spacing = 1;
    // The spaced ladder's poles, spacing sets per channel, and the phase the next sample runs in.
    std::vector<std::array<float, 5>> spacedState;
    size_t spacedPhase = 0;
    std::array<Section, bandSections> bandFilter {};
    std::vector<std::array<float, 2 * bandSections>> bandState;
    Mode mode = Mode::LPF24;
    bool enabled = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InlineLadder)
};

/** The set-up the drums' ladders share: drive 1 and no resonance, at JUCE's
    own rate. The filter starts at its cutoff instead of gliding there from the
    default, so the first hit after preparation sounds like every later one. */
inline void prepareLadder (InlineLadder& filter, const juce::dsp::ProcessSpec& spec, juce::dsp::LadderFilterMode mode,
                           float cutoffHz)
{
    filter.setMatchesReferenceRate (true);
    filter.prepare (spec);
    filter.setEnabled (true);
    filter.setMode (mode);
    filter.setDrive (1.0f);
    filter.setResonance (0.0f);
    filter.setCutoffFrequencyHz (cutoffHz);
    filter.reset();
}
} // namespace brakka
