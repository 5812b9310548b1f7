#pragma once

#include "Kits.h"
#include "state/SavedState.h"

namespace brakka
{
/** Which kit the instance last loaded, and the values it loaded, so the editor
    can show the kit's name and whether a knob has moved since. The saved state
    carries the name and a state version. Message thread only (never the audio
    thread, which sees only the parameters). */
class CurrentKit final
{
public:
    /** What a saved state says of its kit. */
    struct Saved
    {
        juce::String name;
        KitOrigin origin;
    };

    CurrentKit();

    /** Sets every parameter of the tree from the kit (its default where the kit
        has no value), each as one host gesture, so hosts record the load as edits. */
    void load (const Kit& kit, juce::AudioProcessorValueTreeState& tree);

    /** The loaded kit's name; empty when the values come from nowhere known. */
    juce::String getName() const;

    /** Where the loaded kit came from. */
    KitOrigin getOrigin() const;

    /** True when any parameter differs from the value the kit set. */
    bool isModified (const juce::AudioProcessorValueTreeState& tree) const;

    /** Adds the state version and the kit's name and origin to the root of a state about to be saved. */
    void addToState (juce::XmlElement& stateRoot) const;

    /** Takes this class's attributes off a state's root before the tree sees it. */
    static Saved takeKitFromState (juce::XmlElement& stateRoot);

    /** Gives the current values a name and an origin, as after saving them as a kit file. */
    void nameCurrentValues (const juce::String& kitName, const KitOrigin& origin,
                            const juce::AudioProcessorValueTreeState& tree);

    /** After a state restore: the restored values count as unmodified, except
        that a factory kit compares against the factory values. A state from
        before origins were saved names its kit only: a factory kit's name
        counts as that factory kit. */
    void restored (const Saved& saved, const juce::AudioProcessorValueTreeState& tree);

    /** Everything this class holds, to put back as it was (the editor's undo). */
    struct Memento
    {
        juce::String name;
        KitOrigin origin;
        std::map<juce::String, float> loadedValues;

        bool operator== (const Memento& other) const
        {
            return name == other.name && origin == other.origin && loadedValues == other.loadedValues;
        }
    };

    Memento remember() const;
    void putBack (const Memento&);

private:
    juce::CriticalSection lock;
    juce::String name;
    KitOrigin origin;
    std::map<juce::String, float> loadedValues;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurrentKit)
};
} // namespace brakka
