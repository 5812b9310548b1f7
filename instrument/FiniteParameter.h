#pragma once

#include "NoteNames.h"
#include "ParameterDeclaration.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <memory>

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
        note, // as juce::AudioParameterInt, over MIDI notes shown as "36 (C2)"
        choice // as juce::AudioParameterChoice
    };

    FiniteParameter (const juce::ParameterID& parameterId, const juce::String& parameterName,
                     juce::NormalisableRange<float> normalisableRange, float defaultValue, Kind parameterKind,
                     juce::StringArray choiceNames = {}, bool canBeAutomated = true, const juce::String& unitLabel = {})
        : juce::RangedAudioParameter (parameterId, parameterName,
                                      juce::AudioProcessorParameterWithIDAttributes().withLabel (unitLabel))
        , range (normalisableRange)
        , kind (parameterKind)
        , choices (std::move (choiceNames))
        , automatable (canBeAutomated)
        , value (defaultValue)
        , defaultNormalised (convertTo0to1 (defaultValue))
        , decimalPlaces (decimalPlacesFor (range.interval))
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
            case Kind::whole:
            case Kind::note:
                return (int) range.getRange().getLength() + 1;
            case Kind::choice:
                return choices.size();
            case Kind::real:
                break;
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

        if (kind == Kind::note)
            return noteNumberAndName ((int) v);

        if (kind == Kind::choice)
            return choices[(int) v];

        const juce::String text (v, decimalPlaces);
        return length > 0 ? text.substring (0, length) : text;
    }

    float getValueForText (const juce::String& text) const override
    {
        switch (kind)
        {
            case Kind::whole:
                return convertTo0to1 ((float) text.getIntValue());
            case Kind::note:
                return convertTo0to1 ((float) parseNote (text).value_or (juce::roundToInt (get())));
            case Kind::choice:
                return convertTo0to1 ((float) choices.indexOf (text));
            case Kind::real:
                break;
        }

        return convertTo0to1 (text.getFloatValue());
    }

    /** As juce::AudioParameterFloat: as many places as the interval has. */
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

private:
    const juce::NormalisableRange<float> range;
    const Kind kind;
    const juce::StringArray choices;
    const bool automatable;
    std::atomic<float> value;
    const float defaultNormalised;
    const int decimalPlaces;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FiniteParameter)
};

/** The parameter a declaration describes, with version hint 1. */
std::unique_ptr<juce::RangedAudioParameter> createParameter (const ParameterDeclaration& declaration);

/** The host-facing parameters, made from every declaration. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
} // namespace brakka
