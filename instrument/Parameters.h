#pragma once

#include "Drums.h"

#include <juce_audio_processors/juce_audio_processors.h>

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

/** The layout index of a parameter ID, or -1. A search: never on the audio thread. */
int findParameterIndex (const juce::String& id);

/** The declaration of a parameter ID, or nullptr. */
const ParameterDeclaration* findDeclaration (const juce::String& id);

/** The host-facing parameters, made from the declarations. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** True for a parameter that kits carry: every sound control, but not the
    plug-in's own settings (where the drum outputs go), which stay as the user
    set them whatever kit is loaded. */
bool isKitParameter (const juce::String& id);
} // namespace brakka
