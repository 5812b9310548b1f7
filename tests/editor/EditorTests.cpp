// Editor tests: bindings, layout, styling, trigger buttons and the editor's
// lifetime next to a running audio thread. They open components off-screen but
// need an X display (Xvfb will do); without one they are skipped.

#include "editor/EditorSettings.h"
#include "editor/PluginEditor.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <cstdlib>
#include <map>
#include <thread>

using namespace brakka;
using namespace brakka::test;

namespace
{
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
          "Tune,Level,Decay,Drive,Noise,Shape,button,Impact,FM,title,light" },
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
          "Tune,Level,Decay,Shape,Drive,Noise,Verb,Verb Size,Gate,Impact,FM,title,button,light" },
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
          "Level,Decay,Drive,Noise,Shape,button,Delay,Delay Level,Delay Feedback,title,light" },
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
          "button,Tune,Level,Decay,Shape,Filter Cutoff,FM M1 Ratio,FM M2 Ratio,Reverb,Reverb Size,title,light" },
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
        // The drums added after the first four, below the global row.
        { "Rim", "Rim Shot", "Trigger (C#2)",
          { { "Tune", "RIM_TUNE" }, { "Level", "RIM_LEVEL" }, { "Decay", "RIM_DECAY" }, { "Tone", "RIM_TONE" } },
          "Tune,Level,Decay,Tone,button,title,light" },
        { "Clap", "Clap", "Trigger (D#2)",
          { { "Level", "CLAP_LEVEL" }, { "Tone", "CLAP_TONE" }, { "Decay", "CLAP_DECAY" }, { "Spread", "CLAP_SPREAD" } },
          "Level,Tone,Decay,Spread,button,title,light" },
        { "Tom", "Toms", "Trigger (A2)",
          { { "Tune", "TOM_TUNE" }, { "Level", "TOM_LEVEL" }, { "Decay", "TOM_DECAY" }, { "Bend", "TOM_BEND" },
            { "Noise", "TOM_NOISE" } },
          "Tune,Level,Decay,Bend,Noise,button,title,light" },
        { "Open Hat", "Open Hat", "Trigger (A#2)",
          { { "Level", "OPENHAT_LEVEL" }, { "Decay", "OPENHAT_DECAY" }, { "Tone", "OPENHAT_TONE" },
            { "Metal", "OPENHAT_METAL" } },
          "Level,Decay,Tone,Metal,button,title,light" },
        { "Crash", "Crash", "Trigger (C#3)",
          { { "Tune", "CRASH_TUNE" }, { "Level", "CRASH_LEVEL" }, { "Decay", "CRASH_DECAY" }, { "Tone", "CRASH_TONE" } },
          "Tune,Level,Decay,Tone,button,title,light" },
        { "Ride", "Ride", "Trigger (D#3)",
          { { "Tune", "RIDE_TUNE" }, { "Level", "RIDE_LEVEL" }, { "Decay", "RIDE_DECAY" }, { "Tone", "RIDE_TONE" } },
          "Tune,Level,Decay,Tone,button,title,light" },
        { "Cowbell", "Cowbell", "Trigger (G#3)",
          { { "Tune", "COWBELL_TUNE" }, { "Level", "COWBELL_LEVEL" }, { "Decay", "COWBELL_DECAY" },
            { "Tone", "COWBELL_TONE" } },
          "Tune,Level,Decay,Tone,button,title,light" },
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
        else if (dynamic_cast<HitLight*> (child) != nullptr)
            names.add ("light");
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
    const auto params = soundParameters (processor);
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
    DrumId drum;
    int note;
};

const DrumRow drumRows[] = {
    { "kick", 0, DrumId::kick, 36 },
    { "snare", 1, DrumId::snare, 38 },
    { "hi-hat", 2, DrumId::hiHat, 42 },
    { "wood block", 3, DrumId::wood, 43 },
};

