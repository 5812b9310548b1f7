#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace brakka
{
/** A die to click: throws the dice for a drum, or for the whole kit. Drawn as
    a die's five face in the accent colour, dimmed while it cannot be pressed. */
class DiceButton final : public juce::Button
{
public:
    DiceButton (const juce::String& what, juce::Colour accent);

    void paintButton (juce::Graphics&, bool highlighted, bool down) override;

private:
    const juce::Colour accent;
};
} // namespace brakka
