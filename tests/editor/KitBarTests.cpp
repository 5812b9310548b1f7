// The kit bar: loading, previous and next, the modified mark, the menu, and
// saving and opening kit files in a temporary folder. Needs an X display.

#include "EditorTestSupport.h"
#include "editor/PluginEditor.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace brakka;
using namespace brakka::test;

namespace
{
struct KitBarTest : ::testing::Test
{
    void SetUp() override
    {
        BRAKKA_REQUIRE_DISPLAY (displayAvailable());
        folder.createDirectory();
        bar = std::make_unique<KitBar> (processor, folder);
        bar->setBounds (0, 0, 1000, KitBar::barHeight);
        bar->showMessage = [this] (const juce::String& title, const juce::String& message)
        { messages.add (title + ": " + message); };
    }

    void TearDown() override
    {
        bar.reset();
        folder.deleteRecursively();
    }

    float value (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }

    void writeUserKit (const juce::String& name, float kickDecay)
    {
        brakka::Kit kit;
        kit.name = name;
        kit.values["KICK_DECAY"] = kickDecay;
        juce::String why;
        ASSERT_TRUE (brakka::writeKitFile (folder.getChildFile (name + brakka::kitFileExtension), kit, why)) << why;
    }

    juce::StringArray menuTexts()
    {
        juce::StringArray texts;
        const auto menu = bar->createMenu(); // the iterator only refers to it
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            texts.add (it.getItem().text);
        return texts;
    }

    BrakkaAudioProcessor processor;
    // A name of its own: ctest runs tests in parallel processes, and two that
    // looked for a free "brakka-kitbar" at once would share the folder.
    const juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getNonexistentChildFile ("brakka-kitbar-" + juce::Uuid().toString(), {}, false);
    std::unique_ptr<KitBar> bar;
    juce::StringArray messages;
};
} // namespace

TEST_F (KitBarTest, NextAndPreviousWalkTheKitsAndWrapRound)
{
    const auto& kits = brakka::getFactoryKits();
    EXPECT_EQ (bar->getShownName(), "Default");
    EXPECT_EQ (bar->saveButton.getButtonText(), juce::String::fromUTF8 ("Save kit\xe2\x80\xa6"));
    EXPECT_EQ (bar->openButton.getButtonText(), juce::String::fromUTF8 ("Open kit\xe2\x80\xa6"));

    // The buttons, clicked as a user would.
    bar->nextButton.triggerClick();
    pumpMessages (100);
    EXPECT_EQ (bar->getShownName(), kits[1].name);
    EXPECT_FLOAT_EQ (value ("KICK_DECAY"), kits[1].values.at ("KICK_DECAY"));

    bar->previousButton.triggerClick();
    bar->previousButton.triggerClick();
    pumpMessages (100);
    EXPECT_EQ (bar->getShownName(), kits.back().name) << "from the first kit, previous goes to the last";

    // User kits follow the factory kits.
    writeUserKit ("Mine", 0.77f);
    bar->step (1);
    EXPECT_EQ (bar->getShownName(), "Mine");
    EXPECT_FLOAT_EQ (value ("KICK_DECAY"), 0.77f);
    bar->step (1);
    EXPECT_EQ (bar->getShownName(), kits.front().name);
}

TEST_F (KitBarTest, TheMarkShowsAMovedKnobUntilTheNextLoad)
{
    bar->step (2);
    const auto name = brakka::getFactoryKits()[2].name;
    EXPECT_EQ (bar->getShownName(), name);

    // A move from anywhere (here as the host would) shows on the timer.
    auto* param = processor.parameters.getParameter ("SNARE_DECAY");
    param->setValueNotifyingHost (param->getValue() * 0.5f);
    pumpMessages (300);
    EXPECT_EQ (bar->getShownName(), name + KitBar::modifiedMark);

    bar->step (0);
    EXPECT_EQ (bar->getShownName(), name);
}

TEST_F (KitBarTest, MenuListsFactoryAndUserKitsAndLoadsTheChoice)
{
    auto texts = menuTexts();
    for (const auto& kit : brakka::getFactoryKits())
        EXPECT_TRUE (texts.contains (kit.name)) << kit.name;
    EXPECT_TRUE (texts.contains ("(none saved yet)"));

    writeUserKit ("Zed", 0.5f);
    writeUserKit ("Alpha", 0.6f);
    texts = menuTexts();
    const auto alpha = texts.indexOf ("Alpha");
    EXPECT_GT (alpha, texts.indexOf ("Your kits"));
    EXPECT_EQ (texts.indexOf ("Zed"), alpha + 1);

    const auto entries = bar->listKits();
    const auto alphaId = (int) brakka::getFactoryKits().size() + 1;
    EXPECT_EQ (entries[(size_t) alphaId - 1].name, "Alpha");
    bar->menuItemChosen (alphaId);
    EXPECT_EQ (bar->getShownName(), "Alpha");
    EXPECT_FLOAT_EQ (value ("KICK_DECAY"), 0.6f);
    EXPECT_FLOAT_EQ (value ("SNARE_DECAY"), 0.25f) << "a value the kit leaves out takes its default";
}

