#pragma once

#include "Kits.h"
#include "instrument/KitMorph.h"

#include <optional>

namespace brakka
{
/** Kit B, which Kit Morph blends towards: a kit's name, origin and values,
    held beside the parameters (which hold kit A). It is saved with the
    project, as one element inside the state's root; kit files stay one sound.
    Safe from any thread but the audio thread, which sees B only through
    KitMorph. */
class KitB final
{
public:
    /** The state's element for B; its values are PARAM children as the tree's. */
    static constexpr const char* stateTag = "KitB";

    /** B becomes the kit, its values resolved as a kit load resolves them. */
    void set (const Kit& kit, const juce::AudioProcessorValueTreeState& tree);
    void clear();

    /** B with every kit value, or nothing when none is chosen. */
    std::optional<Kit> get() const;

    /** B's values by layout index (defaults where B has none), for KitMorph. */
    static KitMorph::Values valuesByIndex (const Kit& resolved);

    /** Adds B's element to a state about to be saved (nothing without a B). */
    void addToState (juce::XmlElement& stateRoot) const;

    /** Takes B's element off a state's root before the tree sees it. Only
        values of kit parameters that are finite numbers are kept; nothing
        when the state holds no B (every state from before it). */
    static std::optional<Kit> takeFromState (juce::XmlElement& stateRoot);

private:
    juce::CriticalSection lock;
    std::optional<Kit> kit;
};
} // namespace brakka
