#pragma once

#include "instrument/ParameterSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

namespace brakka
{
/** Where the processor's snapshot comes from: the parameter tree's atomics,
    found once, read once per block. A value a broken host made NaN or
    infinite reaches no drum: the block plays the default instead. */
class ParameterSource final
{
public:
    explicit ParameterSource (juce::AudioProcessorValueTreeState& tree)
    {
        for (const auto& e : allParameterEntries())
        {
            const auto i = (size_t) e.index;
            atomics[i] = tree.getRawParameterValue (e.declaration->id);
            jassert (atomics[i] != nullptr);
            minimums[i] = e.declaration->minimum;
            maximums[i] = e.declaration->maximum;
            defaults[i] = e.declaration->defaultValue;
        }
    }

    /** Reads every value; returns how many were not finite. */
    int read (ParameterSnapshot& snapshot) const noexcept
    {
        std::array<float, numLayoutParameters> fresh;
        size_t i = 0;

        // Four loads a turn: the loop costs more than the loads otherwise.
        for (; i + 4 <= (size_t) numLayoutParameters; i += 4)
        {
            fresh[i] = atomics[i]->load (std::memory_order_relaxed);
            fresh[i + 1] = atomics[i + 1]->load (std::memory_order_relaxed);
            fresh[i + 2] = atomics[i + 2]->load (std::memory_order_relaxed);
            fresh[i + 3] = atomics[i + 3]->load (std::memory_order_relaxed);
        }

        for (; i < (size_t) numLayoutParameters; ++i)
            fresh[i] = atomics[i]->load (std::memory_order_relaxed);

        // In most blocks nothing has moved, and the values stand as they are.
        if (snapshot.hasReadFrom && std::memcmp (fresh.data(), snapshot.readFrom.data(), sizeof (fresh)) == 0)
            return snapshot.replacedInRead;

        // The checks over the whole array in one loop without branches, which
        // the compiler vectorises.
        auto& values = snapshot.values;
        int nonFinite = 0;

        for (i = 0; i < (size_t) numLayoutParameters; ++i)
        {
            const auto v = fresh[i];
            const auto lo = minimums[i], hi = maximums[i], fallback = defaults[i];
            const int finite = std::abs (v) <= std::numeric_limits<float>::max(); // 0 for NaN and infinities
            const auto clamped = v < lo ? lo : (hi < v ? hi : v);
            values[i] = finite != 0 ? clamped : fallback;
            nonFinite += 1 - finite;
        }

        snapshot.readFrom = fresh;
        snapshot.hasReadFrom = true;
        snapshot.replacedInRead = nonFinite;
        snapshot.version = ParameterSnapshot::freshVersion();
        return nonFinite;
    }

private:
    std::array<std::atomic<float>*, numLayoutParameters> atomics {};
    std::array<float, numLayoutParameters> minimums {}, maximums {}, defaults {};
};
} // namespace brakka
