#include "DrumPanels.h"

#include "effects/GlobalEffects.h"
#include "voices/HiHat.h"
#include "voices/Kick.h"
#include "voices/Snare.h"
#include "voices/Wood.h"

namespace
{
constexpr int titleHeight = 25;
constexpr int knobWidth = 75;
constexpr int buttonX = 850;
constexpr int buttonY = 40;
constexpr int buttonHeight = 40;

void styleTitle (juce::Label& title)
{
    title.setColour (juce::Label::textColourId, juce::Colours::white);
    title.setJustificationType (juce::Justification::centred);
    title.setFont (juce::FontOptions (22.0f));
}

/** Title strip across the top, then the knobs side by side from the left in
    column order; knobs past the right edge end up zero-width. */
void layOutRow (juce::Component& panel, juce::Label& title, std::initializer_list<LabeledSlider*> columns)
{
    auto area = panel.getLocalBounds();
    title.setBounds (area.removeFromTop (titleHeight));

    for (auto* knob : columns)
        knob->setBounds (area.removeFromLeft (knobWidth));
}

// The button's place is fixed, clear of the widest knob row (11 knobs end at 825).
void placeTrigger (juce::TextButton& button)
{
    button.setBounds (buttonX, buttonY, button.getBestWidthForHeight (buttonHeight), buttonHeight);
}

// Plays on every move into the down state (press, or dragging back on while
// held); release sends nothing, the hit dies away on its own envelope. The
// press is only posted: the audio thread plays it at its next block, so the
// message thread never waits for audio.
void playIfDown (const juce::Button& button, DrumKitControls& controls, Drum drum)
{
    if (button.getState() == juce::Button::buttonDown)
        controls.triggerDrum (drum);
}
} // namespace

//==============================================================================
KickComponent::KickComponent (DrumKitControls& c, juce::AudioProcessorValueTreeState& tree)
    : controls (c)
    , titleLabel ("Kick", "Kick Drum")
    , tuneSlider ("Tune", tree, KickIds::note)
    , levelSlider ("Level", tree, KickIds::level)
    , decaySlider ("Decay", tree, KickIds::decay)
    , driveSlider ("Drive", tree, KickIds::drive)
    , noiseSlider ("Noise", tree, KickIds::noise)
    , shapeSlider ("Shape", tree, KickIds::shape)
    , fmSlider ("FM", tree, KickIds::fm)
    , impactSlider ("Impact", tree, KickIds::impact)
    , triggerButton ("Trigger (C2)")
{
    addAndMakeVisible (tuneSlider);
    addAndMakeVisible (levelSlider);
    addAndMakeVisible (decaySlider);
    addAndMakeVisible (driveSlider);
    addAndMakeVisible (noiseSlider);
    addAndMakeVisible (shapeSlider);
    addAndMakeVisible (triggerButton);
    addAndMakeVisible (impactSlider);
    addAndMakeVisible (fmSlider);
    styleTitle (titleLabel);
    triggerButton.addListener (this);
    addAndMakeVisible (titleLabel);
}

KickComponent::~KickComponent() = default;

void KickComponent::paint (juce::Graphics& g) { g.fillAll (juce::Colours::grey); }

void KickComponent::resized()
{
    layOutRow (*this, titleLabel,
               { &tuneSlider, &levelSlider, &decaySlider, &shapeSlider, &impactSlider, &noiseSlider, &fmSlider,
                 &driveSlider });
    placeTrigger (triggerButton);
}

void KickComponent::buttonClicked (juce::Button*) {}

void KickComponent::buttonStateChanged (juce::Button* button)
{
    playIfDown (*button, controls, Drum::kick);
}

//==============================================================================
SnareComponent::SnareComponent (DrumKitControls& c, juce::AudioProcessorValueTreeState& tree)
    : controls (c)
    , titleLabel ("Snare", "Snare Drum")
    , tuneSlider ("Tune", tree, SnareIds::note)
    , levelSlider ("Level", tree, SnareIds::level)
    , decaySlider ("Decay", tree, SnareIds::decay)
    , shapeSlider ("Shape", tree, SnareIds::shape)
    , driveSlider ("Drive", tree, SnareIds::drive)
    , noiseSlider ("Noise", tree, SnareIds::noise)
    , reverbSlider ("Verb", tree, SnareIds::reverb)
    , reverbSizeSlider ("Verb Size", tree, SnareIds::reverbSize)
    , gateSlider ("Gate", tree, SnareIds::gateThreshold)
    , impactSlider ("Impact", tree, SnareIds::impact)
    , fmSlider ("FM", tree, SnareIds::fm)
    , triggerButton ("Trigger (D2)")
{
    for (auto* knob : { &tuneSlider, &levelSlider, &decaySlider, &shapeSlider, &driveSlider, &noiseSlider,
                        &reverbSlider, &reverbSizeSlider, &gateSlider, &impactSlider, &fmSlider })
        addAndMakeVisible (knob);

    styleTitle (titleLabel);
    addAndMakeVisible (titleLabel);
    addAndMakeVisible (triggerButton);
    triggerButton.addListener (this);
}

SnareComponent::~SnareComponent() = default;

void SnareComponent::paint (juce::Graphics& g) { g.fillAll (juce::Colours::grey); }

void SnareComponent::resized()
{
    layOutRow (*this, titleLabel,
               { &tuneSlider, &levelSlider, &decaySlider, &shapeSlider, &driveSlider, &impactSlider, &noiseSlider,
                 &fmSlider, &reverbSlider, &reverbSizeSlider, &gateSlider });
    placeTrigger (triggerButton);
}

void SnareComponent::buttonClicked (juce::Button*) {}

