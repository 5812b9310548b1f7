// Editor tests: bindings, layout, styling, trigger buttons and the editor's
// lifetime next to a running audio thread. They open components off-screen but
// need an X display (Xvfb will do); without one they are skipped.

#include "editor/PluginEditor.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <cstdlib>
#include <map>
#include <thread>

#if ! JUCE_MODAL_LOOPS_PERMITTED
namespace juce
{
// JUCE's own message pump on Linux and Windows (runDispatchLoopUntil needs modal loops).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce
#endif

using namespace brakka::test;

namespace
{
/** Delivers pending messages, such as the knob updates the attachments post
    after a parameter changed off the message thread. */
void pumpMessages (int milliseconds = 50)
{
#if JUCE_MODAL_LOOPS_PERMITTED
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
#else
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
#endif
}

bool displayAvailable()
{
    static const bool available = []
    {
        const auto* name = std::getenv ("DISPLAY");
        if (name == nullptr || *name == 0)
            return false;
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }();
    return available;
}

template <typename Type>
std::vector<Type*> childrenOfType (juce::Component& parent)
{
    std::vector<Type*> result;
    for (auto* child : parent.getChildren())
        if (auto* c = dynamic_cast<Type*> (child))
            result.push_back (c);
    return result;
}

template <typename Type>
Type& onlyChild (juce::Component& parent)
{
    auto found = childrenOfType<Type> (parent);
    if (found.size() != 1)
        throw std::runtime_error ("expected exactly one child of the type");
    return *found.front();
}

juce::Slider& knobOf (LabeledSlider& s) { return onlyChild<juce::Slider> (s); }
juce::Label& captionOf (LabeledSlider& s) { return onlyChild<juce::Label> (s); }

/** One row of the window as the user sees it: title, knobs left to right, button. */
struct Row
{
    juce::Component* panel = nullptr;
    juce::Label* title = nullptr;
    std::vector<LabeledSlider*> knobs;
    juce::TextButton* button = nullptr;
};

Row describeRow (juce::Component& panel)
{
    Row row;
    row.panel = &panel;
    auto titles = childrenOfType<juce::Label> (panel);
    row.title = titles.size() == 1 ? titles.front() : nullptr;
    row.knobs = childrenOfType<LabeledSlider> (panel);
    std::stable_sort (row.knobs.begin(), row.knobs.end(), [] (auto* a, auto* b) { return a->getX() < b->getX(); });
    auto buttons = childrenOfType<juce::TextButton> (panel);
    row.button = buttons.size() == 1 ? buttons.front() : nullptr;
    return row;
}

struct KnobSpec
{
    const char* caption;
    const char* parameterId;
};

struct RowSpec
{
    const char* titleName;
    const char* titleText;
    const char* buttonText; // empty: no button
    std::vector<KnobSpec> columns;
    const char* childOrder; // captions, "button" and "title", in the order they were added
};

const std::vector<RowSpec>& expectedRows()
{
    static const std::vector<RowSpec> rows {
        { "Kick",
          "Kick Drum",
          "Trigger (C2)",
          { { "Tune", "KICK_NOTE" },
            { "Level", "KICK_LEVEL" },
            { "Decay", "KICK_DECAY" },
            { "Shape", "KICK_SHAPE" },
            { "Impact", "KICK_IMPACT" },
            { "Noise", "KICK_NOISE" },
            { "FM", "KICK_FM" },
            { "Drive", "KICK_DRIVE" } },
          "Tune,Level,Decay,Drive,Noise,Shape,button,Impact,FM,title" },
        { "Snare",
          "Snare Drum",
          "Trigger (D2)",
          { { "Tune", "SNARE_NOTE" },
            { "Level", "SNARE_LEVEL" },
            { "Decay", "SNARE_DECAY" },
            { "Shape", "SNARE_SHAPE" },
            { "Drive", "SNARE_DRIVE" },
            { "Impact", "SNARE_IMPACT" },
            { "Noise", "SNARE_NOISE" },
            { "FM", "SNARE_FM" },
            { "Verb", "SNARE_REVERB" },
            { "Verb Size", "SNARE_REVERB_SIZE" },
            { "Gate", "SNARE_GATE_THRESHOLD" } },
          "Tune,Level,Decay,Shape,Drive,Noise,Verb,Verb Size,Gate,Impact,FM,title,button" },
        { "HiHat",
          "HiHat",
          "Trigger (F#2)",
          { { "Level", "HIHAT_LEVEL" },
            { "Decay", "HIHAT_DECAY" },
            { "Shape", "HIHAT_SHAPE" },
            { "Noise", "HIHAT_NOISE" },
            { "Drive", "HIHAT_DRIVE" },
            { "Delay", "HIHAT_DELAY" },
            { "Delay Level", "HIHAT_DELAY_LEVEL" },
            { "Delay Feedback", "HIHAT_DELAY_FEEDBACK" } },
          "Level,Decay,Drive,Noise,Shape,button,Delay,Delay Level,Delay Feedback,title" },
        { "Wood",
          "Wood Block",
          "Trigger (G2)",
          { { "Tune", "WOOD_NOTE" },
            { "Level", "WOOD_LEVEL" },
            { "Decay", "WOOD_DECAY" },
            { "Shape", "WOOD_SHAPE" },
            { "Filter Cutoff", "WOOD_CUTOFF" },
            { "FM M1 Ratio", "WOOD_FM_RATIO_M1" },
            { "FM M2 Ratio", "WOOD_FM_RATIO_M2" },
            { "Reverb", "WOOD_REVERB" },
            { "Reverb Size", "WOOD_REVERB_SIZE" } },
          "button,Tune,Level,Decay,Shape,Filter Cutoff,FM M1 Ratio,FM M2 Ratio,Reverb,Reverb Size,title" },
        { "Global Effects",
          "Global Effects",
          "",
          { { "Delay", "GLOBAL_DELAY" },
            { "Delay Level", "GLOBAL_DELAY_LEVEL" },
            { "Delay Feedback", "GLOBAL_DELAY_FEEDBACK" },
            { "Cutoff", "GLOBAL_CUTOFF" },
            { "Resonance", "GLOBAL_RES" },
            { "Saturation", "GLOBAL_SATURATION_LEVEL" } },
          "Delay,Delay Level,Delay Feedback,Cutoff,Resonance,Saturation,title" },
    };
    return rows;
}

juce::String describeChildOrder (juce::Component& panel)
{
    juce::StringArray names;
    for (auto* child : panel.getChildren())
    {
        if (auto* knob = dynamic_cast<LabeledSlider*> (child))
            names.add (captionOf (*knob).getText());
        else if (dynamic_cast<juce::Button*> (child) != nullptr)
            names.add ("button");
        else if (dynamic_cast<juce::Label*> (child) != nullptr)
            names.add ("title");
        else
            names.add ("?");
    }
    return names.joinIntoString (",");
}

/** Moves the knob to the far end of its range and back, and returns the IDs
    of the parameters that followed it. */
juce::StringArray parametersMovedBy (juce::Slider& knob, BrakkaAudioProcessor& processor)
{
    const auto params = allParameters (processor);
    std::vector<float> before;
    for (auto* p : params)
        before.push_back (p->getValue());

    const auto original = knob.getValue();
    const auto target =
        original - knob.getMinimum() > knob.getMaximum() - original ? knob.getMinimum() : knob.getMaximum();
    knob.setValue (target, juce::sendNotificationSync);

    juce::StringArray moved;
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i]->getValue() != before[i])
            moved.add (params[i]->getParameterID());

