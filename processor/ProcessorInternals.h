#pragma once

#include "PluginProcessor.h"

namespace brakka
{
/** The processor's inner parts, for tests and benchmarks that examine or time
    one drum or the global chain alone. Not for the editor, and never to be used
    from another thread while audio runs. */
struct BrakkaAudioProcessorInternals final
{
    static Engine& engine (BrakkaAudioProcessor& p) noexcept { return p.engine; }
    static Drum& drum (BrakkaAudioProcessor& p, DrumId d) noexcept { return p.engine.getDrum (d); }
    static GlobalEffects& globalEffects (BrakkaAudioProcessor& p) noexcept { return p.engine.getGlobalEffects(); }

    /** The drum's own class, for a test that examines its inner parts. */
    template <typename DrumClass>
    static DrumClass& drumAs (BrakkaAudioProcessor& p, DrumId d) noexcept
    {
        return dynamic_cast<DrumClass&> (p.engine.getDrum (d));
    }

    /** Brings the snapshot the drums read up to the parameters, as a block does. */
    static void readSettings (BrakkaAudioProcessor& p) noexcept { p.readSnapshot(); }

    /** What the drums play now (kit A blended towards kit B), as of the last block. */
    static const ParameterSnapshot& playedSettings (const BrakkaAudioProcessor& p) noexcept { return p.snapshot; }

    /** Renders one drum as processBlock does, its events at their exact samples. */
    static void renderDrum (BrakkaAudioProcessor& p, DrumId d, juce::AudioBuffer<float>& buffer,
                            const juce::MidiBuffer& midi)
    {
        readSettings (p);
        p.engine.renderDrum (d, buffer, midi);
    }

    /** Resets after a NaN or infinity, summed over the drums and the global chain. */
    static juce::uint32 nonFiniteResets (const BrakkaAudioProcessor& p) noexcept
    {
        return p.engine.getNonFiniteResets();
    }

    /** Parameter values a host set to NaN or infinity, played as their defaults. */
    static juce::uint32 nonFiniteParameters (const BrakkaAudioProcessor& p) noexcept
    {
        return p.nonFiniteParameters.load (std::memory_order_relaxed);
    }
};
} // namespace brakka
