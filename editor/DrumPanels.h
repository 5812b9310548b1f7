#pragma once

#include "HitLight.h"
#include "LabeledSlider.h"
#include "processor/DrumKitControls.h"

#include <optional>

namespace brakka
{
/** What one row of the editor shows, made from the drum's (or the global
    chain's) declarations. */
struct PanelDescription
{
    struct Knob
    {
        juce::String caption;
        juce::String parameterId;
        Unit unit;
    };

    juce::String name;              // the title's component name
    juce::String title;             // the title's text
    std::vector<Knob> columns;      // left to right
    juce::String triggerText;       // the trigger's text, for a drum's row
    std::optional<DrumId> drum;     // which drum the trigger plays and the light shows
    juce::String childOrder;        // captions, "button" and "title", in the order they become children

    static PanelDescription forDrum (DrumId drum);
    static PanelDescription forGlobalEffects();
};

/** One row of the editor: a title across the top, a row of knobs from the left
    and, for a drum, a trigger button at x = 850 with a hit light beside it.
    Pressing the trigger plays the drum at once; releasing it does nothing. */
class DrumPanel : public juce::Component, private juce::Button::Listener
{
public:
    DrumPanel (DrumKitControls&, juce::AudioProcessorValueTreeState&, PanelDescription);
    ~DrumPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The row's hit light, or nullptr for a row without a drum. */
    HitLight* getHitLight() noexcept { return hitLight.get(); }
    std::optional<DrumId> getDrum() const noexcept { return description.drum; }

    static constexpr int titleHeight = 25;
    static constexpr int knobWidth = 75;
    static constexpr int buttonX = 850;
    static constexpr int buttonY = 40;
    static constexpr int buttonHeight = 40;

private:
    void buttonClicked (juce::Button*) override {}
    void buttonStateChanged (juce::Button*) override;

    DrumKitControls& controls;
    const PanelDescription description;
    juce::Label titleLabel;
    std::vector<std::unique_ptr<LabeledSlider>> knobs; // in column order
    std::unique_ptr<juce::TextButton> triggerButton;
    std::unique_ptr<HitLight> hitLight;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumPanel)
};

/** The five rows, under their own names. */
struct KickComponent final : DrumPanel
{
    KickComponent (DrumKitControls&, juce::AudioProcessorValueTreeState&);
};

struct SnareComponent final : DrumPanel
{
    SnareComponent (DrumKitControls&, juce::AudioProcessorValueTreeState&);
};

struct HiHatComponent final : DrumPanel
{
    HiHatComponent (DrumKitControls&, juce::AudioProcessorValueTreeState&);
};

struct WoodComponent final : DrumPanel
{
    WoodComponent (DrumKitControls&, juce::AudioProcessorValueTreeState&);
};

struct GlobalEffectsComponent final : DrumPanel
{
    GlobalEffectsComponent (DrumKitControls&, juce::AudioProcessorValueTreeState&);
};
} // namespace brakka
