// The editor's undo and redo: every kind of change made in the editor is one
// step, undo and redo put back the exact values (and kit B, and the kit's
// name) as host gestures, the history holds well over a hundred steps, and
// nothing a host does lands in it. Needs an X display.

#include "EditorTestSupport.h"
#include "editor/EditHistory.h"
#include "editor/PluginEditor.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace brakka;
using namespace brakka::test;

namespace
{
struct EditHistoryTest : ::testing::Test
{
    void SetUp() override
    {
        BRAKKA_REQUIRE_DISPLAY (displayAvailable());
        editor.reset (rig.processor().createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
    }

    void TearDown() override { editor.reset(); }

    BrakkaAudioProcessor& processor() { return rig.processor(); }
    BrakkaAudioProcessorEditor& window() { return dynamic_cast<BrakkaAudioProcessorEditor&> (*editor); }
    EditHistory& history() { return processor().getEditHistory(); }
    KitBar& bar() { return window().getKitBar(); }

    // Everything a step may change: every value, B, and the kit's name and mark.
    struct Everything
    {
        ParameterValues values;
        std::optional<Kit> b;
        juce::String kitName;
        bool modified;

        bool operator== (const Everything& o) const
        {
            const auto sameB =
                b.has_value() == o.b.has_value()
                && (! b || (b->name == o.b->name && b->origin == o.b->origin && b->values == o.b->values));
            return values == o.values && sameB && kitName == o.kitName && modified == o.modified;
        }
    };

    Everything everything()
    {
        return { parameterValues (processor()), processor().getKitB(), processor().getCurrentKit().getName(),
                 processor().getCurrentKit().isModified (processor().parameters) };
    }

    LabeledSlider& knob (const juce::String& id)
    {
        for (auto drum : allDrums)
            for (auto& k : window().getDrumPanel (drum).getKnobs())
                if (k->getParameterId() == id)
                {
                    window().selectDrum (drum);
                    return *k;
                }

        for (auto& k : window().getGlobalPanel().getKnobs())
            if (k->getParameterId() == id)
                return *k;

        throw std::runtime_error ("no knob for " + id.toStdString());
    }

    juce::Label& caption (LabeledSlider& k)
    {
        for (auto* child : k.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return *label;
        throw std::runtime_error ("no caption");
    }

    void drag (juce::Slider& slider, float pixels)
    {
        const auto centre = slider.getLocalBounds().getCentre().toFloat();
        slider.mouseDown (mouseAt (slider, centre, {}, centre));
        slider.mouseDrag (mouseAt (slider, centre.translated (0.0f, -pixels), {}, centre));
        slider.mouseDrag (mouseAt (slider, centre.translated (0.0f, -2.0f * pixels), {}, centre));
        slider.mouseUp (mouseAt (slider, centre.translated (0.0f, -2.0f * pixels), {}, centre));
    }

    const KitBar::Entry& entry (const char* name)
    {
        static std::vector<KitBar::Entry> entries;
        entries = bar().listKits();
        for (const auto& e : entries)
            if (e.name == name)
                return e;
        throw std::runtime_error ("no kit " + std::string (name));
    }

    // A throw of the dice renders off the message thread; its values land when it ends.
    void throwAndWait (const std::function<void()>& click)
    {
        click();
        const auto until = juce::Time::getMillisecondCounter() + 60000;
        while (bar().isWorking() && juce::Time::getMillisecondCounter() < until)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        ASSERT_FALSE (bar().isWorking());
    }

    Rig rig { 48000.0, 2, 256 };
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace

// Each kind of step, made as the user makes it; undo puts back exactly what
// was there before it, redo exactly what it made, each in one step.
TEST_F (EditHistoryTest, UndoAndRedoRestoreTheExactValuesAfterEachKindOfStep)
{
    struct Kind
    {
        const char* what;
        std::function<void (EditHistoryTest&)> act;
    };

    const Kind kinds[] = {
        { "a knob dragged", [] (EditHistoryTest& t) { t.drag (t.knob ("KICK_DECAY").getSlider(), 30.0f); } },
        { "a level knob on a strip dragged",
          [] (EditHistoryTest& t)
          {
              for (auto* s : t.window().getStrip (DrumId::tom).getChildren())
                  if (auto* k = dynamic_cast<LabeledSlider*> (s))
                      t.drag (k->getSlider(), -25.0f);
          } },
        { "a wheel notch",
          [] (EditHistoryTest& t)
          {
              auto& slider = t.knob ("SNARE_REVERB").getSlider();
              juce::MouseWheelDetails wheel { 0.0f, 0.5f, false, false, false };
              const auto centre = slider.getLocalBounds().getCentre().toFloat();
              slider.mouseWheelMove (mouseAt (slider, centre, {}, centre), wheel);
          } },
        { "a typed value",
          [] (EditHistoryTest& t)
          {
              auto& label = t.caption (t.knob ("WOOD_CUTOFF"));
              label.showEditor();
              label.getCurrentTextEditor()->setText ("1234 Hz");
              label.hideEditor (false);
          } },
        { "a reset",
          [] (EditHistoryTest& t)
          {
              auto& slider = t.knob ("HIHAT_DECAY").getSlider();
              const auto centre = slider.getLocalBounds().getCentre().toFloat();
              slider.mouseDoubleClick (mouseAt (slider, centre, {}, centre, 2));
          } },
        { "the morph moved", [] (EditHistoryTest& t) { t.drag (t.bar().morphSlider, -20.0f); } },
        { "a kit loaded", [] (EditHistoryTest& t) { t.bar().load (t.entry ("Deep Long")); } },
        { "the next kit", [] (EditHistoryTest& t) { t.bar().step (1); } },
        { "B chosen", [] (EditHistoryTest& t) { t.bar().chooseKitB (&t.entry ("Dub Echo")); } },
        { "B chosen from its menu", [] (EditHistoryTest& t) { t.bar().kitBMenuItemChosen (3); } },
        { "no B", [] (EditHistoryTest& t) { t.bar().kitBMenuItemChosen (KitBar::noKitBItemId); } },
        { "a trigger note learnt",
          [] (EditHistoryTest& t)
          {
              t.window().learnTriggerNote (DrumId::clap);
              t.rig.render (256, { { 10, 70, 1.0f } });
              t.window().updateLearning();
          } },
        { "an action wrapped in perform (a dice throw)",
          [] (EditHistoryTest& t)
          {
              t.history().perform (
                  [&]
                  {
                      for (const char* id : { "KICK_DRIVE", "TOM_TUNE", "GLOBAL_RES" })
                      {
                          auto* p = t.processor().parameters.getParameter (id);
                          p->beginChangeGesture();
                          p->setValueNotifyingHost (0.37f);
                          p->endChangeGesture();
                      }
                  });
          } },
    };

    // Some history, a B and a modified knob, so every step starts from somewhere.
    bar().load (entry ("Tight Dry"));
    bar().chooseKitB (&entry ("Lo-Fi Crush"));
    drag (knob ("SNARE_LEVEL").getSlider(), 10.0f);

    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.what);
        const auto before = everything();
        const auto steps = history().getNumUndoSteps();

        kind.act (*this);
        const auto after = everything();
        ASSERT_FALSE (after == before) << "the step changed nothing";
        EXPECT_EQ (history().getNumUndoSteps(), steps + 1) << "one step";

        ASSERT_TRUE (history().undo());
        EXPECT_TRUE (everything() == before);
        EXPECT_EQ (parameterValues (processor()), before.values);

        ASSERT_TRUE (history().redo());
        EXPECT_TRUE (everything() == after);
        EXPECT_EQ (parameterValues (processor()), after.values);
        EXPECT_FALSE (history().canRedo());
    }
}

// Undo and redo tell the host as gestures; the keys and the buttons do both.
TEST_F (EditHistoryTest, KeysAndButtonsUndoAndRedoAsHostGestures)
{
    auto* decay = processor().parameters.getParameter ("KICK_DECAY");
    const auto before = decay->getValue();
    drag (knob ("KICK_DECAY").getSlider(), 30.0f);
    const auto after = decay->getValue();
    ASSERT_NE (before, after);

    bar().refresh();
    EXPECT_TRUE (bar().undoButton.isEnabled());
    EXPECT_FALSE (bar().redoButton.isEnabled());

    GestureLog log (*decay);
    const auto command = juce::ModifierKeys::commandModifier;
    EXPECT_TRUE (window().keyPressed (juce::KeyPress ('z', command, 0)));
    EXPECT_EQ (decay->getValue(), before);
    EXPECT_EQ (log.begins, 1);
    EXPECT_EQ (log.ends, 1);
    EXPECT_EQ (log.changesOutside, 0);
    EXPECT_TRUE (bar().redoButton.isEnabled());

    EXPECT_TRUE (window().keyPressed (juce::KeyPress ('Z', command | juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ (decay->getValue(), after);

    bar().undoButton.onClick();
    EXPECT_EQ (decay->getValue(), before);
    bar().redoButton.onClick();
    EXPECT_EQ (decay->getValue(), after);
    EXPECT_EQ (log.begins, 4);
    EXPECT_EQ (log.changesOutside, 0);

    // With nothing to undo, the key still belongs to the editor and does nothing.
    while (history().undo())
    {
    }
    EXPECT_FALSE (history().undo());
    EXPECT_TRUE (window().keyPressed (juce::KeyPress ('z', command, 0)));
    EXPECT_EQ (decay->getValue(), before);
}

// 150 steps go back one by one to where they started and forward again; the
// history keeps its maximum and forgets the oldest beyond it.
TEST_F (EditHistoryTest, HoldsAHundredAndFiftyStepsAndForgetsOnlyBeyondItsMaximum)
{
    const auto start = parameterValues (processor());
    auto& slider = knob ("KICK_DECAY").getSlider();
    std::vector<ParameterValues> made;

    for (int i = 0; i < 150; ++i)
    {
        drag (slider, i % 2 == 0 ? 7.0f : -5.0f);
        made.push_back (parameterValues (processor()));
    }

    ASSERT_EQ (history().getNumUndoSteps(), 150u);

    for (int i = 149; i >= 0; --i)
    {
        EXPECT_EQ (parameterValues (processor()), made[(size_t) i]);
        ASSERT_TRUE (history().undo());
    }

    EXPECT_EQ (parameterValues (processor()), start);
    EXPECT_FALSE (history().undo());

    for (int i = 0; i < 150; ++i)
    {
        ASSERT_TRUE (history().redo());
        EXPECT_EQ (parameterValues (processor()), made[(size_t) i]);
    }

    // A new step drops what could be redone; past the maximum the oldest go.
    for (size_t i = 0; i < EditHistory::maximumSteps; ++i)
        drag (slider, i % 2 == 0 ? 7.0f : -5.0f);
    EXPECT_EQ (history().getNumUndoSteps(), EditHistory::maximumSteps);
    EXPECT_FALSE (history().canRedo());
}

// What a host sets (automation, its own controls, a state) is never a step,
// not even while a knob gesture is open; undoing the gesture leaves the
// host's value alone.
TEST_F (EditHistoryTest, HostChangesAreNotRecorded)
{
    auto* hostSet = processor().parameters.getParameter ("SNARE_DECAY");
    hostSet->setValueNotifyingHost (0.9f);
    processor().parameters.getParameter ("KIT_MORPH")->setValue (0.5f);
    EXPECT_FALSE (history().canUndo());

    juce::MemoryBlock state;
    processor().getStateInformation (state);
    processor().setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FALSE (history().canUndo());

    auto& slider = knob ("KICK_DECAY").getSlider();
    const auto centre = slider.getLocalBounds().getCentre().toFloat();
    slider.mouseDown (mouseAt (slider, centre, {}, centre));
    slider.mouseDrag (mouseAt (slider, centre.translated (0.0f, -40.0f), {}, centre));
    hostSet->setValueNotifyingHost (0.2f); // automation while the knob moves
    slider.mouseUp (mouseAt (slider, centre.translated (0.0f, -40.0f), {}, centre));

    ASSERT_EQ (history().getNumUndoSteps(), 1u);
    const auto hostValue = hostSet->getValue();
    ASSERT_TRUE (history().undo());
    EXPECT_EQ (hostSet->getValue(), hostValue);
}
