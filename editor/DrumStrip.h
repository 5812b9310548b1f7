#pragma once

#include "HitLight.h"
#include "LabeledSlider.h"
#include "processor/DrumKitControls.h"

namespace brakka
{
/** One drum's strip across the top of the editor, made from its description:
    its name in its colour, the note it plays, a pad that plays it with the
    pad's hit light, its level knob, and where it plays (the main mix or its
    own output). A click anywhere on the strip selects the drum. */
class DrumStrip final
    : public juce::Component
    , public juce::FileDragAndDropTarget
    , private juce::Button::Listener
{
public:
    /** keyName: the key that plays the drum, shown on its pad (may be empty). */
    DrumStrip (DrumKitControls&, juce::AudioProcessorValueTreeState&, DrumId, juce::String keyName);
    ~DrumStrip() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    DrumId getDrum() const noexcept { return drum; }
    juce::Colour getColour() const noexcept { return colour; }

    juce::Button& getPad() noexcept;
    HitLight& getHitLight() noexcept { return *hitLight; }
    LabeledSlider& getLevelKnob() noexcept { return *levelKnob; }
    juce::Label& getNameLabel() noexcept { return nameLabel; }
    juce::Label& getNoteLabel() noexcept { return noteLabel; }

    /** Shows the drum's trigger note as it is now; the editor's timer calls it. */
    void updateNoteLabel();

    void setSelected (bool);
    bool isSelected() const noexcept { return selected; }

    /** Shows whether the drum plays on its own output rather than the main mix. */
    void setOwnOutput (bool);
    bool hasOwnOutput() const noexcept { return ownOutput; }

    /** Called when a click lands anywhere on the strip. */
    std::function<void()> onSelect;

    /** Writes the drum's hit to a file, for a drag of the pad out of the
        window to drop (an empty file: no drag). */
    std::function<juce::File()> makeHitFile;

    /** Drags the file out of the window: JUCE's external drag and drop, which
        tests replace. */
    std::function<void (const juce::File&)> dragFileOut;

    /** Called with a file dropped on the strip (the first, if several); the
        strip takes no drops without it. */
    std::function<void (const juce::File&)> onFileDropped;

    static constexpr int width = 96;
    static constexpr int height = 236;

private:
    class Pad;

    void buttonClicked (juce::Button*) override {}
    void buttonStateChanged (juce::Button*) override;
    juce::Rectangle<int> outputMarkArea() const;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    DrumKitControls& controls;
    const DrumId drum;
    const juce::Colour colour;
    juce::Label nameLabel, noteLabel;
    std::atomic<float>* triggerNote = nullptr;
    int shownNote = -1;
    std::unique_ptr<Pad> pad;
    std::unique_ptr<HitLight> hitLight;
    std::unique_ptr<LabeledSlider> levelKnob;
    bool selected = false, ownOutput = false, draggedOut = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumStrip)
};
} // namespace brakka