class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BRAKKA_REQUIRE_DISPLAY (displayAvailable());

        // The user's default window size is kept out of the way of the tests.
        settings.getFile().deleteFile();
        brakka::EditorSettings::setFile (settings.getFile());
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

    /** The rows of the window, top to bottom (they are its first children). */
    int numRows() { return (int) childrenOfType<DrumPanel> (*editor).size(); }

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
        ASSERT_EQ ((int) knobs.size(), (int) soundParameters (processor()).size()) << when;

        for (auto* p : soundParameters (processor()))
        {
            const auto value = plainValue (*p);
            EXPECT_NEAR (knobs.at (p->getParameterID())->getValue(), value, 1e-4 * (1.0 + std::abs (value)))
                << when << ": " << p->getParameterID();
        }
    }

    BrakkaAudioProcessor& processor() { return rig.processor(); }

    /** The knob bound to a parameter. */
    LabeledSlider& labeled (const juce::String& id)
    {
        for (auto* panel : childrenOfType<DrumPanel> (*editor))
            for (auto* knob : childrenOfType<LabeledSlider> (*panel))
                if (knob->getParameterId() == id)
                    return *knob;
        throw std::runtime_error ("no knob for " + id.toStdString());
    }

    BrakkaAudioProcessorEditor& window() { return dynamic_cast<BrakkaAudioProcessorEditor&> (*editor); }

    juce::TemporaryFile settings { ".settings" };
    Rig rig;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

//==============================================================================
TEST_F (EditorTest, RowsShowTheirTitlesCaptionsAndButtonsInOrder)
{
    const auto& rows = expectedRows();
    ASSERT_EQ (numRows(), (int) rows.size());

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

    for (auto* p : soundParameters (processor()))
        EXPECT_EQ (knobsPerParameter[p->getParameterID()], 1) << p->getParameterID();

    EXPECT_EQ ((int) knobsPerParameter.size(), (int) soundParameters (processor()).size());
}

TEST_F (EditorTest, KnobsAndLabelsAreStyled)
{
    for (int r = 0; r < numRows(); ++r)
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
            // Long captions get a smaller font so they show whole; short ones keep 15.
            EXPECT_LE (caption.getFont().getHeight(), 15.0f);
            EXPECT_GE (caption.getFont().getHeight(), 8.0f);
            if (caption.getText().length() <= 6)
                EXPECT_FLOAT_EQ (caption.getFont().getHeight(), 15.0f);
            EXPECT_FALSE (caption.getFont().isBold() || caption.getFont().isItalic());
        }
    }
}

TEST_F (EditorTest, SnapshotIsOneGreySurfaceWithWhiteText)
{
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    ASSERT_EQ (image.getWidth(), 1000);
    ASSERT_EQ (image.getHeight(), KitBar::barHeight + 1200);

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

    for (int r = 0; r < numRows(); ++r)
    {
        SCOPED_TRACE (r);
        const auto top = KitBar::barHeight + r * 100;
        // Empty places: beside the title text, under the button, right of the last
        // knob (the bottom right corner holds the resizer).
        for (auto [x, y] :
             { std::pair { 5, top + 5 }, { 995, top + 5 }, { 995, r < numRows() - 1 ? top + 95 : top + 30 }, { 860, top + 90 },
               { 845, top + 50 } })
            EXPECT_EQ (image.getPixelAt (x, y).getARGB(), 0xff808080u) << x << ", " << y;

        EXPECT_GT (countWhite ({ 400, top, 200, 25 }), 20) << "title text";
        EXPECT_GT (countWhite ({ 0, top + 75, 75, 25 }), 10) << "first caption";
    }
}

TEST_F (EditorTest, LayoutUsesFixedRectangles)
{
    // The kit bar across the top; the window grew by its height.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1000, KitBar::barHeight + 1200));

    const auto& rows = expectedRows();
    ASSERT_EQ (numRows(), 12);
    const auto bars = childrenOfType<KitBar> (*editor);
    ASSERT_EQ (bars.size(), 1u);
    EXPECT_EQ (bars.front()->getBounds(), juce::Rectangle<int> (0, 0, 1000, KitBar::barHeight));

    for (int r = 0; r < numRows(); ++r)
    {
        SCOPED_TRACE (rows[(size_t) r].titleText);
        const auto row = this->row (r);

        EXPECT_EQ (row.panel->getBounds(), juce::Rectangle<int> (0, KitBar::barHeight + 100 * r, 1000, 100));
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
    // A window made larger scales the whole layout: the rows keep their
    // rectangles at 100 % and are drawn through one scale.
    editor->setSize (1200, 1488);
    for (int r = 0; r < numRows(); ++r)
    {
        EXPECT_EQ (row (r).panel->getBounds(), juce::Rectangle<int> (0, KitBar::barHeight + 100 * r, 1000, 100));
        const auto shown = row (r).panel->getBoundsInParent();
        EXPECT_NEAR (shown.getY(), 1.2 * (KitBar::barHeight + 100 * r), 1);
        EXPECT_NEAR (shown.getWidth(), 1200, 1);
        EXPECT_NEAR (shown.getHeight(), 120, 1);
    }
    editor->setSize (1000, KitBar::barHeight + 1200);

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
    ASSERT_EQ ((int) knobs.size(), (int) soundParameters (processor()).size());
    const auto params = soundParameters (processor());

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
    ASSERT_EQ ((int) knobs.size(), (int) soundParameters (processor()).size());

    for (auto* p : soundParameters (processor()))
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
    const auto params = soundParameters (processor());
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

        // The hit came as on channel 1.
        EXPECT_EQ (BrakkaAudioProcessorInternals::engine (processor()).getLastHitChannel (drumRows[d].drum), 1);
    }
}

