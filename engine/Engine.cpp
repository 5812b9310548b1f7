#include "Engine.h"

#include "Cymbals.h"
#include "HiHat.h"
#include "Kick.h"
#include "Percussion.h"
#include "Snare.h"
#include "Wood.h"
#include "dsp/NonFinite.h"

namespace brakka
{
namespace
{
std::unique_ptr<Drum> makeDrum (DrumId drum, const ParameterSnapshot& settings)
{
    switch (drum)
    {
        case DrumId::kick:  return std::make_unique<Kick> (settings);
        case DrumId::snare: return std::make_unique<Snare> (settings);
        case DrumId::hiHat: return std::make_unique<HiHat> (settings);
        case DrumId::wood:  return std::make_unique<Wood> (settings);
        case DrumId::rim:     return std::make_unique<Rim> (settings);
        case DrumId::clap:    return std::make_unique<Clap> (settings);
        case DrumId::tom:     return std::make_unique<Tom> (settings);
        case DrumId::openHat: return std::make_unique<OpenHat> (settings);
        case DrumId::crash:   return std::make_unique<Cymbal> (DrumId::crash, settings);
        case DrumId::ride:    return std::make_unique<Cymbal> (DrumId::ride, settings);
        case DrumId::cowbell: return std::make_unique<Cowbell> (settings);
    }

    return {};
}

bool isFinite (const juce::dsp::AudioBlock<float>& block) noexcept
{
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        if (containsNonFinite (block.getChannelPointer (ch), (int) block.getNumSamples()))
            return false;

    return true;
}
} // namespace

Engine::Engine (const ParameterSnapshot& settings) : globalEffects (settings)
{
    for (auto drum : allDrums)
        for (int note = 0; note < 128; ++note)
            if (playsOn (describe (drum), note))
                drumsOnNote[(size_t) note] |= 1u << (unsigned) drum;

    for (auto drum : allDrums)
    {
        drums[(size_t) drum] = makeDrum (drum, settings);
        drums[(size_t) drum]->setResetCounter (&nonFiniteResets);
    }

    applySilenceLimits();
}

void Engine::prepare (double sampleRate, int maximumBlockSize, const juce::AudioProcessor::BusesLayout& layout,
                      OutputRouting::Mode mode)
{
    routing.update (layout, mode);
    applySilenceLimits();
    preparedBlockSize = maximumBlockSize;

    globalEffects.prepare ({ sampleRate, (juce::uint32) preparedBlockSize, (juce::uint32) routing.getMainChannels() });

    for (auto drum : allDrums)
    {
        auto& d = getDrum (drum);
        d.prepareToPlay (sampleRate, preparedBlockSize, routing.getDrumChannels ((int) drum));
        // A host that deactivated and reactivates the plug-in hears nothing from before.
        d.silence();
    }
}

void Engine::setRoutingMode (OutputRouting::Mode mode) noexcept
{
    if (mode == routing.getMode())
        return;

    routing.setMode (mode);
    applySilenceLimits();
}

void Engine::applySilenceLimits() noexcept
{
    // Drums in the main mix count as silent against a limit that follows the
    // global chain's gain; a drum on its own output has no chain after it.
    for (auto drum : allDrums)
        getDrum (drum).setSilenceLimit (routing.isInMainMix ((int) drum) ? globalEffects.getVoiceSilenceLimit()
                                                                         : nullptr);
}

void Engine::process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    // Each drum renders into its own output when that is enabled, else into the main mix.
    triggeredNotes.fill (0);

    // The drums this block's note-ons play: an idle drum without one is skipped.
    juce::uint32 hitDrums = 0;
    for (const auto event : midi)
        if (event.numBytes == 3 && (event.data[0] & 0xf0) == 0x90 && event.data[2] > 0)
            hitDrums |= drumsOnNote[(size_t) (event.data[1] & 0x7f)];

    for (auto drum : allDrums)
    {
        const auto bit = 1u << (unsigned) drum;

        if ((hitDrums & bit) == 0 && getDrum (drum).canSkipBlock()
            && pendingTriggers[(size_t) drum].load (std::memory_order_relaxed) == 0)
            continue;

        auto target = routing.targetFor ((int) drum, buffer);
        renderDrum (drum, target, midi);
        routing.copyToMain ((int) drum, buffer);
    }

    runGlobalChain (buffer);
}

void Engine::noteOn (DrumId drum, int channel, int note, float velocity)
{
    auto& d = getDrum (drum);
    auto& hitChannel = hitChannels[(size_t) drum];

    // A new hit first lets the running one go, as a synthesiser hands its
    // voice over: once more when it came on the same channel.
    if (hitChannel != 0)
    {
        if (hitChannel == channel)
            d.releaseHit();

        d.releaseHit();
    }

    hitChannel = channel;
    d.startHit (velocity, note);

    lastHitVelocities[(size_t) drum].store (velocity, std::memory_order_relaxed);
    hitCounts[(size_t) drum].fetch_add (1, std::memory_order_release);
}

