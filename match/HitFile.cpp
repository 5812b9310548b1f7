#include "HitFile.h"

#include "Distance.h"

#include <cmath>

namespace brakka::match
{
namespace
{
// Longer than any drum's hit needs to be compared; a longer file is read only this far.
constexpr double longestReadSeconds = 10.0;

std::vector<float> resample (const std::vector<float>& x, double fromRate)
{
    if (std::abs (fromRate - analysisRate) < 1.0e-6)
        return x;

    const auto ratio = fromRate / analysisRate;
    const auto outLength = (int) std::floor ((double) x.size() / ratio);
    std::vector<float> in (x);
    // The sinc interpolator reads a little past the end: pad with silence.
    in.resize (x.size() + 256, 0.0f);
    std::vector<float> out ((size_t) juce::jmax (0, outLength), 0.0f);

    // Downsampling: low-pass below the new Nyquist first, as the interpolator does not.
    if (ratio > 1.0)
    {
        const auto coefficients = juce::dsp::FilterDesign<float>::designIIRLowpassHighOrderButterworthMethod (
            (float) (0.45 * analysisRate), fromRate, 8);
        std::vector<juce::dsp::IIR::Filter<float>> lowPass ((size_t) coefficients.size());

        for (int s = 0; s < coefficients.size(); ++s)
            lowPass[(size_t) s].coefficients = coefficients[s];

        for (auto& v : in)
            for (auto& stage : lowPass)
                v = stage.processSample (v);
    }

    juce::WindowedSincInterpolator interpolator;
    interpolator.process (ratio, in.data(), out.data(), (int) out.size());
    return out;
}
} // namespace

bool keepFirstHit (std::vector<float>& samples)
{
    const auto env = MatchDistance::envelopeDb (samples.data(), (int) samples.size());

    // The first hit's peak: the first frame within 10 dB of the loudest, and
    // on while the envelope still rises (a later hit may be the loudest).
    size_t peak = 0;

    while (peak < env.size() && env[peak] < -10.0f)
        ++peak;

    while (peak + 1 < env.size() && env[peak + 1] >= env[peak])
        ++peak;

    // After the peak, a rise of 20 dB from the lowest point so far, to within
    // 20 dB of the first peak, is a new hit (a drum's own flutter, a clap's
    // bursts, rise less and die sooner).
    float lowest = env[peak];

    for (size_t i = peak + 1; i < env.size(); ++i)
    {
        lowest = std::min (lowest, env[i]);

        if (env[i] - lowest >= 20.0f && env[i] >= -20.0f && i > peak + 10)
        {
            // Cut at the new hit's onset, found in samples.
            auto start = (int) ((i - 1) * 240);
            const auto whole = (int) samples.size();
            std::vector<float> rest (samples.begin() + start, samples.end());
            start += findOnset (rest.data(), std::min ((int) rest.size(), 480));
            samples.resize ((size_t) juce::jlimit (0, whole, start));
            return true;
        }
    }

    return false;
}

bool loadHit (const juce::File& file, Hit& hit, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "no such file: " + file.getFullPathName();
        return false;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
    {
        error = "not an audio file this build reads (WAV or AIFF): " + file.getFullPathName();
        return false;
    }

    if (reader->sampleRate < 8000.0 || reader->sampleRate > 768000.0 || reader->numChannels == 0
        || reader->lengthInSamples <= 0)
    {
        error = "no usable audio in " + file.getFullPathName();
        return false;
    }

    const auto length =
        (int) std::min<juce::int64> (reader->lengthInSamples, (juce::int64) (longestReadSeconds * reader->sampleRate));
    const auto channels = (int) juce::jmin (reader->numChannels, 8u);
    juce::AudioBuffer<float> audio (channels, length);

    if (! reader->read (&audio, 0, length, 0, true, true))
    {
        error = "cannot read the audio in " + file.getFullPathName();
        return false;
    }

    std::vector<float> mono ((size_t) length, 0.0f);
    float peak = 0.0f;

    for (int i = 0; i < length; ++i)
    {
        float sum = 0.0f;

        for (int ch = 0; ch < channels; ++ch)
            sum += audio.getSample (ch, i);

        const auto v = sum / (float) channels;
        mono[(size_t) i] = std::isfinite (v) ? v : 0.0f;
        peak = std::max (peak, std::abs (mono[(size_t) i]));
    }

    // Below -90 dBFS there is nothing to match.
    if (peak < 3.2e-5f)
    {
        error = "the file is silent: " + file.getFullPathName();
        return false;
    }

    hit.fileRate = reader->sampleRate;
    hit.fileChannels = (int) reader->numChannels;
    hit.samples = resample (mono, reader->sampleRate);
    hit.trimmed = keepFirstHit (hit.samples);
    return true;
}
} // namespace brakka::match