TEST_F (EditorTest, DraggingOffAndBackOnWhileHeldPlaysAgain)
{
    for (size_t d = 0; d < std::size (drumRows); ++d)
    {
        SCOPED_TRACE (drumRows[d].name);
        auto* button = row (drumRows[d].row).button;
        const auto before = processor().getHitCount (drumRows[d].drum);

        // Presses between two audio blocks make one hit, so a block runs between.
        button->setState (juce::Button::buttonDown);
        rig.render (512);
        button->setState (juce::Button::buttonNormal); // dragged off, still held
        button->setState (juce::Button::buttonDown); // back on
        button->setState (juce::Button::buttonOver); // released

        rig.render (512);
        EXPECT_EQ (processor().getHitCount (drumRows[d].drum), before + 2);
    }
}

TEST_F (EditorTest, PressNeverWaitsForTheAudioThread)
{
    // The audio thread busy with long blocks the whole time: pressing must
    // still return at once.
    std::atomic<bool> running { true };
    std::promise<void> started;
    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> block (2, 48000);
                           juce::MidiBuffer midi;
                           started.set_value();
                           while (running)
                               processor().processBlock (block, midi);
                       });
    started.get_future().wait();

    const auto start = std::chrono::steady_clock::now();
    for (const auto& d : drumRows)
    {
        auto* button = row (d.row).button;
        button->setState (juce::Button::buttonDown);
        button->setState (juce::Button::buttonNormal);
    }
    const auto pressing = std::chrono::steady_clock::now() - start;

    running = false;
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
        // Repeatable noise, so the press and the same hit sent as MIDI can be
        // compared sample for sample.
        Rig fresh;
        fresh.processor().seedNoise (5);
        const auto before = fresh.render (2048);
        ASSERT_EQ (peak (before), 0.0f) << "silent until triggered";

        std::unique_ptr<juce::AudioProcessorEditor> window (fresh.processor().createEditorIfNeeded());
        auto* button = describeRow (*window->getChildComponent (drum.row)).button;
        ASSERT_NE (button, nullptr);
        button->setState (juce::Button::buttonDown);
        button->setState (juce::Button::buttonOver);

        const auto block = fresh.render (512);
        EXPECT_GT (peak (block), 0.01f);
        EXPECT_TRUE (allFinite (block));

        // The same hit sent as host MIDI (channel 1, velocity 1) at the block's first sample.
        Rig reference;
        reference.processor().seedNoise (5);
        reference.render (2048);
        const auto expected = reference.renderNote (drum.note, 1.0f, 512);
        EXPECT_EQ (maxAbsDifference (block, expected), 0.0f) << "the press is the same hit, at the top of the block";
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
        window().setScale (BrakkaAudioProcessorEditor::menuScales[(size_t) round % BrakkaAudioProcessorEditor::menuScales.size()]);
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

//==============================================================================
namespace
{
/** What a parameter tells the host: gestures begun and ended, and changes. */
struct GestureLog final : juce::AudioProcessorParameter::Listener
{
    explicit GestureLog (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~GestureLog() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float) override { changesOutside += open ? 0 : 1; }
    void parameterGestureChanged (int, bool starting) override
    {
        (starting ? begins : ends) += 1;
        open = starting;
    }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0, changesOutside = 0;
    bool open = false;
};

juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods = {},
                          juce::Point<float> downAt = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &c, &c, now, downAt, now, clicks, position != downAt };
}
} // namespace

