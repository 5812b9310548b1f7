#include "Matcher.h"

#include "Distance.h"
#include "DrumRenderer.h"
#include "kits/Kits.h"

#include <nlopt.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <mutex>
#include <random>
#include <thread>

namespace brakka::match
{
std::vector<int> searchedParameters (DrumId drum)
{
    const auto& d = describe (drum);
    std::vector<int> searched;

    for (int p = 0; p < numSoundParameters (d); ++p)
        if (p != d.levelParameter)
            searched.push_back (p);

    return searched;
}

std::optional<DrumId> findDrumByName (const juce::String& name)
{
    const auto squeeze = [] (const juce::String& s) { return s.removeCharacters (" \t").toLowerCase(); };

    for (auto drum : allDrums)
        if (squeeze (describe (drum).name) == squeeze (name))
            return drum;

    return std::nullopt;
}

HitAnalysis analyseHit (const std::vector<float>& hit)
{
    HitAnalysis a;
    const auto x = alignAtOnset (hit, comparedSamples);

    const auto env = MatchDistance::envelopeDb (x.data(), (int) x.size());
    const auto peak = (size_t) (std::max_element (env.begin(), env.end()) - env.begin());
    size_t end = peak;

    for (size_t i = peak; i < env.size(); ++i)
        if (env[i] > -40.0f)
            end = i;

    a.decaySeconds = (double) (end - peak + 1) * 240.0 / analysisRate;
    // A 5 ms frame can fall between a low kick's peaks: the loudest within 20 ms.
    const auto halfway = (std::ptrdiff_t) (peak + end) / 2;
    a.halfwayDb = *std::max_element (env.begin() + std::max ((std::ptrdiff_t) peak, halfway - 4),
                                     env.begin() + std::min ((std::ptrdiff_t) end, halfway + 4) + 1)
                  - env[peak];

    // One 4096-point spectrum of the first 85 ms, and one over the hit for brightness and noisiness.
    constexpr int order = 12, size = 1 << order;
    juce::dsp::FFT fft (order);
    std::vector<float> frame ((size_t) size * 2, 0.0f);

    for (int i = 0; i < size; ++i)
        frame[(size_t) i] =
            x[(size_t) i] * (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / size));

    fft.performFrequencyOnlyForwardTransform (frame.data(), true);
    const auto binHz = analysisRate / size;
    int best = 0;

    for (int k = (int) (25.0 / binHz); k < (int) (1000.0 / binHz); ++k)
        if (best == 0 || frame[(size_t) k] > frame[(size_t) best])
            best = k;

    double energy = 0.0, weighted = 0.0, logSum = 0.0;
    int bins = 0;

    for (int k = 1; k < size / 2; ++k)
    {
        const auto power = (double) frame[(size_t) k] * frame[(size_t) k] + 1.0e-20;
        energy += power;
        weighted += power * k * binHz;
        logSum += std::log (power);
        ++bins;
    }

    // The low partial counts only if it stands out of the spectrum.
    double lowEnergy = 0.0;
    for (int k = 1; k < (int) (1000.0 / binHz); ++k)
        lowEnergy += (double) frame[(size_t) k] * frame[(size_t) k];

    a.pitchHz = lowEnergy > 0.2 * energy ? best * binHz : 0.0;

    // The pitch 150 ms on, where the hit is still within 30 dB of its start.
    constexpr int lateStart = (int) (0.15 * analysisRate);
    if (a.pitchHz > 0.0 && (int) x.size() >= lateStart + size)
    {
        double early = 0.0, late = 0.0;
        for (int i = 0; i < size; ++i)
        {
            early += (double) x[(size_t) i] * x[(size_t) i];
            late += (double) x[(size_t) (lateStart + i)] * x[(size_t) (lateStart + i)];
        }

        if (late > early * 1.0e-3)
        {
            std::vector<float> lateFrame ((size_t) size * 2, 0.0f);
            for (int i = 0; i < size; ++i)
                lateFrame[(size_t) i] =
                    x[(size_t) (lateStart + i)]
                    * (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / size));

            fft.performFrequencyOnlyForwardTransform (lateFrame.data(), true);
            int lateBest = 0;
            for (int k = (int) (25.0 / binHz); k < (int) (1000.0 / binHz); ++k)
                if (lateBest == 0 || lateFrame[(size_t) k] > lateFrame[(size_t) lateBest])
                    lateBest = k;

            a.latePitchHz = lateBest * binHz;
        }
    }
    a.centroidHz = energy > 0.0 ? weighted / energy : 0.0;
    a.flatness = energy > 0.0 ? std::exp (logSum / bins) / (energy / bins) : 0.0;
    return a;
}

