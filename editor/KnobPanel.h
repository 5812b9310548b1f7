#pragma once

#include "DiceButton.h"
#include "LabeledSlider.h"
#include "instrument/Drums.h"

#include <optional>

namespace brakka
{
/** What a panel of knobs shows, made from the drum's (or the global chain's)
    declarations: a heading and groups of knobs, each group under its own
    small title. */
struct PanelDescription
{
    struct Knob
    {
        juce::String caption;
        juce::String parameterId;
        Unit unit;
    };

    struct Group
    {
        juce::String title;
        std::vector<Knob> knobs; // in reading order
        bool learnsNote = false; // a "Learn" button follows the knobs: the next note played sets the trigger note
    };

    juce::String name; // the panel's component name: the drum's name, or "Global"
    juce::String title; // its heading
    juce::Colour colour; // the accent of its heading and knobs
    std::optional<DrumId> drum;
    std::vector<Group> groups;

    /** The drum's knobs in its editor order, as its "Sound" group, then its
        playing controls (trigger note, choke group, velocity, velocity to
        tone, variation) as its "Play" group, with a Learn button. */
    static PanelDescription forDrum (DrumId drum);

    /** The global chain's sound controls; the plug-in's own settings have no knob. */
    static PanelDescription forGlobalEffects();
};

/** A panel of knobs: its heading across the top, then each group's title and
    its knobs in rows of fixed cells, as many to a row as the width takes. */
class KnobPanel final : public juce::Component
{
public:
    KnobPanel (juce::AudioProcessorValueTreeState&, PanelDescription);

    void paint (juce::Graphics&) override;
    void resized() override;

    const PanelDescription& getDescription() const noexcept { return description; }
    std::optional<DrumId> getDrum() const noexcept { return description.drum; }

    /** Every knob, group after group, in reading order. */
    const std::vector<std::unique_ptr<LabeledSlider>>& getKnobs() const noexcept { return knobs; }

    /** The Learn button, in a panel whose group learns a note (else hidden). */
    juce::TextButton& getLearnButton() noexcept { return learnButton; }

    /** Called when the Learn button is clicked. */
    std::function<void()> onLearn;

    /** The drum's dice, at the right of its heading (a drum's panel only, else nullptr). */
    DiceButton* getDiceButton() noexcept { return diceButton.get(); }

    /** Called when the drum's dice are clicked. */
    std::function<void()> onDice;

    /** Puts controls of the drum's own in the heading, left of the dice, this wide. */
    void setHeadingControls (juce::Component& controls, int width);

    /** Shows whether the panel waits for a note to learn. */
    void setLearning (bool shouldShowLearning);

    static constexpr int headingHeight = 38;
    static constexpr int groupTitleHeight = 20;
    static constexpr int knobWidth = 74;
    static constexpr int knobHeight = 88;
    static constexpr int padding = 14;
    static constexpr int diceSize = 28;

    /** The height a panel needs for this many rows of knobs in all. */
    static constexpr int heightFor (int numGroups, int numRows)
    {
        return headingHeight + numGroups * groupTitleHeight + numRows * knobHeight + padding;
    }

private:
    const PanelDescription description;
    std::vector<std::unique_ptr<LabeledSlider>> knobs;
    std::vector<juce::Rectangle<int>> groupTitleAreas;
    juce::TextButton learnButton { "Learn" };
    std::unique_ptr<DiceButton> diceButton;
    juce::Component* headingControls = nullptr;
    int headingControlsWidth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobPanel)
};
} // namespace brakka
