#pragma once

#include "kits/KitFile.h"

#include <ctime>

namespace brakka::test
{
#if defined(__SANITIZE_ADDRESS__)
inline constexpr double sanitizerSlowdown = 4.0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr double sanitizerSlowdown = 4.0;
#else
inline constexpr double sanitizerSlowdown = 1.0;
#endif
#else
inline constexpr double sanitizerSlowdown = 1.0;
#endif

/** The most CPU time a restore or kit read may take: 100 ms, and four times
    that under AddressSanitizer, which slows every byte read by about as much.
    A reader that is quadratic in its input takes seconds at the sizes fuzzed
    either way. */
inline constexpr double readBoundMilliseconds = 100.0 * sanitizerSlowdown;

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

    if (1000.0 * (double) (std::clock() - start) / CLOCKS_PER_SEC > readBoundMilliseconds)
        return "took longer than " + juce::String (readBoundMilliseconds) + " ms of CPU time";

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