    knob.setValue (original, juce::sendNotificationSync);
    return moved;
}

float plainValue (juce::RangedAudioParameter& p) { return p.convertFrom0to1 (p.getValue()); }

struct DrumRow
{
    const char* name;
    int row;
    Drum drum;
    int note;
};

const DrumRow drumRows[] = {
    { "kick", 0, Drum::kick, 36 },
    { "snare", 1, Drum::snare, 38 },
    { "hi-hat", 2, Drum::hiHat, 42 },
    { "wood block", 3, Drum::wood, 43 },
};

class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BRAKKA_REQUIRE_DISPLAY (displayAvailable());

        open();
    }

    void TearDown() override { editor.reset(); }

    void open()
    {
        editor.reset (rig.processor().createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
    }

    void close() { editor.reset(); }

    Row row (int index) { return describeRow (*editor->getChildComponent (index)); }

    /** Every knob of the window by the parameter the designed rows give it
        (EveryParameterIsBoundToExactlyOneKnob proves those bindings). Found
        without touching anything, so a stale knob cannot hide. */
    std::map<juce::String, juce::Slider*> knobsByParameter()
    {
        std::map<juce::String, juce::Slider*> result;
        const auto& rows = expectedRows();
        for (size_t r = 0; r < rows.size() && (int) r < editor->getNumChildComponents(); ++r)
        {
            const auto knobs = row ((int) r).knobs;
            for (size_t c = 0; c < rows[r].columns.size() && c < knobs.size(); ++c)
                result[rows[r].columns[c].parameterId] = &knobOf (*knobs[c]);
        }
        return result;
    }

    void expectKnobsShowTree (const char* when)
    {
        const auto knobs = knobsByParameter();
        ASSERT_EQ ((int) knobs.size(), BrakkaAudioProcessor::numParameters) << when;

        for (auto* p : allParameters (processor()))
        {
            const auto value = plainValue (*p);
            EXPECT_NEAR (knobs.at (p->getParameterID())->getValue(), value, 1e-4 * (1.0 + std::abs (value)))
                << when << ": " << p->getParameterID();
        }
    }

    BrakkaAudioProcessor& processor() { return rig.processor(); }

    Rig rig;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

//==============================================================================
TEST_F (EditorTest, RowsShowTheirTitlesCaptionsAndButtonsInOrder)
{
    const auto& rows = expectedRows();
    ASSERT_EQ (editor->getNumChildComponents(), (int) rows.size());

    for (size_t r = 0; r < rows.size(); ++r)
    {
        SCOPED_TRACE (rows[r].titleText);
        const auto row = describeRow (*editor->getChildComponent ((int) r));

        EXPECT_TRUE (row.panel->isVisible());
        ASSERT_NE (row.title, nullptr);
        EXPECT_EQ (row.title->getName(), juce::String (rows[r].titleName));
        EXPECT_EQ (row.title->getText(), juce::String (rows[r].titleText));

        if (*rows[r].buttonText == 0)
        {
            EXPECT_EQ (row.button, nullptr);
        }
        else
        {
            ASSERT_NE (row.button, nullptr);
            EXPECT_EQ (row.button->getButtonText(), juce::String (rows[r].buttonText));
            EXPECT_EQ (row.button->getName(), juce::String (rows[r].buttonText));
        }

        ASSERT_EQ (row.knobs.size(), rows[r].columns.size());
        for (size_t c = 0; c < row.knobs.size(); ++c)
        {
            auto& caption = captionOf (*row.knobs[c]);
            EXPECT_EQ (caption.getText(), juce::String (rows[r].columns[c].caption)) << "column " << c + 1;
            EXPECT_EQ (caption.getName(), juce::String (rows[r].columns[c].caption)) << "column " << c + 1;
        }

        EXPECT_EQ (describeChildOrder (*row.panel), juce::String (rows[r].childOrder));
    }
}

TEST_F (EditorTest, EveryParameterIsBoundToExactlyOneKnob)
{
    const auto& rows = expectedRows();
    std::map<juce::String, int> knobsPerParameter;

    for (size_t r = 0; r < rows.size(); ++r)
    {
        const auto row = this->row ((int) r);
        ASSERT_EQ (row.knobs.size(), rows[r].columns.size());

        for (size_t c = 0; c < row.knobs.size(); ++c)
        {
            const auto moved = parametersMovedBy (knobOf (*row.knobs[c]), processor());
            EXPECT_EQ (moved.joinIntoString (","), juce::String (rows[r].columns[c].parameterId))
                << rows[r].titleText << " column " << c + 1;

            for (const auto& id : moved)
                ++knobsPerParameter[id];
        }
    }

    for (auto* p : allParameters (processor()))
        EXPECT_EQ (knobsPerParameter[p->getParameterID()], 1) << p->getParameterID();

    EXPECT_EQ ((int) knobsPerParameter.size(), BrakkaAudioProcessor::numParameters);
}

TEST_F (EditorTest, KnobsAndLabelsAreStyled)
{
    for (int r = 0; r < editor->getNumChildComponents(); ++r)
    {
        const auto row = this->row (r);
        ASSERT_NE (row.title, nullptr);
        EXPECT_EQ (row.title->findColour (juce::Label::textColourId).getARGB(), 0xffffffffu);
        EXPECT_EQ (row.title->getJustificationType().getFlags(), juce::Justification::centred);
        EXPECT_FLOAT_EQ (row.title->getFont().getHeight(), 22.0f);
        EXPECT_FALSE (row.title->getFont().isBold() || row.title->getFont().isItalic());

        for (auto* knob : row.knobs)
        {
            auto& slider = knobOf (*knob);
            auto& caption = captionOf (*knob);
            SCOPED_TRACE (caption.getText());

            EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
            EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
            EXPECT_EQ (slider.getTextBoxWidth(), 0);
            EXPECT_EQ (slider.getTextBoxHeight(), 0);
            EXPECT_FALSE (slider.isTextBoxEditable());

            EXPECT_EQ (caption.findColour (juce::Label::textColourId).getARGB(), 0xffffffffu);
            EXPECT_EQ (caption.getJustificationType().getFlags(), juce::Justification::centred);
            EXPECT_FLOAT_EQ (caption.getFont().getHeight(), 15.0f);
            EXPECT_FALSE (caption.getFont().isBold() || caption.getFont().isItalic());
        }
    }
}

TEST_F (EditorTest, SnapshotIsOneGreySurfaceWithWhiteText)
{
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    ASSERT_EQ (image.getWidth(), 1000);
    ASSERT_EQ (image.getHeight(), 500);

    auto countWhite = [&] (juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                // Text is anti-aliased: count the pixels that are nearly white.
                const auto c = image.getPixelAt (x, y);
                n += (c.getRed() > 0xe0 && c.getGreen() > 0xe0 && c.getBlue() > 0xe0) ? 1 : 0;
            }
        return n;
    };

    for (int r = 0; r < 5; ++r)
    {
        SCOPED_TRACE (r);
        const auto top = r * 100;
        // Empty places: beside the title text, under the button, right of the last knob.
        for (auto [x, y] :
             { std::pair { 5, top + 5 }, { 995, top + 5 }, { 995, top + 95 }, { 860, top + 90 }, { 845, top + 50 } })
            EXPECT_EQ (image.getPixelAt (x, y).getARGB(), 0xff808080u) << x << ", " << y;

        EXPECT_GT (countWhite ({ 400, top, 200, 25 }), 20) << "title text";
        EXPECT_GT (countWhite ({ 0, top + 75, 75, 25 }), 10) << "first caption";
    }
}

