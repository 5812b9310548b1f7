#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace brakka
{
/** A note's name, as the editor and hosts show it: middle C (60) is "C4". */
inline juce::String noteName (int note) { return juce::MidiMessage::getMidiNoteName (note, true, true, 4); }

/** A note number with its name: "36 (C2)". */
inline juce::String noteNumberAndName (int note) { return juce::String (note) + " (" + noteName (note) + ")"; }

/** Reads a note name: "C2", "F#2", "Db3", "c-1" (middle C, 60, is C4). */
inline std::optional<int> parseNoteName (const juce::String& text)
{
    static const int semitones[] = { 9, 11, 0, 2, 4, 5, 7 }; // A B C D E F G
    auto t = text.trim();

    if (t.length() < 2)
        return {};

    const auto letter = juce::CharacterFunctions::toUpperCase (t[0]);
    if (letter < 'A' || letter > 'G')
        return {};

    auto semitone = semitones[letter - 'A'];
    t = t.substring (1);

    if (t.startsWithChar ('#'))
    {
        ++semitone;
        t = t.substring (1);
    }
    else if (t.startsWithChar ('b'))
    {
        --semitone;
        t = t.substring (1);
    }

    if (t.isEmpty() || ! t.trimCharactersAtStart ("-").containsOnly ("0123456789") || t.length() > 3)
        return {};

    return (t.getIntValue() + 1) * 12 + semitone;
}

/** Reads a typed note: a number, a name, or both as shown ("36", "C2", "36 (C2)").
    Nothing for anything else. */
inline std::optional<int> parseNote (const juce::String& text)
{
    const auto t = text.trim();

    if (const auto named = parseNoteName (t))
        return named;

    const auto number = t.upToFirstOccurrenceOf ("(", false, false).trim();

    if (number.isEmpty() || number.length() > 4 || ! number.trimCharactersAtStart ("-").containsOnly ("0123456789"))
        return {};

    return number.getIntValue();
}
} // namespace brakka
