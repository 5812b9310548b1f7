#pragma once

#include "Drum.h"
#include "OutputRouting.h"
#include "ReceivedNote.h"
#include "effects/GlobalEffects.h"

#include <array>
#include <atomic>
#include <memory>

namespace brakka
{
class Kick;
class Snare;
class HiHat;
class Wood;

/** The sound engine: the drums in a table indexed by drum, and the global
    chain after them. For each block it splits the MIDI per drum, renders each
    drum up to each of its own events at that event's sample, and runs the
    global chain over what stays in the main mix.

    Everything here runs on the audio thread but the trigger and the hit
    counts, which are lock-free atomics the editor may touch from any thread.
    The engine reads its settings from the snapshot it is given; the caller
    refreshes that snapshot before each block. */
class Engine final
{
public:
    explicit Engine (const ParameterSnapshot& settings);

    /** The last note-on received that the engine listened to (its MIDI channel's). Lock-free. */
    ReceivedNote getLastNoteReceived() const noexcept
    {
        const auto packed = lastNoteReceived.load (std::memory_order_acquire);
        return { packed >> 8, (int) (packed & 0x7f) };
    }

    /** Prepares every drum for its output's channels, and the global chain for
        the main output's. Ends every hit and clears every tail. */
    void prepare (double sampleRate, int maximumBlockSize, const OutputLayout& layout, OutputRouting::Mode mode);

    /** Switches between copies and separate drums on their own outputs, for the
        same layout (no channel count changes). */
    void setRoutingMode (OutputRouting::Mode mode) noexcept;

    /** Renders a block into the buffer, which holds every output's channels. */
    void process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi);

    /** Renders one drum alone, as process() does: its own events at their
        samples, with any pending trigger first. */
    void renderDrum (DrumId drum, juce::AudioBuffer<float>& target, const juce::MidiBuffer& midi);

    /** Asks for one hit of the drum (channel 1, velocity 1.0) at the start of
        the next block; presses between two blocks make one hit. It chokes the
        drum's choke group as its note would. Lock-free. */
    void trigger (DrumId drum) noexcept;

    /** Hits started since construction (wrapping after 2^32), and the last one's velocity. */
    juce::uint32 getHitCount (DrumId drum) const noexcept;
    float getLastHitVelocity (DrumId drum) const noexcept;

    /** The MIDI channel of the drum's last hit (0 before its first). Audio thread only. */
    int getLastHitChannel (DrumId drum) const noexcept { return hitChannels[(size_t) drum]; }

    /** How long the kit may sound after its last note with these settings. */
    double getTailSeconds (const ParameterSnapshot& settings) const noexcept;

    /** True once every drum and the global chain have gone quiet and stopped working. */
    bool isIdle() const noexcept;

    void setRenderOptions (RenderOptions options);

    /** Moves the kit's noise seed (it holds over later preparations). Every
        render repeats without it; it gives a comparison other noise. */
    void seedNoise (juce::int64 seed);

    Drum& getDrum (DrumId drum) noexcept { return *drums[(size_t) drum]; }

    /** The first four drums as their own classes, for tests that examine their inner parts. */
    Kick& getKick() noexcept { return *kick; }
    Snare& getSnare() noexcept { return *snare; }
    HiHat& getHiHat() noexcept { return *hiHat; }
    Wood& getWood() noexcept { return *wood; }
    GlobalEffects& getGlobalEffects() noexcept { return globalEffects; }
    const OutputRouting& getRouting() const noexcept { return routing; }

    /** Resets after a non-finite output, over the drums and the global chain. */
    juce::uint32 getNonFiniteResets() const noexcept { return nonFiniteResets.load (std::memory_order_relaxed); }

private:
    void applySilenceLimits() noexcept;
    void updateNoteMap() noexcept;
    void renderDrumBlock (DrumId drum, juce::AudioBuffer<float>& target, const juce::MidiBuffer& midi);
    bool listensTo (const juce::MidiMessageMetadata& event) const noexcept;
    void noteOn (DrumId drum, int channel, int note, float velocity);
    void runGlobalChain (juce::AudioBuffer<float>& buffer, bool mainIsSilence);

    std::array<std::unique_ptr<Drum>, numDrums> drums;
    Kick* kick = nullptr;
    Snare* snare = nullptr;
    HiHat* hiHat = nullptr;
    Wood* wood = nullptr;
    GlobalEffects globalEffects;
    OutputRouting routing;
    int preparedBlockSize = 0;

    // The MIDI channel each drum's last hit came on (0: none yet): a note-off
    // or an all-notes-off reaches a drum only on that channel.
    std::array<int, numDrums> hitChannels {};

    const ParameterSnapshot& values;

    // For each MIDI note, the drums it plays and the drums its note-on chokes,
    // one bit per drum, made from the trigger notes and choke groups whenever
    // they change.
    std::array<juce::uint32, 128> drumsOnNote {}, drumsChokedByNote {};
    static_assert (numDrums <= 32);
    std::array<int, numDrums> mappedTriggerNotes {}, mappedChokeGroups {};
    juce::uint32 noteMapVersion = 0; // the settings' version the note map was made from
    bool noteMapIsSet = false;
    // The other drums in each drum's choke group, one bit per drum.
    std::array<juce::uint32, numDrums> groupMates {};
    // How far each drum's notes are moved from where they sit by default.
    std::array<int, numDrums> noteShifts {};
    int listeningChannel = 0; // 0: every channel

    // The drums whose triggers were taken in this block.
    juce::uint32 triggeredDrums = 0;

    std::atomic<juce::uint32> lastNoteReceived { 0 }; // count << 8 | note

    std::array<std::atomic<juce::uint32>, numDrums> pendingTriggers {};
    std::atomic<bool> anyTriggerPending { false }; // set after a drum's count: seen with it, or a block later
    std::array<std::atomic<juce::uint32>, numDrums> hitCounts {};
    std::array<std::atomic<float>, numDrums> lastHitVelocities {};
    std::atomic<juce::uint32> nonFiniteResets { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Engine)
};
} // namespace brakka