TEST_F (EditorTest, LayoutUsesFixedRectangles)
{
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1000, 500));
    EXPECT_FALSE (editor->isResizable());

    const auto& rows = expectedRows();
    ASSERT_EQ (editor->getNumChildComponents(), 5);

    for (int r = 0; r < 5; ++r)
    {
        SCOPED_TRACE (rows[(size_t) r].titleText);
        const auto row = this->row (r);

        EXPECT_EQ (row.panel->getBounds(), juce::Rectangle<int> (0, 100 * r, 1000, 100));
        EXPECT_EQ (row.title->getBounds(), juce::Rectangle<int> (0, 0, 1000, 25));

        for (size_t c = 0; c < row.knobs.size(); ++c)
        {
            EXPECT_EQ (row.knobs[c]->getBounds(), juce::Rectangle<int> (75 * (int) c, 25, 75, 75)) << c;
            EXPECT_EQ (knobOf (*row.knobs[c]).getBounds(), juce::Rectangle<int> (0, 0, 75, 50));
            EXPECT_EQ (captionOf (*row.knobs[c]).getBounds(), juce::Rectangle<int> (0, 50, 75, 25));
        }

        if (row.button != nullptr)
        {
            const auto width = row.button->getBestWidthForHeight (40);
            EXPECT_GT (width, 40);
            EXPECT_LE (850 + width, 1000) << "the button fits in the row";
            EXPECT_EQ (row.button->getBounds(), juce::Rectangle<int> (850, 40, width, 40));
        }
    }
}

