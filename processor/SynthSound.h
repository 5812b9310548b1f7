#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The one sound every drum synthesiser holds: it applies to every note and
    channel, so each voice decides for itself which note it plays. */
class SynthSound final : public juce::SynthesiserSound
{
public:
    SynthSound() = default;

    bool appliesToNote (int) override { return true; }
    bool appliesToChannel (int) override { return true; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SynthSound)
};
