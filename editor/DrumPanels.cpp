#include "DrumPanels.h"

#include "instrument/Drums.h"

namespace brakka
{
namespace
{
// Each row's knobs come from its drum's description; only the order in which
// they become children (their stacking) is the editor's own.
const char* stackingOrder (std::optional<DrumId> drum)
{
    if (! drum.has_value())
        return "Delay,Delay Level,Delay Feedback,Cutoff,Resonance,Saturation,title";

    switch (*drum)
    {
        case DrumId::kick:  return "Tune,Level,Decay,Drive,Noise,Shape,button,Impact,FM,title";
        case DrumId::snare: return "Tune,Level,Decay,Shape,Drive,Noise,Verb,Verb Size,Gate,Impact,FM,title,button";
        case DrumId::hiHat: return "Level,Decay,Drive,Noise,Shape,button,Delay,Delay Level,Delay Feedback,title";
        case DrumId::wood:  return "button,Tune,Level,Decay,Shape,Filter Cutoff,FM M1 Ratio,FM M2 Ratio,Reverb,Reverb Size,title";
        case DrumId::rim:
        case DrumId::clap:
        case DrumId::tom:
        case DrumId::openHat:
        case DrumId::crash:
        case DrumId::ride:
        case DrumId::cowbell:
            break;
    }

    // Later drums: their knobs left to right, then the button and the title.
    return nullptr;
}

PanelDescription::Knob knobFor (const ParameterDeclaration& d) { return { d.caption, d.id, d.unit }; }
} // namespace

PanelDescription PanelDescription::forDrum (DrumId drum)
{
    const auto& d = describe (drum);
    PanelDescription row;
    row.name = d.name;
    row.title = d.title;

    for (int i = 0; i < d.numEditorKnobs; ++i)
        row.columns.push_back (knobFor (d.parameters[d.editorOrder[(size_t) i]]));

    row.triggerText = "Trigger (" + juce::MidiMessage::getMidiNoteName (d.note, true, true, 4) + ")";
    row.drum = drum;
    if (const auto* order = stackingOrder (drum))
    {
        row.childOrder = order;
    }
    else
    {
        juce::StringArray names;
        for (const auto& knob : row.columns)
            names.add (knob.caption);
        names.add ("button");
        names.add ("title");
        row.childOrder = names.joinIntoString (",");
    }

    return row;
}

PanelDescription PanelDescription::forGlobalEffects()
{
    PanelDescription row;
    row.name = row.title = "Global Effects";

    // The chain's sound controls; the plug-in's own settings have no knob here.
    for (int i = 0; i < global::numParameters; ++i)
        if (globalParameters()[i].inKits)
            row.columns.push_back (knobFor (globalParameters()[i]));

    row.childOrder = stackingOrder (std::nullopt);
    return row;
}

namespace
{
constexpr int lightSize = 14;
constexpr int lightGap = 5;
} // namespace

DrumPanel::DrumPanel (DrumKitControls& c, juce::AudioProcessorValueTreeState& tree, PanelDescription row)
    : controls (c),
      description (std::move (row)),
      titleLabel (description.name, description.title)
{
    const auto& d = description;

    for (const auto& k : d.columns)
        knobs.push_back (std::make_unique<LabeledSlider> (k.caption, tree, k.parameterId, k.unit));

    if (d.drum.has_value())
    {
        triggerButton = std::make_unique<juce::TextButton> (d.triggerText);
        triggerButton->addListener (this);
        hitLight = std::make_unique<HitLight>();
    }

    titleLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    titleLabel.setJustificationType (juce::Justification::centred);
    titleLabel.setFont (juce::FontOptions (22.0f));

    for (const auto& name : juce::StringArray::fromTokens (d.childOrder, ",", ""))
    {
        if (name == "title")
            addAndMakeVisible (titleLabel);
        else if (name == "button")
            addAndMakeVisible (*triggerButton);
        else
            for (size_t i = 0; i < knobs.size(); ++i)
                if (name == d.columns[i].caption)
                    addAndMakeVisible (*knobs[i]);
    }

    if (hitLight != nullptr)
        addAndMakeVisible (*hitLight);
}

DrumPanel::~DrumPanel()
{
    if (triggerButton != nullptr)
        triggerButton->removeListener (this);
}

void DrumPanel::paint (juce::Graphics& g) { g.fillAll (juce::Colours::grey); }

void DrumPanel::resized()
{
    // Title strip across the top, then the knobs side by side from the left;
    // knobs past the right edge end up zero-width.
    auto area = getLocalBounds();
    titleLabel.setBounds (area.removeFromTop (titleHeight));

    for (auto& knob : knobs)
        knob->setBounds (area.removeFromLeft (knobWidth));

    // The button's place is fixed, clear of the widest knob row (11 knobs end at 825).
    if (triggerButton != nullptr)
    {
        triggerButton->setBounds (buttonX, buttonY, triggerButton->getBestWidthForHeight (buttonHeight), buttonHeight);
        // The light sits in the gap between the widest knob row and the button.
        hitLight->setBounds (buttonX - lightGap - lightSize, buttonY + (buttonHeight - lightSize) / 2, lightSize,
                             lightSize);
    }
}

// Plays on every move into the down state (press, or dragging back on while
// held); release sends nothing, the hit dies away on its own envelope. The
// press is only posted: the audio thread plays it at its next block, so the
// message thread never waits for audio.
void DrumPanel::buttonStateChanged (juce::Button* button)
{
    if (button->getState() == juce::Button::buttonDown && description.drum.has_value())
        controls.triggerDrum (*description.drum);
}

KickComponent::KickComponent (DrumKitControls& p, juce::AudioProcessorValueTreeState& t)
    : DrumPanel (p, t, PanelDescription::forDrum (DrumId::kick))
{
}

SnareComponent::SnareComponent (DrumKitControls& p, juce::AudioProcessorValueTreeState& t)
    : DrumPanel (p, t, PanelDescription::forDrum (DrumId::snare))
{
}

HiHatComponent::HiHatComponent (DrumKitControls& p, juce::AudioProcessorValueTreeState& t)
    : DrumPanel (p, t, PanelDescription::forDrum (DrumId::hiHat))
{
}

WoodComponent::WoodComponent (DrumKitControls& p, juce::AudioProcessorValueTreeState& t)
    : DrumPanel (p, t, PanelDescription::forDrum (DrumId::wood))
{
}

GlobalEffectsComponent::GlobalEffectsComponent (DrumKitControls& p, juce::AudioProcessorValueTreeState& t)
    : DrumPanel (p, t, PanelDescription::forGlobalEffects())
{
}
} // namespace brakka
