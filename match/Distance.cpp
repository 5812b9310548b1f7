/*
 * Measures how different two sounds are, as a mean difference in decibels. Each sound is first cut
 * so that it starts at its onset, then turned into a grid of band levels relative to its own
 * loudest cell, so neither a late start nor overall loudness counts. MelSpectrogram makes and
 * compares these grids; acceptanceDistance uses one resolution, while MatchDistance weighs
 * together a coarse grid, a fine grid and a level envelope. MatchDistance analyses its target
 * once, in the constructor, so a call analyses just the candidate.
 */
#include "Distance.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <mutex>

#if BRAKKA_HAVE_FFTW
#include <fftw3.h>
#endif

namespace brakka::match
{
// The onset is the first sample above 5% of the peak, moved back by one millisecond to keep the
// start of the attack. With a peak of 0.8 the threshold is 0.04. Silent or empty input gives 0.
int findOnset (const float* x, int n) noexcept
{
    float peak = 0.0f;

    for (int i = 0; i < n; ++i)
        peak = std::max (peak, std::abs (x[i]));

    if (peak <= 0.0f)
        return 0;

    const auto threshold = 0.05f * peak;
    const auto lead = (int) std::lround (0.001 * analysisRate);

    for (int i = 0; i < n; ++i)
        if (std::abs (x[i]) > threshold)
            return std::max (0, i - lead);

    return 0;
}

std::vector<float> alignAtOnset (const std::vector<float>& x, int maxSamples)
{
    std::vector<float> out ((size_t) maxSamples, 0.0f);
    const auto onset = findOnset (x.data(), (int) x.size());
    // The result has maxSamples samples whatever the input's length. With maxSamples 1000, 800
    // samples in and the onset at 100, 700 are copied and the last 300 stay zero.
    const auto n = std::min (maxSamples, (int) x.size() - onset);

    if (n > 0)
        std::copy (x.begin() + onset, x.begin() + onset + n, out.begin());

    return out;
}

namespace
{
// These two are inverses: band edges are spaced evenly in mel and then taken back to Hz.
double hzToMel (double hz) { return 2595.0 * std::log10 (1.0 + hz / 700.0); }
double melToHz (double mel) { return 700.0 * (std::pow (10.0, mel / 2595.0) - 1.0); }
} // namespace

MelSpectrogram::MelSpectrogram (int fftOrder, int hopSize, int bandCount, double lowHz, double highHz, float floor)
    : size (1 << fftOrder)
    , hop (hopSize)
    , numBands (bandCount)
    , floorDb (floor)
    , window ((size_t) size)
    , bands ((size_t) bandCount)
    , spectrum (fftOrder)
{
    // The periodic Hann window.
    for (int i = 0; i < size; ++i)
        window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / size));

    // Triangular bands, equally spaced in mel, each touching its neighbours' centres.
    const auto lowMel = hzToMel (lowHz), highMel = hzToMel (highHz);
    const auto binHz = analysisRate / size;

    for (int b = 0; b < numBands; ++b)
    {
        // numBands bands need numBands + 2 edges, hence numBands + 1 steps. Band b rises from edge
        // b to its centre at edge b + 1 and falls to edge b + 2.
        const auto lo = melToHz (lowMel + (highMel - lowMel) * b / (numBands + 1));
        const auto mid = melToHz (lowMel + (highMel - lowMel) * (b + 1) / (numBands + 1));
        const auto hi = melToHz (lowMel + (highMel - lowMel) * (b + 2) / (numBands + 1));
        auto& band = bands[(size_t) b];

        // Bin 0 (DC) and the top bin, at half the sample rate, belong to no band.
        for (int k = 1; k < size / 2; ++k)
        {
            const auto f = k * binHz;

            // The weight is 1 at the centre and falls to 0 at both edges. With edges at 100 and
            // 300 Hz and the centre at 200, a bin at 150 Hz weighs 0.5.
            if (f > lo && f < hi)
                band.push_back ({ k, (float) (f <= mid ? (f - lo) / (mid - lo) : (hi - f) / (hi - mid)) });
        }

        // A band narrower than a bin takes the nearest bin.
        if (band.empty())
            band.push_back ({ std::clamp ((int) std::lround (mid / binHz), 1, size / 2 - 1), 1.0f });
    }
}

#if BRAKKA_HAVE_FFTW
namespace
{
// FFTW's planner is not thread-safe; its plans, once made, are.
std::mutex& plannerLock()
{
    // One lock for the whole process, since the planner's state is shared by all plans and not
    // held per instance.
    static std::mutex m;
    return m;
}
} // namespace

