/*
 * Repairs parameter values in a saved XML tree, in place, before the tree is loaded.
 * parseFiniteNumber decides whether a value's text is usable. sanitiseParameterXml then writes
 * back either that number clamped into range or the parameter's present value.
 */
#include "StateSanitiser.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace brakka
{
bool parseFiniteNumber (const juce::String& text, double& result)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return false;

    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    // strtod reports overflow through errno but never clears it, so a stale ERANGE would refuse a
    // good number.
    errno = 0;
    const auto value = std::strtod (utf8.c_str(), &end);

    if (end == utf8.c_str() || *end != '\0' || errno == ERANGE || ! std::isfinite (value))
        return false;

    result = value;
    return true;
}

void sanitiseParameterXml (juce::XmlElement& root, juce::AudioProcessorValueTreeState& tree)
{
    static const juce::Identifier idAttribute { "id" }, valueAttribute { "value" };

    for (auto* child : root.getChildIterator())
    {
        if (! child->hasTagName ("PARAM"))
            continue;

        auto* parameter = tree.getParameter (child->getStringAttribute (idAttribute));

        // Unknown ids and children without a value stay as they are.
        if (parameter == nullptr || ! child->hasAttribute (valueAttribute))
            continue;

        const auto& range = parameter->getNormalisableRange();
        double value = 0.0;

        if (parseFiniteNumber (child->getStringAttribute (valueAttribute), value))
            value = juce::jlimit ((double) range.start, (double) range.end, value);
        else
            value = (double) range.convertFrom0to1 (parameter->getValue());

        child->setAttribute (valueAttribute, value);
    }
}
} // namespace brakka
