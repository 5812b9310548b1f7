#pragma once

namespace brakka
{
/** The unit a value is shown in. The number itself, and its precision, come
    from the parameter's own text conversion. */
enum class Unit
{
    none,
    seconds,
    decibels,
    hertz,
    radians,
    note, // a MIDI note number, shown by name ("C2"; middle C is C4)
    noteNumber // a MIDI note number, shown as number and name ("36 (C2)")
};

/** The symbol a value in this unit is shown with ("Hz"), or an empty string.
    The editor writes it after the number, and hosts read it as the
    parameter's label (the LV2 names its unit from it). */
constexpr const char* unitSymbol (Unit unit) noexcept
{
    switch (unit)
    {
        case Unit::seconds:
            return "s";
        case Unit::decibels:
            return "dB";
        case Unit::hertz:
            return "Hz";
        case Unit::radians:
            return "rad";
        case Unit::none:
        case Unit::note:
        case Unit::noteNumber:
            break;
    }

    return "";
}

/** How a parameter behaves towards hosts: as juce::AudioParameterFloat,
    juce::AudioParameterInt or juce::AudioParameterChoice. */
enum class ParameterKind
{
    real,
    whole,
    choice
};

/** The values a throw of the dice may give a parameter, in its own units,
    drawn evenly in its normalised space so that a skewed range keeps its feel.
    Empty, as it is unless a declaration sets it, means the dice leave the
    parameter as it is: playing controls and settings are never drawn. */
struct DiceRange
{
    float low = 0.0f, high = 0.0f;

    constexpr bool isDrawn() const noexcept { return high > low; }
};

/** Everything about one parameter, in one place: the layout, the saved state,
    kit files, the editor's knob and the tests all read it from here. Values
    are in the parameter's own units. */
struct ParameterDeclaration
{
    const char* id;
    const char* name; // what hosts show, beginning with the drum's or section's name
    float minimum, maximum, interval, skew;
    float defaultValue;
    Unit unit;
    const char* caption; // the editor's short label under the knob
    ParameterKind kind = ParameterKind::real;
    const char* const* choices = nullptr; // a choice's names, as many as maximum + 1
    bool automatable = true;
    bool inKits = true; // false for the plug-in's own settings, which no kit changes
    bool morphs = true; // Kit Morph blends it from kit A to kit B: false for how a drum is played
    DiceRange dice {};
};

/** The declaration with the range the dice draw it from. */
constexpr ParameterDeclaration drawnFrom (float low, float high, ParameterDeclaration declaration) noexcept
{
    declaration.dice = { low, high };
    return declaration;
}
} // namespace brakka