TEST_F (EditorTest, KnobsShowTheirValueWithUnitWhileTouched)
{
    struct Case
    {
        const char* id;
        float value;
        const char* shown;
    };
    const Case cases[] = { { "KICK_DECAY", 0.25f, "0.25 s" },        { "SNARE_GATE_THRESHOLD", -40.0f, "-40.0 dB" },
                           { "WOOD_CUTOFF", 7500.0f, "7500 Hz" },    { "KICK_NOTE", 36.0f, "C2" },
                           { "SNARE_NOTE", 45.0f, "A2" },            { "WOOD_NOTE", 67.0f, "G4" },
                           { "KICK_FM", 0.5f, "0.500 rad" },         { "GLOBAL_DELAY_FEEDBACK", 3.0f, "3" },
                           { "WOOD_FM_RATIO_M1", 5.0f, "5.0" },      { "HIHAT_LEVEL", 0.6f, "0.60" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* parameter = processor().parameters.getParameter (c.id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (c.value));
        pumpMessages (5);

        auto& knob = labeled (c.id);
        auto& caption = captionOf (knob);
        EXPECT_EQ (knob.getValueText(), juce::String (c.shown));

        // The number is the parameter's own text, at its own precision.
        if (! juce::String (c.id).endsWith ("_NOTE"))
            EXPECT_TRUE (knob.getValueText().startsWith (parameter->getCurrentValueAsText()));

        const auto captionText = caption.getText();
        knob.mouseEnter (mouseAt (knob, { 30.0f, 20.0f }));
        EXPECT_EQ (caption.getText(), juce::String (c.shown)) << "hovered";
        knob.mouseExit (mouseAt (knob, { 30.0f, 20.0f }));
        EXPECT_EQ (caption.getText(), captionText) << "left";

        auto& slider = knobOf (knob);
        const auto centre = slider.getLocalBounds().getCentre().toFloat();
        slider.mouseDown (mouseAt (slider, centre, {}, centre));
        EXPECT_EQ (caption.getText(), knob.getValueText()) << "dragged";
        slider.mouseUp (mouseAt (slider, centre, {}, centre));
        EXPECT_EQ (caption.getText(), captionText) << "let go";
    }
}

TEST_F (EditorTest, TypedValuesLandExactlyAndOtherTextIsIgnored)
{
    struct Case
    {
        const char* id;
        const char* typed;
        float expected; // NaN: the value stays as it was
    };
    const auto unchanged = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = { { "KICK_DECAY", "0.3", 0.3f },
                           { "KICK_DECAY", " 0.42 s", 0.42f },
                           { "KICK_DECAY", "abc", unchanged },
                           { "KICK_DECAY", "1-2", unchanged },
                           { "KICK_DECAY", "", unchanged },
                           { "KICK_DECAY", "5", 1.0f }, // clamped to the range
                           { "KICK_NOTE", "A1", 33.0f },
                           { "KICK_NOTE", "30", 30.0f },
                           { "KICK_NOTE", "H2", unchanged },
                           { "SNARE_GATE_THRESHOLD", "-12.5 dB", -12.5f },
                           { "WOOD_CUTOFF", "1230 Hz", 1230.0f },
                           { "GLOBAL_DELAY_FEEDBACK", "7", 7.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- \"" + c.typed + "\"");
        auto* parameter = processor().parameters.getParameter (c.id);
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
        const auto before = plainValue (*parameter);

        auto& knob = labeled (c.id);
        auto& caption = captionOf (knob);
        GestureLog log (*parameter);

        caption.showEditor();
        auto* textEditor = caption.getCurrentTextEditor();
        ASSERT_NE (textEditor, nullptr) << "double-clicking the caption opens a text field";
        EXPECT_EQ (textEditor->getText(), knob.getValueText()) << "the field starts with the value";
        textEditor->setText (c.typed);
        caption.hideEditor (false);

        if (std::isnan (c.expected))
        {
            EXPECT_EQ (plainValue (*parameter), before);
            EXPECT_EQ (log.begins, 0);
        }
        else
        {
            EXPECT_NEAR (plainValue (*parameter), c.expected, 1e-5f * (1.0f + std::abs (c.expected)));
            if (! juce::approximatelyEqual (c.expected, before))
            {
                EXPECT_EQ (log.begins, 1) << "one gesture for the host";
                EXPECT_EQ (log.ends, 1);
                EXPECT_EQ (log.changesOutside, 0);
            }
        }

        EXPECT_EQ (caption.getText(), caption.getName()) << "the caption returns";
    }
}

TEST_F (EditorTest, ResetWheelAndDragsEachReachTheHostAsOneGesture)
{
    auto* parameter = processor().parameters.getParameter ("KICK_DRIVE"); // 1 to 10 in whole steps
    auto& slider = knobOf (labeled ("KICK_DRIVE"));
    const auto centre = slider.getLocalBounds().getCentre().toFloat();

    auto gesture = [&] (const char* what, auto&& action, float expected)
    {
        SCOPED_TRACE (what);
        GestureLog log (*parameter);
        action();
        EXPECT_NEAR (plainValue (*parameter), expected, 1e-4f);
        EXPECT_EQ (log.begins, 1);
        EXPECT_EQ (log.ends, 1);
        EXPECT_EQ (log.changesOutside, 0);
    };

    parameter->setValueNotifyingHost (parameter->convertTo0to1 (4.0f));

    gesture ("alt-click resets", [&] { slider.mouseDown (mouseAt (slider, centre, juce::ModifierKeys::altModifier, centre)); }, 1.0f);
    slider.mouseUp (mouseAt (slider, centre, juce::ModifierKeys::altModifier, centre));

    juce::MouseWheelDetails notch {};
    notch.deltaY = 0.1f;
    gesture ("a wheel notch up is one step", [&] { slider.mouseWheelMove (mouseAt (slider, centre), notch); }, 2.0f);
    notch.deltaY = -0.1f;
    gesture ("and down", [&] { slider.mouseWheelMove (mouseAt (slider, centre), notch); }, 1.0f);

    // A fine knob (interval 1 Hz over 1 to 20000 Hz) moves a hundredth of its travel per notch.
    {
        auto* cutoff = processor().parameters.getParameter ("GLOBAL_CUTOFF");
        auto& cutoffKnob = knobOf (labeled ("GLOBAL_CUTOFF"));
        cutoff->setValueNotifyingHost (0.5f);
        notch.deltaY = 0.1f;
        cutoffKnob.mouseWheelMove (mouseAt (cutoffKnob, centre), notch);
        EXPECT_NEAR (cutoff->getValue(), 0.51f, 2e-4f);
    }

    // A drag of 45 pixels over the whole travel of 250 (drive: 9 whole steps),
    // and a tenth as far with shift or ctrl held.
    auto drag = [&] (juce::ModifierKeys mods, float pixels)
    {
        slider.mouseDown (mouseAt (slider, centre, mods, centre));
        slider.mouseDrag (mouseAt (slider, centre.translated (pixels, 0.0f), mods, centre));
        slider.mouseUp (mouseAt (slider, centre.translated (pixels, 0.0f), mods, centre));
    };

    gesture ("a drag", [&] { drag ({}, 45.0f); }, 3.0f); // 1 + 9 x 45 / 250, to the step
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (1.0f));
    gesture ("a shift-drag", [&] { drag (juce::ModifierKeys::shiftModifier, 450.0f); }, 3.0f);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (1.0f));
    gesture ("a ctrl-drag", [&] { drag (juce::ModifierKeys::ctrlModifier, 450.0f); }, 3.0f);
}