TEST_F (EditorTest, LayoutStaysFixedWhenSizesChange)
{
    // A host that enlarges the window anyway only gets more grey.
    editor->setSize (1200, 700);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ (row (r).panel->getBounds(), juce::Rectangle<int> (0, 100 * r, 1000, 100));

    // A knob given other bounds keeps its knob and caption rectangles.
    auto kick = row (0);
    kick.knobs[0]->setSize (120, 140);
    EXPECT_EQ (knobOf (*kick.knobs[0]).getBounds(), juce::Rectangle<int> (0, 0, 75, 50));
    EXPECT_EQ (captionOf (*kick.knobs[0]).getBounds(), juce::Rectangle<int> (0, 50, 75, 25));

    // A narrow panel gives the knobs past its edge zero width; the button stays put.
    auto snare = row (1);
    const auto buttonBounds = snare.button->getBounds();
    snare.panel->setSize (200, 100);
    EXPECT_EQ (snare.knobs[0]->getBounds(), juce::Rectangle<int> (0, 25, 75, 75));
    EXPECT_EQ (snare.knobs[2]->getBounds(), juce::Rectangle<int> (150, 25, 50, 75));
    EXPECT_EQ (snare.knobs[3]->getWidth(), 0);
    EXPECT_EQ (snare.knobs[10]->getWidth(), 0);
    EXPECT_EQ (snare.button->getBounds(), buttonBounds);

    // A panel lower than the title strip gives it the whole height.
    auto global = row (4);
    global.panel->setSize (1000, 20);
    EXPECT_EQ (global.title->getBounds(), juce::Rectangle<int> (0, 0, 1000, 20));
    EXPECT_EQ (global.knobs[0]->getHeight(), 0);
}

