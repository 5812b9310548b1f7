/*
 * Remembers the current kit by its name and by the values it stands for, so that the live
 * parameters can be compared with them. Loading sets both and then moves the parameters; restoring
 * sets both for values already in the tree and moves nothing. Name and values change together
 * under one lock.
 */
#include "CurrentKit.h"

namespace brakka
{
CurrentKit::CurrentKit()
{
    // A new instance plays the parameters' defaults, which is the first factory kit.
    if (! getFactoryKits().empty())
        name = getFactoryKits().front().name;
}

void CurrentKit::load (const Kit& kit, juce::AudioProcessorValueTreeState& tree)
{
    const auto values = resolveKitValues (kit, tree);

    {
        // The lock covers only these two assignments. It is released before the parameters move,
        // because setValueNotifyingHost calls listeners, and one that waits on another thread
        // needing this lock would never return.
        const juce::ScopedLock sl (lock);
        name = kit.name;
        loadedValues = values;
    }

    for (auto* p : tree.processor.getParameters())
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (param == nullptr)
            continue;

        const auto found = values.find (param->getParameterID());
        if (found == values.end())
            continue;

        param->beginChangeGesture();
        param->setValueNotifyingHost (param->convertTo0to1 (found->second));
        param->endChangeGesture();
    }
}

juce::String CurrentKit::getName() const
{
    const juce::ScopedLock sl (lock);
    return name;
}

bool CurrentKit::isModified (const juce::AudioProcessorValueTreeState& tree) const
{
    const juce::ScopedLock sl (lock);

    // Exact comparison works because the stored values came out of the same convertFrom0to1. With
    // no stored values the loop is empty and the answer is false.
    for (const auto& [id, value] : loadedValues)
        if (auto* param = tree.getParameter (id))
            if (! juce::exactlyEqual (param->convertFrom0to1 (param->getValue()), value))
                return true;

    return false;
}

void CurrentKit::addToState (juce::XmlElement& stateRoot) const
{
    stateRoot.setAttribute (stateVersionAttribute, stateVersion);

    if (const auto current = getName(); current.isNotEmpty())
        stateRoot.setAttribute (kitNameAttribute, current);
}

juce::String CurrentKit::takeKitNameFromState (juce::XmlElement& stateRoot)
{
    const auto kitName = stateRoot.getStringAttribute (kitNameAttribute).trim();
    stateRoot.removeAttribute (kitNameAttribute);
    stateRoot.removeAttribute (stateVersionAttribute);
    return kitName;
}

void CurrentKit::nameCurrentValues (const juce::String& kitName, const juce::AudioProcessorValueTreeState& tree)
{
    // Captured before locking, so the walk over the parameters does not hold up other users of the
    // lock.
    auto values = captureKit (tree, kitName).values;

    const juce::ScopedLock sl (lock);
    name = kitName;
    loadedValues = std::move (values);
}

void CurrentKit::restored (const juce::String& kitName, const juce::AudioProcessorValueTreeState& tree)
{
    const auto* factory = findFactoryKit (kitName);

    if (factory == nullptr)
    {
        nameCurrentValues (kitName, tree);
        return;
    }

    auto values = resolveKitValues (*factory, tree);

    const juce::ScopedLock sl (lock);
    name = factory->name;
    loadedValues = std::move (values);
}
} // namespace brakka