MelSpectrogram::PowerSpectrum::PowerSpectrum (int order) : size (1 << order)
{
    const std::lock_guard<std::mutex> lock (plannerLock());
    // These arrays serve the planning alone and are gone afterwards. compute runs the plan on
    // other arrays, which FFTW_UNALIGNED allows whatever their alignment.
    std::vector<float> in ((size_t) size);
    std::vector<fftwf_complex> out ((size_t) (size / 2 + 1));
    // FFTW_ESTIMATE plans without timing anything, so every run computes the same numbers.
    plan = fftwf_plan_dft_r2c_1d (size, in.data(), out.data(), FFTW_ESTIMATE | FFTW_UNALIGNED);
}

MelSpectrogram::PowerSpectrum::~PowerSpectrum()
{
    const std::lock_guard<std::mutex> lock (plannerLock());
    fftwf_destroy_plan (static_cast<fftwf_plan> (plan));
}

void MelSpectrogram::PowerSpectrum::compute (float* frame, float* power) const
{
    // Local to the call, so calls on several threads can share one plan without sharing an output
    // buffer.
    std::vector<std::complex<float>> out ((size_t) (size / 2 + 1));
    fftwf_execute_dft_r2c (static_cast<fftwf_plan> (plan), frame, reinterpret_cast<fftwf_complex*> (out.data()));

    for (size_t k = 0; k < out.size(); ++k)
        power[k] = std::norm (out[k]);
}
#else
MelSpectrogram::PowerSpectrum::PowerSpectrum (int order)
    : size (1 << order), fft (std::make_unique<juce::dsp::FFT> (order))
{
}

MelSpectrogram::PowerSpectrum::~PowerSpectrum() = default;

// Overwrites frame, so the caller must fill the whole frame again before the next call. Squaring
// the magnitudes gives the same quantity as std::norm in the FFTW branch.
void MelSpectrogram::PowerSpectrum::compute (float* frame, float* power) const
{
    // frame holds 2 * size floats: the transform works in place.
    fft->performFrequencyOnlyForwardTransform (frame, true);

    for (int k = 0; k <= size / 2; ++k)
        power[k] = frame[k] * frame[k];
}
#endif

MelSpectrogram::Cells MelSpectrogram::compute (const float* x, int n) const
{
    Cells cells;
    // Rounded up, so a frame starts at each multiple of hop below n. With hop 256, 1000 samples
    // give 4 frames, starting at 0, 256, 512 and 768.
    cells.numFrames = n <= 0 ? 0 : (n + hop - 1) / hop;
    cells.db.assign ((size_t) (cells.numFrames * numBands), 0.0f);

    std::vector<float> frame ((size_t) size * 2);
    std::vector<float> power ((size_t) (size / 2 + 1));
    float peak = 0.0f;

    for (int f = 0; f < cells.numFrames; ++f)
    {
        const auto start = f * hop;
        // Frames near the end run past the input; the part beyond it stays zero from the fill
        // below.
        const auto count = std::min (size, n - start);
        bool silent = true;

        // Finding the first non-zero sample is far cheaper than a transform, and padded sounds can
        // have many silent frames.
        for (int i = 0; i < count; ++i)
            if (x[start + i] != 0.0f)
            {
                silent = false;
                break;
            }

        auto* out = cells.db.data() + (size_t) (f * numBands);

        // A silent frame stays at 0 power.
        if (silent)
            continue;

        std::fill (frame.begin(), frame.end(), 0.0f);

        for (int i = 0; i < count; ++i)
            frame[(size_t) i] = x[start + i] * window[(size_t) i];

        spectrum.compute (frame.data(), power.data());

        for (int b = 0; b < numBands; ++b)
        {
            float sum = 0.0f;

            for (const auto& w : bands[(size_t) b])
                sum += w.weight * power[(size_t) w.bin];

            out[b] = sum;
            // One peak for the whole grid, not one per frame, so the decay between frames is kept.
            // A cell with a hundredth of the peak's power ends up at -20 dB.
            peak = std::max (peak, sum);
        }
    }

    // Power to dB against the peak cell, floored.
    for (auto& v : cells.db)
        v = peak > 0.0f && v > 0.0f ? std::max (floorDb, 10.0f * std::log10 (v / peak)) : floorDb;

    return cells;
}