TEST_F (KitBarTest, SaveAndOpenInAFolder)
{
    bar->step (3);
    processor.parameters.getParameter ("KICK_NOTE")->setValueNotifyingHost (0.0f);
    const auto saved = brakka::captureKit (processor.parameters, {}).values;

    // Saved without its extension, the file gets one and names the kit.
    ASSERT_TRUE (bar->saveKitFile (folder.getChildFile ("Late Night")));
    const auto file = folder.getChildFile ("Late Night.brakkakit");
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (bar->getShownName(), "Late Night");

    bar->step (1);
    ASSERT_TRUE (bar->openKitFile (file));
    EXPECT_EQ (bar->getShownName(), "Late Night");
    EXPECT_EQ (brakka::captureKit (processor.parameters, {}).values, saved);
    EXPECT_TRUE (messages.isEmpty());

    // A file that is not a kit changes nothing and says why.
    const auto bad = folder.getChildFile ("bad.brakkakit");
    bad.replaceWithText ("<Parameters/>");
    processor.parameters.getParameter ("KICK_DECAY")->setValueNotifyingHost (0.9f);
    const auto before = brakka::captureKit (processor.parameters, {}).values;
    EXPECT_FALSE (bar->openKitFile (bad));
    EXPECT_EQ (brakka::captureKit (processor.parameters, {}).values, before);
    ASSERT_EQ (messages.size(), 1);
    EXPECT_TRUE (messages[0].contains ("bad.brakkakit")) << messages[0];
    EXPECT_TRUE (messages[0].contains ("not a kit file")) << messages[0];

    // A failed save says why and keeps the name.
    folder.getChildFile ("taken.brakkakit").createDirectory();
    EXPECT_FALSE (bar->saveKitFile (folder.getChildFile ("taken.brakkakit")));
    EXPECT_EQ (messages.size(), 2);
    EXPECT_TRUE (bar->getShownName().startsWith ("Late Night"));
}

TEST_F (KitBarTest, AUserKitSharingAFactoryKitsNameStaysApart)
{
    const auto& kits = brakka::getFactoryKits();
    writeUserKit ("Default", 0.9f);
    const auto entries = bar->listKits();
    const auto userIndex = (int) kits.size(); // the first of the user's kits

    // Loaded from the menu: the user's kit, not the factory one, is ticked.
    bar->menuItemChosen (userIndex + 1);
    EXPECT_FLOAT_EQ (value ("KICK_DECAY"), 0.9f);
    EXPECT_EQ (processor.getCurrentKit().getOrigin(), entries[(size_t) userIndex].origin);

    int ticked = 0;
    const auto menu = bar->createMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().isTicked)
        {
            ++ticked;
            EXPECT_EQ (it.getItem().itemID, userIndex + 1);
        }
    EXPECT_EQ (ticked, 1);

    // Stepping goes on from the user's kit (wrapping round to the first factory
    // kit), not from the factory Default's place.
    bar->step (1);
    EXPECT_EQ (processor.getCurrentKit().getOrigin(), kits.front().origin);
    bar->step (-1);
    EXPECT_FLOAT_EQ (value ("KICK_DECAY"), 0.9f);

    // A saved state brings back the user's kit, still apart from the factory one.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    BrakkaAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (restored.getCurrentKit().getName(), "Default");
    EXPECT_EQ (restored.getCurrentKit().getOrigin(), entries[(size_t) userIndex].origin);
    EXPECT_FALSE (restored.getCurrentKit().isModified (restored.parameters));
}

// B's own menu lists the same kits, ticks B, opens a kit file as B and takes B
// away; the bar shows B's name, and the slider between A and B is the morph.
TEST_F (KitBarTest, BsMenuChoosesKitBAndTheSliderMovesTheMorph)
{
    EXPECT_EQ (bar->getShownKitBName(), "No kit B");
    writeUserKit ("Mine", 0.7f);

    juce::StringArray texts;
    int ticked = 0;
    const auto menu = bar->createKitBMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        texts.add (it.getItem().text);
        ticked += it.getItem().isTicked ? 1 : 0;
    }

    for (const auto& kit : brakka::getFactoryKits())
        EXPECT_TRUE (texts.contains (kit.name)) << kit.name;
    EXPECT_TRUE (texts.contains ("Mine"));
    EXPECT_TRUE (texts.contains ("No kit B"));
    EXPECT_EQ (ticked, 1) << "no B is ticked as none";

    // A factory kit, then a user kit file, as B: A's values stay.
    const auto a = kitParameterValues (processor);
    bar->kitBMenuItemChosen (3);
    EXPECT_EQ (bar->getShownKitBName(), brakka::getFactoryKits()[2].name);
    EXPECT_EQ (processor.getKitB()->origin, brakka::getFactoryKits()[2].origin);
    bar->kitBMenuItemChosen ((int) brakka::getFactoryKits().size() + 1);
    EXPECT_EQ (bar->getShownKitBName(), "Mine");
    EXPECT_FLOAT_EQ (processor.getKitB()->values.at ("KICK_DECAY"), 0.7f);
    EXPECT_EQ (kitParameterValues (processor), a);

    // A file that is not a kit is refused with a message and leaves B alone.
    const auto notAKit = folder.getChildFile ("broken" + juce::String (brakka::kitFileExtension));
    notAKit.replaceWithText ("<Parameters/>");
    EXPECT_FALSE (bar->chooseKitBFile (notAKit));
    EXPECT_EQ (messages.size(), 1);
    EXPECT_EQ (bar->getShownKitBName(), "Mine");

    bar->morphSlider.setValue (0.75, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (value ("KIT_MORPH"), 0.75f);

    bar->kitBMenuItemChosen (KitBar::noKitBItemId);
    EXPECT_FALSE (processor.getKitB().has_value());
    EXPECT_EQ (bar->getShownKitBName(), "No kit B");
}
