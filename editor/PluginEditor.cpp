/*
 * Lays out the drum editor's window, plays the drums from the computer keyboard and mirrors the
 * processor's state in the controls. The constructor makes a strip and a panel for each drum, both
 * kept in drum order so that a drum's number indexes them, and selectDrum() shows one panel at a
 * time. All state of the sound is read and changed through the shared DrumKitControls. A timer
 * polls it for hits, output marks and the note being learned. Window size flows one way:
 * setScale() sets the size, and resized() derives the scale from the width, stores it and places
 * the children.
 */
#include "PluginEditor.h"

#include "EditHistory.h"
#include "EditorSettings.h"
#include "offline/HitExport.h"
#include "offline/OfflineRender.h"
#include "processor/PluginProcessor.h"

namespace brakka
{
namespace
{
constexpr int brandWidth = 170;
constexpr int sizeButtonWidth = 84;

juce::String percent (float scale) { return juce::String (juce::roundToInt (scale * 100.0f)) + " %"; }

// Gives an empty string for a drum beyond the end of drumKeys, so such a drum simply has no key.
juce::String keyFor (int drumIndex)
{
    const juce::String keys (BrakkaAudioProcessorEditor::drumKeys);
    return drumIndex < keys.length() ? keys.substring (drumIndex, drumIndex + 1) : juce::String();
}

juce::String makeHints()
{
    // Drums without a key add empty entries; where these come last, the trim below removes the
    // spaces they leave.
    juce::StringArray keys;
    for (int d = 0; d < numDrums; ++d)
        keys.add (keyFor (d));

    const auto dot = juce::String::fromUTF8 ("   \xc2\xb7   ");
    return "Keys " + keys.joinIntoString (" ").trim() + " play the drums" + dot
           + juce::String::fromUTF8 ("\xe2\x86\x90 \xe2\x86\x92 choose one") + dot
           + "double-click a caption to type a value, a knob to reset it" + dot + "shift-drag for fine steps" + dot
           + "drag a pad out for its sample";
}
} // namespace

const std::array<float, 5> BrakkaAudioProcessorEditor::menuScales { 0.75f, 1.0f, 1.25f, 1.5f, 2.0f };

BrakkaAudioProcessorEditor::BrakkaAudioProcessorEditor (juce::AudioProcessor& p, DrumKitControls& c)
    : juce::AudioProcessorEditor (p)
    , controls (c)
    , kitBar (c)
    , sizeButton ("Size")
    , hints (makeHints())
    , globalPanel (c.getParameterTree(), PanelDescription::forGlobalEffects())
{
    // What screen readers and hosts that show a window title read: the product
    // and the framework it was built on.
    setTitle (DrumKitControls::getAboutText());
    setLookAndFeel (&look);
    setWantsKeyboardFocus (true);

    // Clicks on bare content fall through to the editor, while its children still get theirs.
    content.setInterceptsMouseClicks (false, true);
    addAndMakeVisible (content);
    content.addAndMakeVisible (kitBar);

    sizeButton.setTooltip ("Window size");
    sizeButton.setTitle ("Window size");
    sizeButton.onClick = [this] { showSizeMenu(); };
    content.addAndMakeVisible (sizeButton);

    for (int d = 0; d < numDrums; ++d)
    {
        const auto drum = allDrums[(size_t) d];
        strips.push_back (std::make_unique<DrumStrip> (c, c.getParameterTree(), drum, keyFor (d)));
        strips.back()->onSelect = [this, drum] { selectDrum (drum); };
        strips.back()->makeHitFile = [this, drum] { return writeHitForDrag (drum); };
        content.addAndMakeVisible (*strips.back());

        drumPanels.push_back (std::make_unique<KnobPanel> (c.getParameterTree(), PanelDescription::forDrum (drum)));
        drumPanels.back()->onLearn = [this, drum] { learnTriggerNote (drum); };
        drumPanels.back()->onDice = [this, drum] { kitBar.throwDice (drum); };
        // Added hidden, unlike the strips: selectDrum() decides which panel is visible.
        content.addChildComponent (*drumPanels.back());

#if BRAKKA_HAVE_MATCHER
        sampleMatches.push_back (std::make_unique<SampleMatch> (c, drum));
        drumPanels.back()->setHeadingControls (*sampleMatches.back(), SampleMatch::preferredWidth);
        strips.back()->onFileDropped = [this, drum] (const juce::File& file)
        {
            // Selecting first brings up the panel whose heading holds this drum's match.
            selectDrum (drum);
            getSampleMatch (drum).start (file);
        };
#endif
    }

    content.addAndMakeVisible (globalPanel);
    // Needs all strips and panels to exist, as it walks both lists to mark one strip and show one
    // panel.
    selectDrum (selected);

    // Read before the limits below first size the window.
    for (int d = 0; d < numDrums; ++d)
        hitsSeen[(size_t) d] = c.getHitCount ((DrumId) d);

    updateOutputMarks();

    // The lights poll only while the editor is open; the audio thread just counts.
    startTimerHz (lightsPerSecond);

    // resized() writes the current scale back to the controls, so the saved one must be read
    // before anything below can size the window.
    const auto saved = c.getEditorScale();
    const auto initialScale = saved > 0.0f ? saved : brakka::EditorSettings::getDefaultScale();

    // Hosts that size the window themselves get sizes of the same shape.
    setResizeLimits (juce::roundToInt (baseWidth * minimumScale), juce::roundToInt (baseHeight * minimumScale),
                     juce::roundToInt (baseWidth * maximumScale), juce::roundToInt (baseHeight * maximumScale));
    getConstrainer()->setFixedAspectRatio ((double) baseWidth / (double) baseHeight);
    setResizable (true, true);

    setScale (initialScale);
}

// The look is a member and goes away before the base component does, so the component must let go
// of it first.
BrakkaAudioProcessorEditor::~BrakkaAudioProcessorEditor() { setLookAndFeel (nullptr); }

void BrakkaAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (palette::background);

