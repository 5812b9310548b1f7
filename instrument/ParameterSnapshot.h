#pragma once

#include "Parameters.h"

#include <array>
#include <atomic>
#include <cmath>

namespace brakka
{
/** Every parameter's value for one block, in its own units, each finite and
    within its range. The drums and the global chain read their settings here
    and nowhere else, so a drum can play from a snapshot of its own, without
    the processor, and nothing on the audio thread looks a parameter up. */
class ParameterSnapshot final
{
public:
    /** Every value at its default. */
    ParameterSnapshot()
    {
        for (const auto& e : allParameterEntries())
            values[(size_t) e.index] = e.declaration->defaultValue;
    }

    float operator[] (int index) const noexcept { return values[(size_t) index]; }
    /** A drum's sound parameter by its own index (first or appended). */
    float get (DrumId drum, int parameter) const noexcept { return values[(size_t) layoutIndexOf (drum, parameter)]; }
    float global (int parameter) const noexcept { return values[(size_t) (firstParameterOfGlobal + parameter)]; }

    /** How a drum is played (play::Parameter), and the plug-in's settings. */
    float play (DrumId drum, int parameter) const noexcept
    {
        return values[(size_t) (firstPlayParameterOf (drum) + parameter)];
    }
    float setting (int parameter) const noexcept { return values[(size_t) (firstSettingsParameter + parameter)]; }

    /** Where a drum's own values begin: its parameter p is at [p]. */
    const float* of (DrumId drum) const noexcept { return values.data() + firstParameterOf (drum); }

    /** Where a drum's appended values are: its appended parameter p (numbered
        on from its first ones) is at [p]. */
    const float* appendedOf (DrumId drum) const noexcept
    {
        // Within the array: the appended block sits far past any drum's first count.
        return values.data() + firstAppendedParameterOf (drum) - parameterCounts[(size_t) drum];
    }

    /** Where a drum's values appended after Kit Morph are: its parameter p
        (numbered on from its earlier appended ones) is at [p]. */
    const float* laterOf (DrumId drum) const noexcept
    {
        return values.data() + firstLaterParameterOf (drum) - parameterCounts[(size_t) drum]
               - appendedCounts[(size_t) drum];
    }

    /** The same for the second section after Kit Morph. */
    const float* newerOf (DrumId drum) const noexcept
    {
        return values.data() + firstNewerParameterOf (drum) - parameterCounts[(size_t) drum]
               - appendedCounts[(size_t) drum] - laterCounts[(size_t) drum];
    }

    /** And for the third. */
    const float* latestOf (DrumId drum) const noexcept
    {
        return values.data() + firstLatestParameterOf (drum) - parameterCounts[(size_t) drum]
               - appendedCounts[(size_t) drum] - laterCounts[(size_t) drum] - newerCounts[(size_t) drum];
    }

    /** Sets one value; one that is not finite, or out of range, is made legal
        (the default, or clamped). Returns false when it had to be. */
    bool set (int index, float value) noexcept
    {
        const auto& d = *allParameterEntries()[(size_t) index].declaration;
        auto& slot = values[(size_t) index];
        version = freshVersion();
        hasReadFrom = false;

        if (! std::isfinite (value))
        {
            slot = d.defaultValue;
            return false;
        }

        slot = value < d.minimum ? d.minimum : (value > d.maximum ? d.maximum : value);
        return true;
    }

    void set (DrumId drum, int parameter, float value) noexcept { set (layoutIndexOf (drum, parameter), value); }
    void setGlobal (int parameter, float value) noexcept { set (firstParameterOfGlobal + parameter, value); }
    void setPlay (DrumId drum, int parameter, float value) noexcept
    {
        set (firstPlayParameterOf (drum) + parameter, value);
    }
    void setSetting (int parameter, float value) noexcept { set (firstSettingsParameter + parameter, value); }

    /** Changes whenever a value may have: readers that derive something from
        the values can keep it while this stays the same. Numbers are never
        reused, so a copy has its original's version and no other snapshot's. */
    juce::uint32 getVersion() const noexcept { return version; }

private:
    friend class ParameterSource;
    friend class KitMorph;

    static juce::uint32 freshVersion() noexcept
    {
        static std::atomic<juce::uint32> last { 0 };
        return last.fetch_add (1, std::memory_order_relaxed) + 1;
    }

    std::array<float, numLayoutParameters> values {};

    // What the last read() found in the parameters, bit for bit, and how many
    // of them it had to replace; not valid before a read, or after a set().
    std::array<float, numLayoutParameters> readFrom {};
    bool hasReadFrom = false;
    int replacedInRead = 0;
    juce::uint32 version = 0;
};
} // namespace brakka
