// Editor tests: the strips and panels made from the declarations, bindings,
// layout at every size, the knobs' behaviours, pads and keys, accessibility,
// and the editor's lifetime next to a running audio thread. They open
// components off-screen but need an X display (Xvfb will do); without one
// they are skipped.

#include "EditorTestSupport.h"
#include "editor/EditHistory.h"
#include "editor/EditorSettings.h"
#include "editor/PluginEditor.h"
#include "offline/HitExport.h"
#include "support/TestHelpers.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <map>
#include <thread>

using namespace brakka;
using namespace brakka::test;

namespace
{
/** Every descendant of the type, depth first, in child order. */
template <typename Type>
std::vector<Type*> allOfType (juce::Component& parent)
{
    // The parent itself is not in the list. The cast also accepts classes derived from Type, so
    // asking for juce::Button finds every kind of button. Hidden components are included, and the
    // pointers are borrowed: they end with the editor.
    std::vector<Type*> result;
    for (auto* child : parent.getChildren())
    {
        if (auto* c = dynamic_cast<Type*> (child))
            result.push_back (c);
        for (auto* c : allOfType<Type> (*child))
            result.push_back (c);
    }
    return result;
}

// Finds the caption by its type among the knob's direct children. It throws when there is not
// exactly one label, so a second label added to the knob fails the tests here instead of letting
// them read the wrong text.
juce::Label& captionOf (LabeledSlider& s)
{
    std::vector<juce::Label*> labels;
    for (auto* child : s.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            labels.push_back (label);
    if (labels.size() != 1)
        throw std::runtime_error ("a knob has one caption");
    return *labels.front();
}

/** Visible, and so are all its parents up to the window (which is not on screen). */
bool shown (const juce::Component& c)
{
    // The walk ends at the editor without asking whether that is visible, since the tests open it
    // off-screen. A component with no editor above it is judged by its whole chain of parents.
    for (auto* p = &c; p != nullptr && dynamic_cast<const juce::AudioProcessorEditor*> (p) == nullptr;
         p = p->getParentComponent())
        if (! p->isVisible())
            return false;
    return true;
}

/** Moves the knob to the far end of its range and back, and returns the IDs
    of the parameters that followed it. */
juce::StringArray parametersMovedBy (juce::Slider& knob, BrakkaAudioProcessor& processor)
{
    // Normalised values are compared exactly, before and after the turn. That works because a
    // parameter nobody touched keeps the very same float, so anything listed here was really
    // written to.
    const auto params = soundParameters (processor);
    std::vector<float> before;
    for (auto* p : params)
        before.push_back (p->getValue());

    const auto original = knob.getValue();
    // Takes the end farther from where the knob stands, so the value has to change even when the
    // knob already sits at one end. On a range of 1 to 10 with the knob at 4, the distances are 3
    // and 6, so it goes to 10.
    const auto target =
        original - knob.getMinimum() > knob.getMaximum() - original ? knob.getMinimum() : knob.getMaximum();
    // Synchronous, so the parameter has been written by the time the values are compared below. An
    // asynchronous notification would wait for the message loop, and the list would come back
    // empty.
    knob.setValue (target, juce::sendNotificationSync);

    juce::StringArray moved;
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i]->getValue() != before[i])
            moved.add (params[i]->getParameterID());

    // Put back so that callers can turn one knob after another and still find the other values as
    // they were.
    knob.setValue (original, juce::sendNotificationSync);
    return moved;
}

// The parameter's value in its own units (Hz, seconds, a note number) instead of the host's 0 to
// 1.
float plainValue (juce::RangedAudioParameter& p) { return p.convertFrom0to1 (p.getValue()); }

/** What a parameter tells the host: gestures begun and ended, and changes. */
/** What the strips show of each drum, written out (the note by name, middle C is C4). */
struct DrumCase
{
    // Used both as the identity of the strip and, cast to size_t, as the index into the counts
    // from hitCounts().
    DrumId drum;
    const char* name;
    // With middle C, note 60, written C4, the octave is note / 12 - 1: 36 gives 3 - 1 = 2 and
    // remainder 0, so C2; 42 leaves remainder 6, so F#2.
    const char* note;
    int midiNote;
    const char* levelId;
    char key;
};

// In kit order, which the strip test relies on for its left-to-right check. The values are
// literals and not read from describe(), so a changed name, note, level ID or key shows up as a
// failing test until this table is changed too.
const DrumCase drumCases[] = {
    { DrumId::kick, "Kick", "C2", 36, "KICK_LEVEL", '1' },
    { DrumId::snare, "Snare", "D2", 38, "SNARE_LEVEL", '2' },
    { DrumId::hiHat, "HiHat", "F#2", 42, "HIHAT_LEVEL", '3' },
    { DrumId::wood, "Wood", "G2", 43, "WOOD_LEVEL", '4' },
    { DrumId::rim, "Rim", "C#2", 37, "RIM_LEVEL", '5' },
    { DrumId::clap, "Clap", "D#2", 39, "CLAP_LEVEL", '6' },
    { DrumId::tom, "Tom", "A2", 45, "TOM_LEVEL", '7' },
    { DrumId::openHat, "Open Hat", "A#2", 46, "OPENHAT_LEVEL", '8' },
    { DrumId::crash, "Crash", "C#3", 49, "CRASH_LEVEL", '9' },
    { DrumId::ride, "Ride", "D#3", 51, "RIDE_LEVEL", '0' },
    { DrumId::cowbell, "Cowbell", "G#3", 56, "COWBELL_LEVEL", '-' },
};
// A drum added to the kit without a row here stops the build, which also keeps indexing by round %
// numDrums inside the table.
static_assert (std::size (drumCases) == numDrums);

// One processor in a rig and one open editor per test. Tests act on the components directly with
// made-up events, then render blocks to let the audio side catch up or pump messages to let the
// message side do so. Neither happens by itself, so a test that skips the step sees the state from
// before.
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first, because nothing below may create a component without a display.
        BRAKKA_REQUIRE_DISPLAY (displayAvailable());

        // The user's default window size is kept out of the way of the tests.
        settings.getFile().deleteFile();
        // Has to be set before open(): an editor whose processor has no saved size takes the
        // user's default from this file. With the file deleted, that default is 1.0, so each test
        // starts at the same size.
        brakka::EditorSettings::setFile (settings.getFile());
        open();
    }

    void TearDown() override { editor.reset(); }

    // Needs the previous window closed first. createEditorIfNeeded returns the active editor if
    // there is one, and reset() would then delete the very object it is given. The assertion
    // leaves this method only, not the test that called it.
    void open()
    {
        editor.reset (rig.processor().createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
    }

    void close() { editor.reset(); }

    BrakkaAudioProcessor& processor() { return rig.processor(); }
    // Casts to a reference, so an editor of another type throws std::bad_cast instead of handing
    // out a null pointer.
    BrakkaAudioProcessorEditor& window() { return dynamic_cast<BrakkaAudioProcessorEditor&> (*editor); }

    /** Selects the drum as the user does, with a click on its strip. */
    void clickStrip (DrumId drum)
    {
        // The events go straight to the strip, with no hit test that could pick a child. Position
        // and down point are the same, which makes mouseAt build a click and not a drag.
        auto& strip = window().getStrip (drum);
        const auto where = strip.getLocalBounds().getCentre().toFloat().withY (4.0f);
        strip.mouseDown (mouseAt (strip, where, {}, where));
        strip.mouseUp (mouseAt (strip, where, {}, where));
    }

    /** The panel knob bound to a parameter, with its drum selected first as
        the user would (the global chain's knobs always show). */
    LabeledSlider& labeled (const juce::String& id)
    {
        // Looks through all the panels, hidden ones included, by parameter ID. Throwing on an
        // unknown ID means callers can use the reference without a check; it is good until the
        // editor closes.
        for (auto drum : allDrums)
            for (auto& knob : window().getDrumPanel (drum).getKnobs())
                if (knob->getParameterId() == id)
                {
                    // Selected once the knob is found, so its panel is on show before the test
                    // hovers, drags or types into it.
                    clickStrip (drum);
                    return *knob;
                }

        for (auto& knob : window().getGlobalPanel().getKnobs())
            if (knob->getParameterId() == id)
                return *knob;

        throw std::runtime_error ("no knob for " + id.toStdString());
    }

    /** Every panel knob by its parameter, found without touching anything, so
        a stale knob cannot hide. */
    std::map<juce::String, juce::Slider*> knobsByParameter()
    {
        // Two panel knobs with the same ID would share one entry, the later one winning. Callers
        // therefore compare the map's size with the number of sound parameters before they trust
        // it. The pointers end with the editor, so the map must be fetched again after a
        // reopening.
        std::map<juce::String, juce::Slider*> result;
        for (auto drum : allDrums)
            for (auto& knob : window().getDrumPanel (drum).getKnobs())
                result[knob->getParameterId()] = &knob->getSlider();
        for (auto& knob : window().getGlobalPanel().getKnobs())
            result[knob->getParameterId()] = &knob->getSlider();
        return result;
    }

    // Compares what the knobs show with what the parameters hold, for the panels and for the
    // strips. The text in when tells which step of the calling test failed. Changes made on
    // another thread need pumpMessages() first, because they reach the knobs through the message
    // loop.
    void expectKnobsShowTree (const char* when)
    {
        const auto knobs = knobsByParameter();
        // Fatal, because knobs.at() below would throw on a parameter without a knob.
        ASSERT_EQ ((int) knobs.size(), (int) soundParameters (processor()).size()) << when;

        for (auto* p : soundParameters (processor()))
        {
            const auto value = plainValue (*p);
            // The tolerance grows with the value, since a float holds fewer decimals the larger it
            // is: about 0.000125 at 0.25 s, but about 2 at 20000 Hz.
            EXPECT_NEAR (knobs.at (p->getParameterID())->getValue(), value, 1e-4 * (1.0 + std::abs (value)))
                << when << ": " << p->getParameterID();
        }

        // The level knobs on the strips are not in the map, which is built from the panels, so
        // they are checked on their own.
        for (const auto& c : drumCases)
        {
            const auto value = plainValue (*processor().parameters.getParameter (c.levelId));
            EXPECT_NEAR (window().getStrip (c.drum).getLevelKnob().getSlider().getValue(), value, 1e-4) << when;
        }
    }

    /** Hits started so far, per drum, in kit order. */
    std::vector<juce::uint32> hitCounts()
    {
        // Entry i belongs to allDrums[i]. Tests index the result with (size_t) DrumId, so the enum
        // and allDrums must keep the same order.
        std::vector<juce::uint32> counts;
        for (auto drum : allDrums)
            counts.push_back (processor().getHitCount (drum));
        return counts;
    }

    // Declared ahead of the rig and the editor and so destroyed after them. juce::TemporaryFile
    // deletes its file when it goes.
    juce::TemporaryFile settings { ".settings" };
    Rig rig;
    // Must stay below the rig: members are destroyed in reverse order, and an editor has to be
    // gone before its processor. TearDown() already closes it on the normal path.
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

//==============================================================================
TEST_F (EditorTest, AStripPerDrumInKitOrderShowsItsNameColourNoteAndLevel)
{
    // Starts below zero, so a first strip at x = 0 still counts as further right.
    int previousX = -1;

    for (const auto& c : drumCases)
    {
        SCOPED_TRACE (c.name);
        auto& strip = window().getStrip (c.drum);
        const auto colour = juce::Colour (describe (c.drum).colour);

        EXPECT_TRUE (shown (strip));
        EXPECT_GT (strip.getX(), previousX) << "left to right in kit order";
        previousX = strip.getX();

        EXPECT_EQ (strip.getNameLabel().getText(), juce::String (c.name));
        EXPECT_EQ (strip.getNoteLabel().getText(), juce::String (c.note));
        EXPECT_EQ (strip.getColour(), colour);
        EXPECT_EQ (strip.getHitLight().getLightColour(), colour);
        EXPECT_EQ (strip.getPad().getTitle(), "Play " + juce::String (c.name));

        auto& level = strip.getLevelKnob();
        EXPECT_EQ (level.getParameterId(), juce::String (c.levelId));
        // Joining the IDs checks two things at once: the right parameter moved, and no other sound
        // parameter did. A knob bound to two of them would give "A,B" and fail.
        EXPECT_EQ (parametersMovedBy (level.getSlider(), processor()).joinIntoString (","), juce::String (c.levelId));
    }
}

TEST_F (EditorTest, AClickOnAStripShowsThatDrumsKnobsInTheirDeclaredOrder)
{
    // Backwards, so no drum is found already selected.
    for (auto it = std::rbegin (drumCases); it != std::rend (drumCases); ++it)
    {
        const auto& c = *it;
        SCOPED_TRACE (c.name);
        // Goes through mouse events and not selectDrum(), so the strip's own click handling is
        // part of what is tested.
        clickStrip (c.drum);
        EXPECT_EQ (window().getSelectedDrum(), c.drum);

        // Goes over all the drums, so a panel left visible or a strip left marked from the
        // previous selection fails as well.
        for (auto drum : allDrums)
        {
            EXPECT_EQ (window().getStrip (drum).isSelected(), drum == c.drum);
            EXPECT_EQ (window().getDrumPanel (drum).isVisible(), drum == c.drum);
        }
        EXPECT_TRUE (shown (window().getGlobalPanel())) << "the global chain always shows";

        // The panel's knobs are the drum's editor order, then its playing
        // controls, each bound to its own parameter.
        const auto& d = describe (c.drum);
        auto& panel = window().getDrumPanel (c.drum);
        EXPECT_EQ (panel.getTitle(), juce::String (d.title));
        const auto& knobs = panel.getKnobs();
        // Fatal, since the loop below indexes the declarations by knob and would run past their
        // end if there were too many knobs.
        ASSERT_EQ ((int) knobs.size(), d.numEditorKnobs + play::numPlayParameters);
        EXPECT_TRUE (shown (panel.getLearnButton()));

        for (size_t i = 0; i < knobs.size(); ++i)
        {
            // editorOrder[i] is itself an index into the drum's sound parameters, so the knobs
            // need not follow the order of declaration. Past those knobs the index restarts for
            // the playing controls: with 8 editor knobs, knob 9 would be playing control 1.
            const auto& declared = (int) i < d.numEditorKnobs ? soundParameter (d, d.editorOrder[i])
                                                              : playParameters (c.drum)[(int) i - d.numEditorKnobs];
            EXPECT_TRUE (shown (*knobs[i]));
            EXPECT_EQ (captionOf (*knobs[i]).getText(), juce::String (declared.caption));
            // Turning the knob proves the binding, where reading its ID would only prove the
            // label. The knob is put back afterwards, so the next one starts from unchanged
            // values.
            EXPECT_EQ (parametersMovedBy (knobs[i]->getSlider(), processor()).joinIntoString (","),
                       juce::String (declared.id));
        }

        // Reading order: left to right, row after row.
        for (size_t i = 1; i < knobs.size(); ++i)
            EXPECT_TRUE (knobs[i]->getY() > knobs[i - 1]->getY()
                         || (knobs[i]->getY() == knobs[i - 1]->getY() && knobs[i]->getX() > knobs[i - 1]->getX()))
                << i;
    }

    // The accessibility press selects too (handlers exist only on the desktop).
    editor->addToDesktop (0);
    // The loop above ends on the kick, so the ride is not selected yet and the press has something
    // to change. invoke() returns false when the strip offers no press action.
    auto* handler = window().getStrip (DrumId::ride).getAccessibilityHandler();
    ASSERT_NE (handler, nullptr);
    EXPECT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::press));
    EXPECT_EQ (window().getSelectedDrum(), DrumId::ride);
}