void Engine::renderDrum (DrumId drum, juce::AudioBuffer<float>& target, const juce::MidiBuffer& midi)
{
    auto& d = getDrum (drum);
    const auto& description = describe (drum);
    const auto numSamples = target.getNumSamples();
    int position = 0;

    // However many presses came since the last block (while audio was stopped,
    // perhaps), the drum plays once: a burst of hits at one sample would only
    // be one louder hit.
    // A trigger pressed on a drum that chokes this one (rendered earlier in the
    // block) chokes it at the block's start, as its note would.
    for (auto note : triggeredNotes)
        if (isChokedBy (description, note))
            d.choke();

    if (pendingTriggers[(size_t) drum].exchange (0, std::memory_order_acq_rel) != 0)
    {
        noteOn (drum, 1, description.note, 1.0f);
        triggeredNotes[(size_t) drum] = description.note;
    }

    // The drum renders up to each of its own events and takes the event there,
    // so every event acts at its own sample, and other drums' events never
    // split or reach it.
    for (const auto event : midi)
    {
        if (event.numBytes != 3)
            continue;

        const auto status = event.data[0] & 0xf0;
        const auto channel = (event.data[0] & 0x0f) + 1;
        const auto isNote = status == 0x90 || status == 0x80;
        const auto isOwnNote = isNote && playsOn (description, event.data[1]);
        const auto isAllOff = status == 0xb0 && (event.data[1] == 123 || event.data[1] == 120);
        const auto isChoke = status == 0x90 && event.data[2] > 0 && isChokedBy (description, event.data[1]);

        if (! isOwnNote && ! isAllOff && ! isChoke)
            continue;

        const auto at = juce::jlimit (position, numSamples, event.samplePosition);

        if (at > position)
            d.render (target, position, at - position);

        position = at;

        if (isChoke)
        {
            d.choke();
        }
        else if (status == 0x90 && event.data[2] > 0)
        {
            // As juce::MidiMessage::getFloatVelocity.
            noteOn (drum, channel, event.data[1], (float) event.data[2] * (1.0f / 127.0f));
        }
        else if (hitChannels[(size_t) drum] == channel)
        {
            // A note-off, or all notes off, on the channel the hit came on.
            d.releaseHit();
        }
    }

    if (position < numSamples)
        d.render (target, position, numSamples - position);
}

void Engine::runGlobalChain (juce::AudioBuffer<float>& buffer)
{
    // The global chain runs over the main output only.
    // It was sized for the prepared block; a longer host block is run in slices.
    auto mainOutput = routing.mainOf (buffer);
    juce::dsp::AudioBlock<float> whole (mainOutput);

    for (int start = 0; start < buffer.getNumSamples(); start += preparedBlockSize)
    {
        const auto n = juce::jmin (preparedBlockSize, buffer.getNumSamples() - start);
        auto block = whole.getSubBlock ((size_t) start, (size_t) n);
        const juce::dsp::ProcessContextReplacing<float> context (block);

        globalEffects.updateParameters();
        globalEffects.process (context);

        // A NaN or infinity would stay in the echo and filter for good: clear
        // the chain and let this slice be silence.
        if (! isFinite (block))
        {
            globalEffects.reset();
            block.clear();
            nonFiniteResets.fetch_add (1, std::memory_order_relaxed);
        }
    }
}

void Engine::trigger (DrumId drum) noexcept
{
    pendingTriggers[(size_t) drum].fetch_add (1, std::memory_order_release);
}

juce::uint32 Engine::getHitCount (DrumId drum) const noexcept
{
    return hitCounts[(size_t) drum].load (std::memory_order_acquire);
}

float Engine::getLastHitVelocity (DrumId drum) const noexcept
{
    return lastHitVelocities[(size_t) drum].load (std::memory_order_relaxed);
}

double Engine::getTailSeconds (const ParameterSnapshot& settings) const noexcept
{
    // The longest envelope (the kick's and the hi-hat's decays reach 1 s) and
    // the limiters' release; then the drums' effects, rings overlapping and
    // repeats adding up; then the global echo, which repeats all of it.
    constexpr double envelopeAllowance = 1.1;
    constexpr double maximumTail = 30.0;
    double longestRing = 0.0, repeats = 0.0;

    for (const auto& d : drums)
    {
        const auto tail = d->getTail (settings);
        longestRing = juce::jmax (longestRing, tail.ringSeconds);
        repeats += tail.repeatSeconds;
    }

    const auto globalEcho = MultiStageDelay::echoSeconds (settings.global (global::delay),
                                                          settings.global (global::delayLevel),
                                                          (int) settings.global (global::delayFeedback));

    return juce::jmin (maximumTail, envelopeAllowance + longestRing + repeats + globalEcho);
}

bool Engine::isIdle() const noexcept
{
    for (const auto& d : drums)
        if (! d->isIdle())
            return false;

    return globalEffects.isSleeping();
}

void Engine::setRenderOptions (RenderOptions options)
{
    globalEffects.setRenderOptions (options);

    for (auto& d : drums)
        d->setRenderOptions (options);
}

void Engine::seedNoise (juce::int64 seed)
{
    juce::int64 n = 0;

    for (auto& d : drums)
        d->setRepeatableNoise (seed + 100000 * ++n);
}
} // namespace brakka
