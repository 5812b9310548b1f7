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

/** How a parameter behaves towards hosts: as juce::AudioParameterFloat,
    juce::AudioParameterInt or juce::AudioParameterChoice. */
enum class ParameterKind
{
    real,
    whole,
    choice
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
};
} // namespace brakka
