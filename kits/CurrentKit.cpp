/*
 * Keeps a record of the last kit (name, origin and the values it set) beside the parameter tree,
 * and compares the two to tell whether anything has changed since. Loading a kit writes both the
 * record and the parameters, while restoring or naming a kit writes the record alone, from values
 * the tree already has or from the factory kit. For a saved project, takeKitFromState comes first,
 * then the tree's own restore, then restored with what was taken. One lock guards the three
 * fields, so they are read and replaced together.
 */
#include "CurrentKit.h"

namespace brakka
{
CurrentKit::CurrentKit()
{
    // A new instance plays the parameters' defaults, which is the first factory
    // kit but for its drum levels (scaled down to the other kits' loudness).
    if (! getFactoryKits().empty())
    {
        name = getFactoryKits().front().name;
        origin = getFactoryKits().front().origin;
    }
}

void CurrentKit::load (const Kit& kit, juce::AudioProcessorValueTreeState& tree)
{
    const auto values = resolveKitValues (kit, tree);

    {
        const juce::ScopedLock sl (lock);
        name = kit.name;
        origin = kit.origin;
        loadedValues = values;
    }

    // Set after the lock is released, so callbacks set off by the gestures do not run under it.
    // The record is already the new one by then, so a callback that asks isModified compares
    // against this kit.
    setParametersAsGestures (tree, values);
}

juce::String CurrentKit::getName() const
{
    const juce::ScopedLock sl (lock);
    return name;
}

KitOrigin CurrentKit::getOrigin() const
{
    const juce::ScopedLock sl (lock);
    return origin;
}

bool CurrentKit::isModified (const juce::AudioProcessorValueTreeState& tree) const
{
    const juce::ScopedLock sl (lock);

    // Compared exactly, in the parameter's own units. IDs the tree does not know are passed over,
    // and with no recorded values, as in a new instance, the answer is false.
    for (const auto& [id, value] : loadedValues)
        if (auto* param = tree.getParameter (id))
            if (! juce::exactlyEqual (param->convertFrom0to1 (param->getValue()), value))
                return true;

    return false;
}

void CurrentKit::addToState (juce::XmlElement& stateRoot) const
{
    stateRoot.setAttribute (SavedState::versionAttribute, SavedState::version);

    if (const auto current = getName(); current.isNotEmpty())
        stateRoot.setAttribute (SavedState::kitNameAttribute, current);

    if (const auto from = getOrigin().toString(); from.isNotEmpty())
        stateRoot.setAttribute (SavedState::kitOriginAttribute, from);
}

CurrentKit::Saved CurrentKit::takeKitFromState (juce::XmlElement& stateRoot)
{
    Saved saved;
    saved.name = stateRoot.getStringAttribute (SavedState::kitNameAttribute).trim();

    // The name is consulted only when the origin attribute is absent. An origin that is present
    // but unreadable stays none, even if the name matches a factory kit.
    if (stateRoot.hasAttribute (SavedState::kitOriginAttribute))
        saved.origin = KitOrigin::fromString (stateRoot.getStringAttribute (SavedState::kitOriginAttribute));
    else if (const auto* factory = findFactoryKit (saved.name))
        saved.origin = factory->origin;

    stateRoot.removeAttribute (SavedState::kitNameAttribute);
    stateRoot.removeAttribute (SavedState::kitOriginAttribute);
    stateRoot.removeAttribute (SavedState::versionAttribute);
    return saved;
}

void CurrentKit::nameCurrentValues (const juce::String& kitName, const KitOrigin& kitOrigin,
                                    const juce::AudioProcessorValueTreeState& tree)
{
    auto values = captureKit (tree, kitName).values;

    const juce::ScopedLock sl (lock);
    name = kitName;
    origin = kitOrigin;
    loadedValues = std::move (values);
}

void CurrentKit::restored (const Saved& saved, const juce::AudioProcessorValueTreeState& tree)
{
    // A factory origin whose key matches no factory kit is treated like any other kit: the current
    // values become the reference.
    const auto* factory = saved.origin.kind == KitOrigin::Kind::factory ? findFactoryKit (saved.origin.key) : nullptr;

    if (factory == nullptr)
    {
        nameCurrentValues (saved.name, saved.origin, tree);
        return;
    }

    // The reference is the factory kit and not the restored values, so a project saved with a knob
    // moved still shows as modified.
    auto values = resolveKitValues (*factory, tree);

    const juce::ScopedLock sl (lock);
    name = factory->name;
    origin = factory->origin;
    loadedValues = std::move (values);
}

CurrentKit::Memento CurrentKit::remember() const
{
    const juce::ScopedLock sl (lock);
    return { name, origin, loadedValues };
}

void CurrentKit::putBack (const Memento& memento)
{
    const juce::ScopedLock sl (lock);
    name = memento.name;
    origin = memento.origin;
    loadedValues = memento.loadedValues;
}
} // namespace brakka
