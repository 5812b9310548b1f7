#include "PluginEditor.h"

#include "processor/PluginProcessor.h"

namespace
{
constexpr int rowWidth = 1000;
constexpr int rowHeight = 100;
constexpr int numRows = 5;
} // namespace

BrakkaAudioProcessorEditor::BrakkaAudioProcessorEditor (BrakkaAudioProcessor& p)
    : juce::AudioProcessorEditor (p)
    , processor (p)
    , kickComponent (p, p.parameters)
    , snareComponent (p, p.parameters)
    , hiHatComponent (p, p.parameters)
    , woodComponent (p, p.parameters)
    , globalEffectsComponent (p, p.parameters)
    , kitBar (p)
{
    // What screen readers and hosts that show a window title read: the product
    // and the framework it was built on.
    setTitle (BrakkaAudioProcessor::getAboutText());
    setSize (rowWidth, KitBar::barHeight + rowHeight * numRows);

    addAndMakeVisible (kickComponent);
    addAndMakeVisible (snareComponent);
    addAndMakeVisible (hiHatComponent);
    addAndMakeVisible (woodComponent);
    addAndMakeVisible (globalEffectsComponent);
    addAndMakeVisible (kitBar);
}

BrakkaAudioProcessorEditor::~BrakkaAudioProcessorEditor() = default;

void BrakkaAudioProcessorEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colours::grey); }

void BrakkaAudioProcessorEditor::resized()
{
    // Fixed rows under the kit bar: a larger window only shows more grey below and to the right.
    kitBar.setBounds (0, 0, rowWidth, KitBar::barHeight);
    const auto top = KitBar::barHeight;
    kickComponent.setBounds (0, top + 0 * rowHeight, rowWidth, rowHeight);
    snareComponent.setBounds (0, top + 1 * rowHeight, rowWidth, rowHeight);
    hiHatComponent.setBounds (0, top + 2 * rowHeight, rowWidth, rowHeight);
    woodComponent.setBounds (0, top + 3 * rowHeight, rowWidth, rowHeight);
    globalEffectsComponent.setBounds (0, top + 4 * rowHeight, rowWidth, rowHeight);
}