TEST_F (EditorTest, KnobsAndParametersFollowEachOther)
{
    const auto knobs = knobsByParameter();
    ASSERT_EQ ((int) knobs.size(), BrakkaAudioProcessor::numParameters);
    const auto params = allParameters (processor());

    // Turning a knob sets its parameter, in the parameter's own units.
    for (auto* p : params)
    {
        auto* knob = knobs.at (p->getParameterID());
        const auto target = p->getNormalisableRange().snapToLegalValue (p->convertFrom0to1 (0.3f));
        knob->setValue (target, juce::sendNotificationSync);
        EXPECT_NEAR (processor().parameters.getRawParameterValue (p->getParameterID())->load(), target,
                     1e-5 * (1.0 + std::abs (target)))
            << p->getParameterID();
    }

    // Host automation from another thread reaches the knobs.
    std::thread automation (
        [&]
        {
            for (auto* p : params)
                p->setValueNotifyingHost (0.8f);
        });
    automation.join();
    pumpMessages();
    expectKnobsShowTree ("after automation");

    // So does a state restore.
    juce::MemoryBlock state;
    processor().getStateInformation (state);
    for (auto* p : params)
        p->setValueNotifyingHost (0.1f);
    pumpMessages();

    processor().setStateInformation (state.getData(), (int) state.getSize());
    pumpMessages();
    expectKnobsShowTree ("after state restore");
    EXPECT_NEAR (params.front()->getValue(), 0.8f, 0.02f) << "the restore took place";
}

TEST_F (EditorTest, DoubleClickReturnsKnobToDefault)
{
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const auto knobs = knobsByParameter();
    ASSERT_EQ ((int) knobs.size(), BrakkaAudioProcessor::numParameters);

    for (auto* p : allParameters (processor()))
    {
        SCOPED_TRACE (p->getParameterID());
        auto* knob = knobs.at (p->getParameterID());
        const auto defaultValue = p->convertFrom0to1 (p->getDefaultValue());

        EXPECT_TRUE (knob->isDoubleClickReturnEnabled());
        EXPECT_NEAR (knob->getDoubleClickReturnValue(), defaultValue, 1e-5 * (1.0 + std::abs (defaultValue)));

        p->setValueNotifyingHost (p->getDefaultValue() < 0.5f ? 1.0f : 0.0f);
        ASSERT_NE (p->getValue(), p->getDefaultValue());

        const auto centre = knob->getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent doubleClick (mouse, centre, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, knob,
                                            knob, now, centre, now, 2, false);
        knob->mouseDoubleClick (doubleClick);

        EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1e-5);
    }
}

