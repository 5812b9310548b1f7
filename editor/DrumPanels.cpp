#include "DrumPanels.h"

#include "effects/GlobalEffects.h"
#include "voices/HiHat.h"
#include "voices/Kick.h"
#include "voices/Snare.h"
#include "voices/Wood.h"

namespace
{
using U = ValueUnit;

// Knobs left to right. The child order keeps each row's stacking as it always was.
const PanelDescription kickRow {
    "Kick", "Kick Drum",
    { { "Tune", KickIds::note, U::note },
      { "Level", KickIds::level, U::none },
      { "Decay", KickIds::decay, U::seconds },
      { "Shape", KickIds::shape, U::none },
      { "Impact", KickIds::impact, U::none },
      { "Noise", KickIds::noise, U::radians },
      { "FM", KickIds::fm, U::radians },
      { "Drive", KickIds::drive, U::none } },
    "Trigger (C2)", Drum::kick, "Tune,Level,Decay,Drive,Noise,Shape,button,Impact,FM,title"
};

const PanelDescription snareRow {
    "Snare", "Snare Drum",
    { { "Tune", SnareIds::note, U::note },
      { "Level", SnareIds::level, U::none },
      { "Decay", SnareIds::decay, U::seconds },
      { "Shape", SnareIds::shape, U::none },
      { "Drive", SnareIds::drive, U::none },
      { "Impact", SnareIds::impact, U::seconds },
      { "Noise", SnareIds::noise, U::radians },
      { "FM", SnareIds::fm, U::radians },
      { "Verb", SnareIds::reverb, U::none },
      { "Verb Size", SnareIds::reverbSize, U::none },
      { "Gate", SnareIds::gateThreshold, U::decibels } },
    "Trigger (D2)", Drum::snare, "Tune,Level,Decay,Shape,Drive,Noise,Verb,Verb Size,Gate,Impact,FM,title,button"
};

const PanelDescription hiHatRow {
    "HiHat", "HiHat",
    { { "Level", HiHatIds::level, U::none },
      { "Decay", HiHatIds::decay, U::seconds },
      { "Shape", HiHatIds::shape, U::none },
      { "Noise", HiHatIds::noise, U::none },
      { "Drive", HiHatIds::drive, U::none },
      { "Delay", HiHatIds::delay, U::seconds },
      { "Delay Level", HiHatIds::delayLevel, U::none },
      { "Delay Feedback", HiHatIds::delayFeedback, U::none } },
    "Trigger (F#2)", Drum::hiHat, "Level,Decay,Drive,Noise,Shape,button,Delay,Delay Level,Delay Feedback,title"
};

const PanelDescription woodRow {
    "Wood", "Wood Block",
    { { "Tune", WoodIds::note, U::note },
      { "Level", WoodIds::level, U::none },
      { "Decay", WoodIds::decay, U::seconds },
      { "Shape", WoodIds::shape, U::none },
      { "Filter Cutoff", WoodIds::cutoff, U::hertz },
      { "FM M1 Ratio", WoodIds::fmRatioM1, U::none },
      { "FM M2 Ratio", WoodIds::fmRatioM2, U::none },
      { "Reverb", WoodIds::reverb, U::none },
      { "Reverb Size", WoodIds::reverbSize, U::none } },
    "Trigger (G2)", Drum::wood, "button,Tune,Level,Decay,Shape,Filter Cutoff,FM M1 Ratio,FM M2 Ratio,Reverb,Reverb Size,title"
};

const PanelDescription globalRow {
    "Global Effects", "Global Effects",
    { { "Delay", GlobalIds::delay, U::seconds },
      { "Delay Level", GlobalIds::delayLevel, U::none },
      { "Delay Feedback", GlobalIds::delayFeedback, U::none },
      { "Cutoff", GlobalIds::cutoff, U::hertz },
      { "Resonance", GlobalIds::resonance, U::none },
      { "Saturation", GlobalIds::saturation, U::none } },
    nullptr, std::nullopt, "Delay,Delay Level,Delay Feedback,Cutoff,Resonance,Saturation,title"
};

constexpr int lightSize = 14;
constexpr int lightGap = 5;
} // namespace

DrumPanel::DrumPanel (DrumKitControls& c, juce::AudioProcessorValueTreeState& tree, const PanelDescription& d)
    : controls (c),
      description (d),
      titleLabel (d.name, d.title)
{
    for (const auto& k : d.columns)
        knobs.push_back (std::make_unique<LabeledSlider> (k.caption, tree, k.parameterId, k.unit));

    if (d.triggerText != nullptr)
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

KickComponent::KickComponent (DrumKitControls& p, juce::AudioProcessorValueTreeState& t) : DrumPanel (p, t, kickRow) {}
SnareComponent::SnareComponent (DrumKitControls& p, juce::AudioProcessorValueTreeState& t) : DrumPanel (p, t, snareRow) {}
HiHatComponent::HiHatComponent (DrumKitControls& p, juce::AudioProcessorValueTreeState& t) : DrumPanel (p, t, hiHatRow) {}
WoodComponent::WoodComponent (DrumKitControls& p, juce::AudioProcessorValueTreeState& t) : DrumPanel (p, t, woodRow) {}
GlobalEffectsComponent::GlobalEffectsComponent (DrumKitControls& p, juce::AudioProcessorValueTreeState& t)
    : DrumPanel (p, t, globalRow)
{
}