TEST_F (EditorTest, EverySoundParameterHasExactlyOnePanelKnob)
{
    // Counts by turning the knobs, not by reading their IDs. A knob wired to the wrong parameter
    // leaves one count at 0 and raises another to 2.
    std::map<juce::String, int> knobsPerParameter;
    auto count = [&] (KnobPanel& panel)
    {
        // Works on hidden panels too, as the knob is set directly and nothing has to be selected.
        for (auto& knob : panel.getKnobs())
            for (const auto& id : parametersMovedBy (knob->getSlider(), processor()))
                ++knobsPerParameter[id];
    };

    for (auto drum : allDrums)
        count (window().getDrumPanel (drum));
    count (window().getGlobalPanel());

    // A parameter that no knob moved is not in the map yet; operator[] adds it with 0, and the
    // failure names it.
    for (auto* p : soundParameters (processor()))
        EXPECT_EQ (knobsPerParameter[p->getParameterID()], 1) << p->getParameterID();
    EXPECT_EQ ((int) knobsPerParameter.size(), (int) soundParameters (processor()).size());

    // The global chain's knobs, in their declared order; the plug-in's own setting has none.
    const auto& global = window().getGlobalPanel().getKnobs();
    // The joined list fixes both which parameters have a knob here and their order, so moving,
    // adding or dropping a global knob means changing this text.
    juce::StringArray ids;
    for (auto& knob : global)
        ids.add (knob->getParameterId());
    EXPECT_EQ (ids.joinIntoString (","), "GLOBAL_DELAY,GLOBAL_DELAY_LEVEL,GLOBAL_DELAY_FEEDBACK,GLOBAL_CUTOFF,"
                                         "GLOBAL_RES,GLOBAL_SATURATION_LEVEL");
}

//==============================================================================
/** The controls the user sees, in the window's coordinates. */
struct Placed
{
    // Names the control in failure messages, such as "knob KICK_DECAY"; nothing is decided by it.
    juce::String what;
    juce::Rectangle<float> area;
};

// Leaves out whatever is hidden. The panels of the drums not selected are still children of the
// window, and their knobs would otherwise count as lying on top of the ones shown. getLocalArea
// takes the scaling into account, so the areas are in the window's real pixels.
std::vector<Placed> visibleControls (BrakkaAudioProcessorEditor& w)
{
    std::vector<Placed> result;
    auto add = [&] (juce::Component& c, const juce::String& what)
    {
        if (shown (c))
            result.push_back ({ what, w.getLocalArea (&c, c.getLocalBounds().toFloat()) });
    };

    for (auto* knob : allOfType<LabeledSlider> (w))
        add (*knob, "knob " + knob->getParameterId());
    for (auto* button : allOfType<juce::Button> (w))
        add (*button, "button " + button->getTitle() + button->getButtonText());
    // These labels belong to the strips and are found by neither search above. The captions inside
    // the knobs need no entry, since each lies within its knob's area.
    for (auto drum : allDrums)
    {
        add (w.getStrip (drum).getNameLabel(), "name of " + juce::String (describe (drum).name));
        add (w.getStrip (drum).getNoteLabel(), "note of " + juce::String (describe (drum).name));
    }
    return result;
}

TEST_F (EditorTest, AtEverySizeNothingOverlapsAndEverythingFitsTheWindow)
{
    // At 100 % the window leaves room for a host's frame on a 1280 x 800 screen.
    EXPECT_LE (BrakkaAudioProcessorEditor::baseWidth, 1200);
    // 1200 by 720 on such a screen leaves 80 pixels in each direction.
    EXPECT_LE (BrakkaAudioProcessorEditor::baseHeight, 720);

    for (auto scale : BrakkaAudioProcessorEditor::menuScales)
        for (auto drum : { DrumId::snare, DrumId::cowbell })
        {
            SCOPED_TRACE (juce::String (scale) + ", " + describe (drum).name);
            // Scale first, then the drum, then the measuring: the areas are read once per
            // combination and would be out of date after either call.
            window().setScale (scale);
            window().selectDrum (drum);
            // A hundredth of a pixel of slack for rounding when scaled coordinates are turned back
            // into the window's. The areas compared in pairs are shrunk by as much for the same
            // reason, so edges that touch do not count as an overlap.
            const auto bounds = window().getLocalBounds().toFloat().expanded (0.01f);
            const auto controls = visibleControls (window());
            // Keeps the loops below from passing on an empty or nearly empty list, which would
            // prove nothing.
            ASSERT_GT (controls.size(), 40u);

            for (size_t i = 0; i < controls.size(); ++i)
            {
                EXPECT_FALSE (controls[i].area.isEmpty()) << controls[i].what;
                EXPECT_TRUE (bounds.contains (controls[i].area)) << controls[i].what;

                // Starting after i compares each pair once. The work grows with the square of the
                // count: 41 controls make 820 pairs, 100 make 4950.
                for (size_t j = i + 1; j < controls.size(); ++j)
                    EXPECT_FALSE (controls[i].area.reduced (0.01f).intersects (controls[j].area.reduced (0.01f)))
                        << controls[i].what << " and " << controls[j].what;
            }
        }
}