    // The name in the top left corner, drawn through the same scale as the rest.
    g.addTransform (juce::AffineTransform::scale (scale));
    // From here on, coordinates are those of the unscaled layout, as in resized(), not window
    // pixels.
    const juce::Rectangle<int> brand (margin, 8, brandWidth, KitBar::barHeight);
    g.setColour (palette::text);
    g.setFont (type::bold (type::brand));
    g.drawText ("BRAKKA", brand.withTrimmedBottom (14), juce::Justification::bottomLeft, false);
    g.setColour (palette::dimText);
    g.setFont (type::plain (type::small));
    g.drawText ("synthesised drums", brand.withTrimmedTop (brand.getHeight() - 14), juce::Justification::topLeft,
                false);

    // How to play it from the keyboard, and the knobs' hidden gestures.
    g.setColour (palette::dimText);
    g.drawText (hints,
                juce::Rectangle<int> (margin + 4, baseHeight - footerHeight, baseWidth - 2 * margin - 24, footerHeight),
                juce::Justification::centredLeft, true);
}

// Only asks for a size; the scale member follows in resized(), worked out again from the rounded
// width.
void BrakkaAudioProcessorEditor::setScale (float newScale)
{
    newScale = juce::jlimit (minimumScale, maximumScale, newScale);
    setSize (juce::roundToInt (baseWidth * newScale), juce::roundToInt (baseHeight * newScale));
}

void BrakkaAudioProcessorEditor::resized()
{
    // Width alone is enough, because the constrainer keeps the height in proportion. The clamp
    // covers a host that sets a size outside the limits.
    scale = juce::jlimit (minimumScale, maximumScale, (float) getWidth() / (float) baseWidth);
    controls.setEditorScale (scale);

    // Everything is laid out at 100 % and drawn through one scale, so fonts
    // and vectors stay sharp at every size.
    content.setBounds (0, 0, baseWidth, baseHeight);
    content.setTransform (juce::AffineTransform::scale (scale));

    // Each removeFrom call cuts its piece off the remaining area, so the order of these steps is
    // the layout: top bar, strips, then panels.
    auto area = juce::Rectangle<int> (baseWidth, baseHeight).reduced (margin, 0);
    auto top = area.removeFromTop (topBarHeight).withSizeKeepingCentre (area.getWidth(), KitBar::barHeight);
    top.removeFromLeft (brandWidth);
    sizeButton.setButtonText (percent (scale));
    sizeButton.setBounds (top.removeFromRight (sizeButtonWidth).reduced (0, KitBar::buttonInset));
    top.removeFromRight (gap);
    kitBar.setBounds (top);

    area.removeFromTop (gap);
    auto stripRow = area.removeFromTop (DrumStrip::height);
    for (auto& strip : strips)
    {
        strip->setBounds (stripRow.removeFromLeft (DrumStrip::width));
        stripRow.removeFromLeft (stripGap);
    }

    area.removeFromTop (gap);
    auto lower = area.removeFromTop (panelHeight);
    globalPanel.setBounds (lower.removeFromRight (globalPanelWidth));
    lower.removeFromRight (gap);
    // All drum panels share one place, as only the selected one is visible.
    for (auto& panel : drumPanels)
        panel->setBounds (lower);

    repaint();
}

