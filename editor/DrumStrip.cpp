/*
 * Lays out and draws one drum's strip, and turns mouse, drop and accessibility actions into
 * callbacks or a drum trigger. A press on the pad reaches the controls through buttonStateChanged,
 * and the same click reaches mouseDown and calls onSelect, since the strip listens to its
 * children's mouse events. Dragging the pad outside the window asks makeHitFile for a file and
 * hands it to dragFileOut; draggedOut limits that to once per press and makes the strip refuse its
 * own file. The callbacks are checked before use, so an unset one turns its feature off.
 */
#include "DrumStrip.h"

#include "instrument/NoteNames.h"

#include "Look.h"

namespace brakka
{
namespace
{
// Rows from the top, in pixels: name 12 to 32, note 32 to 48, pad 58 to 120, knob 128 to 204,
// output mark 210 to 228. In a strip 236 high that leaves 8 below the mark, so a taller row needs
// its space from another row or from the height.
constexpr int margin = 8;
constexpr int nameTop = 12;
constexpr int nameHeight = 20;
constexpr int noteHeight = 16;
constexpr int padTop = 58;
constexpr int padHeight = 62;
constexpr int knobTop = 128;
constexpr int knobHeight = 76;
constexpr int markHeight = 18;
} // namespace

/** The pad: a press plays the drum (through the strip), and its light glows over it. */
class DrumStrip::Pad final : public juce::Button
{
public:
    Pad (const juce::String& drumName, juce::Colour c, juce::String key)
        : juce::Button ("Play " + drumName), colour (c), keyName (std::move (key))
    {
        setTitle ("Play " + drumName);
        // The text comes from keyName, because key has already been moved from. With no key the
        // tooltip ends after the drum's name.
        setTooltip ("Play " + drumName + (keyName.isEmpty() ? juce::String() : " (key " + keyName + ")"));
        // The keys that play the drums go to the editor, never to a pad.
        setWantsKeyboardFocus (false);
    }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override
    {
        const auto area = getLocalBounds().toFloat().reduced (1.0f);
        auto fill = palette::raised.interpolatedWith (colour, 0.2f);
        if (down)
            fill = fill.brighter (0.3f);
        else if (highlighted)
            fill = fill.brighter (0.12f);

        g.setGradientFill (juce::ColourGradient (fill.brighter (0.08f), 0.0f, area.getY(), fill.darker (0.15f), 0.0f,
                                                 area.getBottom(), false));
        g.fillRoundedRectangle (area, 6.0f);
        g.setColour (colour.withAlpha (highlighted ? 0.8f : 0.45f));
        g.drawRoundedRectangle (area, 6.0f, 1.0f);

        if (keyName.isNotEmpty())
        {
            g.setColour (palette::dimText);
            g.setFont (type::plain (type::small));
            g.drawText (keyName, area.reduced (7.0f, 4.0f), juce::Justification::bottomRight, false);
        }
    }

private:
    const juce::Colour colour;
    const juce::String keyName;
};

DrumStrip::DrumStrip (DrumKitControls& c, juce::AudioProcessorValueTreeState& tree, DrumId d, juce::String keyName)
    : controls (c), drum (d), colour (describe (d).colour)
{
    const auto& description = describe (d);
    setName (description.name);
    setTitle (description.title);
    setHelpText ("Click to show its knobs");
    // Has to match ownOutput's starting value of false: setOwnOutput (false) on a new strip
    // returns early and would not set it.
    setDescription ("Plays in the main mix");

    nameLabel.setText (description.name, juce::dontSendNotification);
    nameLabel.setFont (type::bold (type::name));
    nameLabel.setJustificationType (juce::Justification::centred);
    nameLabel.setColour (juce::Label::textColourId, palette::text);
    nameLabel.setInterceptsMouseClicks (false, false);

    triggerNote = tree.getRawParameterValue (playParameters (d)[play::triggerNote].id);
    updateNoteLabel();
    noteLabel.setTitle (juce::String (description.name) + " note");
    noteLabel.setFont (type::plain (type::small));
    noteLabel.setJustificationType (juce::Justification::centred);
    noteLabel.setColour (juce::Label::textColourId, palette::dimText);
    noteLabel.setInterceptsMouseClicks (false, false);

    pad = std::make_unique<Pad> (description.name, colour, std::move (keyName));
    pad->addListener (this);
    hitLight = std::make_unique<HitLight> (colour);
    pad->addAndMakeVisible (*hitLight);

    const auto& level = description.parameters[description.levelParameter];
    levelKnob = std::make_unique<LabeledSlider> (level.caption, tree, level.id, level.unit);
    levelKnob->setAccent (colour);

    for (auto* child : std::initializer_list<juce::Component*> { &nameLabel, &noteLabel, pad.get(), levelKnob.get() })
        addAndMakeVisible (child);

    // Including nested children lets a click on the pad or the knob select the drum too. A click
    // on the bare strip arrives twice, as the component's own event and again through this
    // listener, so onSelect has to bear a repeated call.
    addMouseListener (this, true);

    // The false means the drop target may copy the file but not move it.
    dragFileOut = [this] (const juce::File& file)
    { juce::DragAndDropContainer::performExternalDragDropOfFiles ({ file.getFullPathName() }, false, pad.get()); };
}

void DrumStrip::updateNoteLabel()
{
    const auto note = triggerNote != nullptr ? juce::roundToInt (triggerNote->load()) : describe (drum).note;

    // shownNote starts at -1, so the first call fills the label; after that the text is rebuilt
    // only when the rounded note differs. A value of 36.4 rounds to 36 and leaves a label made for
    // 36 alone.
    if (note != shownNote)
    {
        shownNote = note;
        noteLabel.setText (noteName (note), juce::dontSendNotification);
    }
}

DrumStrip::~DrumStrip()
{
    removeMouseListener (this);
    pad->removeListener (this);
}

void DrumStrip::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour (selected ? palette::raised.interpolatedWith (colour, 0.08f) : palette::surface);
    g.fillRoundedRectangle (area, 8.0f);