TEST_F (EditorTest, EveryCaptionShowsWholeAtEverySize)
{
    for (auto scale : BrakkaAudioProcessorEditor::menuScales)
    {
        // Captions are tried at each size because font metrics do not grow in exact proportion, so
        // text that fits at one scale may be cut at another.
        window().setScale (scale);

        // Takes in the knobs of hidden panels too, so no drum has to be selected to check its
        // captions.
        for (auto* knob : allOfType<LabeledSlider> (window()))
        {
            auto& caption = captionOf (*knob);
            SCOPED_TRACE (caption.getText() + " at " + juce::String (scale));

            // Laid out as the label draws it, at the size it is shown.
            const auto area = caption.getBorderSize().subtractedFrom (caption.getLocalBounds()).toFloat() * scale;
            // Font and area are multiplied by the same scale, so the text is fitted in the pixels
            // the user gets and not in the layout's own units.
            auto font = caption.getFont();
            font.setHeight (font.getHeight() * scale);
            // As many whole lines as the height allows, but at least one: an area 30 pixels high
            // with a 14 pixel font gives 2, one of 10 pixels gives 1. Without the lower limit a
            // low area would ask for no lines at all.
            const auto lines = juce::jmax (1, (int) (area.getHeight() / font.getHeight()));

            juce::GlyphArrangement glyphs;
            glyphs.addFittedText (font, caption.getText(), area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                  caption.getJustificationType(), lines, caption.getMinimumHorizontalScale());

            // Rebuilt from the glyphs that were placed, because the label's own text stays whole
            // even when the drawing is cut.
            juce::String drawn;
            for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
                drawn << juce::String::charToString (glyphs.getGlyph (i).getCharacter());

            // A caption that does not fit is cut with an ellipsis (letters such
            // as "ff" may share a glyph, so the glyphs are not counted).
            EXPECT_FALSE (drawn.contains ("...") || drawn.containsChar (0x2026)) << drawn;
            // Spaces are taken out of the expected length, and two characters may be missing for
            // letters that share a glyph. "Kick Decay" has 9 letters, so at least 7 must be drawn.
            EXPECT_GE (drawn.length(), caption.getText().removeCharacters (" ").length() - 2) << drawn;
            // A count of -1 takes all the glyphs from the first one on, and true includes white
            // space. Half a pixel is allowed for rounding.
            EXPECT_LE (glyphs.getBoundingBox (0, -1, true).getWidth(), area.getWidth() + 0.5f);
            EXPECT_LE (glyphs.getBoundingBox (0, -1, true).getBottom(), area.getBottom() + 0.5f);
        }
    }
}

TEST_F (EditorTest, EverySizeScalesTheWholeLayout)
{
    auto& w = window();
    // The layout at scale 1 is measured before the loop and serves as the reference for all other
    // sizes.
    w.setScale (1.0f);
    // The component pointers are kept while the scale changes, so setScale() has to move the
    // existing knobs and must not make new ones.
    std::vector<std::pair<juce::Component*, juce::Rectangle<float>>> designed;
    for (auto* knob : allOfType<LabeledSlider> (w))
        designed.emplace_back (knob, w.getLocalArea (knob, knob->getLocalBounds().toFloat()));

    for (auto scale : BrakkaAudioProcessorEditor::menuScales)
    {
        SCOPED_TRACE (scale);
        w.setScale (scale);
        EXPECT_EQ (w.getWidth(), juce::roundToInt ((float) BrakkaAudioProcessorEditor::baseWidth * scale));
        EXPECT_EQ (w.getHeight(), juce::roundToInt ((float) BrakkaAudioProcessorEditor::baseHeight * scale));
        // The button shows the scale as a whole percentage, so 1.25 reads "125 %".
        EXPECT_EQ (w.getSizeButton().getButtonText(), juce::String (juce::roundToInt (scale * 100.0f)) + " %");

        for (auto& [knob, area] : designed)
        {
            // Position and size must both grow by the scale: a knob at x = 200 belongs at x = 300
            // at 1.5. If only the size were scaled, the first two checks would fail.
            const auto shown = w.getLocalArea (knob, knob->getLocalBounds().toFloat());
            EXPECT_NEAR (shown.getX(), area.getX() * scale, 1e-3f);
            EXPECT_NEAR (shown.getY(), area.getY() * scale, 1e-3f);
            EXPECT_NEAR (shown.getWidth(), area.getWidth() * scale, 1e-3f);
            EXPECT_NEAR (shown.getHeight(), area.getHeight() * scale, 1e-3f);
        }
    }

    // A host that proposes its own size gets one of the same shape, within the limits.
    auto* constrainer = w.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_TRUE (w.isResizable());
    const auto aspect = (double) BrakkaAudioProcessorEditor::baseWidth / BrakkaAudioProcessorEditor::baseHeight;
    // Three proposals of the wrong shape: one moderate, one very small and one very wide, so that
    // the lower and upper limits are tried along with the shape.
    for (auto proposed : { juce::Rectangle<int> (0, 0, 1300, 900), { 0, 0, 300, 100 }, { 0, 0, 5000, 1000 } })
    {
        // A copy, because checkBounds() corrects the rectangle in place and the failure message
        // should still show what was proposed.
        auto bounds = proposed;
        // The four flags stand for top, left, bottom and right. With the last two set, the window
        // is stretched by its bottom right corner, as a host frame would do it.
        constrainer->checkBounds (bounds, w.getBounds(), {}, false, false, true, true);
        // Width and height are whole pixels, so the ratio cannot be met exactly.
        EXPECT_NEAR ((double) bounds.getWidth() / bounds.getHeight(), aspect, 0.01) << proposed.toString();
        EXPECT_GE (bounds.getWidth(), juce::roundToInt (BrakkaAudioProcessorEditor::baseWidth * 0.75));
        EXPECT_LE (bounds.getWidth(), BrakkaAudioProcessorEditor::baseWidth * 2);
    }
}

TEST_F (EditorTest, TheSizeIsSavedWithTheStateAndChosenSizesBecomeTheDefault)
{
    // Rounds each side as the editor does. The rectangle starts at 0, 0, and comparing whole
    // bounds therefore also expects a new editor to sit at the origin.
    const auto sizeAt = [] (float scale)
    {
        return juce::Rectangle<int> (0, 0, juce::roundToInt ((float) BrakkaAudioProcessorEditor::baseWidth * scale),
                                     juce::roundToInt ((float) BrakkaAudioProcessorEditor::baseHeight * scale));
    };

    // setScale() keeps the size with this processor but leaves the user's default alone; the
    // second block below would open at 1.5 otherwise. chooseScale(), further down, is the call
    // that changes the default.
    window().setScale (1.5f);
    EXPECT_FLOAT_EQ (processor().getEditorScale(), 1.5f);

    juce::MemoryBlock state;
    processor().getStateInformation (state);

    {
        // A second rig stands for the project being loaded again: it shares nothing with the first
        // but the state. It is declared ahead of the editor it creates, which is therefore
        // destroyed first.
        Rig other;
        other.processor().setStateInformation (state.getData(), (int) state.getSize());
        std::unique_ptr<juce::AudioProcessorEditor> reopened (other.processor().createEditorIfNeeded());
        EXPECT_EQ (reopened->getBounds(), sizeAt (1.5f)) << "the project's size";
    }

    // A state from before sizes were saved opens at the user's default.
    {
        // This processor has had no editor, so no size has been chosen for it and its state stands
        // in for an old one.
        Rig fresh;
        juce::MemoryBlock oldState;
        fresh.processor().getStateInformation (oldState);
        Rig other;
        other.processor().setStateInformation (oldState.getData(), (int) oldState.getSize());
        std::unique_ptr<juce::AudioProcessorEditor> opened (other.processor().createEditorIfNeeded());
        // 1.0 is the default while the settings file does not exist, although the window of this
        // test stands at 1.5 at this moment.
        EXPECT_EQ (opened->getBounds(), sizeAt (1.0f));
    }

    // A size chosen in the menu is offered to every new instance.
    window().chooseScale (1.25f);
    // Read back through EditorSettings, which shows the choice has reached the settings themselves
    // and not just the window.
    EXPECT_FLOAT_EQ (brakka::EditorSettings::getDefaultScale(), 1.25f);
    {
        Rig other;
        std::unique_ptr<juce::AudioProcessorEditor> opened (other.processor().createEditorIfNeeded());
        // No state is loaded here, so the size can only have come from the default.
        EXPECT_EQ (opened->getBounds(), sizeAt (1.25f));
    }

    // A damaged settings file is ignored.
    brakka::EditorSettings::getFile().replaceWithText ("editorScale=banana\n");
    // Falls back to 1.0, neither keeping the 1.25 chosen before nor reading the word as a number.
    EXPECT_FLOAT_EQ (brakka::EditorSettings::getDefaultScale(), 1.0f);
}

TEST_F (EditorTest, OneDarkLookDrawsTheWindow)
{
    auto& w = window();
    // Comparing addresses below, rather than types, makes sure the knobs use the window's own look
    // and not a second one of the same class.
    EXPECT_NE (dynamic_cast<BrakkaLook*> (&w.getLookAndFeel()), nullptr);
    for (auto* knob : allOfType<LabeledSlider> (w))
        EXPECT_EQ (&knob->getSlider().getLookAndFeel(), &w.getLookAndFeel()) << knob->getParameterId();

    // Draws the window and its children into an image, which works although the window is not on
    // the screen. Scale 1 makes one image pixel one window pixel.
    const auto image = w.createComponentSnapshot (w.getLocalBounds(), true, 1.0f);
    // A point two pixels from the left edge at half the height. The layout must leave it bare,
    // since a control drawn there would fail this check.
    EXPECT_EQ (image.getPixelAt (2, image.getHeight() / 2).getARGB(), palette::background.getARGB()) << "window";
    EXPECT_LT (palette::background.getPerceivedBrightness(), 0.2f);

    // Each knob's arc is lit in its drum's colour.
    for (auto drum : allDrums)
        for (auto& knob : w.getDrumPanel (drum).getKnobs())
            EXPECT_EQ (knob->getSlider().findColour (juce::Slider::rotarySliderFillColourId),
                       juce::Colour (describe (drum).colour))
                << knob->getParameterId();
}

