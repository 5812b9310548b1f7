#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace brakka
{
struct RenderSettings
{
    double sampleRate = 48000.0;
    int blockSize = 512;
    int numChannels = 2;
    double lengthSeconds = -1.0; // below 0: the length of the MIDI sequence
    double tailSeconds = 2.0;
    bool everyBus = false; // return the channels of every enabled output bus, main first
};

/** Two bars at 120 BPM: kick on the beats, snare on 2 and 4, 16th hi-hats,
    and the wood block once a bar. Timestamps are in seconds. */
juce::MidiMessageSequence makeDemoGroove (int bars = 2, double bpm = 120.0);

/** The built-in groove for the whole kit: four bars that play every drum. */
juce::MidiMessageSequence makeFullGroove (double bpm = 120.0);

/** Denser playing than either: four bars in which every drum plays several
    times a bar, many of them together (kick on the eighths, hats on the
    sixteenths, crash and ride over them, a tom run in every bar). */
juce::MidiMessageSequence makeDenseGroove (double bpm = 120.0);

/** The sequence with every note-on at that velocity (1 to 127). */
juce::MidiMessageSequence withVelocity (const juce::MidiMessageSequence& sequence, int velocity);

/** Reads every track of a standard MIDI file into one sequence timed in seconds.
    Returns false with a message for a missing or unreadable file. */
bool loadMidiFile (const juce::File& file, juce::MidiMessageSequence& result, juce::String& error);

/** Plays the sequence through a prepared-on-the-spot processor, block by block,
    and returns the rendered audio. progress is called with 0..1 now and then. */
juce::AudioBuffer<float> renderOffline (juce::AudioProcessor& processor, const juce::MidiMessageSequence& sequence,
                                        const RenderSettings& settings,
                                        const std::function<void (double)>& progress = {});

/** Lets a plug-in take the values set on its parameters before a render:
    prepares it as renderOffline will, plays one silent block, and releases it.
    An LV2 hears of a value only while it runs (in a patch message or its
    control port), after its preparation, and would glide to it from where it
    was prepared; a DAW runs its plug-ins before playing, and so does this. In
    process and through the VST3 the values are in before the preparation
    anyway, and renderOffline's own preparation starts everything afresh. */
void deliverParameterValues (juce::AudioProcessor& processor, const RenderSettings& settings);

/** Prepares the processor for an offline render with these settings (layout,
    rate, block size, non-realtime), as renderOffline does. */
void prepareForRender (juce::AudioProcessor& processor, const RenderSettings& settings);

/** Writes a WAV, 32-bit float or (bitsPerSample 16 or 24) integer PCM. The
    file appears only once it is complete. */
bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                   juce::String& error, int bitsPerSample = 32);
} // namespace brakka