TEST_F (EditorTest, EverySizeScalesTheWholeLayout)
{
    auto& w = window();
    const auto rows = childrenOfType<DrumPanel> (w);

    for (auto scale : BrakkaAudioProcessorEditor::menuScales)
    {
        SCOPED_TRACE (scale);
        w.setScale (scale);
        EXPECT_EQ (w.getWidth(), juce::roundToInt (1000.0f * scale));
        EXPECT_EQ (w.getHeight(), juce::roundToInt ((float) BrakkaAudioProcessorEditor::baseHeight * scale));
        EXPECT_EQ (w.getSizeButton().getButtonText(), juce::String (juce::roundToInt (scale * 100.0f)) + " %");

        for (size_t r = 0; r < rows.size(); ++r)
            for (auto* knob : childrenOfType<LabeledSlider> (*rows[r]))
            {
                const auto shown = w.getLocalArea (knob, knob->getLocalBounds().toFloat());
                const auto designed =
                    knob->getBounds().toFloat().translated (0.0f, (float) (KitBar::barHeight + 100 * (int) r));
                EXPECT_NEAR (shown.getX(), designed.getX() * scale, 1e-3f);
                EXPECT_NEAR (shown.getY(), designed.getY() * scale, 1e-3f);
                EXPECT_NEAR (shown.getWidth(), designed.getWidth() * scale, 1e-3f);
                EXPECT_NEAR (shown.getHeight(), designed.getHeight() * scale, 1e-3f);
            }
    }

    // A host that proposes its own size gets one of the same shape, within the limits.
    auto* constrainer = w.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_TRUE (w.isResizable());
    for (auto proposed : { juce::Rectangle<int> (0, 0, 1300, 900), { 0, 0, 300, 100 }, { 0, 0, 5000, 1000 } })
    {
        auto bounds = proposed;
        constrainer->checkBounds (bounds, w.getBounds(), {}, false, false, true, true);
        EXPECT_NEAR ((double) bounds.getWidth() / bounds.getHeight(), 1000.0 / 1240.0, 0.01) << proposed.toString();
        EXPECT_GE (bounds.getWidth(), 750);
        EXPECT_LE (bounds.getWidth(), 2000);
    }
}

