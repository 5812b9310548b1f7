#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

namespace brakka
{
/** A named set of parameter values, each in the parameter's own units. A kit
    may leave parameters out: those take their defaults when it is loaded. */
struct Kit
{
    juce::String name;
    juce::String description;
    std::map<juce::String, float> values;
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

/** The tree's current values as a kit. */
Kit captureKit (const juce::AudioProcessorValueTreeState& tree, const juce::String& name,
                const juce::String& description = {});
} // namespace brakka
