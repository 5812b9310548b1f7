#pragma once

#include "processor/KitFile.h"

#include <ctime>

namespace brakka::test
{
/** The rules every input to the kit parser must keep, for fuzzing: it returns
    quickly, and a kit it accepts holds only parameters of the tree, each value
    finite and within range. Returns an empty string when they hold. */
inline juce::String checkKitInput (const char* data, size_t size, const juce::AudioProcessorValueTreeState& tree)
{
    brakka::Kit kit;
    juce::String why;
    // CPU time, so that a busy machine does not count as a slow read.
    const auto start = std::clock();
    const auto accepted = brakka::parseKitText (data, size, tree, kit, why);

    if ((double) (std::clock() - start) / CLOCKS_PER_SEC > 0.1)
        return "took longer than 100 ms of CPU time";

    if (! accepted)
        return why.isEmpty() ? "refused without a reason" : juce::String();

    for (const auto& [id, value] : kit.values)
    {
        auto* param = tree.getParameter (id);
        if (param == nullptr)
            return "kept unknown parameter " + id;

        const auto& range = param->getNormalisableRange();
        if (! std::isfinite (value) || value < range.start || value > range.end)
            return "value of " + id + " out of range: " + juce::String (value);
    }

    return {};
}
} // namespace brakka::test
