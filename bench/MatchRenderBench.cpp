// How fast the matcher renders a candidate: one second of one drum's hit at
// velocity 127 through the engine, from a fresh preparation, as the search
// renders it (mono where the sound allows). "renders/s" is per core, in CPU
// time. The distance of each render from a target is timed apart.

#include "kits/Kits.h"
#include "match/Distance.h"
#include "match/DrumRenderer.h"
#include "match/Matcher.h"

#include <benchmark/benchmark.h>

using namespace brakka;

namespace
{
constexpr int hitSamples = 48000;

void renderOneSecond (benchmark::State& state)
{
    const auto drum = (DrumId) state.range (0);
    match::DrumRenderer renderer;
    renderer.values() = match::snapshotOfKit (getFactoryKits().front().values);
    const bool stereo = ! renderer.monoMatchesStereo (drum, hitSamples);
    std::vector<float> out;

    for (auto _ : state)
    {
        renderer.render (drum, hitSamples, out, stereo);
        benchmark::DoNotOptimize (out.data());
    }

    state.counters["renders/s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
    state.counters["stereo"] = stereo ? 1.0 : 0.0;
    state.SetLabel (describe (drum).name);
}

// The distance of a candidate that sounds through the whole compared span
// (the crash) from a target, as the search computes it after each render.
void distanceOfLongHit (benchmark::State& state)
{
    const auto values = match::snapshotOfKit (getFactoryKits().front().values);
    const auto target = match::renderHit (DrumId::openHat, values, match::comparedSamples);
    const auto candidate = match::renderHit (DrumId::crash, values, match::comparedSamples);
    const match::MatchDistance distance (match::alignAtOnset (target, match::comparedSamples));

    for (auto _ : state)
        benchmark::DoNotOptimize (distance (candidate));

    state.counters["per s"] = benchmark::Counter ((double) state.iterations(), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK (renderOneSecond)->DenseRange (0, numDrums - 1)->Unit (benchmark::kMillisecond);
BENCHMARK (distanceOfLongHit)->Unit (benchmark::kMillisecond);