ParameterSnapshot snapshotOfKit (const std::map<juce::String, float>& values)
{
    ParameterSnapshot s;

    for (const auto& e : allParameterEntries())
        if (const auto it = values.find (e.declaration->id); it != values.end())
            s.set (e.index, it->second);

    return s;
}

std::vector<float> renderHit (DrumId drum, const ParameterSnapshot& values, int numSamples)
{
    DrumRenderer renderer;
    renderer.values() = values;
    std::vector<float> out;
    renderer.render (drum, numSamples, out, ! renderer.monoMatchesStereo (drum, numSamples));
    return out;
}

namespace
{
// A render runs a little past the compared span, so the onset can move.
constexpr int renderLead = 4800;

float distanceOfRender (const std::vector<float>& hit, const std::vector<float>& render)
{
    return acceptanceDistance (hit, render);
}

double energyOf (const std::vector<float>& x)
{
    const auto aligned = alignAtOnset (x, comparedSamples);
    double sum = 0.0;

    for (auto v : aligned)
        sum += (double) v * v;

    return sum;
}

/** Runs body (index) for every index in 0..count on the threads; results go by index. */
template <typename Body>
void parallelFor (int count, int threads, Body&& body)
{
    std::atomic<int> next { 0 };
    const auto work = [&] (int worker)
    {
        for (int i = next++; i < count; i = next++)
            body (worker, i);
    };

    std::vector<std::thread> pool;

    for (int t = 1; t < threads; ++t)
        pool.emplace_back (work, t);

    work (0);

    for (auto& t : pool)
        t.join();
}

int threadCount (const MatchOptions& o)
{
    return o.threads > 0 ? o.threads : (int) juce::jmax (1u, std::thread::hardware_concurrency());
}

/** A point of the search: the searched parameters, each from 0 to 1 along its
    own range (and skew), so a step means as much on every knob. */
struct Space
{
    DrumId drum;
    std::vector<int> parameters;

    const ParameterDeclaration& declaration (size_t i) const { return soundParameter (describe (drum), parameters[i]); }

    float toValue (size_t i, double x) const
    {
        const auto& d = declaration (i);
        juce::NormalisableRange<float> range (d.minimum, d.maximum, 0.0f, d.skew);
        auto v = range.convertFrom0to1 ((float) std::clamp (x, 0.0, 1.0));

        if (d.kind != ParameterKind::real)
            v = std::round (v);

        return std::clamp (v, d.minimum, d.maximum);
    }

    double toPoint (size_t i, float value) const
    {
        const auto& d = declaration (i);
        juce::NormalisableRange<float> range (d.minimum, d.maximum, 0.0f, d.skew);
        return (double) range.convertTo0to1 (std::clamp (value, d.minimum, d.maximum));
    }

    void apply (const std::vector<double>& x, ParameterSnapshot& s) const
    {
        for (size_t i = 0; i < parameters.size(); ++i)
            s.set (drum, parameters[i], toValue (i, x[i]));
    }

    std::vector<double> pointOf (const ParameterSnapshot& s) const
    {
        std::vector<double> x (parameters.size());

        for (size_t i = 0; i < parameters.size(); ++i)
            x[i] = toPoint (i, s.get (drum, parameters[i]));

        return x;
    }
};

/** Everything one search shares between its threads. */
struct Search
{
    Search (const std::vector<float>& hitIn, DrumId d, const ParameterSnapshot& baseIn, const MatchOptions& o)
        : hit (hitIn)
        , aligned (alignAtOnset (hitIn, comparedSamples))
        , distance (aligned)
        , base (baseIn)
        , space { d, searchedParameters (d) }
        , options (o)
        , threads (threadCount (o))
        , renderers ((size_t) threads)
        , scratches ((size_t) threads)
    {
        // The budget counts renders of about twice the hit's length (to -60 dB);
        // every render runs the whole compared span, or until the drum is idle.
        const auto env = MatchDistance::envelopeDb (aligned.data(), (int) aligned.size());
        int last = 0;

        for (int i = 0; i < (int) env.size(); ++i)
            if (env[(size_t) i] > -59.0f)
                last = i;

        expectedSamples = std::min (comparedSamples, std::max (12000, 2 * (last + 1) * 240)) + renderLead;
    }

