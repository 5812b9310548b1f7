#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace brakka::test
{
/** True when an X display can be opened. */
inline bool displayAvailable()
{
    static const bool available = []
    {
        const auto* name = std::getenv ("DISPLAY");
        if (name == nullptr || *name == 0)
            return false;
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }();
    return available;
}

/** Counts the host gestures a parameter sees, and its changes outside them. */
struct GestureLog final : juce::AudioProcessorParameter::Listener
{
    explicit GestureLog (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureLog() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { changesOutside += open ? 0 : 1; }
    void parameterGestureChanged (int, bool starting) override
    {
        (starting ? begins : ends) += 1;
        open = starting;
    }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0, changesOutside = 0;
    bool open = false;
};
/** A mouse event on a component, dragged when it moved from where it went down. */
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods = {},
                                 juce::Point<float> downAt = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             position,
             mods,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             &c,
             &c,
             now,
             downAt,
             now,
             clicks,
             position != downAt };
}

} // namespace brakka::test
