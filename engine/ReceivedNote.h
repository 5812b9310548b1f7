#pragma once

#include <juce_core/juce_core.h>

namespace brakka
{
/** The last note-on the instrument listened to, with a count that moves on at
    each one (0 before the first), so that a reader on another thread sees every
    new note, the same note again included: what a "Learn" button waits for. */
struct ReceivedNote
{
    juce::uint32 count = 0;
    int note = -1;
};
} // namespace brakka