    /** The objective of a point, rendered on the given worker's renderer. */
    double evaluate (int worker, const std::vector<double>& x)
    {
        // Once cancelled, what is left of a round costs nothing.
        if (options.cancel != nullptr && options.cancel->load())
            return std::numeric_limits<double>::max();

        auto& r = renderers[(size_t) worker];
        r.values() = base;
        space.apply (x, r.values());
        r.render (space.drum, renderSamples, scratch (worker), stereo);

        // A drum whose level drives what follows it (a compressor) is heard
        // at the hit's loudness, as the result will play: once more, at the
        // level that gives it, when the first render is off by more than 0.5 dB.
        if (levelShapesSound)
        {
            const auto energy = energyOf (scratch (worker));
            const auto li = describe (space.drum).levelParameter;

            if (energy > 0.0 && std::abs (std::log10 (targetEnergy / energy)) > 0.05)
            {
                r.values().set (space.drum, li,
                                r.values().get (space.drum, li) * (float) std::sqrt (targetEnergy / energy));
                r.render (space.drum, renderSamples, scratch (worker), stereo);
                evaluations.fetch_add (1, std::memory_order_relaxed);
            }
        }

        const auto d = distance (scratch (worker));
        evaluations.fetch_add (1, std::memory_order_relaxed);

        if (options.progress)
            options.progress (std::min (1.0, (double) evaluations.load() / (double) std::max (1, budget)));

        return (double) d;
    }

    bool stopped() const
    {
        if (options.cancel != nullptr && options.cancel->load())
            return true;

        // A machine slower than the reference, or a loaded one, stops at the
        // budget's time instead, and the result then depends on how far it got.
        return options.stopAtDeadline && std::chrono::steady_clock::now() > deadline;
    }

    std::vector<float>& scratch (int worker) { return scratches[(size_t) worker]; }

