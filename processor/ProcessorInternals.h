#pragma once

#include "PluginProcessor.h"

/** The processor's inner parts, for tests and benchmarks that examine or time
    one drum or the global chain alone. Not for the editor, and never to be used
    from another thread while audio runs. */
struct BrakkaAudioProcessorInternals final
{
    static juce::Synthesiser& synth (BrakkaAudioProcessor& p, Drum drum) noexcept { return p.synthFor (drum); }
    static GlobalEffects& globalEffects (BrakkaAudioProcessor& p) noexcept { return p.globalEffects; }

    /** Renders one drum as processBlock does, its events at their exact samples. */
    static void renderDrum (BrakkaAudioProcessor& p, Drum drum, juce::AudioBuffer<float>& buffer,
                            const juce::MidiBuffer& midi)
    {
        p.renderDrum (drum, buffer, midi);
    }

    /** Resets after a NaN or infinity, summed over the voices and the global chain. */
    static juce::uint32 nonFiniteResets (const BrakkaAudioProcessor& p) noexcept
    {
        return p.nonFiniteResets.load (std::memory_order_relaxed);
    }

    /** Parameter values a host set to NaN or infinity, replaced by their defaults. */
    static juce::uint32 nonFiniteParameters (const BrakkaAudioProcessor& p) noexcept
    {
        return p.nonFiniteParameters.load (std::memory_order_relaxed);
    }
};
