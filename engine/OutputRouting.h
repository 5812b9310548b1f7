#pragma once

#include "instrument/Drums.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace brakka
{
/** The channels of each output the host gave the instrument: the main output
    (mono or stereo), then each drum's own output (0 while it is off). */
struct OutputLayout
{
    int mainChannels = 2;
    std::array<int, numDrums> drumChannels {};
};

/** Where each drum plays: the main output, or its own optional output bus.

    The processor has the main output first, then one optional bus per drum, in
    drum order, named after the drum, stereo by default and disabled by
    default. The routing table is worked out from the bus layout when the
    processor is prepared, so it never changes in the middle of a block. A drum
    whose bus is enabled renders into that bus and not into the main mix, so the
    global chain only processes what stays in the main mix; a drum whose bus is
    disabled renders into the main mix as if the bus did not exist.

    Where the host cannot choose the layout (an LV2 bundle publishes every port
    and enables every bus), a drum can instead be copied to its own bus and still
    be mixed into the main output, so a host that connects the main pair alone
    keeps the whole kit.
*/
class OutputRouting final
{
public:
    enum class Mode
    {
        exclusive, // an enabled drum bus takes the drum out of the main mix
        copy // an enabled drum bus gets a copy; the main mix keeps every drum
    };

    OutputRouting() = default;

    /** Builds the table for a layout. */
    void update (const OutputLayout& layout, Mode mode);

    /** Switches between copies and separate drums for the same layout: safe
        between two blocks, since no channel count changes. */
    void setMode (Mode newMode) noexcept { mode = newMode; }
    Mode getMode() const noexcept { return mode; }

    int getMainChannels() const noexcept { return mainChannels; }

    /** The number of channels a drum's voice renders. */
    int getDrumChannels (DrumId drum) const noexcept;

    /** True when the drum's own bus carries it (it may also be in the main mix). */
    bool hasOwnBus (DrumId drum) const noexcept { return routes[(size_t) drum].numChannels > 0; }

    /** True when the drum plays into the main mix, alone or besides its own bus. */
    bool isInMainMix (DrumId drum) const noexcept { return ! hasOwnBus (drum) || mode == Mode::copy; }

    /** The channels a drum renders into: its own bus, or the main output. A view
        into the processor's buffer; nothing is allocated. */
    juce::AudioBuffer<float> targetFor (DrumId drum, juce::AudioBuffer<float>& buffer) const noexcept;

    /** The main output's channels of the processor's buffer. */
    juce::AudioBuffer<float> mainOf (juce::AudioBuffer<float>& buffer) const noexcept;

    /** In copy mode, adds what the drum rendered on its own bus into the main mix. */
    void copyToMain (DrumId drum, juce::AudioBuffer<float>& buffer) const noexcept;

private:
    struct Route
    {
        int firstChannel = 0;
        int numChannels = 0; // 0: no own bus, the drum plays in the main mix
    };

    bool fits (const Route& route, const juce::AudioBuffer<float>& buffer) const noexcept
    {
        return route.numChannels > 0 && route.firstChannel + route.numChannels <= buffer.getNumChannels();
    }

    std::array<Route, numDrums> routes {};
    int mainChannels = 2;
    Mode mode = Mode::exclusive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputRouting)
};
} // namespace brakka
