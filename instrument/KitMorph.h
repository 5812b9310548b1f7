#pragma once

#include "ParameterSnapshot.h"

#include <array>
#include <atomic>
#include <vector>

namespace brakka
{
/** Kit Morph: what the drums play, blended from kit A, which the parameters
    hold, towards kit B, a set of values held beside them. Each parameter of
    the kits' sound (a declaration that is in kits and morphs) moves through
    its normalised range; a stepped one (whole numbers, choices) switches at
    half way. At 0, or without a B, the drums play A exactly; at 1, B's sound.

    The blend is made once per block, where the block's snapshot is made, and
    only when A, the amount or B has changed: the drums' own glides smooth it
    as they smooth any automation. B reaches the audio thread through a triple
    buffer swapped by one atomic: no lock, no allocation. */
class KitMorph final
{
public:
    /** B's values, each in its parameter's own units, by layout index. Only
        the blended ones are read. */
    using Values = std::array<float, numLayoutParameters>;

    KitMorph();

    /** Hands B over, or takes it away (nullptr). One writer at a time: the
        caller serialises (the processor does). Never the audio thread. */
    void setB (const Values* b);

    /** The snapshot the drums play, made from A's. Audio thread only (the one
        reader of B). */
    void apply (const ParameterSnapshot& a, ParameterSnapshot& played) noexcept;

    /** The same blend, for a reader on another thread (the tail length): it
        reads the B last set, under a lock the audio thread never takes. */
    void applyElsewhere (const ParameterSnapshot& a, ParameterSnapshot& played) const;

    /** The value the blend gives one parameter, for A's and B's values and an
        amount from 0 to 1. */
    static float blend (int index, float a, float b, float amount) noexcept;

    /** True for a parameter the morph blends. */
    static bool blends (int index) noexcept;

private:
    struct Slot
    {
        bool present = false;
        Values values {};
        Values normalised {};
    };

    static void fill (Slot&, const Values*);
    static void blendInto (const ParameterSnapshot& a, const Slot& b, ParameterSnapshot& played) noexcept;

    // The writer fills its back slot and swaps it with the middle one, marked
    // fresh; the reader swaps its front slot with the middle when marked.
    static constexpr int freshBit = 4;
    std::array<Slot, 3> slots;
    std::atomic<int> middle { 1 };
    int back = 0, front = 2;

    // The reader's: what the last apply() blended from.
    juce::uint32 appliedVersion = 0;
    bool applied = false;

    // The writer's own copy of B, for applyElsewhere().
    mutable juce::SpinLock latestLock;
    Slot latest;
};
} // namespace brakka
