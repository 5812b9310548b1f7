#include "FiniteParameter.h"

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
        0.0f, last,
        [] (float, float end, float v) { return juce::jlimit (0.0f, end, v * end); },
        [] (float, float end, float v) { return juce::jlimit (0.0f, 1.0f, v / end); },
        [] (float start, float end, float v) { return (float) juce::roundToInt (juce::jlimit (start, end, v)); }
    };
    range.interval = 1.0f;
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
                                                      FiniteParameter::Kind::whole, juce::StringArray(), d.automatable);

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

    return std::make_unique<FiniteParameter> (id, d.name,
                                              juce::NormalisableRange<float> (d.minimum, d.maximum, d.interval, d.skew),
                                              d.defaultValue, FiniteParameter::Kind::real, juce::StringArray(),
                                              d.automatable);
}
} // namespace brakka
