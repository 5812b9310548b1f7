#pragma once

#include "HitShape.h"
#include "dsp/GlideCountdown.h"
#include "dsp/MultiStageDelay.h"
#include "dsp/NonFinite.h"
#include "dsp/RenderOptions.h"
#include "instrument/ParameterSnapshot.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace brakka
{
/** One drum of the kit: it starts a hit with a velocity, renders any span of
    samples into a buffer (adding to what is there), and says whether it is
    idle and how long its tail is. The kit calls it from the audio thread
    only; it reads its settings from a parameter snapshot, so it can play
    without the processor.

    What every drum shares is here: the scratch buffer, a render loop that
    never hands the effects more samples than they were prepared for, and the
    silence detection.

    Silence rule: a drum goes to sleep when its envelopes have ended (its
    source writes exact zeros) and its output has stayed below -126 dBFS for a
    hold time long enough for every effect to have emptied: a settling time for
    filters and dynamics, plus what the drum's echo or reverb can still hold
    while the output is quiet (see effectHoldSeconds). The hold is the longest
    asked for since the drum last woke, so turning a knob down cannot shorten
    it. On going to sleep the effects are cleared, which is where the quiet
    state was heading anyway. A sleeping drum costs nothing until its next
    hit wakes it.
*/
class Drum
{
public:
    // The loudest a drum may be and still count as silent: -126 dBFS, so the
    // residues of two voices stay under the -120 dBFS limit together. The mix
    // then passes the global chain, whose echo and saturation can raise a
    // steady residue; the chain publishes how much (see setSilenceLimit), and
    // the limit shrinks to match. Residues matter because the reverb's
    // anti-denormal rounding leaves its combs ringing in a steady residue that
    // never dies (about -129 dBFS for the snare, -134 dBFS for the wood block at
    // their defaults); a drum whose residue stays above the limit keeps working.
    static constexpr float silenceThreshold = brakka::silenceThreshold;

    Drum (DrumId drumId, const ParameterSnapshot& snapshot)
        : id (drumId)
        , parameters (snapshot)
        , ownSettings (snapshot.of (drumId))
        , ownAppended (snapshot.appendedOf (drumId))
        , ownLater (snapshot.laterOf (drumId))
        , ownNewer (snapshot.newerOf (drumId))
        , ownLatest (snapshot.latestOf (drumId))
        , numFirstSettings (parameterCounts[(size_t) drumId])
        , numEarlierSettings (numFirstSettings + appendedCounts[(size_t) drumId])
        , numOlderSettings (numEarlierSettings + laterCounts[(size_t) drumId])
        , numNewerSettings (numOlderSettings + newerCounts[(size_t) drumId])
    {
    }
    virtual ~Drum() = default;

    /** Prepares the drum for a sample rate, maximum block size and channel count. */
    virtual void prepareToPlay (double sampleRate, int maximumBlockSize, int numChannels) = 0;

    /** Starts a hit now, at velocity 0 to 1, for the note that played it
        (by default the drum's own note, as its trigger plays). */
    void startHit (float velocity, int note = 0)
    {
        const HitStyle style { parameters.play (id, play::velocity), parameters.play (id, play::velocityToTone),
                               parameters.play (id, play::variation) };
        startHit (shapeHit (velocity, note, style, variationRandom));
    }

    /** Starts a hit now, shaped as the hit says. */
    void startHit (ShapedHit hit)
    {
        // A hit that lands while a choke fades out its predecessor starts clean.
        if (chokeSamplesLeft > 0)
            finishChoke();

        active = true;
        wake();

        if (hit.note <= 0)
            hit.note = describe (id).note;

        // The drum reads the rest of the hit's shape from currentHit.
        currentHit = hit;
        beginHit (hit.velocity, hit.note);
    }

    /** Silences a ringing hit within a few milliseconds, without a click: a
        drum in a choke group when another of its group plays. The drum's whole
        output fades, then its sound and its effects stop. */
    virtual void choke() noexcept
    {
        if (isIdle() || chokeSamplesLeft > 0)
            return;

        chokeLength = juce::jmax (1, (int) std::ceil (chokeSeconds * preparedRate));
        chokeSamplesLeft = chokeLength;
    }

    static constexpr double chokeSeconds = 0.003;

    /** A note-off for the drum's note. Most drums ring out whatever comes;
        one whose envelope has a release starts it. */
    virtual void releaseHit() {}

    /** How long a drum's effects go on after its sound has ended: a reverb
        rings on (in a kit, the longest ring counts), an echo repeats (repeats
        add up, since each later echo repeats what still sounds). */
    struct Tail
    {
        double ringSeconds = 0.0;
        double repeatSeconds = 0.0;
    };

    /** The drum's effect tail with these settings. */
    virtual Tail getTail (const ParameterSnapshot&) const noexcept { return {}; }

    /** True before the first hit and while asleep: rendering costs nothing. */
    bool isIdle() const noexcept { return ! active || sleeping; }

    /** True when rendering would change nothing: idle, with nothing that
        moves on while asleep. The kit skips such a drum in a block that has
        no hit for it. */
    bool canSkipBlock() const noexcept { return ! active || (sleeping && ! movesWhileAsleep()); }

    /** Seeds the drum's noise generators. */
    virtual void seedNoise (juce::int64 seed) = 0;

    /** Every hit reseeds the drum's noise from a base + the hit's number, and
        every preparation counts the hits from 0 again, so two renders of the
        same notes match to the bit however many noise draws happened in between
        (a sleeping drum makes none). This moves the base; each drum has its
        own from the start. */
    void setNoiseSeed (juce::int64 base) noexcept
    {
        noiseBase = base;
        restartNoise();
    }

    /** A drum's base seed within a kit seeded with kitSeed: the drums' noise
        sequences stay far apart. */
    static juce::int64 noiseSeedFor (DrumId drum, juce::int64 kitSeed) noexcept
    {
        return kitSeed + 100000 * ((juce::int64) drum + 1);
    }

    static constexpr juce::int64 defaultKitNoiseSeed = 42;

    void setRenderOptions (RenderOptions newOptions) noexcept { options = newOptions; }

    /** Where to read the current silence limit (set by the processor, from the
        global chain); without one the drum uses silenceThreshold. */
    void setSilenceLimit (const float* limit) noexcept { silenceLimit = limit; }
    bool isSleeping() const noexcept { return sleeping; }

    /** Where to count the resets after a non-finite output (see addVoiceBufferTo). */
    void setResetCounter (std::atomic<juce::uint32>* counter) noexcept { resetCounter = counter; }
    juce::uint32 getNonFiniteResets() const noexcept { return nonFiniteResets; }

    /** Ends any hit and clears every effect's state: after a new preparation
        nothing from before plays on. */
    void silence() noexcept
    {
        resetSource();
        resetEffects();
        voiceBuffer.clear();
        quietSamples = 0;
        chokeSamplesLeft = 0;
        chokeEnded = false;
    }

    /** Copies the current parameter values into the drum; once per rendered block. */
    virtual void updateParameters() = 0;

    /** Renders numSamples, adding them into output from startSample on. */
    void render (juce::AudioBuffer<float>& output, int startSample, int numSamples)
    {
        if (! active)
            return;

        // A host may send a longer block than it announced; split it so the
        // effects never run past the buffers they were sized for.
        const auto chunk = juce::jmax (1, preparedBlockSize);

        while (numSamples > 0)
        {
            const auto n = juce::jmin (chunk, numSamples);

            if (sleeping)
            {
                whileAsleep (n);
            }
            else
            {
                renderChunk (output, startSample, n);

                if (options.silenceDetection)
                    trackSilence (n);
            }

            startSample += n;
            numSamples -= n;
        }
    }

protected:
    /** Starts the drum's own sound, after the shared machinery has woken. */
    virtual void beginHit (float velocity, int note) = 0;

    /** Renders n samples, adding them into output from startSample on. */
    virtual void renderChunk (juce::AudioBuffer<float>& output, int startSample, int n) = 0;

    /** True when the source only writes zeros from now on. */
    virtual bool sourceFinished() const noexcept = 0;

    /** What the drum's own echo or reverb may hold unseen, for the current settings. */
    virtual double effectHoldSeconds() const noexcept { return 0.0; }

    /** Clears the effects' state and snaps their smoothed settings to target. */
    virtual void resetEffects() noexcept = 0;

    /** Ends the hit and puts every oscillator phase back to 0. */
    virtual void resetSource() noexcept = 0;

    /** Called as a hit starts, before the drum's own sound begins. */
    void wake() noexcept
    {
        seedNoise (noiseBase + ++hitNumber);

        if (sleeping)
        {
            sleeping = false;
            wakeEffects();
        }

        quietSamples = 0;
        holdSeconds = 0.0;
    }

    /** Brings the effects up to date after a sleep, before the first block:
        the current settings, with every glide snapped to its target. */
    virtual void wakeEffects() noexcept
    {
        updateParameters();
        resetEffects();
    }

    /** The level stage glides to a new level over levelGlideSeconds instead of
        jumping at a block edge; it starts at the current level. */
    static void prepareLevel (juce::dsp::Gain<float>& gain, const juce::dsp::ProcessSpec& spec, float level)
    {
        gain.prepare (spec);
        gain.setRampDurationSeconds (levelGlideSeconds);
        gain.setGainLinear (level);
        gain.reset();
    }

    static constexpr double levelGlideSeconds = 0.005;

    /** Runs the level stage. Defined out of line: inlined into a drum's long
        render function, the compiler gives it a slower loop. */
    static void applyLevel (juce::dsp::Gain<float>& gain, juce::dsp::AudioBlock<float> block) noexcept;

    /** Keeps up, while asleep, whatever would still move in silence and be
        heard at the next note (free-running modulator phases). */
    virtual void whileAsleep (int) noexcept {}

    /** True for a drum whose whileAsleep does something. */
    virtual bool movesWhileAsleep() const noexcept { return false; }

    /** Restarts the quiet count, for example while a setting is still gliding. */
    void keepAwake() noexcept { quietSamples = 0; }

    /** Sizes voiceBuffer for the block and clears it. */
    juce::dsp::AudioBlock<float> prepareVoiceBuffer (const juce::AudioBuffer<float>& output, int n)
    {
        voiceBuffer.setSize (output.getNumChannels(), n, false, false, true);
        voiceBuffer.clear();
        return juce::dsp::AudioBlock<float> (voiceBuffer).getSubBlock (0, (size_t) n);
    }

    /** The part of the chain that carries one signal on every channel. */
    juce::dsp::AudioBlock<float> monoPart (juce::dsp::AudioBlock<float> block) const noexcept
    {
        return options.sharedMonoPath ? block.getSingleChannelBlock (0) : block;
    }

    /** Copies channel 0 to the others when the mono part ran on channel 0 only. */
    void spreadMonoPart (juce::dsp::AudioBlock<float> block) const noexcept
    {
        if (options.sharedMonoPath)
            for (size_t ch = 1; ch < block.getNumChannels(); ++ch)
                block.getSingleChannelBlock (ch).copyFrom (block.getSingleChannelBlock (0));
    }

    /** True (after resetting the whole chain) when a stage's output holds a NaN
        or infinity; for checks inside a chain whose later stages could hide one. */
    bool resetIfNonFinite (juce::dsp::AudioBlock<float> block) noexcept
    {
        for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
            if (brakka::containsNonFinite (block.getChannelPointer (ch), (int) block.getNumSamples()))
            {
                resetAfterFault();
                return true;
            }

        return false;
    }

    /** Adds the block to the output. A NaN or infinity would stay in the
        recursive stages (reverb, echo, ladder) for good, so the drum instead
        adds nothing, resets its whole chain and counts the reset. */
    void addVoiceBufferTo (juce::AudioBuffer<float>& output, int startSample, int n)
    {
        lastPeak = 0.0f;

        if (chokeSamplesLeft > 0)
            fadeForChoke (n);

        for (int ch = 0; ch < voiceBuffer.getNumChannels(); ++ch)
        {
            if (brakka::containsNonFinite (voiceBuffer.getReadPointer (ch), n))
            {
                resetAfterFault();
                return;
            }
        }

        for (int ch = 0; ch < output.getNumChannels(); ++ch)
        {
            output.addFrom (ch, startSample, voiceBuffer, ch, 0, n, 1.0f);
            lastPeak = juce::jmax (lastPeak, voiceBuffer.getMagnitude (ch, 0, n));
        }

        if (chokeEnded)
            finishChoke();
    }

    void rememberSpec (double sampleRate, int maximumBlockSize, int numChannels)
    {
        preparedRate = sampleRate;
        preparedBlockSize = maximumBlockSize;
        // Each preparation starts the variation and the noise over, so two
        // renders of the same notes match.
        variationRandom.setSeed (variationSeed + (juce::int64) id);
        restartNoise();
        // Pre-size the scratch buffer so the first block does not allocate.
        voiceBuffer.setSize (juce::jmax (1, numChannels), juce::jmax (1, maximumBlockSize), false, false, true);
        // Idle until the next hit, as after construction: free-running
        // oscillators do not run on before it.
        active = false;
        sleeping = false;
        quietSamples = 0;
        holdSeconds = 0.0;
    }

    /** One of this drum's settings for the current block. */
    float setting (int parameter) const noexcept
    {
        return parameter < numFirstSettings     ? ownSettings[parameter]
               : parameter < numEarlierSettings ? ownAppended[parameter]
               : parameter < numOlderSettings   ? ownLater[parameter]
               : parameter < numNewerSettings   ? ownNewer[parameter]
                                                : ownLatest[parameter];
    }

    /** The hit that started last, as it was shaped. */
    ShapedHit currentHit;

    const DrumId id;
    const ParameterSnapshot& parameters;
    const float* const ownSettings;
    const float* const ownAppended; // its appended parameter p at [p]
    const float* const ownLater; // and those appended after Kit Morph
    const float* const ownNewer; // and those in the section after those
    const float* const ownLatest; // and those in the third
    const int numFirstSettings, numEarlierSettings, numOlderSettings, numNewerSettings;
    juce::AudioBuffer<float> voiceBuffer;
    int preparedBlockSize = 0;
    double preparedRate = 44100.0;
    RenderOptions options;

private:
    /** Fades the voice buffer along the choke's line to 0, and silences what follows it. */
    void fadeForChoke (int n) noexcept
    {
        const auto step = 1.0f / (float) chokeLength;

        for (int ch = 0; ch < voiceBuffer.getNumChannels(); ++ch)
        {
            auto* x = voiceBuffer.getWritePointer (ch);
            auto left = chokeSamplesLeft;

            for (int i = 0; i < n; ++i)
            {
                x[i] *= (float) left * step;
                left = juce::jmax (0, left - 1);
            }
        }

        chokeSamplesLeft = juce::jmax (0, chokeSamplesLeft - n);
        chokeEnded = chokeSamplesLeft == 0;
    }

    void finishChoke() noexcept
    {
        resetSource();
        resetEffects();
        chokeSamplesLeft = 0;
        chokeEnded = false;
    }

    void resetAfterFault() noexcept
    {
        resetSource();
        resetEffects();
        voiceBuffer.clear();
        chokeSamplesLeft = 0;
        chokeEnded = false;
        ++nonFiniteResets;

        if (resetCounter != nullptr)
            resetCounter->fetch_add (1, std::memory_order_relaxed);
    }

    void trackSilence (int n) noexcept
    {
        holdSeconds = juce::jmax (holdSeconds, settleSeconds + effectHoldSeconds());

        const auto limit = silenceLimit != nullptr ? *silenceLimit : silenceThreshold;

        if (sourceFinished() && lastPeak < limit)
            quietSamples += n;
        else
            quietSamples = 0;

        if ((double) quietSamples >= holdSeconds * preparedRate)
        {
            sleeping = true;
            resetEffects();
        }
    }

    bool active = false;
    bool sleeping = false;
    int quietSamples = 0;
    double holdSeconds = 0.0;
    float lastPeak = 0.0f;
    const float* silenceLimit = nullptr;
    std::atomic<juce::uint32>* resetCounter = nullptr;
    juce::uint32 nonFiniteResets = 0;
    void restartNoise() noexcept
    {
        hitNumber = 0;
        seedNoise (noiseBase);
    }

    juce::int64 noiseBase = noiseSeedFor (id, defaultKitNoiseSeed), hitNumber = 0;
    static constexpr juce::int64 variationSeed = 0x6272616b;
    juce::Random variationRandom { variationSeed };
    int chokeLength = 1, chokeSamplesLeft = 0;
    bool chokeEnded = false;
};
} // namespace brakka
