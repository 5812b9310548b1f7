#pragma once

#include "Kits.h"

namespace brakka
{
inline constexpr const char* kitFileExtension = ".brakkakit";

/** The kit file format this build writes. A file of a higher major version is
    refused; a higher minor version only adds what an older reader may ignore. */
inline constexpr int kitFormatMajor = 1;
// Minor 1 added the drums after the first four.
inline constexpr int kitFormatMinor = 1;

/** The kit as the text of a .brakkakit file: one element per value, each value
    written with as few digits as read back to the same number. */
juce::String kitToXmlText (const Kit& kit);

/** Reads a kit from the text of a kit file. Only values of parameters in the
    tree are kept: clamped into their range, while values that are not numbers
    and unknown elements or attributes are skipped. Returns false with a reason
    when the text is not a kit this build can read; the kit is then untouched. */
bool parseKitText (const char* text, size_t numBytes, const juce::AudioProcessorValueTreeState& tree, Kit& kit,
                   juce::String& whyRefused);

/** Reads a kit file (refusing one larger than 1 MiB before reading it). A kit
    without a name is named after its file. */
bool readKitFile (const juce::File& file, const juce::AudioProcessorValueTreeState& tree, Kit& kit,
                  juce::String& whyRefused);

/** Writes the kit to a temporary file next to the target and then moves it over
    the target, so a failed write leaves any old file as it was. */
bool writeKitFile (const juce::File& file, const Kit& kit, juce::String& whyFailed);
} // namespace brakka
