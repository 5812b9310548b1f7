#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace brakka
{
/** A plug-in binary loaded through JUCE's own hosting, as a DAW would load it.
    The instance is destroyed before the formats that created it. */
struct LoadedPlugin
{
    LoadedPlugin() = default;
    LoadedPlugin (LoadedPlugin&&) = default;
    LoadedPlugin& operator= (LoadedPlugin&&) = default;
    ~LoadedPlugin() { instance.reset(); }

    explicit operator bool() const noexcept { return instance != nullptr; }
    juce::AudioPluginInstance* operator->() const noexcept { return instance.get(); }
    juce::AudioPluginInstance& operator*() const noexcept { return *instance; }

    std::unique_ptr<juce::AudioPluginFormatManager> formats;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

/** Loads a built .vst3 or .lv2 bundle. On failure returns an empty result and
    says why in error. */
LoadedPlugin loadPluginBinary (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error);

/** Our own identifier for a parameter as a host sees it, or an empty string.
    VST3 hosts see hashed identifiers and LV2 hosts URIs in their own order, so
    this goes by the display name, which is unique in the layout, and the
    identifier at the end of an LV2 URI. */
juce::String ownParameterId (const juce::AudioProcessorParameter& hosted);

/** The parameter of a processor (in process or hosted) that stands for one of
    our identifiers, or nullptr. */
juce::AudioProcessorParameter* findHostedParameter (juce::AudioProcessor& processor, const juce::String& id);

/** The normalised value a host gives a parameter for a value in our own units.
    In process and through the VST3 that is our own normalisation (skew
    included); an LV2 host normalises linearly over the declared range, and
    its choices by name. */
float hostNormalisedValue (const juce::AudioProcessorParameter& hosted, const juce::RangedAudioParameter& own,
                           float value);

/** Sets a parameter of a processor (in process or hosted), as a host
    would, to a value in our own units. */
void setHostedValue (juce::AudioProcessorParameter& hosted, const juce::RangedAudioParameter& own, float value);
} // namespace brakka
