// Restores every input as a saved state, as a host restoring a damaged
// project would, and reads it as a kit file, as "Open kit..." would. Stops on
// anything a user must never see: a crash, a sanitizer report, a restore or
// kit read slower than 100 ms (more under a sanitizer), a parameter (or a
// value of kit B) left outside its range or not finite, or a kit accepted
// with such a value or a parameter the plug-in does not have.

#include "processor/PluginProcessor.h"
#include "tests/kits/KitFuzzCheck.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>

using namespace brakka;

namespace
{
[[noreturn]] void fault (const char* what, const juce::String& detail = {})
{
    std::fprintf (stderr, "brakka_fuzz_state: %s %s\n", what, detail.toRawUTF8());
    std::abort();
}

// CPU time (the fuzzer runs on one thread), so that a busy machine does not
// count as a slow restore.
double cpuMilliseconds() { return 1000.0 * (double) std::clock() / (double) CLOCKS_PER_SEC; }

} // namespace

// One instance for the whole run, as a host keeps its plug-in. Never destroyed
// (JUCE's own shutdown objects are gone when static destructors run), and held
// here, with external linkage, so that no leak is reported at exit.
namespace brakka::fuzz
{
juce::ScopedJuceInitialiser_GUI* juceInit = nullptr;
BrakkaAudioProcessor* instance = nullptr;
} // namespace brakka::fuzz

namespace
{
BrakkaAudioProcessor& processor()
{
    if (brakka::fuzz::instance == nullptr)
    {
        brakka::fuzz::juceInit = new juce::ScopedJuceInitialiser_GUI();
        brakka::fuzz::instance = new BrakkaAudioProcessor();
    }

    return *brakka::fuzz::instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    auto& p = processor();

    const auto start = cpuMilliseconds();
    p.setStateInformation (data, (int) size);
    const auto elapsed = cpuMilliseconds() - start;

    if (elapsed > brakka::test::readBoundMilliseconds)
        fault ("restore slower than the bound:", juce::String (elapsed) + " ms");

    for (auto* parameter : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr)
            continue;

        const auto id = ranged->getParameterID();
        const auto value = p.parameters.getRawParameterValue (id)->load();
        const auto& range = ranged->getNormalisableRange();

        if (! std::isfinite (value) || value < range.start || value > range.end)
            fault ("parameter out of range or not finite:", id + " = " + juce::String (value));
    }

    if (const auto b = p.getKitB())
        for (const auto& [id, value] : b->values)
        {
            const auto* ranged = p.parameters.getParameter (id);
            if (ranged == nullptr || ! isKitParameter (id))
                fault ("kit B holds a value of no kit parameter:", id);

            const auto& range = ranged->getNormalisableRange();
            if (! std::isfinite (value) || value < range.start || value > range.end)
                fault ("kit B value out of range or not finite:", id + " = " + juce::String (value));
        }

    // The same bytes as a kit file: the kit reader keeps the same rules.
    const auto kitFault = brakka::test::checkKitInput (reinterpret_cast<const char*> (data), size, p.parameters);
    if (kitFault.isNotEmpty())
        fault ("kit file:", kitFault);

    return 0;
}