//==============================================================================
TEST_F (EditorTest, KnobsAndParametersFollowEachOther)
{
    const auto knobs = knobsByParameter();
    ASSERT_EQ ((int) knobs.size(), (int) soundParameters (processor()).size());
    const auto params = soundParameters (processor());

    // Turning a knob sets its parameter, in the parameter's own units.
    for (auto* p : params)
    {
        auto* knob = knobs.at (p->getParameterID());
        // Snapped first, because the parameter keeps legal values only. With 1 to 10 in whole
        // steps, 0.3 of the way is 3.7, which becomes 4; comparing with 3.7 would fail on a
        // correct knob.
        const auto target = p->getNormalisableRange().snapToLegalValue (p->convertFrom0to1 (0.3f));
        knob->setValue (target, juce::sendNotificationSync);
        // The raw value is in the parameter's units, so it can be compared with the target
        // directly.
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
    // Joined before pumping, so all the changes have been made when the message loop hands them to
    // the knobs. Knobs are components and may be updated on the message thread alone.
    automation.join();
    pumpMessages();
    expectKnobsShowTree ("after automation");

    // So does a state restore.
    juce::MemoryBlock state;
    processor().getStateInformation (state);
    // Moves the parameters away from the saved values, otherwise a restore that did nothing would
    // pass.
    for (auto* p : params)
        p->setValueNotifyingHost (0.1f);
    pumpMessages();

    processor().setStateInformation (state.getData(), (int) state.getSize());
    pumpMessages();
    expectKnobsShowTree ("after state restore");
    // Guards against knobs and parameters agreeing on 0.1. The margin of 0.02 covers the snapping
    // of 0.8 to a stepped parameter's nearest value.
    EXPECT_NEAR (params.front()->getValue(), 0.8f, 0.02f) << "the restore took place";
}

TEST_F (EditorTest, ReopeningShowsCurrentValues)
{
    const auto params = soundParameters (processor());
    // Spreads the values from 0.2 to just under 0.8, so a knob tied to its neighbour's parameter
    // would usually show the wrong number. With four parameters they would be 0.2, 0.35, 0.5 and
    // 0.65.
    for (size_t i = 0; i < params.size(); ++i)
        params[i]->setValueNotifyingHost (0.2f + 0.6f * (float) i / (float) params.size());

    close();
    open();
    // No messages are pumped first: a new editor has to show the current values as soon as it is
    // made.
    expectKnobsShowTree ("first opening");

    // Turn a knob and close: the value stays in the tree, nothing is written back.
    knobsByParameter().at ("SNARE_DECAY")->setValue (0.4, juce::sendNotificationSync);
    // Closed straight after the turn. The checks below look at the processor alone, so the value
    // must have got there without the window's help.
    close();
    EXPECT_EQ (processor().getActiveEditor(), nullptr);
    EXPECT_NEAR (processor().parameters.getRawParameterValue ("SNARE_DECAY")->load(), 0.4f, 1e-6f);

    // Automate the others while the window is closed, then reopen.
    for (auto* p : params)
        if (p->getParameterID() != "SNARE_DECAY")
            p->setValueNotifyingHost (1.0f - p->getValue());

    open();
    EXPECT_EQ (processor().getActiveEditor(), editor.get());
    // The knobs of the first window are gone, so this passes only if the new ones read the
    // parameters afresh.
    expectKnobsShowTree ("reopened");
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
        // In plain units, because that is what the slider works in, while getDefaultValue() is
        // normalised.
        const auto defaultValue = p->convertFrom0to1 (p->getDefaultValue());

        EXPECT_TRUE (knob->isDoubleClickReturnEnabled());
        EXPECT_NEAR (knob->getDoubleClickReturnValue(), defaultValue, 1e-5 * (1.0 + std::abs (defaultValue)));

        // Goes to whichever end is farther from the default, 0.3 to 1 and 0.7 to 0, so the
        // double-click has something to undo. The assertion below makes certain of it.
        p->setValueNotifyingHost (p->getDefaultValue() < 0.5f ? 1.0f : 0.0f);
        ASSERT_NE (p->getValue(), p->getDefaultValue());

        const auto centre = knob->getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        // The last two arguments matter: two clicks, and no drag. Down point and position are the
        // same for that reason.
        const juce::MouseEvent doubleClick (mouse, centre, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, knob,
                                            knob, now, centre, now, 2, false);
        knob->mouseDoubleClick (doubleClick);

        EXPECT_NEAR (p->getValue(), p->getDefaultValue(), 1e-5);
    }
}

