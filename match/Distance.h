#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

namespace brakka::match
{
/** Every signal here is mono at 48 kHz. */
inline constexpr double analysisRate = 48000.0;

/** The first sample above 5 % of the peak, less 1 ms (0 for silence). */
int findOnset (const float* x, int n) noexcept;

/** From the onset on, at most maxSamples, zero-padded to exactly maxSamples. */
std::vector<float> alignAtOnset (const std::vector<float>& x, int maxSamples);

/** A log-mel spectrogram: Hann windows of 2^order samples every hop samples
    (frames start at sample 0 and run until the signal ends, zero-padded),
    bands mel-spaced from lowHz to highHz, each cell in dB relative to the
    spectrogram's own peak and floored at floorDb. */
class MelSpectrogram final
{
public:
    MelSpectrogram (int fftOrder, int hop, int numBands, double lowHz, double highHz, float floorDb = -60.0f);

    struct Cells
    {
        std::vector<float> db; // frame-major
        int numFrames = 0;
    };

    /** Thread-safe once made: each call uses its own scratch. */
    Cells compute (const float* x, int n) const;

    int getNumBands() const noexcept { return numBands; }
    float getFloor() const noexcept { return floorDb; }

    /** The mean absolute difference in dB over the cells where either is above
        the floor; the shorter is taken as floor beyond its end. 0 when both are silent. */
    static float meanDifference (const Cells& a, const Cells& b, int numBands, float floorDb) noexcept;

private:
    struct Weight
    {
        int bin;
        float weight;
    };

    int size, hop, numBands;
    float floorDb;
    std::vector<float> window;
    std::vector<std::vector<Weight>> bands;

    /** A real FFT's power spectrum: FFTW's where the build has it (several
        times faster, and the distance costs more than the render), else JUCE's. */
    class PowerSpectrum final
    {
    public:
        explicit PowerSpectrum (int order);
        ~PowerSpectrum();

        /** frame: size samples in, overwritten; power: size / 2 + 1 bins out. */
        void compute (float* frame, float* power) const;

    private:
        int size;
#if BRAKKA_HAVE_FFTW
        void* plan = nullptr;
#else
        std::unique_ptr<juce::dsp::FFT> fft;
#endif
    };

    PowerSpectrum spectrum;
};

/** The measure every figure in the README is given in: both hits aligned at
    their onsets, the first 1.5 s, 64 mel bands from 30 Hz to 16 kHz, 2048-sample
    Hann windows, hop 256, each normalised to its own peak and floored at
    -60 dB; the mean absolute difference in dB. */
float acceptanceDistance (const std::vector<float>& a, const std::vector<float>& b);

inline constexpr int comparedSamples = 72000; // 1.5 s

/** The distance the matcher minimises, against one target prepared once:
    the acceptance measure's spectrogram, a finer one in time (512-sample
    windows, hop 128) for the attack, and the loudness envelope (5 ms RMS in
    dB, normalised and floored as the spectrograms). Also in dB. */
class MatchDistance final
{
public:
    explicit MatchDistance (const std::vector<float>& alignedTarget);

    float operator() (const std::vector<float>& candidate) const;

    /** The parts, for the README and tests: coarse, fine, envelope. */
    std::array<float, 3> parts (const std::vector<float>& candidate) const;

    static constexpr std::array<float, 3> weights { 0.9f, 0.05f, 0.05f };

    static std::vector<float> envelopeDb (const float* x, int n);

    static const MelSpectrogram& coarse();
    static const MelSpectrogram& fine();

private:
    MelSpectrogram::Cells targetCoarse, targetFine;
    std::vector<float> targetEnvelope;
};
} // namespace brakka::match
