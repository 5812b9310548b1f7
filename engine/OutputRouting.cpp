/*
 * Works out which channels of the processor's one buffer each drum uses, from the bus layout.
 * update() must run before the other members can give right answers for a layout: it fills the
 * table that targetFor() and copyToMain() read. A drum is rendered into the view from targetFor()
 * first, and copyToMain() then adds that result to the main channels. Both test the route against
 * the actual buffer, so they agree on where the drum went.
 */
#include "OutputRouting.h"

namespace brakka
{
bool OutputRouting::isLayoutSupported (const juce::AudioProcessor::BusesLayout& layout)
{
    if (layout.outputBuses.isEmpty() || layout.outputBuses.size() > 1 + numDrums)
        return false;

    const auto& main = layout.outputBuses.getReference (0);

    // A disabled main output fails here too, since an empty set is neither mono nor stereo.
    if (main != juce::AudioChannelSet::mono() && main != juce::AudioChannelSet::stereo())
        return false;

    for (int bus = 1; bus < layout.outputBuses.size(); ++bus)
    {
        const auto& set = layout.outputBuses.getReference (bus);

        if (! set.isDisabled() && set != juce::AudioChannelSet::mono() && set != juce::AudioChannelSet::stereo())
            return false;
    }

    return true;
}

bool OutputRouting::hasDrumOutputs (const juce::AudioProcessor::BusesLayout& layout)
{
    for (int bus = 1; bus < layout.outputBuses.size(); ++bus)
        if (! layout.outputBuses.getReference (bus).isDisabled())
            return true;

    return false;
}

void OutputRouting::update (const juce::AudioProcessor::BusesLayout& layout, Mode newMode)
{
    mode = newMode;
    mainChannels = layout.outputBuses.isEmpty() ? 0 : layout.outputBuses.getReference (0).size();

    // Buses lie one after another in the buffer, and a disabled one takes no channels. With a
    // stereo main, drum 0 disabled and drum 1 stereo, drum 1 starts at channel 2 and drum 2 at
    // channel 4.
    auto channel = mainChannels;

    for (int drum = 0; drum < numDrums; ++drum)
    {
        auto& route = routes[(size_t) drum];
        const auto bus = 1 + drum;
        route.firstChannel = channel;
        route.numChannels = bus < layout.outputBuses.size() ? layout.outputBuses.getReference (bus).size() : 0;
        channel += route.numChannels;
    }
}

int OutputRouting::getDrumChannels (int drum) const noexcept
{
    const auto& route = routes[(size_t) drum];
    return route.numChannels > 0 ? route.numChannels : mainChannels;
}

juce::AudioBuffer<float> OutputRouting::targetFor (int drum, juce::AudioBuffer<float>& buffer) const noexcept
{
    const auto& route = routes[(size_t) drum];

    // A buffer without the bus's channels (a host that changed the layout
    // without preparing again) gets the drum in the main mix, on no more
    // channels than the drum was prepared for: its effects hold state for
    // that many only.
    if (! fits (route, buffer))
        return { buffer.getArrayOfWritePointers(),
                 juce::jmin (mainChannels, buffer.getNumChannels(), getDrumChannels (drum)),
                 buffer.getNumSamples() };

    return { buffer.getArrayOfWritePointers() + route.firstChannel, route.numChannels, buffer.getNumSamples() };
}

juce::AudioBuffer<float> OutputRouting::mainOf (juce::AudioBuffer<float>& buffer) const noexcept
{
    return { buffer.getArrayOfWritePointers(), juce::jmin (mainChannels, buffer.getNumChannels()),
             buffer.getNumSamples() };
}

void OutputRouting::copyToMain (int drum, juce::AudioBuffer<float>& buffer) const noexcept
{
    const auto& route = routes[(size_t) drum];

    // When the route does not fit, targetFor() has already put the drum in the main mix, so there
    // is nothing to copy.
    if (mode != Mode::copy || ! fits (route, buffer))
        return;

    // A mono drum bus feeds both sides of a stereo main: channel 1 is held at the bus's last
    // channel, 0. A mono main takes only the first channel of a stereo bus.
    for (int ch = 0; ch < juce::jmin (mainChannels, buffer.getNumChannels()); ++ch)
        buffer.addFrom (ch, 0, buffer, route.firstChannel + juce::jmin (ch, route.numChannels - 1), 0,
                        buffer.getNumSamples());
}
} // namespace brakka