// Both grids must come from the same band count and floor, as the cell index and the padding rely
// on them. Where one grid is shorter, its missing frames count as being at the floor.
float MelSpectrogram::meanDifference (const Cells& a, const Cells& b, int numBands, float floorDb) noexcept
{
    const auto frames = std::max (a.numFrames, b.numFrames);
    double sum = 0.0;
    long count = 0;

    for (int f = 0; f < frames; ++f)
        for (int band = 0; band < numBands; ++band)
        {
            const auto i = (size_t) (f * numBands + band);
            const auto va = f < a.numFrames ? a.db[i] : floorDb;
            const auto vb = f < b.numFrames ? b.db[i] : floorDb;

            // Cells at the floor in both grids are left out, so shared silence does not dilute the
            // mean. With a floor of -60, the cells -10, -60 against -20, -60 give 10, not 5.
            if (va > floorDb || vb > floorDb)
            {
                sum += std::abs (va - vb);
                ++count;
            }
        }

    // Two silent grids have nothing to count and come out as equal.
    return count > 0 ? (float) (sum / (double) count) : 0.0f;
}

namespace
{
const MelSpectrogram& acceptanceSpectrogram()
{
    // Order 11 makes frames of 2048 samples, one every 256, in 64 bands. Built on first use and
    // shared from then on.
    static const MelSpectrogram s (11, 256, 64, 30.0, 16000.0);
    return s;
}
} // namespace

float acceptanceDistance (const std::vector<float>& a, const std::vector<float>& b)
{
    const auto& s = acceptanceSpectrogram();
    const auto x = alignAtOnset (a, comparedSamples), y = alignAtOnset (b, comparedSamples);
    return MelSpectrogram::meanDifference (s.compute (x.data(), (int) x.size()), s.compute (y.data(), (int) y.size()),
                                           s.getNumBands(), s.getFloor());
}

// The same object as acceptanceDistance uses, so the first part of a match equals that distance
// when the target was aligned to comparedSamples.
const MelSpectrogram& MatchDistance::coarse() { return acceptanceSpectrogram(); }

const MelSpectrogram& MatchDistance::fine()
{
    // Frames of 512 samples, a quarter of the coarse ones, place events more exactly in time at
    // the cost of frequency detail.
    static const MelSpectrogram s (9, 128, 40, 30.0, 16000.0);
    return s;
}

std::vector<float> MatchDistance::envelopeDb (const float* x, int n)
{
    constexpr int frame = 240; // 5 ms
    std::vector<float> env ((size_t) ((n + frame - 1) / frame), 0.0f);
    float peak = 0.0f;

    for (size_t f = 0; f < env.size(); ++f)
    {
        double sum = 0.0;
        const auto start = (int) f * frame;
        const auto count = std::min (frame, n - start);

        for (int i = 0; i < count; ++i)
            sum += (double) x[start + i] * x[start + i];

        // Divided by the full frame even when the last one is short, as if the sound went on in
        // silence.
        env[f] = (float) (sum / frame);
        peak = std::max (peak, env[f]);
    }

    for (auto& v : env)
        v = peak > 0.0f && v > 0.0f ? std::max (-60.0f, 10.0f * std::log10 (v / peak)) : -60.0f;

    return env;
}

namespace
{
float envelopeDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    // An envelope is treated as a grid with a single band, one frame per value. The floor passed
    // below must match the one envelopeDb clamps to.
    MelSpectrogram::Cells ca { a, (int) a.size() }, cb { b, (int) b.size() };
    return MelSpectrogram::meanDifference (ca, cb, 1, -60.0f);
}
} // namespace

// The target is taken as it is, so it must already be aligned at its onset; parts aligns the
// candidates itself.
MatchDistance::MatchDistance (const std::vector<float>& alignedTarget)
    : targetCoarse (coarse().compute (alignedTarget.data(), (int) alignedTarget.size()))
    , targetFine (fine().compute (alignedTarget.data(), (int) alignedTarget.size()))
    , targetEnvelope (envelopeDb (alignedTarget.data(), (int) alignedTarget.size()))
{
}

std::array<float, 3> MatchDistance::parts (const std::vector<float>& candidate) const
{
    const auto x = alignAtOnset (candidate, comparedSamples);
    const auto n = (int) x.size();
    return { MelSpectrogram::meanDifference (coarse().compute (x.data(), n), targetCoarse, coarse().getNumBands(),
                                             coarse().getFloor()),
             MelSpectrogram::meanDifference (fine().compute (x.data(), n), targetFine, fine().getNumBands(),
                                             fine().getFloor()),
             envelopeDifference (envelopeDb (x.data(), n), targetEnvelope) };
}

float MatchDistance::operator() (const std::vector<float>& candidate) const
{
    const auto p = parts (candidate);
    // The weights follow the order parts returns: coarse, fine, envelope.
    return weights[0] * p[0] + weights[1] * p[1] + weights[2] * p[2];
}
} // namespace brakka::match