    const std::vector<float>& hit;
    std::vector<float> aligned;
    MatchDistance distance;
    ParameterSnapshot base;
    Space space;
    MatchOptions options;
    int threads;
    std::vector<DrumRenderer> renderers;
    std::vector<std::vector<float>> scratches;
    int renderSamples = comparedSamples + renderLead;
    bool levelShapesSound = false;
    double targetEnergy = 0.0;
    int expectedSamples = 0;
    bool stereo = true;
    int budget = 0;
    std::atomic<int> evaluations { 0 };
    std::chrono::steady_clock::time_point deadline;
};

double uniform (std::mt19937_64& random) { return (double) (random() >> 11) * 0x1.0p-53; }

struct Candidate
{
    std::vector<double> x;
    double value;
};

/** One local search by NLopt's Subplex from a start, for at most maxEvaluations renders. */
Candidate localSearch (Search& search, int worker, Candidate start, double step, int maxEvaluations)
{
    const auto n = (unsigned) start.x.size();
    auto* opt = nlopt_create (NLOPT_LN_SBPLX, n);
    nlopt_set_lower_bounds1 (opt, 0.0);
    nlopt_set_upper_bounds1 (opt, 1.0);
    nlopt_set_initial_step1 (opt, step);
    nlopt_set_maxeval (opt, std::max (2, maxEvaluations));
    nlopt_set_xtol_abs1 (opt, 1.0e-3);

    struct Context
    {
        Search* search;
        int worker;
        Candidate* best;
        nlopt_opt opt;
    } context { &search, worker, &start, opt };

    nlopt_set_min_objective (
        opt,
        [] (unsigned size, const double* x, double*, void* data) -> double
        {
            auto& c = *static_cast<Context*> (data);

            if (c.search->stopped())
            {
                nlopt_force_stop (c.opt);
                return c.best->value;
            }

            std::vector<double> point (x, x + size);
            const auto value = c.search->evaluate (c.worker, point);

            if (value < c.best->value)
                *c.best = { point, value };

            return value;
        },
        &context);

    // Whatever NLopt ends with (done, stopped, or gave up), the best point seen stands.
    auto x = start.x;
    double value = start.value;
    nlopt_optimize (opt, x.data(), &value);
    nlopt_destroy (opt);
    return start;
}

// What one render and its distance cost on one idle core of the reference
// machine (from the benchmark, with a margin), per render and per second
// rendered; the budget becomes a number of renders by it, so a result does
// not hang on the clock.
constexpr double secondsPerRender = 0.001, secondsPerMonoSecond = 0.007, secondsPerStereoSecond = 0.011;

// What a render of each drum costs against that plain estimate, measured on
// the reference machine: the snare's and the wood block's reverbs, the
// hi-hat's ladder and limiter, the tom's long noise, and their tails, which
// run on past the hit.
// Without it those searches ran out of time before their renders, and the
// clock, not the seed, decided where they ended.
constexpr std::array<double, numDrums> renderCostFactors { 1.0, 2.7, 2.8, 2.1, 1.0, 1.0, 1.3, 1.0, 1.0, 1.0, 1.0 };

/** Sets the drum's level so that the compared span carries the hit's energy.
    The level is a gain before any compressor, so a few steps settle it. */
void matchLoudness (Search& search, ParameterSnapshot& values, bool& atLimit, int worker = 0)
{
    const auto drum = search.space.drum;
    const auto levelIndex = describe (drum).levelParameter;
    const auto& declaration = soundParameter (describe (drum), levelIndex);
    const auto targetEnergy = energyOf (search.aligned);
    auto& r = search.renderers[(size_t) worker];
    std::vector<float> out;
    atLimit = false;

    if (values.get (drum, levelIndex) <= 0.0f)
        values.set (drum, levelIndex, declaration.defaultValue > 0.0f ? declaration.defaultValue : 0.5f);

    for (int step = 0; step < 5; ++step)
    {
        r.values() = values;
        r.render (drum, search.renderSamples, out, search.stereo);
        const auto energy = energyOf (out);

        if (energy <= 0.0)
            break;

        const auto ratio = std::sqrt (targetEnergy / energy);
        const auto level = values.get (drum, levelIndex);
        const auto wanted = level * (float) ratio;
        values.set (drum, levelIndex, wanted);
        atLimit = wanted > declaration.maximum;

        if (atLimit || std::abs (std::log10 (ratio)) < 0.005) // 0.1 dB
            break;
    }
}

/** A start the hit's analysis suggests: decays from its decay, tunings from
    its pitch, tones from its brightness, on the parameters that declare them. */
ParameterSnapshot analysedStart (const HitAnalysis& a, DrumId drum, const ParameterSnapshot& base)
{
    auto s = base;
    const auto& d = describe (drum);

    // A pitch above Tune's range goes up by whole octaves, where the drum has them.
    int octaveParameter = -1;
    for (auto p : searchedParameters (drum))
        if (juce::String (soundParameter (d, p).caption) == "Octave")
            octaveParameter = p;

    const auto octavesFor = [&] (double highestTune)
    {
        if (octaveParameter < 0 || a.pitchHz <= highestTune)
            return 0.0;

        return std::min ((double) soundParameter (d, octaveParameter).maximum,
                         std::ceil (std::log2 (a.pitchHz / highestTune)));
    };

    // A hit that falls by steady dB (halfway through its 40 dB fall it is
    // near 20 dB down; a power curve is far less) starts on the steady fall,
    // whose Decay is the 60 dB time, with its pitch on an envelope of its own.
    int curveParameter = -1;
    for (auto p : searchedParameters (drum))
        if (juce::String (soundParameter (d, p).caption) == "Curve")
            curveParameter = p;

    const auto steady = curveParameter >= 0 && a.decaySeconds > 0.0 && a.halfwayDb < -14.0;

    if (steady)
        s.set (drum, curveParameter, 1.0f);

    for (auto p : searchedParameters (drum))
    {
        const auto& declaration = soundParameter (d, p);
        const juce::String caption (declaration.caption);

        if (declaration.unit == Unit::seconds && caption == "Decay" && a.decaySeconds > 0.0)
            s.set (drum, p, (float) (steady ? 1.5 * a.decaySeconds : a.decaySeconds));
        else if (steady && caption == "Pitch Decay")
            s.set (drum, p, 0.05f);
        else if (declaration.unit == Unit::note && caption == "Tune" && a.pitchHz > 0.0)
        {
            const auto octaves = octavesFor (440.0 * std::exp2 ((declaration.maximum - 69.0) / 12.0));
            s.set (drum, p, (float) std::round (69.0 + 12.0 * (std::log2 (a.pitchHz / 440.0) - octaves)));

            if (octaves > 0.0)
                s.set (drum, octaveParameter, (float) octaves);
        }
        else if (declaration.unit == Unit::hertz && caption == "Tune" && a.pitchHz > 0.0)
        {
            const auto octaves = octavesFor (declaration.maximum);
            s.set (drum, p, (float) (a.pitchHz / std::exp2 (octaves)));

            if (octaves > 0.0)
                s.set (drum, octaveParameter, (float) octaves);
        }
        else if (declaration.unit == Unit::hertz && caption == "Tone" && a.centroidHz > 0.0)
            s.set (drum, p, (float) a.centroidHz);
        else if (caption == "Sweep" && a.pitchHz > 0.0 && a.latePitchHz > 0.0)
            s.set (drum, p, (float) std::clamp (1.0 - a.latePitchHz / a.pitchHz, 0.0, 1.0)); // how far it fell
    }

    return s;
}
} // namespace

