/*
 * Builds a panel of knobs from a PanelDescription and lays it out. The two factory functions turn
 * parameter declarations into titled groups, and the constructor makes one slider per knob, in
 * group order, in a single flat list. resized() walks the groups in that same order to place the
 * sliders and stores the title areas, which paint() matches to the groups by index, so the groups
 * must not change after construction. Learn and dice clicks are passed to the owner's callbacks.
 */
#include "KnobPanel.h"

#include "Look.h"

#include <algorithm>

namespace brakka
{
namespace
{
// Filled by position, so the order must match the fields of Knob.
PanelDescription::Knob knobFor (const ParameterDeclaration& d) { return { d.caption, d.id, d.unit }; }
} // namespace

PanelDescription PanelDescription::forDrum (DrumId drum)
{
    const auto& d = describe (drum);
    PanelDescription panel;
    panel.name = d.name;
    panel.title = d.title;
    panel.colour = juce::Colour (d.colour);
    panel.drum = drum;

    Group sound { "Sound", {} };
    // editorOrder decides which sound parameters appear and in what order; i is the place on
    // screen, not the parameter's index.
    for (int i = 0; i < d.numEditorKnobs; ++i)
        sound.knobs.push_back (knobFor (soundParameter (d, d.editorOrder[(size_t) i])));

    panel.groups.push_back (std::move (sound));

    // The true marks the group that gets the Learn button.
    Group playing { "Play", {}, true };
    for (int i = 0; i < play::numPlayParameters; ++i)
        playing.knobs.push_back (knobFor (playParameters (drum)[i]));

    panel.groups.push_back (std::move (playing));
    return panel;
}

PanelDescription PanelDescription::forGlobalEffects()
{
    // drum stays unset, so the constructor makes no dice button for this panel.
    PanelDescription panel;
    panel.name = "Global";
    panel.title = "Global Effects";
    panel.colour = palette::accent;

    Group chain { "Echo, filter, saturation", {} };
    for (int i = 0; i < global::numGlobalParameters; ++i)
        if (globalParameters()[i].inKits)
            chain.knobs.push_back (knobFor (globalParameters()[i]));

    panel.groups.push_back (std::move (chain));
    return panel;
}

KnobPanel::KnobPanel (juce::AudioProcessorValueTreeState& tree, PanelDescription d) : description (std::move (d))
{
    // Reads description, not d, whose contents have been moved out.
    setName (description.name);
    setTitle (description.title);

    for (const auto& group : description.groups)
        for (const auto& k : group.knobs)
        {
            knobs.push_back (std::make_unique<LabeledSlider> (k.caption, tree, k.parameterId, k.unit));
            knobs.back()->setAccent (description.colour);
            addAndMakeVisible (*knobs.back());
        }

    // A click only asks the owner to learn; the lit state is set by setLearning().
    learnButton.setClickingTogglesState (false);
    learnButton.setTooltip ("Play a note: it becomes this drum's trigger note");
    learnButton.setTitle (description.title + " Learn Trigger Note");
    learnButton.onClick = [this]
    {
        if (onLearn)
            onLearn();
    };

    for (const auto& group : description.groups)
        if (group.learnsNote)
            addAndMakeVisible (learnButton);

    if (description.drum.has_value())
    {
        diceButton = std::make_unique<DiceButton> (
            "the " + juce::String (describe (*description.drum).title).toLowerCase(), description.colour);
        diceButton->onClick = [this]
        {
            if (onDice)
                onDice();
        };
        addAndMakeVisible (*diceButton);
    }
}

void KnobPanel::setHeadingControls (juce::Component& controls, int width)
{
    // Not owned: the caller must keep the component alive for as long as the panel may lay it out.
    headingControls = &controls;
    headingControlsWidth = width;
    addAndMakeVisible (controls);
    // The panel's size has not changed, so JUCE would not lay it out by itself.
    resized();
}

void KnobPanel::setLearning (bool shouldShowLearning)
{
    // Without dontSendNotification, showing the state would count as a click and call onLearn.
    learnButton.setToggleState (shouldShowLearning, juce::dontSendNotification);
    learnButton.setButtonText (shouldShowLearning ? juce::String::fromUTF8 ("Listening\xe2\x80\xa6") : "Learn");
}

void KnobPanel::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    g.setColour (palette::surface);
    g.fillRoundedRectangle (area, 8.0f);

