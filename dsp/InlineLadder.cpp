#include "InlineLadder.h"

#include <cmath>
#include <complex>

namespace brakka
{
InlineLadder::InlineLadder() : state (2)
{
    // JUCE's constructor, call for call: the glides end where JUCE's do.
    setSampleRate (1000.0f);
    setResonance (0.0f);
    setDrive ((float) 1.2);

    // JUCE's LookupTableTransform over [-5, 5] with 128 points.
    stage.table = saturationTable();
    // The scaler is 127 / 10 = 12.7 and the offset 63.5, so -5 reads point 0, 5 reads point 127
    // and 0 falls halfway between points 63 and 64.
    stage.scaler = (float) (tablePoints - 1) / (tableMax - tableMin);
    stage.offset = -tableMin * stage.scaler;

    // setMode() ignores an unchanged mode, so this must differ from LPF12 for the weights and the
    // final reset to happen.
    mode = Mode::LPF24;
    setMode (Mode::LPF12);
}

const InlineLadder::TablePoint* InlineLadder::saturationTable() noexcept
{
    // JUCE's table, point for point (the last point doubled as its guard),
    // with each rise to the next point worked out once.
    static const auto points = []
    {
        std::array<float, tablePoints + 1> value {};

        for (int i = 0; i < tablePoints; ++i)
            value[(size_t) i] = std::tanh (juce::jlimit (
                tableMin, tableMax, juce::jmap ((float) i, 0.0f, (float) (tablePoints - 1), tableMin, tableMax)));

        value[(size_t) tablePoints] = value[(size_t) tablePoints - 1];

        std::array<TablePoint, tablePoints + 1> result {};

        for (size_t i = 0; i < (size_t) tablePoints; ++i)
            result[i] = { value[i], value[i + 1] - value[i] };

        result[(size_t) tablePoints] = { value[(size_t) tablePoints], 0.0f };
        return result;
    }();

    return points.data();
}

void InlineLadder::setMode (Mode newMode) noexcept
{
    if (newMode == mode)
        return;

    auto& A = stage.A;

    switch (newMode)
    {
        case Mode::LPF12:
            A = { { 0.0f, 0.0f, 1.0f, 0.0f, 0.0f } };
            stage.comp = 0.5f;
            break;
        case Mode::HPF12:
            A = { { 1.0f, -2.0f, 1.0f, 0.0f, 0.0f } };
            stage.comp = 0.0f;
            break;
        case Mode::BPF12:
            A = { { 0.0f, 1.0f, -1.0f, 0.0f, 0.0f } };
            stage.comp = 0.5f;
            break;
        case Mode::LPF24:
            A = { { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f } };
            stage.comp = 0.5f;
            break;
        case Mode::HPF24:
            A = { { 1.0f, -4.0f, 6.0f, -4.0f, 1.0f } };
            stage.comp = 0.0f;
            break;
        case Mode::BPF24:
            A = { { 0.0f, 0.0f, 1.0f, -2.0f, 1.0f } };
            stage.comp = 0.5f;
            break;
        default:
            jassertfalse;
            break;
    }

    constexpr auto outputGain = (float) 1.2;

    for (auto& a : A)
        a *= outputGain;

    modeWeights = A;
    mode = newMode;
    updateOutputWeights();
    reset();
}

void InlineLadder::updateOutputWeights() noexcept
{
    const auto highPass = mode == Mode::HPF12 || mode == Mode::HPF24;

    if (! highPass || ! matchingAnotherRate())
    {
        stage.A = modeWeights;
        return;
    }

    // The high-pass's level as at the reference rate for the same cutoff.
    const auto scaledResonance = (double) juce::jmap (resonance, 0.1f, 1.0f);
    const auto reference = highPassLevel (
        mode, std::exp (-2.0 * juce::MathConstants<double>::pi * (double) cutoffFreqHz / referenceSampleRate),
        scaledResonance, referenceSampleRate);
    const auto here =
        highPassLevel (mode, (double) cutoffTransformSmoother.getTargetValue(), scaledResonance, (double) preparedRate);
    const auto correction = here > 0.0 ? (float) (reference / here) : 1.0f;

    for (size_t i = 0; i < modeWeights.size(); ++i)
        stage.A[i] = modeWeights[i] * correction;
}

double InlineLadder::highPassLevel (Mode mode, double pole, double scaledResonance, double sampleRate) noexcept
{
    // Read at 12 kHz (or lower at a low rate): far above the cutoffs the
    // high-pass modes are used at, below the top octave.
    const auto w = 2.0 * juce::MathConstants<double>::pi * std::fmin (12000.0, 0.4 * sampleRate) / sampleRate;
    const auto delay = std::polar (1.0, -w);
    const auto g = 1.0 - pole;
    const auto stageGain = g * (0.76923076923 + 0.23076923076 * delay) / (1.0 - pole * delay);

    // The feedback reads the last pole a sample late; the high-pass modes
    // leave the input out of it (no compensation).
    const auto h4 = stageGain * stageGain * stageGain * stageGain;
    const auto input = 1.0 / (1.0 + 4.0 * scaledResonance * h4 * delay);

    const auto oneMinus = 1.0 - stageGain;
    const auto out = mode == Mode::HPF24 ? oneMinus * oneMinus * oneMinus * oneMinus : oneMinus * oneMinus;
    return std::abs (out * input);
}

void InlineLadder::prepare (const juce::dsp::ProcessSpec& spec)
{
    setSampleRate ((float) spec.sampleRate);
    state.resize (spec.numChannels);
    spacedState.resize (spacing > 1 ? spec.numChannels * (size_t) spacing : 0);
    bandState.resize (spacing > 1 ? spec.numChannels : 0);
    designBandFilter (spec.sampleRate);
    reset();
}

void InlineLadder::reset() noexcept
{
    for (auto& s : state)
        s.fill (0.0f);

    for (auto& s : spacedState)
        s.fill (0.0f);

    for (auto& s : bandState)
        s.fill (0.0f);

    spacedPhase = 0;

    cutoffTransformSmoother.setCurrentAndTargetValue (cutoffTransformSmoother.getTargetValue());
    scaledResonanceSmoother.setCurrentAndTargetValue (scaledResonanceSmoother.getTargetValue());
}

void InlineLadder::setCutoffFrequencyHz (float newCutoff) noexcept
{
    jassert (newCutoff > 0.0f);

    // The voices set their cutoff every block; the same cutoff gives the same target.
    if (juce::exactlyEqual (newCutoff, cutoffFreqHz))
        return;

    cutoffFreqHz = newCutoff;
    updateCutoffFreq();
}

float InlineLadder::poleMatchingReferenceRate (float cutoffHz, double sampleRate) noexcept
{
    constexpr double twoPi = 2.0 * juce::MathConstants<double>::pi;
    const auto reference = referenceSampleRate;
    const auto referencePole = std::exp (-twoPi * (double) cutoffHz / reference);

    // Where the cutoff is so high or low that a stage barely acts, JUCE's mapping will do.
    const auto matchHz = std::fmin ((double) cutoffHz, std::fmin (12000.0, 0.4 * std::fmin (sampleRate, reference)));

    if (referencePole < 1.0e-6 || referencePole > 0.999999 || matchHz <= 0.0)
        return std::exp (cutoffHz * (float) (-twoPi / sampleRate));

    // A stage is g (b0 + b1 z^-1) / (1 - a z^-1) with g = 1 - a; its squared
    // magnitude is (1 - a)^2 N (w) / (1 + a^2 - 2 a cos w).
    const auto zeroPart = [] (double w)
    {
        return 0.76923076923 * 0.76923076923 + 0.23076923076 * 0.23076923076
               + 2.0 * 0.76923076923 * 0.23076923076 * std::cos (w);
    };
    const auto referenceW = twoPi * matchHz / reference;
    const auto target = zeroPart (referenceW) * (1.0 - referencePole) * (1.0 - referencePole)
                        / (1.0 + referencePole * referencePole - 2.0 * referencePole * std::cos (referenceW));

    // Solve (1 - a)^2 / (1 + a^2 - 2 a c) = t for the pole a in [0, 1).
    const auto w = twoPi * matchHz / sampleRate;
    const auto c = std::cos (w);
    const auto t = target / zeroPart (w);
    const auto b = (1.0 - t * c) / (1.0 - t);
    return (float) juce::jlimit (0.0, 0.999999, b - std::sqrt (juce::jmax (0.0, b * b - 1.0)));
}

void InlineLadder::setResonance (float newResonance) noexcept
{
    jassert (newResonance >= 0.0f && newResonance <= 1.0f);
    resonance = newResonance;
    // The target runs from 0.1 to 1 and is later scaled by -4, so a resonance of 0 still feeds
    // back -0.4.
    updateResonance();
}

void InlineLadder::setDrive (float newDrive) noexcept
{
    jassert (newDrive >= 1.0f);

    // The voices set their drive every block; the same drive gives the same gains.
    if (juce::exactlyEqual (newDrive, stage.drive))
        return;

    auto& s = stage;
    s.drive = newDrive;
    // A drive of 2 gives a gain of about 0.49, offsetting the hotter input; drive2 is then only
    // 1.04 and gain2 about 0.94.
    s.gain = std::pow (s.drive, (float) -2.642) * (float) 0.6103 + (float) 0.3903;
    s.drive2 = s.drive * (float) 0.04 + (float) 0.96;
    s.gain2 = std::pow (s.drive2, (float) -2.642) * (float) 0.6103 + (float) 0.3903;
}

void InlineLadder::setSampleRate (float newValue) noexcept
{
    jassert (newValue > 0.0f);

    // A spaced ladder's stages run at the rate over the spacing; its glides
    // step every sample, at the full rate.
    spacing = spacesStages && (double) newValue > referenceSampleRate ? juce::jmax (1, (int) (newValue / 44100.0f)) : 1;
    const auto stageRate = newValue / (float) spacing;
    cutoffFreqScaler = (float) (-2.0 * juce::MathConstants<double>::pi) / stageRate;
    preparedRate = stageRate;

    constexpr auto smootherRampTimeSec = (float) 0.05;
    cutoffTransformSmoother.reset (newValue, smootherRampTimeSec);
    scaledResonanceSmoother.reset (newValue, smootherRampTimeSec);

    updateCutoffFreq();
}
void InlineLadder::designBandFilter (double sampleRate) noexcept
{
    if (spacing <= 1)
        return;

    // Just below the lowest stage rate's Nyquist (44.1 kHz's): flat within a
    // fraction of a dB to 18 kHz, and well down where the stages' response
    // mirrors.
    constexpr double cutoffHz = 22000.0;
    const auto k = std::tan (juce::MathConstants<double>::pi * cutoffHz / sampleRate);

    for (size_t i = 0; i < bandSections; ++i)
    {
        const auto theta = juce::MathConstants<double>::pi * (2.0 * (double) i + 1.0) / (4.0 * (double) bandSections);
        const auto damping = 2.0 * std::sin (theta);
        const auto norm = 1.0 / (1.0 + damping * k + k * k);
        const auto b0 = k * k * norm;
        bandFilter[i] = { (float) b0, (float) (2.0 * b0), (float) b0, (float) (2.0 * (k * k - 1.0) * norm),
                          (float) ((1.0 - damping * k + k * k) * norm) };
    }
}

void InlineLadder::processSpaced (const juce::dsp::AudioBlock<const float>& input,
                                  juce::dsp::AudioBlock<float>& output) noexcept
{
    const auto numChannels = output.getNumChannels();
    const auto numSamples = output.getNumSamples();
    const auto phases = (size_t) spacing;

    // The band above the stage rate's Nyquist goes first: the spaced stages
    // would pass it at their mirrored response, and it would raise the samples
    // the saturation reads above those of the stage rate.
    output.copyFrom (input);

    for (size_t ch = 0; ch < numChannels; ++ch)
    {
        auto* data = output.getChannelPointer (ch);
        auto& z = bandState[ch];

        for (size_t j = 0; j < bandSections; ++j)
        {
            const auto f = bandFilter[j];
            auto z1 = z[2 * j], z2 = z[2 * j + 1];

            for (size_t i = 0; i < numSamples; ++i)
            {
                const auto x = data[i];
                const auto y = f.b0 * x + z1;
                z1 = f.b1 * x - f.a1 * y + z2;
                z2 = f.b2 * x - f.a2 * y;
                data[i] = y;
            }

            z[2 * j] = z1;
            z[2 * j + 1] = z2;
        }
    }

    constexpr size_t stretch = 64;
    std::array<Coefficients, stretch> gliding;

    for (size_t start = 0; start < numSamples;)
    {
        size_t n = numSamples - start;

        if (isGliding())
        {
            n = juce::jmin (stretch, n);

            for (size_t i = 0; i < n; ++i)
                gliding[i] = nextCoefficients();

            for (size_t ch = 0; ch < numChannels; ++ch)
                runSpacedChannel (output.getChannelPointer (ch) + start, output.getChannelPointer (ch) + start, n,
                                  spacedState.data() + ch * phases, GlidingSource { gliding.data() });
        }
        else
        {
            current = nextCoefficients();

            for (size_t ch = 0; ch < numChannels; ++ch)
                runSpacedChannel (output.getChannelPointer (ch) + start, output.getChannelPointer (ch) + start, n,
                                  spacedState.data() + ch * phases, SteadySource { current });
        }

        spacedPhase = (spacedPhase + n) % phases;
        start += n;
    }
}
} // namespace brakka