namespace
{
using Clock = std::chrono::steady_clock;

Clock::time_point deadlineFor (Clock::time_point started, double budgetSeconds)
{
    return started + std::chrono::milliseconds ((long long) (budgetSeconds * 900.0));
}

/** One search on the whole of the options' budget, from their seed; the clock
    stops it only past the deadline. */
MatchResult searchOnce (const std::vector<float>& hit, DrumId drum, const ParameterSnapshot& base,
                        const MatchOptions& options, Clock::time_point deadline)
{
    Search search (hit, drum, base, options);
    search.deadline = deadline;

    // The drum's level starts as the kit has it (or at its default when the kit silences it).
    auto start = base;
    {
        const auto li = describe (drum).levelParameter;
        if (start.get (drum, li) <= 0.0f)
            start.set (drum, li, soundParameter (describe (drum), li).defaultValue);
    }
    search.base = start;

    // Mono where the drum sounds the same in mono, with its values as they start
    // and at both ends of every searched range.
    {
        auto& r = search.renderers[0];
        r.values() = start;
        bool mono = r.monoMatchesStereo (drum, 24000);

        for (size_t i = 0; i < search.space.parameters.size() && mono; ++i)
            for (double end : { 0.0, 1.0 })
            {
                r.values() = start;
                r.values().set (drum, search.space.parameters[i], search.space.toValue (i, end));
                mono = mono && r.monoMatchesStereo (drum, 24000);
            }

        search.stereo = ! mono;

        // Does the level only scale the sound? Half the level, twice the output.
        const auto li = describe (drum).levelParameter;
        std::vector<float> full, half;
        r.values() = start;
        r.render (drum, 24000, full, search.stereo);
        r.values().set (drum, li, 0.5f * start.get (drum, li));
        r.render (drum, 24000, half, search.stereo);
        double difference = 0.0, energy = 0.0;

        for (size_t i = 0; i < full.size(); ++i)
        {
            difference += (double) (full[i] - 2.0f * half[i]) * (full[i] - 2.0f * half[i]);
            energy += (double) full[i] * full[i];
        }

        search.levelShapesSound = difference > energy * 1.0e-6;
        search.targetEnergy = energyOf (search.aligned);
    }

    // The search runs at the level that gives the hit's loudness from the start,
    // so a drum whose level drives a compressor is heard as it will play.
    bool atLimit = false;
    matchLoudness (search, start, atLimit);
    search.base = start;

    // A stereo render costs about twice a mono one, and the distance as much again.
    const auto costPerRender =
        renderCostFactors[(size_t) drum]
        * (secondsPerRender
           + (search.stereo ? secondsPerStereoSecond : secondsPerMonoSecond) * search.expectedSamples / analysisRate);
    // The reference machine's two cores, whatever this one has: the same budget
    // gives the same search. Not all of it keeps both cores busy, and a margin
    // keeps a search on a busier or slower machine short of the clock.
    search.budget = std::max (24, (int) (options.budgetSeconds * 2.0 * 0.75 / costPerRender));

    // The first population: the kit as it is, the hit's analysis, every factory
    // kit's settings of this drum, and points drawn from the seed.
    std::vector<std::vector<double>> starts;
    starts.push_back (search.space.pointOf (start));
    starts.push_back (search.space.pointOf (analysedStart (analyseHit (hit), drum, start)));

    for (const auto& kit : getFactoryKits())
        starts.push_back (search.space.pointOf (snapshotOfKit (kit.values)));

    std::mt19937_64 random (options.seed);
    const auto dims = search.space.parameters.size();
    const auto drawn = std::clamp (search.budget / 4, 8, 160);

    for (int i = 0; i < drawn; ++i)
    {
        std::vector<double> x (dims);
        for (auto& v : x)
            v = uniform (random);
        starts.push_back (x);
    }

    std::vector<Candidate> population (starts.size());
    parallelFor ((int) starts.size(), search.threads,
                 [&] (int worker, int i) {
                     population[(size_t) i] = { starts[(size_t) i], search.evaluate (worker, starts[(size_t) i]) };
                 });

    // The kit's own and the factory kits' settings stay in the final choice.
    const std::vector<Candidate> kitPoints (population.begin(),
                                            population.begin() + 2 + (std::ptrdiff_t) getFactoryKits().size());

    std::stable_sort (population.begin(), population.end(),
                      [] (const Candidate& a, const Candidate& b) { return a.value < b.value; });

    // Local searches from the best few, then restarts from the best so far
    // with a smaller step, until the budget is spent.
    auto best = population.front();
    std::vector<Candidate> finalists (
        population.begin(), population.begin() + std::min<std::ptrdiff_t> (3, (std::ptrdiff_t) population.size()));
    auto searchBudget = search.budget * 17 / 20;
    const auto left = [&] { return searchBudget - search.evaluations.load(); };
    // The first round searches from the best starts that lie apart, so that it
    // explores several valleys rather than one from nearby points.
    // (Apart: a root-mean-square step of a tenth of every range.)
    constexpr int firstRound = 8;
    constexpr double apart = 0.1;
    // The hit's analysis always gets a search of its own: it may start far up
    // a valley whose floor is lower than any other start's.
    std::vector<Candidate> round { kitPoints[1] };

    for (const auto& c : population)
    {
        if ((int) round.size() >= firstRound)
            break;

        const auto farFromEvery = std::all_of (round.begin(), round.end(),
                                               [&] (const Candidate& r)
                                               {
                                                   double d2 = 0.0;
                                                   for (size_t i = 0; i < dims; ++i)
                                                       d2 += (c.x[i] - r.x[i]) * (c.x[i] - r.x[i]);
                                                   return d2 >= apart * apart * (double) dims;
                                               });
        if (farFromEvery)
            round.push_back (c);
    }
    double step = 0.15;
    bool firstScan = true;
    constexpr int scanPoints = 24;

    while (left() > 8 && ! search.stopped())
    {
        const auto each = std::max (8, (int) (left() / (double) round.size() / (step > 0.1 ? 2.0 : 1.5)));
        std::vector<Candidate> results (round.size());
        parallelFor ((int) round.size(), search.threads,
                     [&] (int worker, int i)
                     { results[(size_t) i] = localSearch (search, worker, round[(size_t) i], step, each); });

        for (const auto& c : results)
        {
            finalists.push_back (c);

            if (c.value < best.value)
                best = c;
        }

        // A local search does not step between whole numbers (a tuning in
        // semitones, an FM ratio) when the other knobs make up for a wrong
        // one: try every step of each knob that has few, from the best point.
        std::vector<Candidate> scanned;

        for (size_t i = 0; i < dims && left() > 0; ++i)
        {
            const auto& declaration = search.space.declaration (i);
            const auto steps = (declaration.maximum - declaration.minimum) / declaration.interval;
            const bool fewSteps = declaration.interval > 0.0f && steps <= 32.0f;

            // The other knobs are scanned once, after the first round, at 24
            // points along their range: a tuning has a dip at every partial
            // that lands on one of the hit's.
            if (! fewSteps && ! firstScan)
                continue;

            std::vector<Candidate> sweep;

            for (int k = 0; k <= (fewSteps ? (int) std::lround (steps) : scanPoints - 1); ++k)
            {
                auto c = best;
                c.x[i] = fewSteps ? search.space.toPoint (i, declaration.minimum + (float) k * declaration.interval)
                                  : (k + 0.5) / scanPoints;
                sweep.push_back (c);
            }

            parallelFor ((int) sweep.size(), search.threads,
                         [&] (int worker, int k)
                         { sweep[(size_t) k].value = search.evaluate (worker, sweep[(size_t) k].x); });

            const auto lowest = std::min_element (
                sweep.begin(), sweep.end(), [] (const Candidate& a, const Candidate& b) { return a.value < b.value; });

            if (lowest->value < best.value)
                best = *lowest;
            else if (! fewSteps)
                scanned.push_back (*lowest); // another valley, searched in the next round
        }

        firstScan = false;

        // The restart: the best point, and a jolt of it drawn from the seed.
        step = std::max (0.03, step * 0.5);
        auto jolted = best;
        for (auto& v : jolted.x)
            v = std::clamp (v + (uniform (random) - 0.5) * 4.0 * step, 0.0, 1.0);
        jolted.value = std::numeric_limits<double>::max();
        round = { best, jolted };
        std::stable_sort (scanned.begin(), scanned.end(),
                          [] (const Candidate& a, const Candidate& b) { return a.value < b.value; });
        round.insert (round.end(), scanned.begin(),
                      scanned.begin() + std::min<std::ptrdiff_t> (2, (std::ptrdiff_t) scanned.size()));
        scanned.clear();
    }

    if (options.cancel != nullptr && options.cancel->load())
    {
        // Nothing more is rendered: a cancelled match sets nothing.
        MatchResult cancelled;
        cancelled.drum = drum;
        cancelled.values = base;
        cancelled.distance = std::numeric_limits<float>::max();
        cancelled.cancelled = true;
        return cancelled;
    }

    // The few best, each at the level that gives the hit's loudness, judged by
    // the acceptance measure itself; the closest wins.
    std::stable_sort (finalists.begin(), finalists.end(),
                      [] (const Candidate& a, const Candidate& b) { return a.value < b.value; });
    finalists.resize (std::min<size_t> (finalists.size(), 4));

    const auto levelIndex = describe (drum).levelParameter;
    MatchResult result;
    result.drum = drum;
    result.distance = std::numeric_limits<float>::max();

    // Each candidate at the hit's loudness, judged by the acceptance measure
    // on the workers; the first of the closest wins, whatever the threads did.
    std::vector<Candidate> ranked;
    const auto judge = [&] (const std::vector<Candidate>& candidates, const ParameterSnapshot& from)
    {
        struct Judged
        {
            ParameterSnapshot values;
            float distance = 0.0f;
            bool limit = false;
        };

        std::vector<Judged> judged (candidates.size());
        parallelFor ((int) candidates.size(), search.threads,
                     [&] (int worker, int i)
                     {
                         auto& j = judged[(size_t) i];
                         j.values = from;
                         search.space.apply (candidates[(size_t) i].x, j.values);
                         matchLoudness (search, j.values, j.limit, worker);
                         auto& r = search.renderers[(size_t) worker];
                         r.values() = j.values;
                         r.render (drum, comparedSamples + renderLead, search.scratch (worker), search.stereo);
                         j.distance = distanceOfRender (hit, search.scratch (worker));
                     });

        for (size_t i = 0; i < judged.size(); ++i)
        {
            ranked.push_back ({ candidates[i].x, (double) judged[i].distance });

            if (judged[i].distance < result.distance)
            {
                result.distance = judged[i].distance;
                result.values = judged[i].values;
                result.levelAtLimit = judged[i].limit;
                result.objective = (float) candidates[i].value;
                best = candidates[i];
            }
        }
    };

    auto everyStart = finalists;
    everyStart.insert (everyStart.end(), kitPoints.begin(), kitPoints.end());
    judge (everyStart, start);

    // When the loudness moved the level far from where the search ran, the
    // rest of the budget searches again at the new level, from the two closest.
    if (std::abs (std::log (std::max (1.0e-6f, result.values.get (drum, levelIndex))
                            / std::max (1.0e-6f, start.get (drum, levelIndex))))
            > 0.06
        && ! search.stopped() && searchBudget < search.budget)
    {
        search.base.set (drum, levelIndex, result.values.get (drum, levelIndex));
        searchBudget = search.budget;
        std::stable_sort (ranked.begin(), ranked.end(),
                          [] (const Candidate& a, const Candidate& b) { return a.value < b.value; });
        std::vector<Candidate> again (ranked.begin(),
                                      ranked.begin() + std::min<std::ptrdiff_t> (2, (std::ptrdiff_t) ranked.size()));
        const auto each = std::max (8, left() / (int) again.size());
        std::vector<Candidate> polished (again.size());
        parallelFor ((int) again.size(), search.threads,
                     [&] (int worker, int i)
                     {
                         auto c = again[(size_t) i];
                         c.value = search.evaluate (worker, c.x);
                         polished[(size_t) i] = localSearch (search, worker, c, 0.05, each);
                     });
        judge (polished, search.base);
    }

    // The distance as the drum plays alone, mono or stereo as its final values need.
    result.distance = distanceOf (hit, drum, result.values);
    result.evaluations = search.evaluations.load();
    result.cancelled = options.cancel != nullptr && options.cancel->load();
    return result;
}

} // namespace