TEST_F (EditorTest, KnobsShowTheirValueWithUnitWhileTouched)
{
    struct Case
    {
        const char* id;
        float value;
        const char* shown;
    };
    // Units and decimals differ from parameter to parameter, and the note parameters are shown by
    // name: 36 as C2, 45 as A2, 67 as G4. A spread of 0.01 has to read "0.0100 s", with its
    // trailing zeros.
    const Case cases[] = { { "KICK_DECAY", 0.25f, "0.25 s" },     { "SNARE_GATE_THRESHOLD", -40.0f, "-40.0 dB" },
                           { "WOOD_CUTOFF", 7500.0f, "7500 Hz" }, { "KICK_NOTE", 36.0f, "C2" },
                           { "SNARE_NOTE", 45.0f, "A2" },         { "WOOD_NOTE", 67.0f, "G4" },
                           { "KICK_FM", 0.5f, "0.500 rad" },      { "GLOBAL_DELAY_FEEDBACK", 3.0f, "3" },
                           { "WOOD_FM_RATIO_M1", 5.0f, "5.0" },   { "HIHAT_LEVEL", 0.6f, "0.60" },
                           { "TOM_TUNE", 120.0f, "120.0 Hz" },    { "CLAP_SPREAD", 0.01f, "0.0100 s" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* parameter = processor().parameters.getParameter (c.id);
        // setValueNotifyingHost() takes 0 to 1, so the plain value is converted first.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (c.value));
        pumpMessages (5);

        auto& knob = labeled (c.id);
        auto& caption = captionOf (knob);
        EXPECT_EQ (knob.getValueText(), juce::String (c.shown));

        // The number is the parameter's own text, at its own precision.
        if (! juce::String (c.id).endsWith ("_NOTE"))
            EXPECT_TRUE (knob.getValueText().startsWith (parameter->getCurrentValueAsText()));

        // Remembered before the mouse arrives, because the same label shows the caption and the
        // value in turn and must come back to this text both times.
        const auto captionText = caption.getText();
        // Hovering is sent to the whole knob, while the press further down goes to the slider
        // inside it. The two are separate ways of showing the value.
        knob.mouseEnter (mouseAt (knob, { 30.0f, 20.0f }));
        EXPECT_EQ (caption.getText(), juce::String (c.shown)) << "hovered";
        knob.mouseExit (mouseAt (knob, { 30.0f, 20.0f }));
        EXPECT_EQ (caption.getText(), captionText) << "left";

        // A press without movement: the value has to show as soon as the knob is held, before
        // anything changes.
        auto& slider = knob.getSlider();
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
    // Covers a bare number, a number with spaces and unit, text that is no number, an empty field,
    // a value beyond the range and note names. A1 is 12 x 2 + 9 = 33 when C4 is 60, and H2 is no
    // note name here.
    const Case cases[] = { { "KICK_DECAY", "0.3", 0.3f },         { "KICK_DECAY", " 0.42 s", 0.42f },
                           { "KICK_DECAY", "abc", unchanged },    { "KICK_DECAY", "1-2", unchanged },
                           { "KICK_DECAY", "", unchanged },       { "KICK_DECAY", "5", 1.0f }, // clamped to the range
                           { "KICK_NOTE", "A1", 33.0f },          { "KICK_NOTE", "30", 30.0f },
                           { "KICK_NOTE", "H2", unchanged },      { "SNARE_GATE_THRESHOLD", "-12.5 dB", -12.5f },
                           { "WOOD_CUTOFF", "1230 Hz", 1230.0f }, { "COWBELL_DECAY", "0.5 s", 0.5f },
                           { "GLOBAL_DELAY_FEEDBACK", "7", 7.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- \"" + c.typed + "\"");
        auto* parameter = processor().parameters.getParameter (c.id);
        // Back to the default for each row, since several rows use the same parameter and
        // "unchanged" has to mean the same thing in all of them.
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
        const auto before = plainValue (*parameter);

        auto& knob = labeled (c.id);
        auto& caption = captionOf (knob);
        // Made after the reset above, so that change is not counted as the typed one. It stops
        // listening at the end of each row.
        GestureLog log (*parameter);

        caption.showEditor();
        auto* textEditor = caption.getCurrentTextEditor();
        ASSERT_NE (textEditor, nullptr) << "double-clicking the caption opens a text field";
        EXPECT_EQ (textEditor->getText(), knob.getValueText()) << "the field starts with the value";
        textEditor->setText (c.typed);
        // False keeps the text in the field, so this is the same as pressing return; true would
        // throw the typed text away.
        caption.hideEditor (false);

        // NaN is unequal to everything, itself included, so it has to be asked for with isnan.
        if (std::isnan (c.expected))
        {
            EXPECT_EQ (plainValue (*parameter), before);
            // Ignored text must not even open a gesture, which a host could record as an edit.
            EXPECT_EQ (log.begins, 0);
        }
        else
        {
            EXPECT_NEAR (plainValue (*parameter), c.expected, 1e-5f * (1.0f + std::abs (c.expected)));
            // When the typed value equals the default there is nothing to change, so the number of
            // gestures is left open in that case.
            if (! juce::approximatelyEqual (c.expected, before))
            {
                EXPECT_EQ (log.begins, 1) << "one gesture for the host";
                EXPECT_EQ (log.ends, 1);
                EXPECT_EQ (log.changesOutside, 0);
            }
        }

        // The label's component name keeps the caption while its text shows the value.
        EXPECT_EQ (caption.getText(), caption.getName()) << "the caption returns";
    }
}

TEST_F (EditorTest, ResetWheelAndDragsEachReachTheHostAsOneGesture)
{
    auto* parameter = processor().parameters.getParameter ("KICK_DRIVE"); // 1 to 10 in whole steps
    auto& slider = labeled ("KICK_DRIVE").getSlider();
    const auto centre = slider.getLocalBounds().getCentre().toFloat();

    // Runs one action under a log of its own, so the counts start at zero each time. The value
    // does carry over: the reset ends at 1, the notch up at 2, the notch down at 1 again, and the
    // first drag starts from there.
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

    // Away from 1, the value the reset has to bring back.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (4.0f));

    gesture (
        "alt-click resets",
        [&] { slider.mouseDown (mouseAt (slider, centre, juce::ModifierKeys::altModifier, centre)); }, 1.0f);
    // Outside the log, because the gesture has to be complete on the press already. The release
    // merely ends the slider's press before the wheel is used.
    slider.mouseUp (mouseAt (slider, centre, juce::ModifierKeys::altModifier, centre));

    juce::MouseWheelDetails notch {};
    // The same size both ways, and the sign gives the direction. On a knob with few steps a notch
    // moves one whole step, however small the delta.
    notch.deltaY = 0.1f;
    gesture (
        "a wheel notch up is one step", [&] { slider.mouseWheelMove (mouseAt (slider, centre), notch); }, 2.0f);
    notch.deltaY = -0.1f;
    gesture (
        "and down", [&] { slider.mouseWheelMove (mouseAt (slider, centre), notch); }, 1.0f);

    // A fine knob (interval 1 Hz over 1 to 20000 Hz) moves a hundredth of its travel per notch.
    {
        auto* cutoff = processor().parameters.getParameter ("GLOBAL_CUTOFF");
        auto& cutoffKnob = labeled ("GLOBAL_CUTOFF").getSlider();
        cutoff->setValueNotifyingHost (0.5f);
        notch.deltaY = 0.1f;
        cutoffKnob.mouseWheelMove (mouseAt (cutoffKnob, centre), notch);
        // 0.5 plus a hundredth is 0.51. The value is snapped to whole hertz, so a small margin is
        // needed.
        EXPECT_NEAR (cutoff->getValue(), 0.51f, 2e-4f);
    }

    // A drag of 45 pixels over the whole travel of 250 (drive: 9 whole steps),
    // and a tenth as far with shift or ctrl held.
    auto drag = [&] (juce::ModifierKeys mods, float pixels)
    {
        // The modifiers go with all three events, as they would with the key held down throughout.
        // The movement is horizontal; pixels to the right raise the value.
        slider.mouseDown (mouseAt (slider, centre, mods, centre));
        slider.mouseDrag (mouseAt (slider, centre.translated (pixels, 0.0f), mods, centre));
        slider.mouseUp (mouseAt (slider, centre.translated (pixels, 0.0f), mods, centre));
    };

    // The sum comes to 2.62, which snaps to 3. The drags below are ten times as long at a tenth of
    // the speed, so they must reach 3 as well.
    gesture (
        "a drag", [&] { drag ({}, 45.0f); }, 3.0f); // 1 + 9 x 45 / 250, to the step
    // Both fine drags start from 1 again. The reset is made outside gesture(), where no log is
    // listening.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (1.0f));
    gesture (
        "a shift-drag", [&] { drag (juce::ModifierKeys::shiftModifier, 450.0f); }, 3.0f);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (1.0f));
    gesture (
        "a ctrl-drag", [&] { drag (juce::ModifierKeys::ctrlModifier, 450.0f); }, 3.0f);
}

TEST_F (EditorTest, ScreenReadersReadEveryControlsNameAndValue)
{
    // Accessibility handlers exist only for a window on the desktop.
    editor->addToDesktop (0);

    processor()
        .parameters.getParameter ("KICK_DECAY")
        ->setValueNotifyingHost (processor().parameters.getParameter ("KICK_DECAY")->convertTo0to1 (0.25f));
    pumpMessages (5);

    for (auto* knob : allOfType<LabeledSlider> (window()))
    {
        SCOPED_TRACE (knob->getParameterId());
        auto* parameter = processor().parameters.getParameter (knob->getParameterId());
        auto* handler = knob->getSlider().getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        // 64 is the longest name asked for, and the title must be the parameter's full name and
        // not the short caption.
        EXPECT_EQ (handler->getTitle(), parameter->getName (64));
        ASSERT_NE (handler->getValueInterface(), nullptr);
        // The screen reader gets the same text that the caption shows while the knob is touched,
        // unit and note names included.
        EXPECT_EQ (handler->getValueInterface()->getCurrentValueAsString(), knob->getValueText());
    }

    auto& decay = labeled ("KICK_DECAY");
    auto* value = decay.getSlider().getAccessibilityHandler()->getValueInterface();
    // Name and value are put together as a screen reader would speak them.
    EXPECT_EQ (decay.getSlider().getAccessibilityHandler()->getTitle() + ", " + value->getCurrentValueAsString(),
               "Kick Decay, 0.25 s");

    // A value given by a screen reader lands like a typed one.
    value->setValueAsString ("0.5 s");
    EXPECT_NEAR (plainValue (*processor().parameters.getParameter ("KICK_DECAY")), 0.5f, 1e-6f);

    for (auto* button : allOfType<juce::Button> (window()))
    {
        auto* handler = button->getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        // Some buttons may carry no text of their own, so the title has to be set for them or
        // nothing would be read out.
        EXPECT_TRUE (handler->getTitle().isNotEmpty()) << button->getButtonText();
    }

    for (auto drum : allDrums)
        EXPECT_EQ (window().getStrip (drum).getAccessibilityHandler()->getTitle(),
                   juce::String (describe (drum).title));
}

//==============================================================================
TEST_F (EditorTest, PressPlaysOneHitAndReleaseNone)
{
    for (const auto& c : drumCases)
    {
        SCOPED_TRACE (c.name);
        auto& pad = window().getStrip (c.drum).getPad();
        // Taken before the press, then compared as a whole list, so a hit on the wrong drum fails
        // as surely as a missing one.
        const auto before = hitCounts();

        pad.setState (juce::Button::buttonOver); // hovering plays nothing
        pad.setState (juce::Button::buttonDown);
        pad.setState (juce::Button::buttonOver); // released over the pad
        pad.setState (juce::Button::buttonNormal);
        // Pressing only leaves a request behind; the count goes up when a block is rendered.
        EXPECT_EQ (hitCounts(), before) << "the press waits for the audio thread";

        rig.render (512);
        auto expected = before;
        ++expected[(size_t) c.drum];
        EXPECT_EQ (hitCounts(), expected) << "one hit, on this drum only";

        // The hit came as on channel 1.
        EXPECT_EQ (processor().getEngine().getLastHitChannel (c.drum), 1);
    }
}

TEST_F (EditorTest, DraggingOffAndBackOnWhileHeldPlaysAgain)
{
    for (const auto& c : drumCases)
    {
        SCOPED_TRACE (c.name);
        auto& pad = window().getStrip (c.drum).getPad();
        const auto before = processor().getHitCount (c.drum);

        // Presses between two audio blocks make one hit, so a block runs between.
        pad.setState (juce::Button::buttonDown);
        rig.render (512);
        pad.setState (juce::Button::buttonNormal); // dragged off, still held
        // Going down a second time counts as a new press although the mouse button was held
        // throughout.
        pad.setState (juce::Button::buttonDown); // back on
        pad.setState (juce::Button::buttonOver); // released

        rig.render (512);
        EXPECT_EQ (processor().getHitCount (c.drum), before + 2);
    }
}

TEST_F (EditorTest, KeysPlayTheDrumsAndArrowsMoveTheSelection)
{
    EXPECT_TRUE (window().getWantsKeyboardFocus());

    for (const auto& c : drumCases)
    {
        SCOPED_TRACE (c.name);
        const auto before = hitCounts();
        EXPECT_TRUE (window().keyPressed (juce::KeyPress (c.key, {}, (juce::juce_wchar) c.key)));
        // Tells the window that the key is up. Without it a later press of the same key would be
        // taken for auto-repeat and stay silent.
        window().keyStateChanged (false);
        rig.render (512);
        auto expected = before;
        ++expected[(size_t) c.drum];
        EXPECT_EQ (hitCounts(), expected) << "one hit, on this drum only";
    }

    // A held key's auto-repeat plays nothing more until the key is let go.
    {
        // Blocks are rendered between the repeats because requests made between two blocks merge
        // into one hit. Without them a repeat that did play could go unnoticed.
        const auto before = hitCounts();
        const juce::KeyPress two ('2', {}, '2');
        EXPECT_TRUE (window().keyPressed (two));
        EXPECT_TRUE (window().keyPressed (two)); // repeated while held
        rig.render (512);
        EXPECT_TRUE (window().keyPressed (two));
        rig.render (512);
        EXPECT_EQ (processor().getHitCount (DrumId::snare), before[(size_t) DrumId::snare] + 1);

        window().keyStateChanged (false); // let go
        EXPECT_TRUE (window().keyPressed (two));
        rig.render (512);
        EXPECT_EQ (processor().getHitCount (DrumId::snare), before[(size_t) DrumId::snare] + 2);
        window().keyStateChanged (false);
    }

    // Shortcuts with a command key are left to the host; other keys too.
    const auto before = hitCounts();
    // False means the key was not used, so the host may have it. '1' alone plays the kick, which
    // shows that the modifier makes the difference.
    EXPECT_FALSE (window().keyPressed (juce::KeyPress ('1', juce::ModifierKeys::ctrlModifier, '1')));
    EXPECT_FALSE (window().keyPressed (juce::KeyPress ('q', {}, 'q')));
    rig.render (512);
    EXPECT_EQ (hitCounts(), before);

    // The arrows walk the strips in kit order and wrap round.
    window().selectDrum (allDrums.front());
    // Counts up to numDrums inclusive. The last step gives numDrums % numDrums = 0, so the
    // selection wraps from the last strip to the first; the left arrow then wraps the other way.
    for (int step = 1; step <= numDrums; ++step)
    {
        EXPECT_TRUE (window().keyPressed (juce::KeyPress (juce::KeyPress::rightKey)));
        EXPECT_EQ (window().getSelectedDrum(), allDrums[(size_t) (step % numDrums)]);
    }
    EXPECT_TRUE (window().keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_EQ (window().getSelectedDrum(), allDrums.back());
    EXPECT_TRUE (window().getDrumPanel (allDrums.back()).isVisible());
}

TEST_F (EditorTest, PressNeverWaitsForTheAudioThread)
{
    // The audio thread busy with long blocks the whole time: pressing must
    // still return at once.
    std::atomic<bool> running { true };
    // Lets the test wait until the audio thread is up, so the presses are not timed against a
    // thread that has yet to start.
    std::promise<void> started;
    std::thread audio (
        [&]
        {
            // 48000 samples in one block keep processBlock() busy far longer than a normal block
            // would. A press that waited for it to finish would take that long for each of the
            // drums.
            juce::AudioBuffer<float> block (2, 48000);
            juce::MidiBuffer midi;
            started.set_value();
            while (running)
                processor().processBlock (block, midi);
        });
    started.get_future().wait();

    const auto start = std::chrono::steady_clock::now();
    for (auto drum : allDrums)
    {
        auto& pad = window().getStrip (drum).getPad();
        pad.setState (juce::Button::buttonDown);
        pad.setState (juce::Button::buttonNormal);
    }
    const auto pressing = std::chrono::steady_clock::now() - start;

    // The thread is joined before the checks. A std::thread destroyed while still joinable ends
    // the program.
    running = false;
    audio.join();

    // The limit holds for the presses of all the drums together.
    EXPECT_LT (pressing, std::chrono::milliseconds (500)) << "a press waited for the audio thread";
    // Takes up a press made after the thread's last block had begun. Exactly one hit per drum
    // shows that no press was lost or played twice.
    rig.render (256);
    EXPECT_EQ (hitCounts(), std::vector<juce::uint32> ((size_t) numDrums, 1u));
}

TEST_F (EditorTest, TriggerSoundsInTheNextRenderedBlock)
{
    for (const auto& c : drumCases)
    {
        SCOPED_TRACE (c.name);
        // Repeatable noise, so the press and the same hit sent as MIDI can be
        // compared sample for sample.
        Rig fresh;
        // Seeded the same in both rigs, and both render 2048 samples before the hit, so noise and
        // anything else that runs with time stand at the same point when it comes.
        fresh.processor().seedNoise (5);
        const auto before = fresh.render (2048);
        ASSERT_EQ (peak (before), 0.0f) << "silent until triggered";

        // Declared after its rig, so the editor is destroyed before the processor it belongs to.
        std::unique_ptr<juce::AudioProcessorEditor> opened (fresh.processor().createEditorIfNeeded());
        auto& pad = dynamic_cast<BrakkaAudioProcessorEditor&> (*opened).getStrip (c.drum).getPad();
        pad.setState (juce::Button::buttonDown);
        pad.setState (juce::Button::buttonOver);

        const auto block = fresh.render (512);
        EXPECT_GT (peak (block), 0.01f);
        EXPECT_TRUE (allFinite (block));

        // The same hit sent as host MIDI (channel 1, velocity 1) at the block's first sample.
        Rig reference;
        reference.processor().seedNoise (5);
        reference.render (2048);
        const auto expected = reference.renderNote (c.midiNote, 1.0f, 512);
        // No tolerance: same code, seed and block lengths must give the same samples. A hit that
        // started even one sample late would show here.
        EXPECT_EQ (maxAbsDifference (block, expected), 0.0f) << "the press is the same hit, at the top of the block";
    }
}

TEST_F (EditorTest, HitLightsFlashOncePerHitAtTheHitsVelocity)
{
    auto& w = window();
    auto lightOf = [&] (DrumId drum) -> HitLight& { return w.getStrip (drum).getHitLight(); };

    const auto before = hitCounts();

    // Two snare hits, one soft kick, a note no drum plays, and a note-off.
    rig.render (4096,
                { { 100, 38, 1.0f }, { 300, 36, 0.5f }, { 900, 38, 1.0f }, { 1000, 60, 1.0f }, { 1200, 38, 0.0f } });

    // The two snare hits count separately, although the lights show one brightness. Note 60 and
    // the note-on with velocity 0, which MIDI treats as a note-off, add nothing.
    auto expected = before;
    expected[(size_t) DrumId::kick] += 1;
    expected[(size_t) DrumId::snare] += 2;
    EXPECT_EQ (hitCounts(), expected);

    // Called by hand so the test need not wait for the window to poll. The light has started to
    // fade by the time it is read, hence the margin of 0.05 below.
    w.updateHitLights();
    EXPECT_NEAR (lightOf (DrumId::kick).getBrightness(), 0.5f, 0.05f) << "as bright as the hit's velocity";
    EXPECT_NEAR (lightOf (DrumId::snare).getBrightness(), 1.0f, 0.05f);
    for (auto drum : allDrums)
        if (drum != DrumId::kick && drum != DrumId::snare)
            EXPECT_EQ (lightOf (drum).getBrightness(), 0.0f) << describe (drum).name;

    // A pad press is a hit too; the light fades out within its fade time.
    processor().triggerDrum (DrumId::cowbell);
    // The press becomes a hit in this block; the lights follow the hits, so they would stay dark
    // without it.
    rig.render (512);
    w.updateHitLights();
    EXPECT_NEAR (lightOf (DrumId::cowbell).getBrightness(), 1.0f, 0.05f);

    // Sleeping runs no messages, so the fade must come from the time that has passed and not from
    // a number of timer calls. The extra 20 ms cover the clock's coarseness.
    juce::Thread::sleep ((int) HitLight::fadeMilliseconds + 20);
    w.updateHitLights();
    for (auto drum : allDrums)
        EXPECT_EQ (lightOf (drum).getBrightness(), 0.0f) << describe (drum).name;
}

TEST_F (EditorTest, AStripShowsWhenItsDrumHasItsOwnOutput)
{
    for (auto drum : allDrums)
        EXPECT_FALSE (window().getStrip (drum).hasOwnOutput()) << "outputs are off by default";

    // The host switches the snare's and the ride's outputs on.
    auto layout = processor().getBusesLayout();
    // Bus 0 is the main output, so a drum's own bus is found at 1 plus its index.
    for (auto drum : { DrumId::snare, DrumId::ride })
        layout.outputBuses.getReference (1 + (int) drum) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE (processor().setBusesLayout (layout));

    // The strips learn of the new layout when asked to look, here by hand.
    window().updateOutputMarks();
    for (auto drum : allDrums)
        EXPECT_EQ (window().getStrip (drum).hasOwnOutput(), drum == DrumId::snare || drum == DrumId::ride)
            << describe (drum).name;
}

//==============================================================================
namespace
{
/** Plays every drum in turn through processBlock on a thread of its own, as a
    host's audio thread does, and counts what that thread allocates once each
    drum has woken. */
class PlayingAudio final
{
public:
    // Starts playing at once. The thread first wakes all the drums without counting, then counts
    // for as long as it runs. The processor must outlive this object, as the thread holds a
    // reference to it.
    explicit PlayingAudio (BrakkaAudioProcessor& p)
        : thread (
            [this, &p]
            {
                juce::AudioBuffer<float> buffer (2, 512);
                juce::MidiBuffer midi;
                // Room for the events is made beforehand, so that addEvent() does not allocate
                // during the counted part and get blamed on the processor.
                midi.ensureSize (256);
                auto play = [&] (int i)
                {
                    midi.clear();
                    // A hit in one block out of four, moving on by a drum each time: block 0 plays
                    // drum 0, block 4 drum 1, and block 4 x numDrums starts over. The blocks
                    // between render what is still sounding.
                    if (i % 4 == 0)
                        midi.addEvent (
                            juce::MidiMessage::noteOn (1, describe (allDrums[(size_t) (i / 4 % numDrums)]).note, 0.8f),
                            0);
                    p.processBlock (buffer, midi);
                };

                for (int i = 0; i < 4 * numDrums; ++i) // every drum has woken once
                    play (i);

                // Made on the audio thread and after the warm-up, so what a drum sets up at its
                // first hit is not counted.
                AllocationCounter counter;
                for (int i = 0; running.load(); ++i)
                {
                    play (i);
                    // Counts the blocks of the measured part alone, so a caller can tell a real
                    // zero from a run that never got going.
                    ++blocks;
                }
                // Stored before the thread ends. stop() joins before it reads, so it sees the
                // final count.
                allocations = counter.count();
            })
    {
    }

    ~PlayingAudio() { stop(); }

    /** Stops playing; returns the allocations counted. */
    long stop()
    {
        // May be called more than once: the second call finds nothing to join and returns the same
        // count. The destructor relies on this after a test has stopped the audio itself.
        running = false;
        if (thread.joinable())
            thread.join();
        return allocations.load();
    }

    std::atomic<int> blocks { 0 };

private:
    std::atomic<bool> running { true };
    // -1 until the thread has finished counting, so a missing result cannot pass for "no
    // allocations".
    std::atomic<long> allocations { -1 };
    std::thread thread; // last: it runs from the moment it is made
};
} // namespace

TEST_F (EditorTest, NothingAllocatesOnTheAudioThreadWhileTheEditorIsOpenAndPlayed)
{
    auto& p = processor();
    // Its destructor stops the thread, so a test that leaves early does not leave it running on a
    // processor that is being destroyed.
    PlayingAudio audio (p);

    // Pads pressed, keys played, a knob turned, a drum selected and the lights
    // polled while audio runs.
    for (int round = 0; round < 20; ++round)
    {
        for (auto drum : allDrums)
        {
            auto& pad = window().getStrip (drum).getPad();
            pad.setState (juce::Button::buttonDown);
            pad.setState (juce::Button::buttonNormal);
        }
        // The row is taken modulo the number of drums, so round 11 is back at the first key.
        // Releasing the key afterwards keeps later presses from counting as repeats.
        window().keyPressed (
            juce::KeyPress (drumCases[round % numDrums].key, {}, (juce::juce_wchar) drumCases[round % numDrums].key));
        window().keyStateChanged (false);
        window().selectDrum (allDrums[(size_t) (round % numDrums)]);

        // Rises from 0.1 to 0.48 over the 20 rounds, so the knob sends a real change each time.
        knobsByParameter().at ("HIHAT_DECAY")->setValue (0.1 + 0.02 * round, juce::sendNotificationSync);
        window().updateHitLights();
        pumpMessages (20);
    }

    const auto allocations = audio.stop();
    // No allocations in a handful of blocks would say little, so a minimum of counted blocks is
    // asked for.
    EXPECT_GT (audio.blocks.load(), 20);
    EXPECT_EQ (allocations, 0) << "allocations on the audio thread";
}

TEST_F (EditorTest, OpeningAndClosingAtEverySizeWhileAudioRuns)
{
    // The loop below opens its own windows, and open() expects that none is there.
    close();

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::atomic<bool> finite { true };
    // Looked up once, outside the audio thread. Its changes reach listeners that come and go with
    // the editors, which is the clash this test provokes.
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
                    midi.addEvent (
                        juce::MidiMessage::noteOn (1, describe (allDrums[(size_t) (i / 8 % numDrums)]).note, 0.8f), 0);

                // Hosts automate from the audio thread.
                automated->setValueNotifyingHost ((float) (i % 100) / 100.0f);
                processor().processBlock (buffer, midi);

                // Looks at all the samples and not just at the peak, since comparisons with NaN
                // are false and a peak search could pass over one.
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
        // Declared after the flag and the thread it refers to, so it is destroyed first, while
        // both still exist. Without it an early return would destroy a joinable thread and end the
        // program.
        std::atomic<bool>& running;
        std::thread& thread;
        ~Stopper()
        {
            running = false;
            if (thread.joinable())
                thread.join();
        }
    } stopper { running, audio };

    // Waits for a first block, so the audio is known to be running before the first editor is
    // opened.
    while (blocks.load() == 0)
        std::this_thread::yield();
    const auto blocksBefore = blocks.load();

    const auto& scales = BrakkaAudioProcessorEditor::menuScales;
    // Goes through the sizes twice, so each is also opened after all the others have been. The
    // drum changes with the round as well.
    for (size_t round = 0; round < 2 * scales.size(); ++round)
    {
        open();
        window().setScale (scales[round % scales.size()]);
        window().selectDrum (allDrums[round % (size_t) numDrums]);
        pumpMessages (5);

        for (auto drum : allDrums)
        {
            auto& pad = window().getStrip (drum).getPad();
            pad.setState (juce::Button::buttonDown);
            pad.setState (juce::Button::buttonNormal);
        }

        // The knob is looked up anew in each round, because the one from the last round went with
        // its editor.
        knobsByParameter().at ("HIHAT_DECAY")->setValue (0.05 + 0.05 * (double) round, juce::sendNotificationSync);
        pumpMessages (5);
        close();
        // Pumped after closing too, so messages the window left behind are delivered while it no
        // longer exists.
        pumpMessages (2);
    }

    const auto blocksDuringEditors = blocks.load() - blocksBefore;
    running = false;
    // Joined here so that no block is still running when the results are read. The Stopper then
    // finds nothing left to do.
    audio.join();

    EXPECT_EQ (processor().getActiveEditor(), nullptr);
    EXPECT_GT (blocksDuringEditors, 10) << "the audio thread ran while editors came and went";
    EXPECT_TRUE (finite.load());
}
} // namespace

