#include "PluginEditor.h"

#include "EditorSettings.h"
#include "processor/PluginProcessor.h"

namespace brakka
{
namespace
{
constexpr int rowHeight = 100;
// Beside the global row's last knob.
const juce::Rectangle<int> sizeButtonArea { 880, KitBar::barHeight + 440, 100, 24 };

juce::String percent (float scale) { return juce::String (juce::roundToInt (scale * 100.0f)) + " %"; }
} // namespace

const std::array<float, 5> BrakkaAudioProcessorEditor::menuScales { 0.75f, 1.0f, 1.25f, 1.5f, 2.0f };

BrakkaAudioProcessorEditor::BrakkaAudioProcessorEditor (BrakkaAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      brakkaProcessor (p),
      kickComponent (p, p.parameters),
      snareComponent (p, p.parameters),
      hiHatComponent (p, p.parameters),
      woodComponent (p, p.parameters),
      globalEffectsComponent (p, p.parameters),
      kitBar (p),
      sizeButton ("Size")
{
    // What screen readers and hosts that show a window title read: the product
    // and the framework it was built on.
    setTitle (BrakkaAudioProcessor::getAboutText());

    addAndMakeVisible (kickComponent);
    addAndMakeVisible (snareComponent);
    addAndMakeVisible (hiHatComponent);
    addAndMakeVisible (woodComponent);
    addAndMakeVisible (globalEffectsComponent);

    for (int d = numDrumsBeforeGlobal; d < numDrums; ++d)
    {
        laterDrumPanels.push_back (
            std::make_unique<DrumPanel> (p, p.parameters, PanelDescription::forDrum (allDrums[(size_t) d])));
        addAndMakeVisible (*laterDrumPanels.back());
    }
    addAndMakeVisible (kitBar);

    sizeButton.setTooltip ("Window size");
    sizeButton.onClick = [this] { showSizeMenu(); };
    addAndMakeVisible (sizeButton);

    // Read before the limits below first size the window.
    for (int d = 0; d < numDrums; ++d)
        hitsSeen[(size_t) d] = p.getHitCount ((DrumId) d);

    // The lights poll only while the editor is open; the audio thread just counts.
    startTimerHz (lightsPerSecond);

    const auto saved = p.getEditorScale();
    const auto initialScale = saved > 0.0f ? saved : brakka::EditorSettings::getDefaultScale();

    // Hosts that size the window themselves get sizes of the same shape.
    setResizeLimits (juce::roundToInt (baseWidth * minimumScale), juce::roundToInt (baseHeight * minimumScale),
                     juce::roundToInt (baseWidth * maximumScale), juce::roundToInt (baseHeight * maximumScale));
    getConstrainer()->setFixedAspectRatio ((double) baseWidth / (double) baseHeight);
    setResizable (true, true);

    setScale (initialScale);
}

BrakkaAudioProcessorEditor::~BrakkaAudioProcessorEditor() = default;

void BrakkaAudioProcessorEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colours::grey); }

void BrakkaAudioProcessorEditor::setScale (float newScale)
{
    newScale = juce::jlimit (minimumScale, maximumScale, newScale);
    setSize (juce::roundToInt (baseWidth * newScale), juce::roundToInt (baseHeight * newScale));
}

void BrakkaAudioProcessorEditor::resized()
{
    scale = juce::jlimit (minimumScale, maximumScale, (float) getWidth() / (float) baseWidth);
    brakkaProcessor.setEditorScale (scale);

    // Everything is laid out at 100 % and drawn through one scale, so fonts
    // and vectors stay sharp at every size.
    const auto transform = juce::AffineTransform::scale (scale);
    kitBar.setBounds (0, 0, baseWidth, KitBar::barHeight);
    kitBar.setTransform (transform);
    int row = 0;

    std::vector<juce::Component*> rows { &kickComponent, &snareComponent, &hiHatComponent, &woodComponent,
                                         &globalEffectsComponent };
    for (auto& panel : laterDrumPanels)
        rows.push_back (panel.get());

    for (auto* panel : rows)
    {
        panel->setBounds (0, KitBar::barHeight + row++ * rowHeight, baseWidth, rowHeight);
        panel->setTransform (transform);
    }

    sizeButton.setButtonText (percent (scale));
    sizeButton.setBounds (sizeButtonArea);
    sizeButton.setTransform (transform);
}

void BrakkaAudioProcessorEditor::updateHitLights()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();

    std::array<DrumPanel*, numDrums> drumPanels { &kickComponent, &snareComponent, &hiHatComponent, &woodComponent };
    for (size_t i = 0; i < laterDrumPanels.size(); ++i)
        drumPanels[(size_t) numDrumsBeforeGlobal + i] = laterDrumPanels[i].get();

    for (auto* panel : drumPanels)
    {
        const auto drum = *panel->getDrum();
        auto& light = *panel->getHitLight();
        auto& seen = hitsSeen[(size_t) drum];
        const auto count = brakkaProcessor.getHitCount (drum);

        if (count != seen)
        {
            seen = count;
            light.flash (brakkaProcessor.getLastHitVelocity (drum), now);
        }
        else
        {
            light.advance (now);
        }
    }
}

void BrakkaAudioProcessorEditor::chooseScale (float newScale)
{
    setScale (newScale);
    brakka::EditorSettings::setDefaultScale (scale);
}

void BrakkaAudioProcessorEditor::showSizeMenu()
{
    juce::PopupMenu menu;

    for (size_t i = 0; i < menuScales.size(); ++i)
        menu.addItem ((int) i + 1, percent (menuScales[i]), true,
                      juce::approximatelyEqual (menuScales[i], scale));

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (sizeButton),
                        [safe = juce::Component::SafePointer<BrakkaAudioProcessorEditor> (this)] (int chosen)
                        {
                            if (safe == nullptr || chosen <= 0)
                                return;

                            safe->chooseScale (menuScales[(size_t) chosen - 1]);
                        });
}
} // namespace brakka