TEST_F (EditorTest, EveryCaptionShowsWholeAtEverySize)
{
    for (auto scale : { 0.75f, 1.0f, 2.0f })
    {
        window().setScale (scale);

        for (auto* panel : childrenOfType<DrumPanel> (*editor))
            for (auto* knob : childrenOfType<LabeledSlider> (*panel))
            {
                auto& caption = captionOf (*knob);
                SCOPED_TRACE (caption.getText() + " at " + juce::String (scale));

                // Laid out as the label draws it, at the size it is shown.
                const auto area = caption.getBorderSize().subtractedFrom (caption.getLocalBounds()).toFloat() * scale;
                auto font = caption.getFont();
                font.setHeight (font.getHeight() * scale);
                const auto lines = juce::jmax (1, (int) (area.getHeight() / font.getHeight()));

                juce::GlyphArrangement glyphs;
                glyphs.addFittedText (font, caption.getText(), area.getX(), area.getY(), area.getWidth(),
                                      area.getHeight(), caption.getJustificationType(), lines,
                                      caption.getMinimumHorizontalScale());

                juce::String drawn;
                for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
                    drawn << juce::String::charToString (glyphs.getGlyph (i).getCharacter());

                // A caption that does not fit is cut with an ellipsis (letters such
                // as "ff" may share a glyph, so the glyphs are not counted).
                EXPECT_FALSE (drawn.contains ("...") || drawn.containsChar (0x2026)) << drawn;
                EXPECT_GE (drawn.length(), caption.getText().removeCharacters (" ").length() - 2) << drawn;
                EXPECT_LE (glyphs.getBoundingBox (0, -1, true).getWidth(), area.getWidth() + 0.5f);
            }
    }
}

TEST_F (EditorTest, TheSizeIsSavedWithTheStateAndChosenSizesBecomeTheDefault)
{
    window().setScale (1.5f);
    EXPECT_FLOAT_EQ (processor().getEditorScale(), 1.5f);

    juce::MemoryBlock state;
    processor().getStateInformation (state);

    {
        Rig other;
        other.processor().setStateInformation (state.getData(), (int) state.getSize());
        std::unique_ptr<juce::AudioProcessorEditor> reopened (other.processor().createEditorIfNeeded());
        EXPECT_EQ (reopened->getBounds(), juce::Rectangle<int> (0, 0, 1500, 1860)) << "the project's size";
    }

    // A state from before sizes were saved opens at the user's default.
    {
        Rig fresh;
        juce::MemoryBlock oldState;
        fresh.processor().getStateInformation (oldState);
        Rig other;
        other.processor().setStateInformation (oldState.getData(), (int) oldState.getSize());
        std::unique_ptr<juce::AudioProcessorEditor> opened (other.processor().createEditorIfNeeded());
        EXPECT_EQ (opened->getBounds(), juce::Rectangle<int> (0, 0, 1000, 1240));
    }

    // A size chosen in the menu is offered to every new instance.
    window().chooseScale (1.25f);
    EXPECT_FLOAT_EQ (brakka::EditorSettings::getDefaultScale(), 1.25f);
    {
        Rig other;
        std::unique_ptr<juce::AudioProcessorEditor> opened (other.processor().createEditorIfNeeded());
        EXPECT_EQ (opened->getBounds(), juce::Rectangle<int> (0, 0, 1250, 1550));
    }

    // A damaged settings file is ignored.
    brakka::EditorSettings::getFile().replaceWithText ("editorScale=banana\n");
    EXPECT_FLOAT_EQ (brakka::EditorSettings::getDefaultScale(), 1.0f);
}

