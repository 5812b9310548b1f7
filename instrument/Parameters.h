#pragma once

#include <functional>

#include "Drums.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace brakka
{
/** One parameter's place: its declaration, the drum it belongs to (none for
    the global ones) and its index in the layout. */
struct ParameterEntry
{
    const ParameterDeclaration* declaration;
    std::optional<DrumId> drum;
    int index;
};

/** Every parameter, in layout order, from the drums' and the global declarations. */
const std::vector<ParameterEntry>& allParameterEntries();

/** Every sound parameter of a drum, in the drum's own order: its first ones,
    then its appended ones (the later entries' indices jump to the end of the
    layout). Its playing controls are not among them. For whatever walks a
    drum's sound: sweeps, matching, randomising. */
std::vector<ParameterEntry> soundParameterEntries (DrumId drum);

/** The layout index of a parameter ID, or -1. A search: never on the audio thread. */
int findParameterIndex (const juce::String& id);

/** The declaration of a parameter ID, or nullptr. */
const ParameterDeclaration* findDeclaration (const juce::String& id);

/** True for a parameter that kits carry: every sound control, but not the
    plug-in's own settings (where the drum outputs go), which stay as the user
    set them whatever kit is loaded. */
bool isKitParameter (const juce::String& id);
/** For the drums that a saved state or kit naming only the given parameters
    leaves out entirely, among those added after the first four: their Level
    and Choke Group IDs. Such a state or kit was made before the drum existed;
    it plays the drum silent (level 0) and in no choke group (0), so a stray
    note of that drum in an old project cuts nothing. */
juce::StringArray parametersZeroedForDrumsMissingFrom (const std::function<bool (const juce::String& id)>& names);

} // namespace brakka