// Learn: the next note played becomes the drum's trigger note, passed from the
// audio thread through the processor's note count; the strip then shows it.
// Clicking again, or choosing another drum, stops waiting.
TEST_F (EditorTest, LearnTakesTheNextNotePlayedAsTheTriggerNote)
{
    // Blocks are processed on the test's own thread, so a note has passed through the processor by
    // the time playNote returns.
    juce::AudioBuffer<float> buffer (2, 256);
    auto playNote = [this, &buffer] (int note)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), 0);
        processor().processBlock (buffer, midi);
    };

    playNote (60); // a note before learning is not taken
    clickStrip (DrumId::cowbell);
    auto& learn = window().getDrumPanel (DrumId::cowbell).getLearnButton();
    // triggerClick() posts the click to the message loop and returns, so the messages must be
    // pumped before its effect can be seen.
    learn.triggerClick();
    pumpMessages (20);
    EXPECT_EQ (window().getLearningDrum(), DrumId::cowbell);
    // Looks for a new note with none played since Learn began. The 60 from before must not be
    // taken, so the note stays at 56.
    window().updateLearning();
    EXPECT_EQ (rig.getParameter ("COWBELL_TRIGGER_NOTE"), 56.0f);

    playNote (70);
    window().updateLearning();
    EXPECT_EQ (rig.getParameter ("COWBELL_TRIGGER_NOTE"), 70.0f);
    // One note ends the learning; the next ones play as usual.
    EXPECT_FALSE (window().getLearningDrum().has_value());
    window().getStrip (DrumId::cowbell).updateNoteLabel();
    // 70 is 5 x 12 + 10, which is A# in octave 5 - 1 = 4.
    EXPECT_EQ (window().getStrip (DrumId::cowbell).getNoteLabel().getText(), "A#4");

    // The same note again is a new note for the next Learn.
    window().learnTriggerNote (DrumId::ride);
    playNote (70);
    window().updateLearning();
    EXPECT_EQ (rig.getParameter ("RIDE_TRIGGER_NOTE"), 70.0f);

    // Stopped by a second click, and by choosing another drum.
    window().learnTriggerNote (DrumId::tom);
    // The same call for the same drum switches learning off, so the 30 played next is not taken
    // and the tom keeps 45.
    window().learnTriggerNote (DrumId::tom);
    playNote (30);
    window().updateLearning();
    EXPECT_EQ (rig.getParameter ("TOM_TRIGGER_NOTE"), 45.0f);

    window().learnTriggerNote (DrumId::tom);
    // Selecting another drum has to cancel by itself, with no second click on Learn.
    clickStrip (DrumId::kick);
    playNote (31);
    window().updateLearning();
    EXPECT_EQ (rig.getParameter ("TOM_TRIGGER_NOTE"), 45.0f);
}