TEST_F (EditorTest, HitLightsFlashOncePerHitAtTheHitsVelocity)
{
    auto& w = window();
    const auto panels = childrenOfType<DrumPanel> (w);
    auto lightOf = [&] (DrumId drum) -> HitLight&
    {
        for (auto* panel : panels)
            if (panel->getDrum() == drum)
                return *panel->getHitLight();
        throw std::runtime_error ("no light");
    };

    std::array<juce::uint32, numDrums> before {};
    for (int d = 0; d < numDrums; ++d)
        before[(size_t) d] = processor().getHitCount ((DrumId) d);

    // Two snare hits, one soft kick, a note no drum plays, and a note-off.
    rig.render (4096, { { 100, 38, 1.0f }, { 300, 36, 0.5f }, { 900, 38, 1.0f }, { 1000, 60, 1.0f }, { 1200, 38, 0.0f } });

    EXPECT_EQ (processor().getHitCount (DrumId::kick) - before[0], 1u);
    EXPECT_EQ (processor().getHitCount (DrumId::snare) - before[1], 2u);
    EXPECT_EQ (processor().getHitCount (DrumId::hiHat) - before[2], 0u);
    EXPECT_EQ (processor().getHitCount (DrumId::wood) - before[3], 0u);

    w.updateHitLights();
    EXPECT_NEAR (lightOf (DrumId::kick).getBrightness(), 0.5f, 0.05f) << "as bright as the hit's velocity";
    EXPECT_NEAR (lightOf (DrumId::snare).getBrightness(), 1.0f, 0.05f);
    EXPECT_EQ (lightOf (DrumId::hiHat).getBrightness(), 0.0f);
    EXPECT_EQ (lightOf (DrumId::wood).getBrightness(), 0.0f);

    // A trigger press is a hit too; the light fades out within its fade time.
    processor().triggerDrum (DrumId::wood);
    rig.render (512);
    w.updateHitLights();
    EXPECT_NEAR (lightOf (DrumId::wood).getBrightness(), 1.0f, 0.05f);

    juce::Thread::sleep ((int) HitLight::fadeMilliseconds + 20);
    w.updateHitLights();
    for (int d = 0; d < numDrums; ++d)
        EXPECT_EQ (lightOf ((DrumId) d).getBrightness(), 0.0f) << d;
}

TEST_F (EditorTest, NothingAllocatesOnTheAudioThreadWhileTheEditorIsOpenAndPlayed)
{
    auto& p = processor();
    std::atomic<bool> running { true };
    std::atomic<long> allocations { -1 };
    std::atomic<int> blocks { 0 };

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            midi.ensureSize (256);
            auto play = [&] (int i)
            {
                midi.clear();
                if (i % 4 == 0)
                    midi.addEvent (juce::MidiMessage::noteOn (1, 36 + 2 * (i / 4 % 4), 0.8f), 0);
                p.processBlock (buffer, midi);
            };

            for (int i = 0; i < 8; ++i) // every drum has woken once
                play (i);

            AllocationCounter counter;
            for (int i = 0; running.load(); ++i)
            {
                play (i);
                ++blocks;
            }
            allocations = counter.count();
        });

    // Triggers pressed, a knob turned and the hit lights polled while audio runs.
    for (int round = 0; round < 20; ++round)
    {
        for (int r = 0; r < 4; ++r)
        {
            auto* button = row (r).button;
            button->setState (juce::Button::buttonDown);
            button->setState (juce::Button::buttonNormal);
        }

        knobsByParameter().at ("HIHAT_DECAY")->setValue (0.1 + 0.02 * round, juce::sendNotificationSync);
        window().updateHitLights();
        pumpMessages (20);
    }

    running = false;
    audio.join();

    EXPECT_GT (blocks.load(), 20);
    EXPECT_EQ (allocations.load(), 0) << "allocations on the audio thread";
}
