#include "StateSanitiser.h"

#include "Numbers.h"
#include "instrument/Parameters.h"

#include <map>
#include <vector>

namespace brakka
{
void sanitiseParameterXml (juce::XmlElement& root, juce::AudioProcessorValueTreeState& tree)
{
    static const juce::Identifier idAttribute { "id" }, valueAttribute { "value" };
    static const juce::String parameterTag { "PARAM" };

    // Every child is detached (the first each time, which costs one step) and
    // only those that name a parameter go back, in order: text, which a value
    // tree cannot hold, and unknown elements go. Where two children name the
    // same parameter the tree would bind the last, so only that one is kept.
    std::vector<std::unique_ptr<juce::XmlElement>> kept;
    std::map<juce::String, size_t> indexOfParameter;

    while (auto* first = root.getFirstChildElement())
    {
        root.removeChildElement (first, false);
        std::unique_ptr<juce::XmlElement> child (first);

        if (child->isTextElement())
            continue;

        const auto id = child->getStringAttribute (idAttribute);
        auto* parameter = tree.getParameter (id);

        if (parameter == nullptr)
            continue;

        // The tree binds any child that carries a parameter's id, whatever its
        // tag; under the tree's own tag it takes no name from outside.
        child->setTagName (parameterTag);
        child->deleteAllChildElements();

        if (child->hasAttribute (valueAttribute))
        {
            const auto& range = parameter->getNormalisableRange();
            double value = 0.0;

            if (parseFiniteNumber (child->getStringAttribute (valueAttribute), value))
                value = juce::jlimit ((double) range.start, (double) range.end, value);
            else
                value = (double) range.convertFrom0to1 (parameter->getValue());

            child->setAttribute (valueAttribute, value);
        }

        if (const auto found = indexOfParameter.find (id); found != indexOfParameter.end())
            kept[found->second].reset();

        indexOfParameter[id] = kept.size();
        kept.push_back (std::move (child));
    }

    // A state from before a drum existed names none of its parameters: the
    // drum stays silent there, as it was when the project was saved, and
    // chokes nothing.
    for (const auto& id : parametersZeroedForDrumsMissingFrom ([&] (const juce::String& name)
                                                               { return indexOfParameter.count (name) != 0; }))
    {
        auto child = std::make_unique<juce::XmlElement> (parameterTag);
        child->setAttribute (idAttribute, id);
        child->setAttribute (valueAttribute, 0.0);
        kept.push_back (std::move (child));
    }

    for (auto child = kept.rbegin(); child != kept.rend(); ++child)
        if (*child != nullptr)
            root.prependChildElement (child->release());
}
} // namespace brakka
