#pragma once

#include "instrument/Drums.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace brakka
{
/** What the editor may use of the processor: the parameters, a trigger that
    never waits for the audio thread, and a count of hits per drum for lights.
    Everything here is safe to call from any thread while audio runs. */
class DrumKitControls
{
public:
    virtual ~DrumKitControls() = default;

    virtual juce::AudioProcessorValueTreeState& getParameterTree() noexcept = 0;

    /** Asks for one hit of the drum (channel 1, velocity 1.0) at the start of
        the audio thread's next block; presses between two blocks make one hit.
        Lock-free: only an atomic is touched. */
    virtual void triggerDrum (DrumId drum) noexcept = 0;

    /** How many hits the drum has started since construction. It wraps around
        after 2^32 hits, so compare it for change, not for size. */
    virtual juce::uint32 getHitCount (DrumId drum) const noexcept = 0;

    /** The velocity (0 to 1) of the drum's latest hit. Written before the hit
        is counted, so a reader that sees the count change sees its velocity. */
    virtual float getLastHitVelocity (DrumId drum) const noexcept = 0;

    /** The last note-on the instrument listened to, with a count that moves on
        at each one (0 before the first), so a new note shows even when it
        repeats the last. Lock-free: what a "Learn" button waits for. */
    struct ReceivedNote
    {
        juce::uint32 count = 0;
        int note = -1;
    };

    virtual ReceivedNote getLastNoteReceived() const noexcept = 0;
};
} // namespace brakka