// Works as a switch: a call for the drum already learning only stops it, and a call for another
// drum moves the learning there. selectDrum() and updateLearning() rely on this to end learning.
void BrakkaAudioProcessorEditor::learnTriggerNote (DrumId drum)
{
    const auto wasLearning = learning == drum;

    if (learning)
        drumPanels[(size_t) *learning]->setLearning (false);

    learning.reset();

    if (wasLearning)
        return;

    learning = drum;
    // Remembering the count keeps a note played before the click from being taken as the learned
    // one.
    notesSeenBeforeLearning = controls.getLastNoteReceived().count;
    drumPanels[(size_t) drum]->setLearning (true);
}

void BrakkaAudioProcessorEditor::updateLearning()
{
    if (! learning)
        return;

    const auto received = controls.getLastNoteReceived();

    // Keeps waiting until the count has moved on and there is a real note to take.
    if (received.count == notesSeenBeforeLearning || received.note < 0)
        return;

    if (auto* parameter = controls.getParameterTree().getParameter (playParameters (*learning)[play::triggerNote].id))
        controls.getEditHistory().perform (
            [&]
            {
                parameter->beginChangeGesture();
                // The host takes values from 0 to 1, so the note number is converted through the
                // parameter's own range first.
                parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) received.note));
                parameter->endChangeGesture();
            });

    // Same drum as is learning, so this switches learning off, even if the parameter was not
    // found.
    learnTriggerNote (*learning);
}

// Renders the drum's current sound on a processor made just for this call, and returns once the
// file is written. An empty File means the folder or the file could not be written.
juce::File BrakkaAudioProcessorEditor::writeHitForDrag (DrumId drum)
{
    BrakkaAudioProcessor scratch;
    const HitSettings settings;
    const auto hit = renderHit (currentValues (controls.getParameterTree()), drum, settings, scratch);

    auto kit = controls.getCurrentKit().getName();
    if (kit.isEmpty())
        kit = BRAKKA_PRODUCT_NAME;

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Brakka hits");
    // The path depends only on the kit and drum names: a kit "Dusty" and a drum "Kick" give "Dusty
    // Kick.wav", the same path on each drag. Characters not allowed in file names are dropped.
    const auto file = folder.getChildFile (juce::File::createLegalFileName (kit + " " + describe (drum).name) + ".wav");
    juce::String error;

    if (! folder.createDirectory() || ! writeWavFile (file, hit, settings.sampleRate, error, 24))
        return {};

    return file;
}

void BrakkaAudioProcessorEditor::selectDrum (DrumId drum)
{
    // Learning must not go on in a panel that is about to be hidden.
    if (learning && *learning != drum)
        learnTriggerNote (*learning);

    selected = drum;

    for (auto& strip : strips)
        strip->setSelected (strip->getDrum() == drum);

    for (auto& panel : drumPanels)
        panel->setVisible (panel->getDrum() == drum);
}

