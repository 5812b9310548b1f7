/*
 * Scales a block in place by the drum's level, advancing the gain's glide.
 */
#include "Drum.h"

namespace brakka
{
void Drum::applyLevel (juce::dsp::Gain<float>& gain, juce::dsp::AudioBlock<float> block) noexcept
{
    gain.process (juce::dsp::ProcessContextReplacing<float> (block));
}
} // namespace brakka
