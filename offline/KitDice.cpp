#include "KitDice.h"

#include "OfflineRender.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstdint>

namespace brakka
{
namespace
{
// Each parameter draws from its own stream, made from the seed, the attempt
// and its place in the layout, so a drum's throw and the whole kit's throw
// with one seed give that drum the same sound, and a parameter added later
// changes no other parameter's draw.
juce::int64 streamSeed (juce::int64 seed, int attempt, int index) noexcept
{
    const auto stream = static_cast<std::uint64_t> (attempt) * 65536u + static_cast<std::uint64_t> (index) + 1u;
    auto z = static_cast<std::uint64_t> (seed) + std::uint64_t { 0x9e3779b97f4a7c15u } * stream;
    z = (z ^ (z >> 30)) * std::uint64_t { 0xbf58476d1ce4e5b9u };
    z = (z ^ (z >> 27)) * std::uint64_t { 0x94d049bb133111ebu };
    return (juce::int64) (z ^ (z >> 31));
}

const juce::RangedAudioParameter* parameterOf (const juce::AudioProcessorValueTreeState& tree, const char* id)
{
    return tree.getParameter (id);
}

// A value moved down onto its parameter's steps (never up), kept at or above low.
float snapDown (const juce::RangedAudioParameter& param, float value, float low)
{
    const auto& range = param.getNormalisableRange();
    auto snapped = range.snapToLegalValue (value);

    if (snapped > value && range.interval > 0.0f)
        snapped = range.snapToLegalValue (snapped - range.interval);

    return juce::jmax (low, snapped);
}

// Brings every drawn drum's level down by the gain, none below its dice range.
// Returns false when none could move.
bool lowerLevels (ParameterValues& values, std::optional<DrumId> drum, float gain,
                  const juce::AudioProcessorValueTreeState& tree)
{
    bool moved = false;

    for (auto d : allDrums)
    {
        if (drum.has_value() && *drum != d)
            continue;

        const auto& declaration = describe (d).parameters[describe (d).levelParameter];
        const auto* param = parameterOf (tree, declaration.id);
        const auto found = values.find (declaration.id);

        if (param == nullptr || found == values.end() || ! declaration.dice.isDrawn())
            continue;

        const auto lowered = snapDown (*param, found->second * gain, declaration.dice.low);
        moved = moved || lowered < found->second;
        found->second = lowered;
    }

    return moved;
}

const juce::MidiMessageSequence& hardFullGroove()
{
    static const auto groove = withVelocity (makeFullGroove(), 127);
    return groove;
}
} // namespace

bool isDrawnBy (const ParameterEntry& entry, std::optional<DrumId> drum) noexcept
{
    if (! entry.declaration->dice.isDrawn())
        return false;

    return drum.has_value() ? entry.drum == drum : true;
}

ParameterValues drawValues (const ParameterValues& current, std::optional<DrumId> drum, juce::int64 seed,
                            const juce::AudioProcessorValueTreeState& tree, int attempt)
{
    auto values = current;

    for (const auto& entry : allParameterEntries())
    {
        if (! isDrawnBy (entry, drum))
            continue;

        const auto* param = parameterOf (tree, entry.declaration->id);
        if (param == nullptr)
            continue;

        // Evenly in the normalised space, which follows the parameter's skew.
        const auto& dice = entry.declaration->dice;
        const auto from = param->convertTo0to1 (dice.low);
        const auto to = param->convertTo0to1 (dice.high);
        juce::Random random (streamSeed (seed, attempt, entry.index));
        const auto normalised = from + (to - from) * (float) random.nextDouble();
        const auto value = param->getNormalisableRange().snapToLegalValue (param->convertFrom0to1 (normalised));

        values[entry.declaration->id] = juce::jlimit (dice.low, dice.high, value);
    }

    return values;
}

ParameterValues throwDice (const ParameterValues& current, std::optional<DrumId> drum, juce::int64 seed,
                           BrakkaAudioProcessor& scratch, float limitDecibels)
{
    constexpr int maxAttempts = 8, maxPasses = 4;
    const auto limit = juce::Decibels::decibelsToGain (limitDecibels);

    for (int attempt = 0; attempt < maxAttempts; ++attempt)
    {
        auto values = drawValues (current, drum, seed, scratch.parameters, attempt);

        for (int pass = 0; pass < maxPasses; ++pass)
        {
            const auto peak = peakOnFullGroove (values, scratch);

            if (peak <= limit)
                return values;

            if (! std::isfinite (peak))
                break;

            // A little further than the peak asks: the drums' own limiters and
            // saturation do not follow the levels one to one.
            if (! lowerLevels (values, drum, 0.97f * limit / peak, scratch.parameters))
                break;
        }
    }

    // No draw from this seed stays under the limit: the kit stays as it was.
    return current;
}

void setValuesDirectly (BrakkaAudioProcessor& processor, const ParameterValues& values)
{
    for (auto* p : processor.getParameters())
        if (auto* param = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (const auto found = values.find (param->getParameterID()); found != values.end())
                param->setValueNotifyingHost (param->convertTo0to1 (found->second));
}

ParameterValues currentValues (const juce::AudioProcessorValueTreeState& tree)
{
    ParameterValues values;

    for (auto* p : tree.processor.getParameters())
        if (auto* param = dynamic_cast<juce::RangedAudioParameter*> (p))
            values[param->getParameterID()] = param->convertFrom0to1 (param->getValue());

    return values;
}

float peakOnFullGroove (const ParameterValues& values, BrakkaAudioProcessor& scratch)
{
    setValuesDirectly (scratch, values);

    RenderSettings settings;
    settings.sampleRate = 48000.0;
    settings.tailSeconds = 1.0;
    const auto audio = renderOffline (scratch, hardFullGroove(), settings);

    float peak = 0.0f;
    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        peak = juce::jmax (peak, audio.getMagnitude (ch, 0, audio.getNumSamples()));

    return peak;
}
} // namespace brakka