void SnareComponent::buttonStateChanged (juce::Button* button)
{
    playIfDown (*button, controls, Drum::snare);
}

//==============================================================================
HiHatComponent::HiHatComponent (DrumKitControls& c, juce::AudioProcessorValueTreeState& tree)
    : controls (c)
    , titleLabel ("HiHat", "HiHat")
    , levelSlider ("Level", tree, HiHatIds::level)
    , decaySlider ("Decay", tree, HiHatIds::decay)
    , driveSlider ("Drive", tree, HiHatIds::drive)
    , noiseSlider ("Noise", tree, HiHatIds::noise)
    , shapeSlider ("Shape", tree, HiHatIds::shape)
    , delaySlider ("Delay", tree, HiHatIds::delay)
    , delayLevelSlider ("Delay Level", tree, HiHatIds::delayLevel)
    , delayFeedbackSlider ("Delay Feedback", tree, HiHatIds::delayFeedback)
    , triggerButton ("Trigger (F#2)")
{
    addAndMakeVisible (levelSlider);
    addAndMakeVisible (decaySlider);
    addAndMakeVisible (driveSlider);
    addAndMakeVisible (noiseSlider);
    addAndMakeVisible (shapeSlider);
    addAndMakeVisible (triggerButton);
    addAndMakeVisible (delaySlider);
    addAndMakeVisible (delayLevelSlider);
    addAndMakeVisible (delayFeedbackSlider);
    styleTitle (titleLabel);
    triggerButton.addListener (this);
    addAndMakeVisible (titleLabel);
}

HiHatComponent::~HiHatComponent() = default;

void HiHatComponent::paint (juce::Graphics& g) { g.fillAll (juce::Colours::grey); }

void HiHatComponent::resized()
{
    layOutRow (*this, titleLabel,
               { &levelSlider, &decaySlider, &shapeSlider, &noiseSlider, &driveSlider, &delaySlider, &delayLevelSlider,
                 &delayFeedbackSlider });
    placeTrigger (triggerButton);
}

void HiHatComponent::buttonClicked (juce::Button*) {}

void HiHatComponent::buttonStateChanged (juce::Button* button)
{
    playIfDown (*button, controls, Drum::hiHat);
}

//==============================================================================
WoodComponent::WoodComponent (DrumKitControls& c, juce::AudioProcessorValueTreeState& tree)
    : controls (c)
    , titleLabel ("Wood", "Wood Block")
    , tuneSlider ("Tune", tree, WoodIds::note)
    , levelSlider ("Level", tree, WoodIds::level)
    , decaySlider ("Decay", tree, WoodIds::decay)
    , shapeSlider ("Shape", tree, WoodIds::shape)
    , cutoffSlider ("Filter Cutoff", tree, WoodIds::cutoff)
    , fmRatioM1Slider ("FM M1 Ratio", tree, WoodIds::fmRatioM1)
    , fmRatioM2Slider ("FM M2 Ratio", tree, WoodIds::fmRatioM2)
    , reverbSlider ("Reverb", tree, WoodIds::reverb)
    , reverbSizeSlider ("Reverb Size", tree, WoodIds::reverbSize)
    , triggerButton ("Trigger (G2)")
{
    addAndMakeVisible (triggerButton);

    for (auto* knob : { &tuneSlider, &levelSlider, &decaySlider, &shapeSlider, &cutoffSlider, &fmRatioM1Slider,
                        &fmRatioM2Slider, &reverbSlider, &reverbSizeSlider })
        addAndMakeVisible (knob);

    styleTitle (titleLabel);
    addAndMakeVisible (titleLabel);
    triggerButton.addListener (this);
}

WoodComponent::~WoodComponent() = default;

void WoodComponent::paint (juce::Graphics& g) { g.fillAll (juce::Colours::grey); }

void WoodComponent::resized()
{
    layOutRow (*this, titleLabel,
               { &tuneSlider, &levelSlider, &decaySlider, &shapeSlider, &cutoffSlider, &fmRatioM1Slider,
                 &fmRatioM2Slider, &reverbSlider, &reverbSizeSlider });
    placeTrigger (triggerButton);
}

void WoodComponent::buttonClicked (juce::Button*) {}

void WoodComponent::buttonStateChanged (juce::Button* button)
{
    playIfDown (*button, controls, Drum::wood);
}

//==============================================================================
GlobalEffectsComponent::GlobalEffectsComponent (DrumKitControls& c, juce::AudioProcessorValueTreeState& tree)
    : controls (c)
    , titleLabel ("Global Effects", "Global Effects")
    , delaySlider ("Delay", tree, GlobalIds::delay)
    , delayLevelSlider ("Delay Level", tree, GlobalIds::delayLevel)
    , delayFeedbackSlider ("Delay Feedback", tree, GlobalIds::delayFeedback)
    , cutoffSlider ("Cutoff", tree, GlobalIds::cutoff)
    , resonanceSlider ("Resonance", tree, GlobalIds::resonance)
    , saturationSlider ("Saturation", tree, GlobalIds::saturation)
{
    for (auto* knob :
         { &delaySlider, &delayLevelSlider, &delayFeedbackSlider, &cutoffSlider, &resonanceSlider, &saturationSlider })
        addAndMakeVisible (knob);

    styleTitle (titleLabel);
    addAndMakeVisible (titleLabel);
}

GlobalEffectsComponent::~GlobalEffectsComponent() = default;

void GlobalEffectsComponent::paint (juce::Graphics& g) { g.fillAll (juce::Colours::grey); }

void GlobalEffectsComponent::resized()
{
    layOutRow (
        *this, titleLabel,
        { &delaySlider, &delayLevelSlider, &delayFeedbackSlider, &cutoffSlider, &resonanceSlider, &saturationSlider });
}
