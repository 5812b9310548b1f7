#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace brakka
{
/** Every colour the editor draws with. The drums add their own colour (from
    their description) as the accent of their strip, panel, knobs and light. */
namespace palette
{
inline const juce::Colour background { 0xff15171b }; // the window
inline const juce::Colour surface { 0xff1e2127 }; // strips and panels
inline const juce::Colour raised { 0xff2a2e36 }; // buttons, pads, knob bodies
inline const juce::Colour outline { 0xff363b45 };
inline const juce::Colour track { 0xff3a3f4a }; // a knob's unlit arc
inline const juce::Colour text { 0xffe9eaee };
inline const juce::Colour dimText { 0xff8c93a1 };
inline const juce::Colour accent { 0xffd8dde6 }; // the global chain's knobs, focus
} // namespace palette

/** The one type scale: every text of the editor uses one of these heights. */
namespace type
{
inline constexpr float brand = 24.0f;
inline constexpr float title = 19.0f;
inline constexpr float name = 15.0f;
inline constexpr float caption = 14.0f;
inline constexpr float small = 12.5f;

inline juce::Font plain (float height) { return juce::Font (juce::FontOptions (height)); }
inline juce::Font bold (float height) { return juce::Font (juce::FontOptions (height, juce::Font::bold)); }
} // namespace type

/** The editor's face: a dark theme, knobs with a value arc from their minimum
    and a tick at their default, flat rounded buttons. Set once on the editor;
    every child inherits it. */
class BrakkaLook final : public juce::LookAndFeel_V4
{
public:
    BrakkaLook();

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

    juce::Font getPopupMenuFont() override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;
};
} // namespace brakka
