#include "OutputRouting.h"

namespace brakka
{
void OutputRouting::update (const OutputLayout& layout, Mode newMode)
{
    mode = newMode;
    mainChannels = layout.mainChannels;

    auto channel = mainChannels;

    for (size_t drum = 0; drum < routes.size(); ++drum)
    {
        auto& route = routes[drum];
        route.firstChannel = channel;
        route.numChannels = layout.drumChannels[drum];
        channel += route.numChannels;
    }
}

int OutputRouting::getDrumChannels (DrumId drum) const noexcept
{
    const auto& route = routes[(size_t) drum];
    return route.numChannels > 0 ? route.numChannels : mainChannels;
}

juce::AudioBuffer<float> OutputRouting::targetFor (DrumId drum, juce::AudioBuffer<float>& buffer) const noexcept
{
    const auto& route = routes[(size_t) drum];

    // A buffer without the bus's channels (a host that changed the layout
    // without preparing again) gets the drum in the main mix, on no more
    // channels than the drum was prepared for: its effects hold state for
    // that many only.
    if (! fits (route, buffer))
        return { buffer.getArrayOfWritePointers(),
                 juce::jmin (mainChannels, buffer.getNumChannels(), getDrumChannels (drum)), buffer.getNumSamples() };

    return { buffer.getArrayOfWritePointers() + route.firstChannel, route.numChannels, buffer.getNumSamples() };
}

juce::AudioBuffer<float> OutputRouting::mainOf (juce::AudioBuffer<float>& buffer) const noexcept
{
    return { buffer.getArrayOfWritePointers(), juce::jmin (mainChannels, buffer.getNumChannels()),
             buffer.getNumSamples() };
}

void OutputRouting::copyToMain (DrumId drum, juce::AudioBuffer<float>& buffer) const noexcept
{
    const auto& route = routes[(size_t) drum];

    if (mode != Mode::copy || ! fits (route, buffer))
        return;

    for (int ch = 0; ch < juce::jmin (mainChannels, buffer.getNumChannels()); ++ch)
        buffer.addFrom (ch, 0, buffer, route.firstChannel + juce::jmin (ch, route.numChannels - 1), 0,
                        buffer.getNumSamples());
}
} // namespace brakka
