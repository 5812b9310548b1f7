#pragma once

namespace brakka
{
/** How the drums and the global chain do their work; the sound is the same
    either way. Both are on in the plug-in. Tests switch them off to prove that. */
struct RenderOptions
{
    /** Run the stages that carry the same signal on every channel once, on
        channel 0, and copy the result to the other channels. */
    bool sharedMonoPath = true;

    /** Stop working once a drum or the chain has fallen silent for good. */
    bool silenceDetection = true;
};

/** The loudest a drum's output may be and still count as silent: -126 dBFS,
    so that the residues of two drums stay under -120 dBFS together. */
inline constexpr float silenceThreshold = 5.0e-7f;

/** How long filters and dynamics take to settle once their input is silent,
    before their output counts as silent too. */
inline constexpr double settleSeconds = 0.25;
} // namespace brakka
