/*
 * Turns parameter values into the text a knob shows, and typed text back into values. Notes are
 * written as names, other values as the parameter's own text with the unit symbol added.
 * parseValue goes the other way, reducing note names and units to a plain number before the
 * parameter converts it.
 */
#include "ValueText.h"

#include "instrument/NoteNames.h"
#include "state/Numbers.h"

namespace brakka
{
namespace
{
juce::String withUnit (const juce::String& number, Unit unit)
{
    const juce::String suffix (unitSymbol (unit));
    return suffix.isEmpty() ? number : number + " " + suffix;
}
} // namespace

juce::String formatValue (const juce::RangedAudioParameter& parameter, Unit unit)
{
    if (unit == Unit::note)
        return formatValue (parameter, unit, parameter.convertFrom0to1 (parameter.getValue()));

    return withUnit (parameter.getCurrentValueAsText(), unit);
}

juce::String formatValue (const juce::RangedAudioParameter& parameter, Unit unit, float value)
{
    if (unit == Unit::note)
        return noteName (juce::roundToInt (value));

    return withUnit (parameter.getText (parameter.convertTo0to1 (value), 0), unit);
}

std::optional<float> parseValue (const juce::RangedAudioParameter& parameter, Unit unit, const juce::String& text)
{
    auto t = text.trim();

    // Text that is not a note name stays as it is and is tried as a number below.
    if (unit == Unit::note)
        if (const auto note = parseNoteName (t))
            t = juce::String (*note);

    if (unit == Unit::noteNumber)
        if (const auto note = parseNote (t))
            t = juce::String (*note);

    const juce::String suffix (unitSymbol (unit));
    if (suffix.isNotEmpty() && t.endsWithIgnoreCase (suffix))
        t = t.dropLastCharacters (suffix.length()).trim();

    // Only a whole, finite number gets as far as the parameter's own conversion,
    // which would read anything else as 0.
    double number = 0.0;
    if (! parseFiniteNumber (t, number))
        return {};

    const auto& range = parameter.getNormalisableRange();
    // Clamped before the conversion: in a range of 0 to 1, a typed 5 is passed on as 1.
    // getValueForText answers in 0 to 1, hence the conversion back.
    const auto clamped = juce::jlimit ((double) range.start, (double) range.end, number);
    return parameter.convertFrom0to1 (parameter.getValueForText (juce::String (clamped, 6)));
}
} // namespace brakka
