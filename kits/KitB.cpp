/*
 * Holds one optional kit behind a lock and moves it into and out of a saved state as a child
 * element of the root. set stores the kit with its values already resolved, get hands out a copy,
 * and valuesByIndex turns such a kit into an array in layout order. takeFromState is static and
 * changes no held kit: it returns what it read, and the caller decides what to do with it.
 */
#include "KitB.h"

#include "state/Numbers.h"
#include "state/SavedState.h"

namespace brakka
{
namespace
{
constexpr const char* parameterTag = "PARAM";
constexpr const char* idAttribute = "id";
constexpr const char* valueAttribute = "value";
} // namespace

void KitB::set (const Kit& chosen, const juce::AudioProcessorValueTreeState& tree)
{
    // Resolved before the lock is taken, so the lock covers just the move.
    Kit resolved { chosen.name, chosen.description, resolveKitValues (chosen, tree), chosen.origin };

    const juce::ScopedLock sl (lock);
    kit = std::move (resolved);
}

void KitB::clear()
{
    const juce::ScopedLock sl (lock);
    kit.reset();
}

std::optional<Kit> KitB::get() const
{
    const juce::ScopedLock sl (lock);
    return kit;
}

KitMorph::Values KitB::valuesByIndex (const Kit& resolved)
{
    KitMorph::Values values {};

    for (const auto& e : allParameterEntries())
    {
        const auto found = resolved.values.find (e.declaration->id);
        // Entry indices run from 0 without gaps, so this fills one slot per parameter.
        values[(size_t) e.index] = found != resolved.values.end() ? found->second : e.declaration->defaultValue;
    }

    return values;
}

void KitB::addToState (juce::XmlElement& stateRoot) const
{
    // Works on a copy, so the lock is not held while the XML is built.
    const auto b = get();

    if (! b)
        return;

    auto* element = stateRoot.createNewChildElement (stateTag);
    element->setAttribute (SavedState::kitNameAttribute, b->name);

    if (const auto from = b->origin.toString(); from.isNotEmpty())
        element->setAttribute (SavedState::kitOriginAttribute, from);

    // In layout order, as the tree writes its own.
    for (const auto& e : allParameterEntries())
        if (const auto found = b->values.find (e.declaration->id); found != b->values.end())
        {
            auto* child = element->createNewChildElement (parameterTag);
            child->setAttribute (idAttribute, found->first);
            child->setAttribute (valueAttribute, (double) found->second);
        }
}

std::optional<Kit> KitB::takeFromState (juce::XmlElement& stateRoot)
{
    // The last one counts, as for the parameters; every one goes.
    std::unique_ptr<juce::XmlElement> element;

    for (auto* child = stateRoot.getFirstChildElement(); child != nullptr;)
    {
        // Read before the child may be removed, since removal unlinks it from its siblings.
        auto* next = child->getNextElement();

        if (child->hasTagName (stateTag))
        {
            // False means the element is not deleted but handed over; reset then owns it and
            // deletes the one found before it.
            stateRoot.removeChildElement (child, false);
            element.reset (child);
        }

        child = next;
    }

    if (element == nullptr)
        return std::nullopt;

    Kit b;
    b.name = element->getStringAttribute (SavedState::kitNameAttribute).trim();
    b.origin = KitOrigin::fromString (element->getStringAttribute (SavedState::kitOriginAttribute));

    // An ID given twice keeps its last readable value. IDs that are missing stay missing here;
    // valuesByIndex fills in their defaults.
    for (auto* child : element->getChildIterator())
    {
        const auto id = child->getStringAttribute (idAttribute);
        const auto* declaration = isKitParameter (id) ? findDeclaration (id) : nullptr;
        double value = 0.0;

        // Clamped while still a double: a float could not hold every number read.
        if (declaration != nullptr && parseFiniteNumber (child->getStringAttribute (valueAttribute), value))
            b.values[id] = (float) juce::jlimit ((double) declaration->minimum, (double) declaration->maximum, value);
    }

    return b;
}
} // namespace brakka