    // The heading: a bar of the panel's colour and its title in it.
    auto heading = getLocalBounds().removeFromTop (headingHeight).reduced (padding, 0);
    g.setColour (description.colour);
    // removeFromLeft() also shrinks heading, so after the 4 pixel bar and the 10 pixel gap the
    // title starts 14 pixels in.
    g.fillRoundedRectangle (heading.removeFromLeft (4).withSizeKeepingCentre (4, 18).toFloat(), 2.0f);
    heading.removeFromLeft (10);
    g.setFont (type::bold (type::title));
    g.drawText (description.title, heading, juce::Justification::centredLeft, true);

    g.setFont (type::bold (type::small));
    // The areas come from resized(); before the first layout there are none and no titles are
    // drawn.
    for (size_t i = 0; i < groupTitleAreas.size(); ++i)
    {
        const auto titleArea = groupTitleAreas[i];
        const auto text = description.groups[i].title.toUpperCase();
        g.setColour (palette::dimText);
        g.drawText (text, titleArea, juce::Justification::centredLeft, true);

        // A hairline from the title to the panel's edge.
        const auto textWidth = juce::GlyphArrangement::getStringWidthInt (g.getCurrentFont(), text);
        const auto lineY = (float) titleArea.getCentreY();
        g.setColour (palette::outline);
        g.drawLine ((float) (titleArea.getX() + textWidth + 8), lineY, (float) titleArea.getRight(), lineY, 1.0f);
    }
}

void KnobPanel::resized()
{
    auto area = getLocalBounds().reduced (padding, 0);

    if (diceButton != nullptr)
        diceButton->setBounds (
            area.withHeight (headingHeight).removeFromRight (diceSize).withSizeKeepingCentre (diceSize, diceSize));

    // Room for the dice is kept free on the right even in a panel without one.
    if (headingControls != nullptr)
        headingControls->setBounds (
            area.withHeight (headingHeight).withTrimmedRight (diceSize + 8).removeFromRight (headingControlsWidth));

    area.removeFromTop (headingHeight);
    // Otherwise each resize would add more areas, and paint() would index past the last group.
    groupTitleAreas.clear();

    // A panel whose knobs need more rows than it has room for narrows them
    // until its widest group fits one row.
    auto cellWidth = knobWidth;
    {
        const auto fullRow = (size_t) juce::jmax (1, area.getWidth() / knobWidth);
        size_t widest = 1;
        int rows = 0;

        for (const auto& group : description.groups)
        {
            widest = std::max (widest, group.knobs.size());
            // Rounds up: 7 knobs at 5 to a row give (7 + 4) / 5 = 2 rows.
            rows += (int) ((group.knobs.size() + fullRow - 1) / fullRow);
        }

        // With 605 pixels and 10 knobs in the widest group, cells become 60 wide (if knobWidth is
        // larger) and all 10 fit one row. The lower limit of 1 keeps the next division from being
        // by zero.
        if (heightFor ((int) description.groups.size(), rows) > getHeight())
            cellWidth = juce::jlimit (1, knobWidth, area.getWidth() / (int) widest);
    }

    const auto perRow = juce::jmax (1, area.getWidth() / cellWidth);
    size_t next = 0;

    for (const auto& group : description.groups)
    {
        groupTitleAreas.push_back (area.removeFromTop (groupTitleHeight));
        // Declared outside the loop because the Learn button uses what the last row has left.
        juce::Rectangle<int> row;

        for (size_t i = 0; i < group.knobs.size(); ++i)
        {
            if (i % (size_t) perRow == 0)
                row = area.removeFromTop (knobHeight);

            // next runs on across the groups, matching the order in which the constructor filled
            // knobs.
            knobs[next++]->setBounds (row.removeFromLeft (cellWidth));
        }

        // The Learn button takes the next cell of the group's last row, level with the knobs.
        if (group.learnsNote)
            learnButton.setBounds (row.removeFromLeft (cellWidth + cellWidth / 2)
                                       .withSizeKeepingCentre (cellWidth + cellWidth / 3, 26)
                                       .translated (0, -10));
    }
}
} // namespace brakka