namespace
{
/** matchDrum, with the clock stopping it only past the deadline given. */
MatchResult matchDrumBy (const std::vector<float>& hit, DrumId drum, const ParameterSnapshot& base,
                         const MatchOptions& options, Clock::time_point deadline)
{
    // Searches from different seeds settle in different valleys, so two, the
    // closer kept, land closer on the whole than one on all of the budget. The
    // first takes the larger share, so a hit with one clear valley (a drum's
    // own sound) still has most of the budget to settle in it. The second's
    // seed follows from the first's.
    constexpr int numSearches = 2;
    constexpr double firstShare = 2.0 / 3.0;
    MatchResult best;
    int evaluations = 0;

    for (int k = 0; k < numSearches; ++k)
    {
        auto share = options;
        share.budgetSeconds = options.budgetSeconds * (k == 0 ? firstShare : 1.0 - firstShare);
        share.seed = k == 0 ? options.seed : options.seed ^ 0x9e3779b97f4a7c15ull;

        if (options.progress)
            share.progress = [&options, k] (double p)
            { options.progress (k == 0 ? firstShare * p : firstShare + (1.0 - firstShare) * p); };

        // The clock stops either search only once the whole match runs late,
        // so a search a little slower than its share still spends its renders.
        auto result = searchOnce (hit, drum, base, share, deadline);
        evaluations += result.evaluations;

        if (k == 0 || result.cancelled || result.distance < best.distance)
            best = std::move (result);

        if (best.cancelled)
            break;
    }

    best.evaluations = evaluations;
    return best;
}
} // namespace