namespace
{
// Lets the message thread run until the kit bar's offline work has ended.
bool waitForOfflineWork (KitBar& bar)
{
    // Gives up after a minute, so a hung job fails the test instead of blocking it. Messages are
    // dispatched 10 ms at a time; a plain sleep would stop the message thread, and nothing posted
    // to it could run.
    const auto until = juce::Time::getMillisecondCounter() + 60000;
    while (bar.isWorking() && juce::Time::getMillisecondCounter() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return ! bar.isWorking();
}
} // namespace

// A throw renders on a thread of its own while the window stays live, and
// its values reach the host as one gesture per parameter it changed, in a
// single call; the drum's dice draw that drum alone.
TEST_F (EditorTest, TheDiceThrowOffTheMessageThreadAndSetWhatTheyChangeAsGestures)
{
    auto& bar = window().getKitBar();
    // Loaded before the logs are attached, so the kit's own changes are not counted as the dice's.
    processor().loadKit (*findFactoryKit ("Dub Echo"));
    // Held by pointer because each log registers its own address as a listener. Stored by value,
    // the logs would move when the vector grows and leave the parameters with stale addresses.
    std::vector<std::unique_ptr<GestureLog>> logs;
    for (auto* p : allParameters (processor()))
        logs.push_back (std::make_unique<GestureLog> (*p));

    struct Case
    {
        const char* what;
        std::function<void()> click;
        std::optional<DrumId> drum;
    };

    const Case cases[] = {
        { "the kit's dice", [&] { bar.diceButton.onClick(); }, std::nullopt },
        { "the clap's dice", [&] { window().getDrumPanel (DrumId::clap).getDiceButton()->onClick(); }, DrumId::clap },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = currentValues (processor().parameters);
        // The logs stay attached for both cases, so the counts are cleared before each click.
        for (auto& log : logs)
            log->begins = log->ends = log->changesOutside = 0;

        c.click();
        // Checked before the message loop runs again, while the throw is still under way from the
        // window's point of view.
        EXPECT_TRUE (bar.isWorking()) << "the throw runs off the message thread";
        EXPECT_FALSE (bar.diceButton.isEnabled());
        EXPECT_FALSE (bar.exportButton.isEnabled());
        EXPECT_FALSE (bar.throwDice (std::nullopt)) << "one piece of offline work at a time";
        ASSERT_TRUE (waitForOfflineWork (bar));
        EXPECT_TRUE (bar.diceButton.isEnabled());

        int changed = 0;
        for (auto& log : logs)
        {
            auto& param = dynamic_cast<juce::RangedAudioParameter&> (log->parameter);
            const auto id = param.getParameterID();
            const auto value = plainValue (param);
            const auto& entry = allParameterEntries()[(size_t) findParameterIndex (id)];
            SCOPED_TRACE (id);

            // Exact comparison: a parameter the throw left alone must hold the same float and must
            // not have seen a gesture either.
            if (juce::exactlyEqual (value, before.at (id)))
            {
                EXPECT_EQ (log->begins, 0);
                continue;
            }

            ++changed;
            // For a drum's dice this fails on any parameter that belongs to another drum; with no
            // drum given, the entry is judged against the kit's dice.
            EXPECT_TRUE (isDrawnBy (entry, c.drum));
            // The declared range for the dice can be narrower than the parameter's own, so both
            // ends are checked.
            EXPECT_GE (value, entry.declaration->dice.low);
            EXPECT_LE (value, entry.declaration->dice.high);
            EXPECT_EQ (log->begins, 1);
            EXPECT_EQ (log->ends, 1);
            EXPECT_EQ (log->changesOutside, 0);
        }

        // The editor's throws take a fresh seed each time: a drum's few controls
        // may land where they were, or its level back under the peak limit.
        EXPECT_GT (changed, c.drum ? 0 : 40);
        // The name on the bar follows when it is refreshed, here by hand.
        bar.refresh();
        EXPECT_TRUE (bar.getShownName().endsWith (KitBar::modifiedMark));
    }
}

TEST_F (EditorTest, ExportKitAsSamplesWritesTheHitsOnAThreadAndSaysWhere)
{
    auto& bar = window().getKitBar();
    juce::StringArray notes, problems;
    // Both hooks collect the texts in place of the windows the user would see, which nobody could
    // close during a test.
    bar.showNote = [&] (const juce::String& title, const juce::String& text) { notes.add (title + ": " + text); };
    bar.showMessage = [&] (const juce::String& title, const juce::String& text) { problems.add (title + ": " + text); };

    // Only picks an unused name; the folder does not exist yet, so the export has to create it.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("brakka-editor-export", {}, false);

    ASSERT_TRUE (bar.exportSamples (folder));
    EXPECT_TRUE (bar.isWorking());
    EXPECT_TRUE (bar.exportButton.getButtonText().startsWith ("Exporting"));
    EXPECT_FALSE (bar.diceButton.isEnabled());
    ASSERT_TRUE (waitForOfflineWork (bar));
    EXPECT_TRUE (bar.exportButton.getButtonText().startsWith ("Export"));
    EXPECT_FALSE (bar.exportButton.getButtonText().startsWith ("Exporting"));

    // Prints the collected problems on failure, since an export that went wrong reports there and
    // leaves the notes empty.
    ASSERT_EQ (notes.size(), 1) << problems.joinIntoString ("\n");
    EXPECT_TRUE (notes[0].contains ("11 samples and Default.sfz")) << notes[0];
    EXPECT_TRUE (folder.getChildFile ("Default.sfz").existsAsFile());
    // One file per drum, which is the same 11 that the note names.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, "*.wav"), numDrums);

    // Into a folder that cannot be made: the user is told why.
    const auto blocker = folder.getChildFile ("Default.sfz");
    // Default.sfz is a file, so no folder can be made inside it. The export still starts, as the
    // folder is tried on the working thread, and the reason arrives once that has ended.
    ASSERT_TRUE (bar.exportSamples (blocker.getChildFile ("inside")));
    ASSERT_TRUE (waitForOfflineWork (bar));
    ASSERT_EQ (problems.size(), 1);
    EXPECT_TRUE (problems[0].startsWith ("Cannot export the kit")) << problems[0];

    folder.deleteRecursively();
}

// Once per press, when the pad leaves the window: the drum's hit as the
// export writes it, in a file named after the kit and the drum.
TEST_F (EditorTest, DraggingAPadOutOfTheWindowDropsItsHitAsAWav)
{
    auto& strip = window().getStrip (DrumId::clap);
    auto& pad = strip.getPad();
    juce::Array<juce::File> dragged;
    // Takes the place of the system's drag and drop, so the test receives the file that would have
    // been dropped.
    strip.dragFileOut = [&] (const juce::File& file) { dragged.add (file); };

    const auto inside = pad.getLocalBounds().getCentre().toFloat();
    // Further up than the window is high, plus 50 pixels, so the point lies outside wherever in
    // the window the pad is.
    const auto outside = inside.translated (0.0f, (float) -window().getHeight() - 50.0f);

    // The events name the pad as their component, so their positions count from the pad's corner
    // although the strip receives them.
    strip.mouseDrag (mouseAt (pad, inside, {}, inside));
    EXPECT_TRUE (dragged.isEmpty()) << "inside the window a drag is no drag out";
    strip.mouseDrag (mouseAt (pad, outside, {}, inside));
    // Still outside in the same press, so no second file may follow.
    strip.mouseDrag (mouseAt (pad, outside.translated (-5.0f, 0.0f), {}, inside));
    ASSERT_EQ (dragged.size(), 1);
    // Ends the press. The next drag outside then counts as a new one and yields a second file.
    strip.mouseUp (mouseAt (pad, outside, {}, inside));
    strip.mouseDrag (mouseAt (pad, outside, {}, inside));
    EXPECT_EQ (dragged.size(), 2) << "a new press drags again";

    const auto file = dragged[0];
    EXPECT_EQ (file.getFileName(), "Default Clap.wav");

    juce::WavAudioFormat wav;
    // release() hands the stream over to the reader. True makes the format delete it if the file
    // cannot be opened, so it is freed either way.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);

    // The reference hit is rendered on a processor of its own, with the values taken from the one
    // under test, whose state is not touched.
    BrakkaAudioProcessor scratch;
    const auto hit = renderHit (currentValues (processor().parameters), DrumId::clap, {}, scratch);
    ASSERT_EQ (audio.getNumSamples(), hit.getNumSamples());
    // One sample in seven is enough to catch a wrong hit and keeps the loop short. The tolerance
    // of 1 / 8388608 is 2 to the power of -23, one step of a 24-bit sample.
    for (int ch = 0; ch < hit.getNumChannels(); ++ch)
        for (int i = 0; i < hit.getNumSamples(); i += 7)
            ASSERT_NEAR (audio.getSample (ch, i), hit.getSample (ch, i), 1.0f / 8388608.0f);
}

#if BRAKKA_HAVE_MATCHER
namespace
{
// BRAKKA_MATCH_HITS is the folder with the recorded hits, given by the build.
juce::File matchHit (const char* name) { return juce::File (BRAKKA_MATCH_HITS).getChildFile (name); }

// Lets the message thread run until the drum's match has ended.
bool waitForMatch (SampleMatch& match, int milliseconds = 60000)
{
    // Returns false if the match is still busy when the time is up, so callers can assert on it. A
    // match that has not started is not busy and gives true at once.
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (match.isBusy() && juce::Time::getMillisecondCounter() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    return ! match.isBusy();
}

// The fewest renders the search takes, counted rather than timed.
void makeQuick (SampleMatch& match)
{
    match.options.budgetSeconds = 0.01;
    match.options.stopAtDeadline = false;
    match.options.threads = 2;
}
} // namespace

// A match, from the panel or a file dropped on the strip, searches off the
// message thread, then sets the drum's sound and level as one undo step with
// a gesture per parameter it changed; Revert and undo put back exactly what
// was there, and Revert goes once the drum is changed by hand.
TEST_F (EditorTest, AMatchSetsTheDrumAsOneStepAndRevertPutsItBack)
{
    processor().loadKit (*findFactoryKit ("Dub Echo"));
    auto& history = processor().getEditHistory();
    std::vector<std::unique_ptr<GestureLog>> logs;
    for (auto* p : allParameters (processor()))
        logs.push_back (std::make_unique<GestureLog> (*p));

    // The IDs a hi-hat match may change; a change to any other parameter fails further down.
    juce::StringArray hiHatSound;
    for (int p = 0; p < numSoundParameters (describe (DrumId::hiHat)); ++p)
        hiHatSound.add (soundParameter (describe (DrumId::hiHat), p).id);

    auto& match = window().getSampleMatch (DrumId::hiHat);
    makeQuick (match);
    // Atomic, because progress is reported from the search's threads while the test reads the
    // counts on its own.
    std::atomic<int> searchSteps { 0 }, onMessageThread { 0 };
    match.options.progress = [&] (double)
    {
        ++searchSteps;
        onMessageThread += juce::MessageManager::getInstance()->isThisTheMessageThread() ? 1 : 0;
    };
    juce::StringArray problems;
    match.showMessage = [&] (const juce::String& title, const juce::String& text) { problems.add (title + text); };
    const auto hit = matchHit ("cbeeching__hat-light.wav");

    struct Case
    {
        const char* what;
        std::function<bool()> start;
    };

    const Case cases[] = {
        { "from the panel",
          [&]
          {
              // Here the drum is selected beforehand. The second case selects the kick first, so
              // that the drop itself has to bring up the hi-hat's panel.
              clickStrip (DrumId::hiHat);
              return match.start (hit);
          } },
        { "dropped on the strip",
          [&]
          {
              clickStrip (DrumId::kick);
              auto& strip = window().getStrip (DrumId::hiHat);
              if (! strip.isInterestedInFileDrag ({ hit.getFullPathName() }))
                  return false;
              strip.filesDropped ({ hit.getFullPathName() }, 10, 10);
              // filesDropped() returns nothing, so a busy match is the sign that the drop was
              // taken.
              return match.isBusy();
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto before = currentValues (processor().parameters);
        // Remembered per case, because each one leaves two steps behind: the match and its revert.
        const auto steps = history.getNumUndoSteps();
        for (auto& log : logs)
            log->begins = log->ends = log->changesOutside = 0;

        ASSERT_TRUE (c.start());
        EXPECT_TRUE (match.isBusy()) << "the search runs off the message thread";
        EXPECT_TRUE (match.progressBar.isVisible());
        EXPECT_TRUE (match.cancelButton.isVisible());
        EXPECT_FALSE (match.matchButton.isVisible());
        // Refused while the first runs, and without a message, as the check for problems below
        // shows.
        EXPECT_FALSE (match.start (hit)) << "one match at a time";
        EXPECT_EQ (window().getSelectedDrum(), DrumId::hiHat) << "a drop shows the drum's panel";
        ASSERT_TRUE (waitForMatch (match));
        EXPECT_GT (searchSteps.load(), 0);
        EXPECT_EQ (onMessageThread.load(), 0) << "the search runs off the message thread";
        EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");
        EXPECT_TRUE (match.matchButton.isVisible());
        EXPECT_FALSE (match.progressBar.isVisible());
        // The result names a distance in dB; its number depends on the search and is left open.
        EXPECT_TRUE (match.getResultText().endsWith (" dB")) << match.getResultText();

        // However many parameters the match sets, they have to go into the history together.
        EXPECT_EQ (history.getNumUndoSteps(), steps + 1) << "one undo step";
        const auto matched = currentValues (processor().parameters);
        int changed = 0;
        for (auto& log : logs)
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter&> (log->parameter).getParameterID();
            SCOPED_TRACE (id);
            if (juce::exactlyEqual (matched.at (id), before.at (id)))
            {
                EXPECT_EQ (log->begins, 0);
                continue;
            }
            ++changed;
            EXPECT_TRUE (hiHatSound.contains (id)) << "only the drum's sound and level";
            EXPECT_EQ (log->begins, 1);
            EXPECT_EQ (log->ends, 1);
            EXPECT_EQ (log->changesOutside, 0);
        }
        // Keeps the loop above from passing on a match that set next to nothing.
        EXPECT_GT (changed, 2);

        // Undo takes the match back in one step, redo puts it in again.
        ASSERT_TRUE (history.undo());
        // Whole maps are compared exactly, so a value that came back rounded would fail.
        EXPECT_EQ (currentValues (processor().parameters), before);
        ASSERT_TRUE (history.redo());
        EXPECT_EQ (currentValues (processor().parameters), matched);

        // After undo and redo the drum holds the matched sound again, so Revert must be on offer.
        ASSERT_TRUE (match.canRevert());
        window().updateHitLights();
        // Gives the message loop 150 ms, so that the panel can update the button before its
        // visibility is read.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (150);
        EXPECT_TRUE (match.revertButton.isVisible());
        match.revertButton.onClick();
        EXPECT_EQ (currentValues (processor().parameters), before) << "Revert restores exactly";
        // Reverting is a step of its own and does not take the match out of the history: one for
        // the match, one for the revert.
        EXPECT_EQ (history.getNumUndoSteps(), steps + 2);
        EXPECT_FALSE (match.canRevert());
        EXPECT_FALSE (match.revertButton.isVisible());
    }

    // Once the drum changes by hand, Revert goes.
    ASSERT_TRUE (match.start (hit));
    ASSERT_TRUE (waitForMatch (match));
    ASSERT_TRUE (match.canRevert());
    // The knob is set synchronously, so Revert has to be gone without any messages being pumped.
    knobsByParameter().at ("HIHAT_DECAY")->setValue (0.123, juce::sendNotificationSync);
    EXPECT_FALSE (match.canRevert());

    // And so does a new match, even one cancelled.
    ASSERT_TRUE (match.start (hit));
    ASSERT_TRUE (waitForMatch (match));
    ASSERT_TRUE (match.canRevert());
    ASSERT_TRUE (match.start (hit));
    // No messages run between start and cancel, so this also covers a search stopped right at its
    // beginning.
    match.cancel();
    ASSERT_TRUE (waitForMatch (match));
    EXPECT_FALSE (match.canRevert());
}

// Cancel stops the search promptly, and a file that holds no hit gives one
// message with the reader's reason; neither changes anything.
TEST_F (EditorTest, ACancelledMatchOrABadFileChangesNothing)
{
    auto& match = window().getSampleMatch (DrumId::tom);
    match.options.threads = 2;
    auto& history = processor().getEditHistory();
    juce::StringArray problems;
    match.showMessage = [&] (const juce::String& title, const juce::String& text)
    { problems.add (title + ": " + text); };

    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("brakka-editor-match", {}, false);
    ASSERT_TRUE (folder.createDirectory());
    // The extension is right and the content is not, so the file is accepted by start() and fails
    // when it is read.
    const auto notAudio = folder.getChildFile ("words.wav");
    ASSERT_TRUE (notAudio.replaceWithText ("not a hit at all"));
    // Refused for its extension, before any thread is started, so start() itself returns false.
    const auto text = folder.getChildFile ("hit.txt");
    ASSERT_TRUE (text.replaceWithText ("not a hit either"));

    struct Case
    {
        const char* what;
        juce::File file;
        bool cancel;
        // Whether start() accepts the file. A missing .wav is accepted as well, since that is
        // found out when the file is read.
        bool starts;
        const char* message; // the one message expected, or nullptr
    };

    const Case cases[] = {
        { "cancelled", matchHit ("menegass__noise-tom1.wav"), true, true, nullptr },
        { "not audio", notAudio, false, true, "words.wav" },
        { "not WAV or AIFF", text, false, false, "not a WAV or AIFF file" },
        { "missing", folder.getChildFile ("gone.wav"), false, true, "gone.wav" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        problems.clear();
        match.options.budgetSeconds = 30.0; // the default: long enough that only Cancel ends it
        const auto before = currentValues (processor().parameters);
        const auto steps = history.getNumUndoSteps();

        EXPECT_EQ (match.start (c.file), c.starts);
        if (c.cancel)
        {
            // Lets the search get under way, so that Cancel interrupts work and not just a
            // request.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
            match.cancelButton.onClick();
            EXPECT_TRUE (waitForMatch (match, 5000)) << "Cancel stops the search promptly";
        }
        // Returns at once where nothing was started or the cancelled search has already ended; for
        // the unreadable files it waits for their message.
        ASSERT_TRUE (waitForMatch (match));

        EXPECT_EQ (currentValues (processor().parameters), before);
        EXPECT_EQ (history.getNumUndoSteps(), steps);
        EXPECT_FALSE (match.canRevert());
        EXPECT_TRUE (match.getResultText().isEmpty());
        // Cancelling is the user's own wish and must not bring up a message. The others expect
        // exactly one, which names the file or the reason.
        if (c.message == nullptr)
            EXPECT_TRUE (problems.isEmpty()) << problems.joinIntoString ("\n");
        else
        {
            ASSERT_EQ (problems.size(), 1);
            EXPECT_TRUE (problems[0].contains (c.message)) << problems[0];
        }
    }

    folder.deleteRecursively();
}

// The audio thread keeps playing while a match searches and its result lands,
// without an allocation or a lock.
TEST_F (EditorTest, NothingAllocatesOnTheAudioThreadWhileTheEditorMatches)
{
    auto& p = processor();
    PlayingAudio audio (p);

    auto& match = window().getSampleMatch (DrumId::snare);
    makeQuick (match);
    const auto steps = p.getEditHistory().getNumUndoSteps();
    ASSERT_TRUE (match.start (matchHit ("walter-odington__garage-city-snare-snappy.wav")));
    // Kept and asserted after the audio has stopped, so the allocations are counted over the whole
    // run whatever the outcome.
    const auto finished = waitForMatch (match);
    // Reverted while the audio still plays, so both ways of setting many parameters at once fall
    // into the counted part.
    match.revert();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    const auto allocations = audio.stop();
    ASSERT_TRUE (finished);
    // Without this, a match that changed nothing would pass the allocation check for no good
    // reason.
    EXPECT_EQ (p.getEditHistory().getNumUndoSteps(), steps + 2) << "the match and its revert landed";
    EXPECT_GT (audio.blocks.load(), 20);
    EXPECT_EQ (allocations, 0) << "allocations on the audio thread";
}
#endif
