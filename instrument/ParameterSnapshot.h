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
    float get (DrumId drum, int parameter) const noexcept { return values[(size_t) (firstParameterOf (drum) + parameter)]; }
    float global (int parameter) const noexcept { return values[(size_t) (firstParameterOfGlobal + parameter)]; }

    /** How a drum is played (play::Parameter), and the plug-in's settings. */
    float play (DrumId drum, int parameter) const noexcept { return values[(size_t) (firstPlayParameterOf (drum) + parameter)]; }
    float setting (int parameter) const noexcept { return values[(size_t) (firstSettingsParameter + parameter)]; }

    /** Where a drum's own values begin: its parameter p is at [p]. */
    const float* of (DrumId drum) const noexcept { return values.data() + firstParameterOf (drum); }

    /** Sets one value; one that is not finite, or out of range, is made legal
        (the default, or clamped). Returns false when it had to be. */
    bool set (int index, float value) noexcept
    {
        const auto& d = *allParameterEntries()[(size_t) index].declaration;
        auto& slot = values[(size_t) index];

        if (! std::isfinite (value))
        {
            slot = d.defaultValue;
            return false;
        }

        slot = value < d.minimum ? d.minimum : (value > d.maximum ? d.maximum : value);
        return true;
    }

    void set (DrumId drum, int parameter, float value) noexcept { set (firstParameterOf (drum) + parameter, value); }
    void setGlobal (int parameter, float value) noexcept { set (firstParameterOfGlobal + parameter, value); }
    void setPlay (DrumId drum, int parameter, float value) noexcept { set (firstPlayParameterOf (drum) + parameter, value); }
    void setSetting (int parameter, float value) noexcept { set (firstSettingsParameter + parameter, value); }

private:
    friend class ParameterSource;
    std::array<float, numParameters> values {};
};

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
        int nonFinite = 0;

        for (size_t i = 0; i < (size_t) numParameters; ++i)
        {
            const auto v = atomics[i]->load (std::memory_order_relaxed);

            if (std::isfinite (v))
            {
                snapshot.values[i] = juce::jlimit (minimums[i], maximums[i], v);
            }
            else
            {
                snapshot.values[i] = defaults[i];
                ++nonFinite;
            }
        }

        return nonFinite;
    }

private:
    std::array<std::atomic<float>*, numParameters> atomics {};
    std::array<float, numParameters> minimums {}, maximums {}, defaults {};
};
} // namespace brakka