TEST_F (EditorTest, ReopeningShowsCurrentValues)
{
    const auto params = allParameters (processor());
    for (size_t i = 0; i < params.size(); ++i)
        params[i]->setValueNotifyingHost (0.2f + 0.6f * (float) i / (float) params.size());

    close();
    open();
    expectKnobsShowTree ("first opening");

    // Turn a knob and close: the value stays in the tree, nothing is written back.
    knobsByParameter().at ("SNARE_DECAY")->setValue (0.4, juce::sendNotificationSync);
    close();
    EXPECT_EQ (processor().getActiveEditor(), nullptr);
    EXPECT_NEAR (processor().parameters.getRawParameterValue ("SNARE_DECAY")->load(), 0.4f, 1e-6f);

    // Automate the others while the window is closed, then reopen.
    for (auto* p : params)
        if (p->getParameterID() != "SNARE_DECAY")
            p->setValueNotifyingHost (1.0f - p->getValue());

    open();
    EXPECT_EQ (processor().getActiveEditor(), editor.get());
    expectKnobsShowTree ("reopened");
}

//==============================================================================
/** Hits started so far, per drum, in the order of drumRows. */
std::vector<juce::uint32> hitCounts (BrakkaAudioProcessor& p)
{
    std::vector<juce::uint32> counts;
    for (const auto& d : drumRows)
        counts.push_back (p.getHitCount (d.drum));
    return counts;
}

TEST_F (EditorTest, PressPlaysOneHitAndReleaseNone)
{
    for (size_t d = 0; d < std::size (drumRows); ++d)
    {
        SCOPED_TRACE (drumRows[d].name);
        auto* button = row (drumRows[d].row).button;
        ASSERT_NE (button, nullptr);
        const auto before = hitCounts (processor());

        button->setState (juce::Button::buttonOver); // hovering plays nothing
        button->setState (juce::Button::buttonDown);
        button->setState (juce::Button::buttonOver); // released over the button
        button->setState (juce::Button::buttonNormal);
        EXPECT_EQ (hitCounts (processor()), before) << "the press waits for the audio thread";

        rig.render (512);
        auto expected = before;
        ++expected[d];
        EXPECT_EQ (hitCounts (processor()), expected) << "one hit, on this drum only";

        // The voice plays the drum's own note on channel 1.
        auto& voice = *synthOf (processor(), drumRows[d].drum).getVoice (0);
        EXPECT_EQ (voice.getCurrentlyPlayingNote(), drumRows[d].note);
        EXPECT_TRUE (voice.isPlayingChannel (1));
    }
}

TEST_F (EditorTest, DraggingOffAndBackOnWhileHeldPlaysAgain)
{
    for (size_t d = 0; d < std::size (drumRows); ++d)
    {
        SCOPED_TRACE (drumRows[d].name);
        auto* button = row (drumRows[d].row).button;
        const auto before = processor().getHitCount (drumRows[d].drum);

        button->setState (juce::Button::buttonDown);
        button->setState (juce::Button::buttonNormal); // dragged off, still held
        button->setState (juce::Button::buttonDown); // back on
        button->setState (juce::Button::buttonOver); // released

        rig.render (512);
        EXPECT_EQ (processor().getHitCount (drumRows[d].drum), before + 2);
    }
}

