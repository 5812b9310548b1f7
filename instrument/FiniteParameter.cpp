#include "FiniteParameter.h"
#include "Parameters.h"

namespace brakka
{
namespace
{
// juce::AudioParameterInt's range: clamped linear, snapped to whole numbers.
juce::NormalisableRange<float> wholeRange (float minimum, float maximum)
{
    juce::NormalisableRange<float> range {
        minimum, maximum,
        [] (float start, float end, float v) { return juce::jlimit (start, end, v * (end - start) + start); },
        [] (float start, float end, float v) { return juce::jlimit (0.0f, 1.0f, (v - start) / (end - start)); },
        [] (float start, float end, float v) { return (float) juce::roundToInt (juce::jlimit (start, end, v)); }
    };
    range.interval = 1.0f;
    return range;
}

// juce::AudioParameterChoice's range, over the indices of the choices.
juce::NormalisableRange<float> choiceRange (float last)
{
    juce::NormalisableRange<float> range {
        0.0f, last, [] (float, float end, float v) { return juce::jlimit (0.0f, end, v * end); },
        [] (float, float end, float v) { return juce::jlimit (0.0f, 1.0f, v / end); },
        [] (float start, float end, float v) { return (float) juce::roundToInt (juce::jlimit (start, end, v)); }
    };
    range.interval = 1.0f;
    return range;
}

// juce::AudioParameterFloat's range, snapped to the nearest float of the
// step's decimal text: a skewed range's round trip through 0..1 can land a
// float step off it (0.3 coming back as 0.29999998), and a value saved must
// restore exactly, through the parameter and through its tree alike.
juce::NormalisableRange<float> realRange (float minimum, float maximum, float interval, float skew)
{
    const juce::NormalisableRange<float> plain (minimum, maximum, interval, skew);
    const auto places = FiniteParameter::decimalPlacesFor (interval);
    const auto scale = std::pow (10.0, places);

    const auto snap = [plain, places, scale] (float v)
    {
        auto snapped = plain.snapToLegalValue (v);

        if (places > 0 && places < 7)
            snapped = (float) (std::round ((double) snapped * scale) / scale);

        return juce::jlimit (plain.start, plain.end, snapped);
    };

    // Snapped on the way from 0..1 too: JUCE's value tree takes a parameter's
    // default that way, unsnapped, and would otherwise hold it a step off.
    juce::NormalisableRange<float> range { minimum, maximum,
                                           [plain, snap] (float, float, float proportion)
                                           { return snap (plain.convertFrom0to1 (proportion)); },
                                           [plain] (float, float, float v) { return plain.convertTo0to1 (v); },
                                           [snap] (float, float, float v) { return snap (v); } };
    range.interval = interval;
    range.skew = skew;
    return range;
}
} // namespace

std::unique_ptr<juce::RangedAudioParameter> createParameter (const ParameterDeclaration& d)
{
    const juce::ParameterID id { d.id, 1 };

    switch (d.kind)
    {
        case ParameterKind::whole:
            return std::make_unique<FiniteParameter> (id, d.name, wholeRange (d.minimum, d.maximum), d.defaultValue,
                                                      d.unit == Unit::noteNumber ? FiniteParameter::Kind::note
                                                                                 : FiniteParameter::Kind::whole,
                                                      juce::StringArray(), d.automatable, unitSymbol (d.unit));

        case ParameterKind::choice:
        {
            juce::StringArray names;
            for (int i = 0; i <= (int) d.maximum; ++i)
                names.add (d.choices[i]);

            return std::make_unique<FiniteParameter> (id, d.name, choiceRange (d.maximum), d.defaultValue,
                                                      FiniteParameter::Kind::choice, names, d.automatable);
        }

        case ParameterKind::real:
            break;
    }

    return std::make_unique<FiniteParameter> (id, d.name, realRange (d.minimum, d.maximum, d.interval, d.skew),
                                              d.defaultValue, FiniteParameter::Kind::real, juce::StringArray(),
                                              d.automatable, unitSymbol (d.unit));
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& e : allParameterEntries())
        layout.add (createParameter (*e.declaration));

    return layout;
}
} // namespace brakka
