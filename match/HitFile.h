#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace brakka::match
{
/** One drum hit, mono at 48 kHz, read from a WAV or AIFF file. */
struct Hit
{
    std::vector<float> samples;
    double fileRate = 0.0;
    int fileChannels = 0;
    bool trimmed = false; // the file held more than one hit: only the first is kept
};

/** Reads the file with JUCE's audio formats, mixes it to mono and resamples it
    to 48 kHz. Returns false with one line saying why for a missing,
    unreadable, non-audio or silent file. A file holding several hits keeps the
    first, up to the next one's onset. */
bool loadHit (const juce::File& file, Hit& hit, juce::String& error);

/** Keeps the first hit: cuts where the envelope rises again, after the first
    peak, by a margin that a ringing drum does not make. Returns true if it cut. */
bool keepFirstHit (std::vector<float>& samples);
} // namespace brakka::match
