#pragma once

#include "KitDice.h"

#include <functional>

namespace brakka
{
/** How each drum's hit is rendered for export. */
struct HitSettings
{
    double sampleRate = 48000.0;
    int numChannels = 2;
    int blockSize = 512;
};

/** A hit's tail has died once the output stays below this level... */
inline constexpr float hitSilenceDecibels = -100.0f;
/** ...for this long, longer than any echo's gap, or once the instrument is idle. */
inline constexpr double hitQuietSeconds = 2.5;
/** No hit is longer than this. */
inline constexpr double maximumHitSeconds = 30.0;
/** A hit is held as long as the built-in grooves hold their notes (the wood
    block's envelope releases at the note-off). */
inline constexpr double hitNoteSeconds = 0.05;

/** The note that plays the drum with these values (its trigger note). */
int triggerNoteOf (const ParameterValues& values, DrumId drum);

/** Every note that plays the drum with these values: its notes kept at their
    distance from the trigger note, those moved past the MIDI range dropped. */
juce::Array<int> notesOf (const ParameterValues& values, DrumId drum);

/** The drum's hit at velocity 127 on its trigger note with these values, the
    other drums silent, through the global chain as the values set it, until
    its tail has died: the main output of a scratch processor, cut after the
    last sample above hitSilenceDecibels. The scratch processor's values are
    overwritten. */
juce::AudioBuffer<float> renderHit (const ParameterValues& values, DrumId drum, const HitSettings& settings,
                                    BrakkaAudioProcessor& scratch);

/** A drum's hit file: its output bus's name without spaces, ".wav". */
juce::String hitFileName (DrumId drum);

/** The SFZ that plays the hit files as the values play the drums: each file
    on each of its drum's notes (the toms tuned from their trigger note, every
    other drum at its own pitch), one-shot, the choke groups as groups that
    cut each other, and the drums' velocity curves. */
juce::String makeSfz (const ParameterValues& values, const juce::String& kitName);

/** Writes a 24-bit WAV of each drum's hit into the folder (made when missing),
    and <kitName>.sfz beside them. progress hears 0..1 as each drum is done
    and may return false to stop. Returns the files written, or none (with
    the error, and no file of this export left behind). */
juce::Array<juce::File> exportHits (const ParameterValues& values, const juce::String& kitName,
                                    const juce::File& folder, const HitSettings& settings,
                                    BrakkaAudioProcessor& scratch, juce::String& error,
                                    const std::function<bool (double)>& progress = {});
} // namespace brakka
