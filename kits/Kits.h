#pragma once

#include "instrument/Parameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

namespace brakka
{
/** Where a kit comes from: the factory library or a kit file. Kits are told
    apart by this, never by their names, since a user's kit may share a factory
    kit's name. */
struct KitOrigin
{
    enum class Kind
    {
        none, // values that come from nowhere known
        factory, // key: the factory kit's name
        file // key: the kit file's full path
    };

    Kind kind = Kind::none;
    juce::String key;

    static KitOrigin factory (const juce::String& name) { return { Kind::factory, name }; }
    static KitOrigin file (const juce::File& f) { return { Kind::file, f.getFullPathName() }; }

    /** "factory:NAME", "file:PATH", or empty; and back (anything else is none). */
    juce::String toString() const;
    static KitOrigin fromString (const juce::String& text);

    bool operator== (const KitOrigin& other) const { return kind == other.kind && key == other.key; }
    bool operator!= (const KitOrigin& other) const { return ! operator== (other); }
};

/** A named set of parameter values, each in the parameter's own units. A kit
    may leave parameters out: those take their defaults when it is loaded. */
struct Kit
{
    juce::String name;
    juce::String description;
    std::map<juce::String, float> values;
    KitOrigin origin;
};

/** The kits built into the plug-in, in menu order. The first is the default sound. */
const std::vector<Kit>& getFactoryKits();

/** The factory kit of that name (letter case ignored), or nullptr. */
const Kit* findFactoryKit (const juce::String& name);

/** Where the user's kits live: the per-user application-data folder. */
juce::File getUserKitsFolder();

/** Every kit file directly in the folder, sorted by name. */
juce::Array<juce::File> findKitFiles (const juce::File& folder);

/** The value each parameter of the tree would take from the kit: the kit's own
    value clamped into range and snapped to the parameter's steps, or the
    parameter's default where the kit has none. */
std::map<juce::String, float> resolveKitValues (const Kit& kit, const juce::AudioProcessorValueTreeState& tree);

/** Sets each parameter the values name (in its own units), each as one host
    gesture, so a host records the change as edits. Every change the editor
    makes to many parameters at once (a kit, a throw of the dice) goes through
    here. Message thread only. */
void setParametersAsGestures (juce::AudioProcessorValueTreeState& tree, const std::map<juce::String, float>& values);

/** The tree's current values as a kit. */
Kit captureKit (const juce::AudioProcessorValueTreeState& tree, const juce::String& name,
                const juce::String& description = {});
} // namespace brakka