    // The drum's colour along the top edge; the selected strip is framed in it.
    g.setColour (colour);
    g.fillRoundedRectangle (area.withHeight (4.0f).reduced (10.0f, 0.0f), 2.0f);
    if (selected)
        g.drawRoundedRectangle (area.reduced (1.0f), 8.0f, 2.0f);

    const auto mark = outputMarkArea().toFloat();
    g.setFont (type::bold (type::small));
    if (ownOutput)
    {
        g.setColour (colour.withAlpha (0.85f));
        g.fillRoundedRectangle (mark, mark.getHeight() * 0.5f);
        g.setColour (palette::background);
        g.drawText ("OWN OUT", mark, juce::Justification::centred, false);
    }
    else
    {
        g.setColour (palette::outline);
        g.drawRoundedRectangle (mark.reduced (0.5f), mark.getHeight() * 0.5f, 1.0f);
        g.setColour (palette::dimText);
        g.drawText ("MAIN", mark, juce::Justification::centred, false);
    }
}

juce::Rectangle<int> DrumStrip::outputMarkArea() const
{
    // At the strip's width of 96 this gives x 16, y 210, 64 wide and 18 high. The mark is painted
    // and is no child component, so a click on it lands on the strip itself.
    return { margin + 8, knobTop + knobHeight + 6, getWidth() - 2 * (margin + 8), markHeight };
}

void DrumStrip::resized()
{
    const auto inner = getWidth() - 2 * margin;
    nameLabel.setBounds (margin, nameTop, inner, nameHeight);
    noteLabel.setBounds (margin, nameTop + nameHeight, inner, noteHeight);
    pad->setBounds (margin, padTop, inner, padHeight);
    // The light is the pad's child, so its bounds are in the pad's own coordinates, starting at 0,
    // 0, and are read after the pad has its new size.
    hitLight->setBounds (pad->getLocalBounds());
    levelKnob->setBounds (margin, knobTop, inner, knobHeight);
}

juce::Button& DrumStrip::getPad() noexcept { return *pad; }

void DrumStrip::mouseDown (const juce::MouseEvent&)
{
    if (onSelect != nullptr)
        onSelect();
}

// A pad dragged out of the window drops the drum's hit as a WAV file, once per press.
bool DrumStrip::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Not the strip's own hit, dragged out of its pad.
    return onFileDropped != nullptr && ! files.isEmpty() && ! draggedOut;
}

void DrumStrip::filesDropped (const juce::StringArray& files, int, int)
{
    if (onFileDropped != nullptr && ! files.isEmpty())
        onFileDropped (juce::File (files[0]));
}

void DrumStrip::mouseDrag (const juce::MouseEvent& e)
{
    // Drags on nested children such as the level knob arrive here too, but only the pad's may send
    // a file.
    if (e.eventComponent != pad.get() || draggedOut || makeHitFile == nullptr || dragFileOut == nullptr)
        return;

    auto* window = getTopLevelComponent();
    // The pointer's position is converted from the pad's coordinates to the window's. Inside the
    // window nothing starts yet, and the next move is tested again.
    if (window->getLocalBounds().toFloat().contains (e.getEventRelativeTo (window).position))
        return;

    // Set before the file is made, so a hit that gives no file is not tried again on each further
    // move; mouseUp clears it for the next press.
    draggedOut = true;

    if (const auto file = makeHitFile(); file.existsAsFile())
        dragFileOut (file);
}

void DrumStrip::mouseUp (const juce::MouseEvent&) { draggedOut = false; }

void DrumStrip::setSelected (bool shouldBe)
{
    if (selected != shouldBe)
    {
        selected = shouldBe;
        repaint();
    }
}

void DrumStrip::setOwnOutput (bool on)
{
    if (ownOutput != on)
    {
        ownOutput = on;
        setDescription (on ? "Plays on its own output" : "Plays in the main mix");
        repaint();
    }
}

// Plays on every move into the down state (press, or dragging back on while
// held); release sends nothing, the hit dies away on its own envelope. The
// press is only posted: the audio thread plays it at its next block, so the
// message thread never waits for audio.
void DrumStrip::buttonStateChanged (juce::Button* button)
{
    if (button->getState() == juce::Button::buttonDown)
        controls.triggerDrum (drum);
}

std::unique_ptr<juce::AccessibilityHandler> DrumStrip::createAccessibilityHandler()
{
    // Read as a group named after the drum; pressing it selects the drum.
    return std::make_unique<juce::AccessibilityHandler> (
        *this, juce::AccessibilityRole::group,
        juce::AccessibilityActions().addAction (juce::AccessibilityActionType::press,
                                                [this]
                                                {
                                                    // Assistive tools select through the same callback
                                                    // as mouseDown, without playing the drum.
                                                    if (onSelect != nullptr)
                                                        onSelect();
                                                }));
}
} // namespace brakka
