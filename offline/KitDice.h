#pragma once

#include "instrument/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <optional>

namespace brakka
{
class BrakkaAudioProcessor;

/** Parameter values by ID, each in the parameter's own units. */
using ParameterValues = std::map<juce::String, float>;

/** The loudest a throw of the dice lets the whole kit's groove peak, every
    note played at full velocity. Below full scale, for the rates and block
    sizes the check does not render. */
inline constexpr float dicePeakLimitDecibels = -1.0f;

/** What a throw of the dice draws: one drum's sound (drum given) or every
    drum's and the global chain's. Only parameters that declare a dice range
    are ever drawn. */
bool isDrawnBy (const ParameterEntry& entry, std::optional<DrumId> drum) noexcept;

/** The values with every parameter in the throw's scope drawn from its dice
    range, from the seed alone; every other value as it was. attempt picks
    another draw from the same seed. The tree gives the parameters' ranges. */
ParameterValues drawValues (const ParameterValues& current, std::optional<DrumId> drum, juce::int64 seed,
                            const juce::AudioProcessorValueTreeState& tree, int attempt = 0);

/** A throw of the dice: drawValues, then the whole kit's groove played hard
    (every note at velocity 127, 48 kHz) on the scratch processor. While it
    peaks above the limit (dicePeakLimitDecibels unless told), the drawn drums' levels come down
    together, never below their dice ranges; when that is not enough, the
    dice are thrown again from the same seed. The same values and seed always
    give the same result. Renders take a moment: keep it off the message
    thread. The scratch processor's values are overwritten. */
ParameterValues throwDice (const ParameterValues& current, std::optional<DrumId> drum, juce::int64 seed,
                           BrakkaAudioProcessor& scratch, float limitDecibels = dicePeakLimitDecibels);

/** Sets every parameter the values name on a processor no host watches, with
    no gestures (for scratch processors). */
void setValuesDirectly (BrakkaAudioProcessor& processor, const ParameterValues& values);

/** Every parameter's value in its own units (kit parameters and settings alike). */
ParameterValues currentValues (const juce::AudioProcessorValueTreeState& tree);

/** The sample peak (linear) of the whole kit's groove with every note at
    velocity 127, rendered at 48 kHz in stereo with these values. */
float peakOnFullGroove (const ParameterValues& values, BrakkaAudioProcessor& scratch);
} // namespace brakka
