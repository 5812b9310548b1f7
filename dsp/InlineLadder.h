#pragma once

#include <juce_dsp/juce_dsp.h>

namespace brakka
{
/** JUCE's ladder filter with its per-sample step opened up, so that a voice can
    run it in the same loop as the stage that feeds it.

    The ladder is one long feedback chain per sample: its next sample can't
    start before the last one is through all four poles. Run over a block on
    its own, the processor waits on that chain; run in the loop of a stage with
    independent work (an oscillator, say), the two overlap. Stepping it with
    advance() once per sample and filter() once per channel is exactly what
    process() does for an enabled filter, so the samples are JUCE's own.
    (Stepped this way the filter always filters: setEnabled (false) only
    affects process().)
*/
class InlineLadder final : public juce::dsp::LadderFilter<float>
{
public:
    /** Moves the cutoff and resonance glides on by one sample. */
    void advance() noexcept { updateSmoothers(); }

    /** Filters one sample of one channel, after advance() for this sample. */
    float filter (float input, size_t channel) noexcept { return processSample (input, channel); }
};
} // namespace brakka
