#pragma once

#include "engine/ReceivedNote.h"
#include "instrument/Drums.h"
#include "kits/CurrentKit.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <optional>

namespace brakka
{
class EditHistory;

/** What the editor may use of the processor, and all it uses: the parameters,
    a trigger that never waits for the audio thread, counts of hits for the
    lights, the notes received, where each drum plays, the window's scale and
    the current kit. The hits, notes and scale are safe from any thread while
    audio runs; the kit is for the message thread only. */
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

    /** The last note-on the instrument listened to. Lock-free. */
    virtual ReceivedNote getLastNoteReceived() const noexcept = 0;

    /** True when the host has switched the drum's own output on. */
    virtual bool hasOwnOutput (DrumId drum) const = 0;

    /** The editor's window scale, kept in the saved state (0 when the state
        holds none). */
    virtual float getEditorScale() const = 0;
    virtual void setEditorScale (float scale) = 0;

    /** Which kit was loaded last, and whether a knob has moved since. */
    virtual CurrentKit& getCurrentKit() noexcept = 0;

    /** Sets every parameter from the kit as host gestures. */
    virtual void loadKit (const Kit& kit) = 0;

    /** Sets many parameters at once (by ID, in their own units), each as one
        host gesture: what a throw of the dice does. */
    virtual void setParameterValues (const std::map<juce::String, float>& values) = 0;

    /** Chooses kit B, which "Kit Morph" blends towards, or none (nullptr). */
    virtual void setKitB (const Kit* kit) = 0;

    /** Kit B with every kit value, or nothing. */
    virtual std::optional<Kit> getKitB() const = 0;

    /** The editor's undo and redo, kept while the instance lives. */
    virtual EditHistory& getEditHistory() = 0;

    /** Name, version and the framework version this build was made with. */
    static juce::String getAboutText()
    {
        return juce::String (BRAKKA_PRODUCT_NAME) + " " + BRAKKA_VERSION_STRING + " by Velloran Audio, built on "
               + juce::SystemStats::getJUCEVersion();
    }
};
} // namespace brakka
