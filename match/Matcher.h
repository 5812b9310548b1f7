#pragma once

#include "instrument/ParameterSnapshot.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace brakka::match
{
/** The drum's sound parameters the matcher searches, as indices into its own
    sound parameters (soundParameter: its first ones, then those appended
    later): every one it declares but its level, which follows loudness.
    Read from the declarations, so parameters added later join by themselves;
    the playing controls (trigger note, choke, velocity, variation) are not
    sound parameters and stay as they are. */
std::vector<int> searchedParameters (DrumId drum);

/** The drum whose output is named so, with letter case and spaces ignored ("openhat"). */
std::optional<DrumId> findDrumByName (const juce::String& name);

/** What a quick look at the hit finds; the search starts from it. */
struct HitAnalysis
{
    double pitchHz = 0.0; // strongest low partial in the first 50 ms (0: none below 1 kHz)
    double latePitchHz = 0.0; // the same 150 ms later (0: none, or too quiet by then)
    double decaySeconds = 0.0; // from the peak until the envelope has fallen by 40 dB
    double halfwayDb = 0.0; // the envelope halfway through that fall, against its peak
    double centroidHz = 0.0; // brightness: the spectral centroid over the hit
    double flatness = 0.0; // noisiness: 0 (tonal) to 1 (white)
};

HitAnalysis analyseHit (const std::vector<float>& hit);

struct MatchOptions
{
    std::uint64_t seed = 1;
    double budgetSeconds = 30.0;
    int threads = 0; // 0: every core
    std::function<void (double)> progress; // 0..1, from the worker threads
    const std::atomic<bool>* cancel = nullptr;
    bool stopAtDeadline = true; // false: spend the whole budget of renders, however long it takes
};

struct MatchResult
{
    DrumId drum = DrumId::kick;
    ParameterSnapshot values; // the base kit with the drum's sound and level matched
    float distance = 0.0f; // the acceptance measure, in dB
    float objective = 0.0f; // what the search minimised, in dB
    int evaluations = 0;
    bool levelAtLimit = false; // the loudness could not be reached within the level's range
    bool cancelled = false;
};

/** Finds the values of the drum's sound parameters that make the instrument,
    playing the drum's trigger note at velocity 127, sound closest to the hit
    (mono, 48 kHz). The global chain and the playing controls stay as base has
    them. The same seed and budget give the same result, on any number of
    threads: the budget becomes a number of renders, and the wall clock only
    stops a search that would run far past it. */
MatchResult matchDrum (const std::vector<float>& hit, DrumId drum, const ParameterSnapshot& base,
                       const MatchOptions& options);

/** Tries every drum and keeps the closest. */
MatchResult matchAnyDrum (const std::vector<float>& hit, const ParameterSnapshot& base, const MatchOptions& options);

/** The kit's values as a snapshot: each parameter the kit names, the rest at their defaults. */
ParameterSnapshot snapshotOfKit (const std::map<juce::String, float>& values);

/** The acceptance distance of the hit from the drum as the snapshot plays it. */
float distanceOf (const std::vector<float>& hit, DrumId drum, const ParameterSnapshot& values);

/** The drum as the snapshot plays it, one hit at velocity 127, mono 48 kHz. */
std::vector<float> renderHit (DrumId drum, const ParameterSnapshot& values, int numSamples);

struct FactoryComparison
{
    juce::String kit;
    DrumId drum = DrumId::kick;
    float distance = 0.0f;
};

/** The closest factory kit to the hit: playing that drum, or any drum. */
FactoryComparison closestFactoryKit (const std::vector<float>& hit, std::optional<DrumId> drum, int threads = 0);
} // namespace brakka::match
