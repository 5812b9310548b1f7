#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A drum's synthesiser. Each drum has one voice, and a new hit takes it
    over. JUCE's own search for a voice to take over frees and rebuilds a list
    on the heap every time, which the audio thread must not do; this one picks
    the oldest voice that can play the sound, without allocating. */
class DrumSynthesiser final : public juce::Synthesiser
{
public:
    DrumSynthesiser() = default;

protected:
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* sound, int, int) const override
    {
        juce::SynthesiserVoice* oldest = nullptr;

        for (auto* voice : voices)
            if (voice->canPlaySound (sound) && (oldest == nullptr || voice->wasStartedBefore (*oldest)))
                oldest = voice;

        return oldest;
    }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrumSynthesiser)
};