// Tries undo and redo first, then turns away other modified keys, then takes arrows and drum keys.
// Returning false leaves the key to others.
bool BrakkaAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    // Undo and redo (Cmd on macOS); every other shortcut with a command key belongs to the host.
    const auto command = juce::ModifierKeys::commandModifier;

    // Key presses compare equal only with the same modifiers, so the shifted form needs its own
    // test.
    if (key == juce::KeyPress ('z', command, 0)
        || key == juce::KeyPress ('z', command | juce::ModifierKeys::shiftModifier, 0))
    {
        auto& history = controls.getEditHistory();
        key.getModifiers().isShiftDown() ? history.redo() : history.undo();
        kitBar.refresh();
        return true;
    }

    if (key.getModifiers().isCtrlDown() || key.getModifiers().isCommandDown() || key.getModifiers().isAltDown())
        return false;

    const auto index = (int) selected;

    if (key.isKeyCode (juce::KeyPress::leftKey) || key.isKeyCode (juce::KeyPress::upKey))
    {
        // Adding numDrums - 1 instead of subtracting 1 keeps the remainder from going negative:
        // from drum 0 it wraps to the last drum.
        selectDrum (allDrums[(size_t) ((index + numDrums - 1) % numDrums)]);
        return true;
    }

    if (key.isKeyCode (juce::KeyPress::rightKey) || key.isKeyCode (juce::KeyPress::downKey))
    {
        selectDrum (allDrums[(size_t) ((index + 1) % numDrums)]);
        return true;
    }

    // Some key events carry no text character; the key code then stands in for it.
    const auto character = key.getTextCharacter() != 0 ? key.getTextCharacter() : (juce::juce_wchar) key.getKeyCode();
    const auto drum = juce::String (drumKeys).indexOfChar (character);

    if (character != 0 && drum >= 0 && drum < numDrums)
    {
        // Auto-repeat calls this again while the key is down. A non-zero entry means the drum has
        // already sounded for this press, so it is not hit again.
        auto& held = heldKeys[(size_t) drum];
        if (held == 0)
            controls.triggerDrum (allDrums[(size_t) drum]);

        // The key code, not the character, is stored because keyStateChanged() asks by code
        // whether the key is still down.
        held = key.getKeyCode();
        return true;
    }

    return false;
}

// Frees the drums whose keys have been let go, so that their next press sounds. Returning false
// leaves the event unclaimed.
bool BrakkaAudioProcessorEditor::keyStateChanged (bool)
{
    for (auto& held : heldKeys)
        if (held != 0 && ! juce::KeyPress::isKeyCurrentlyDown (held))
            held = 0;

    return false;
}

void BrakkaAudioProcessorEditor::focusLost (FocusChangeType)
{
    // A key let go elsewhere is never seen here.
    heldKeys.fill (0);
}

void BrakkaAudioProcessorEditor::timerCallback()
{
    updateHitLights();
    updateOutputMarks();
    updateLearning();

    for (auto& strip : strips)
        strip->updateNoteLabel();

    // One piece of offline work at a time: the drums' dice wait while the kit bar's run.
    for (auto& panel : drumPanels)
        if (auto* dice = panel->getDiceButton())
            dice->setEnabled (! kitBar.isWorking());
}

void BrakkaAudioProcessorEditor::updateHitLights()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();

    for (auto& strip : strips)
    {
        const auto drum = strip->getDrum();
        auto& light = strip->getHitLight();
        auto& seen = hitsSeen[(size_t) drum];
        const auto count = controls.getHitCount (drum);

        // Hits between two ticks merge into one flash: if the count goes from 7 to 9, the light
        // flashes once, with the last hit's velocity.
        if (count != seen)
        {
            seen = count;
            light.flash (controls.getLastHitVelocity (drum), now);
        }
        else
        {
            light.advance (now);
        }
    }
}

void BrakkaAudioProcessorEditor::updateOutputMarks()
{
    for (auto& strip : strips)
        strip->setOwnOutput (controls.hasOwnOutput (strip->getDrum()));
}

// A size picked from the menu also becomes the default for editors with no saved scale; resizing
// the window by hand does not change that default. The scale is stored after setScale(), so it is
// the one resized() arrived at.
void BrakkaAudioProcessorEditor::chooseScale (float newScale)
{
    setScale (newScale);
    brakka::EditorSettings::setDefaultScale (scale);
}

void BrakkaAudioProcessorEditor::showSizeMenu()
{
    juce::PopupMenu menu;

    // Item ids start at 1 because the menu reports 0 when dismissed. Choosing 125 % gives id 3,
    // which the callback turns back into index 2.
    for (size_t i = 0; i < menuScales.size(); ++i)
        menu.addItem ((int) i + 1, percent (menuScales[i]), true, juce::approximatelyEqual (menuScales[i], scale));

    // The menu is not a child of the editor, so it has to be given the look explicitly.
    menu.setLookAndFeel (&getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (sizeButton),
                        [safe = juce::Component::SafePointer<BrakkaAudioProcessorEditor> (this)] (int chosen)
                        {
                            // The menu answers later, and the editor may have been closed by then.
                            if (safe == nullptr || chosen <= 0)
                                return;

                            safe->chooseScale (menuScales[(size_t) chosen - 1]);
                        });
}
} // namespace brakka