MatchResult matchDrum (const std::vector<float>& hit, DrumId drum, const ParameterSnapshot& base,
                       const MatchOptions& options)
{
    return matchDrumBy (hit, drum, base, options, deadlineFor (Clock::now(), options.budgetSeconds));
}

MatchResult matchAnyDrum (const std::vector<float>& hit, const ParameterSnapshot& base, const MatchOptions& options)
{
    // Every drum gets a short look; the closest three share the rest of the
    // budget. What a search costs besides its renders (its set-up, its
    // population's kits) is left room for, and the clock stops a look or a
    // search only once the whole match runs late, so each spends its renders
    // and the same seed gives the same kit.
    constexpr double lookShare = 0.4, refineShare = 0.45;
    const auto deadline = deadlineFor (Clock::now(), options.budgetSeconds);
    std::vector<MatchResult> looks;
    auto quick = options;
    quick.budgetSeconds = options.budgetSeconds * lookShare / numDrums;
    std::atomic<int> done { 0 };
    const auto report = [&] (double share, double offset)
    {
        return [&options, share, offset] (double p)
        {
            if (options.progress)
                options.progress (offset + share * p);
        };
    };

    for (auto drum : allDrums)
    {
        quick.progress = report (lookShare / numDrums, lookShare * (double) done++ / numDrums);
        // One search: a look is too short to split.
        looks.push_back (searchOnce (hit, drum, base, quick, deadline));

        if (options.cancel != nullptr && options.cancel->load())
            break;
    }

    std::stable_sort (looks.begin(), looks.end(),
                      [] (const MatchResult& a, const MatchResult& b) { return a.distance < b.distance; });

    auto best = looks.front();
    auto full = options;
    full.budgetSeconds = options.budgetSeconds * refineShare / 3.0;

    for (size_t i = 0; i < std::min<size_t> (3, looks.size()); ++i)
    {
        if (options.cancel != nullptr && options.cancel->load())
            break;

        full.progress = report ((1.0 - lookShare) / 3.0, lookShare + (1.0 - lookShare) * (double) i / 3.0);
        auto refined = matchDrumBy (hit, looks[i].drum, base, full, deadline);

        if (refined.distance < best.distance)
            best = refined;
    }

    best.cancelled = options.cancel != nullptr && options.cancel->load();
    return best;
}

float distanceOf (const std::vector<float>& hit, DrumId drum, const ParameterSnapshot& values)
{
    return distanceOfRender (hit, renderHit (drum, values, comparedSamples + renderLead));
}

FactoryComparison closestFactoryKit (const std::vector<float>& hit, std::optional<DrumId> drum, int threads)
{
    const auto& kits = getFactoryKits();
    std::vector<std::pair<size_t, DrumId>> cases;

    for (size_t k = 0; k < kits.size(); ++k)
        for (auto d : allDrums)
            if (! drum || *drum == d)
                cases.push_back ({ k, d });

    std::vector<float> distances (cases.size());
    MatchOptions o;
    o.threads = threads;
    parallelFor ((int) cases.size(), threadCount (o),
                 [&] (int, int i)
                 {
                     const auto& [k, d] = cases[(size_t) i];
                     distances[(size_t) i] = distanceOf (hit, d, snapshotOfKit (kits[k].values));
                 });

    const auto best = (size_t) (std::min_element (distances.begin(), distances.end()) - distances.begin());
    return { kits[cases[best].first].name, cases[best].second, distances[best] };
}
} // namespace brakka::match
