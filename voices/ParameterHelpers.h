#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <memory>
#include <vector>

using ParameterList = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

namespace brakka
{
/** A parameter that refuses a value that is not a finite number, wherever it
    comes from (a host, automation, a typed value), so that neither the value
    nor its text nor anything reading it ever sees a NaN or an infinity. It
    otherwise behaves as juce::AudioParameterFloat does (for an interval given)
    or juce::AudioParameterInt does (for whole numbers): the same range, steps,
    texts and typed values, so hosts see the same parameter. */
class FiniteParameter final : public juce::RangedAudioParameter
{
public:
    enum class Kind
    {
        real, // as juce::AudioParameterFloat
        whole, // as juce::AudioParameterInt
        choice // as juce::AudioParameterChoice
    };

    FiniteParameter (const juce::ParameterID& parameterId, const juce::String& parameterName,
                     juce::NormalisableRange<float> normalisableRange, float defaultValue, Kind parameterKind,
                     juce::StringArray choiceNames = {}, bool canBeAutomated = true)
        : juce::RangedAudioParameter (parameterId, parameterName),
          range (normalisableRange),
          kind (parameterKind),
          choices (std::move (choiceNames)),
          automatable (canBeAutomated),
          value (defaultValue),
          defaultNormalised (convertTo0to1 (defaultValue)),
          decimalPlaces (decimalPlacesFor (range.interval))
    {
    }

    /** The value in the parameter's own units. */
    float get() const noexcept { return value.load (std::memory_order_relaxed); }

    Kind getKind() const noexcept { return kind; }

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    float getValue() const override { return convertTo0to1 (get()); }

    void setValue (float newValue) override
    {
        if (std::isfinite (newValue))
            value.store (convertFrom0to1 (newValue), std::memory_order_relaxed);
    }

    float getDefaultValue() const override { return defaultNormalised; }

    int getNumSteps() const override
    {
        switch (kind)
        {
            case Kind::whole:  return (int) range.getRange().getLength() + 1;
            case Kind::choice: return choices.size();
            case Kind::real:   break;
        }

        return juce::AudioProcessorParameterWithID::getNumSteps();
    }

    bool isDiscrete() const override { return kind == Kind::choice; }
    bool isAutomatable() const override { return automatable; }

    /** The choices' names, for a choice. */
    const juce::StringArray& getChoices() const noexcept { return choices; }

    juce::String getText (float normalised, int length) const override
    {
        // A host may ask for the text of a value it was refused: it gets the current one's.
        const auto v = convertFrom0to1 (std::isfinite (normalised) ? normalised : getValue());

        if (kind == Kind::whole)
            return juce::String ((int) v);

        if (kind == Kind::choice)
            return choices[(int) v];

        const juce::String text (v, decimalPlaces);
        return length > 0 ? text.substring (0, length) : text;
    }

    float getValueForText (const juce::String& text) const override
    {
        switch (kind)
        {
            case Kind::whole:  return convertTo0to1 ((float) text.getIntValue());
            case Kind::choice: return convertTo0to1 ((float) choices.indexOf (text));
            case Kind::real:   break;
        }

        return convertTo0to1 (text.getFloatValue());
    }

private:
    // As juce::AudioParameterFloat: as many places as the interval has.
    static int decimalPlacesFor (float interval)
    {
        int places = 7;

        if (! juce::approximatelyEqual (interval, 0.0f))
        {
            if (juce::approximatelyEqual (std::abs (interval - std::floor (interval)), 0.0f))
                return 0;

            auto v = std::abs (juce::roundToInt (interval * std::pow (10, places)));

            while ((v % 10) == 0 && places > 0)
            {
                --places;
                v /= 10;
            }
        }

        return places;
    }

    const juce::NormalisableRange<float> range;
    const Kind kind;
    const juce::StringArray choices;
    const bool automatable;
    std::atomic<float> value;
    const float defaultNormalised;
    const int decimalPlaces;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FiniteParameter)
};

/** A float parameter with version hint 1 and a range of (min, max, interval, skew). */
inline std::unique_ptr<juce::RangedAudioParameter> makeFloatParameter (const char* id, const char* name,
                                                                       float min, float max, float interval,
                                                                       float skew, float defaultValue)
{
    return std::make_unique<FiniteParameter> (juce::ParameterID { id, 1 }, name,
                                              juce::NormalisableRange<float> (min, max, interval, skew),
                                              defaultValue, FiniteParameter::Kind::real);
}

/** A whole-number parameter with version hint 1, as juce::AudioParameterInt. */
inline std::unique_ptr<juce::RangedAudioParameter> makeIntParameter (const char* id, const char* name,
                                                                     int min, int max, int defaultValue)
{
    // juce::AudioParameterInt's range: clamped linear, snapped to whole numbers.
    juce::NormalisableRange<float> range {
        (float) min, (float) max,
        [] (float start, float end, float v) { return juce::jlimit (start, end, v * (end - start) + start); },
        [] (float start, float end, float v) { return juce::jlimit (0.0f, 1.0f, (v - start) / (end - start)); },
        [] (float start, float end, float v) { return (float) juce::roundToInt (juce::jlimit (start, end, v)); }
    };
    range.interval = 1.0f;
    return std::make_unique<FiniteParameter> (juce::ParameterID { id, 1 }, name, range, (float) defaultValue,
                                              FiniteParameter::Kind::whole);
}

/** The tree's atomic for an ID, looked up once so the audio thread never searches by string. */
inline std::atomic<float>& rawParameter (juce::AudioProcessorValueTreeState& tree, const char* id)
{
    auto* p = tree.getRawParameterValue (id);
    jassert (p != nullptr);
    return *p;
}

/** Frequency of a MIDI note in equal temperament with A4 = 440 Hz, computed in double. */
inline float noteToHz (int note) noexcept
{
    return (float) (440.0 * std::pow (2.0, (note - 69) / 12.0));
}

/** A choice of names, as juce::AudioParameterChoice; a setting rather than a
    sound control is not automatable. */
inline std::unique_ptr<juce::RangedAudioParameter> makeChoiceParameter (const char* id, const char* name,
                                                                        juce::StringArray choices, int defaultIndex,
                                                                        bool automatable)
{
    juce::NormalisableRange<float> range {
        0.0f, (float) choices.size() - 1.0f,
        [] (float, float end, float v) { return juce::jlimit (0.0f, end, v * end); },
        [] (float, float end, float v) { return juce::jlimit (0.0f, 1.0f, v / end); },
        [] (float start, float end, float v) { return (float) juce::roundToInt (juce::jlimit (start, end, v)); }
    };
    range.interval = 1.0f;
    return std::make_unique<FiniteParameter> (juce::ParameterID { id, 1 }, name, range, (float) defaultIndex,
                                              FiniteParameter::Kind::choice, std::move (choices), automatable);
}
} // namespace brakka
