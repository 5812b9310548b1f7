#pragma once

#include "engine/Engine.h"

#include <vector>

namespace brakka::match
{
/** Renders one hit of one drum through the engine the plug-in plays (the
    drum, then the global chain as the snapshot sets it), from a fresh
    preparation each time, so a render depends on the values alone. The other
    drums never sound, so they cost nothing. Mono when the drum's sound
    allows it; the result is always one channel, the mean of the channels. */
class DrumRenderer final
{
public:
    static constexpr double sampleRate = 48000.0;

    DrumRenderer();

    ParameterSnapshot& values() noexcept { return snapshot; }

    /** Renders numSamples of the drum's trigger note at velocity 127 into out
        (resized). Stops early, leaving zeros, once the engine has gone idle. */
    void render (DrumId drum, int numSamples, std::vector<float>& out, bool stereo);

    /** True when the drum, with the current values, sounds the same rendered
        mono as the mean of its stereo render. */
    bool monoMatchesStereo (DrumId drum, int numSamples);

private:
    static constexpr int blockSize = 512;

    ParameterSnapshot snapshot;
    Engine engine { snapshot };
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer noteOn, empty;
    int preparedChannels = 0;
    std::vector<float> scratch;
};
} // namespace brakka::match