TEST_F (EditorTest, PressNeverWaitsForTheAudioThread)
{
    // Every synthesiser locked, as while the audio thread renders a long block:
    // pressing must still return at once.
    std::promise<void> locked, release;
    std::thread audio ([&]
                       {
                           const juce::ScopedLock k (renderLockOf (synthOf (processor(), Drum::kick)));
                           const juce::ScopedLock s (renderLockOf (synthOf (processor(), Drum::snare)));
                           const juce::ScopedLock h (renderLockOf (synthOf (processor(), Drum::hiHat)));
                           const juce::ScopedLock w (renderLockOf (synthOf (processor(), Drum::wood)));
                           locked.set_value();
                           // Let go after a second at the latest, so a press that waits is seen, not stuck.
                           release.get_future().wait_for (std::chrono::seconds (1));
                       });
    locked.get_future().wait();

    const auto start = std::chrono::steady_clock::now();
    for (const auto& d : drumRows)
    {
        auto* button = row (d.row).button;
        button->setState (juce::Button::buttonDown);
        button->setState (juce::Button::buttonNormal);
    }
    const auto pressing = std::chrono::steady_clock::now() - start;

    release.set_value();
    audio.join();

    EXPECT_LT (pressing, std::chrono::milliseconds (500)) << "a press waited for the audio thread";
    rig.render (256);
    EXPECT_EQ (hitCounts (processor()), std::vector<juce::uint32> (std::size (drumRows), 1u));
}

TEST_F (EditorTest, TriggerSoundsInTheNextRenderedBlock)
{
    for (const auto& drum : drumRows)
    {
        SCOPED_TRACE (drum.name);
        Rig fresh;
        const auto before = fresh.render (2048);
        ASSERT_EQ (peak (before), 0.0f) << "silent until triggered";

        std::unique_ptr<juce::AudioProcessorEditor> window (fresh.processor().createEditorIfNeeded());
        auto* button = describeRow (*window->getChildComponent (drum.row)).button;
        ASSERT_NE (button, nullptr);
        button->setState (juce::Button::buttonDown);
        button->setState (juce::Button::buttonOver);

        const auto block = fresh.render (512);
        EXPECT_LE (firstNonSilent (block), drum.drum == Drum::wood ? 1 : 0) << "the hit starts at the top of the block";
        EXPECT_GE (firstNonSilent (block), 0);
        EXPECT_GT (peak (block), 0.01f);
        EXPECT_TRUE (allFinite (block));

        // The same hit sent as host MIDI (channel 1, velocity 1) at the block start.
        Rig reference;
        reference.render (2048);
        const auto expected = reference.renderNote (drum.note, 1.0f, 512);
        const auto levelDifference = juce::Decibels::gainToDecibels (rms (block, 0) / rms (expected, 0));
        EXPECT_NEAR (levelDifference, 0.0f, 1.0f);
    }
}

//==============================================================================
TEST_F (EditorTest, OpeningAndClosingWhileAudioRuns)
{
    close();

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };
    auto* automated = processor().parameters.getParameter ("GLOBAL_CUTOFF");

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            for (int i = 0; running.load(); ++i)
            {
                midi.clear();
                if (i % 8 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 36 + 2 * (i / 8 % 4), 0.8f), 0);

                // Hosts automate from the audio thread.
                automated->setValueNotifyingHost ((float) (i % 100) / 100.0f);
                processor().processBlock (buffer, midi);

                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    for (int s = 0; s < buffer.getNumSamples(); ++s)
                        if (! std::isfinite (buffer.getSample (ch, s)))
                            finite = false;
                ++blocks;
            }
        });

    // Stops the audio thread even when an assertion leaves the test early.
    struct Stopper
    {
        std::atomic<bool>& running;
        std::thread& thread;
        ~Stopper()
        {
            running = false;
            if (thread.joinable())
                thread.join();
        }
    } stopper { running, audio };

    while (blocks.load() == 0)
        std::this_thread::yield();
    const auto blocksBefore = blocks.load();

    for (int round = 0; round < 12; ++round)
    {
        open();
        pumpMessages (5);

        for (int r = 0; r < 4; ++r)
        {
            auto* button = row (r).button;
            button->setState (juce::Button::buttonDown);
            button->setState (juce::Button::buttonNormal);
        }

        knobsByParameter().at ("HIHAT_DECAY")->setValue (0.05 + 0.05 * round, juce::sendNotificationSync);
        pumpMessages (5);
        close();
        pumpMessages (2);
    }

    const auto blocksDuringEditors = blocks.load() - blocksBefore;
    running = false;
    audio.join();

    EXPECT_EQ (processor().getActiveEditor(), nullptr);
    EXPECT_GT (blocksDuringEditors, 12) << "the audio thread ran while editors came and went";
    EXPECT_TRUE (finite.load());
}
} // namespace
