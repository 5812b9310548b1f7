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
        case DrumId::kick:
        case DrumId::snare:
        case DrumId::hiHat:
        case DrumId::wood:
            break; // made with their own class's handle, below
        case DrumId::rim:
            return std::make_unique<Rim> (settings);
        case DrumId::clap:
            return std::make_unique<Clap> (settings);
        case DrumId::tom:
            return std::make_unique<Tom> (settings);
        case DrumId::openHat:
            return std::make_unique<OpenHat> (settings);
        case DrumId::crash:
            return std::make_unique<Cymbal> (DrumId::crash, settings);
        case DrumId::ride:
            return std::make_unique<Cymbal> (DrumId::ride, settings);
        case DrumId::cowbell:
            return std::make_unique<Cowbell> (settings);
    }

    return {};
}

template <typename DrumClass>
DrumClass* place (std::unique_ptr<Drum>& slot, std::unique_ptr<DrumClass> drum)
{
    auto* placed = drum.get();
    slot = std::move (drum);
    return placed;
}

bool isFinite (const juce::dsp::AudioBlock<float>& block) noexcept
{
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        if (containsNonFinite (block.getChannelPointer (ch), (int) block.getNumSamples()))
            return false;

    return true;
}
} // namespace

Engine::Engine (const ParameterSnapshot& snapshot) : globalEffects (snapshot), values (snapshot)
{
    mappedTriggerNotes.fill (-1);
    updateNoteMap();

    kick = place (drums[(size_t) DrumId::kick], std::make_unique<Kick> (snapshot));
    snare = place (drums[(size_t) DrumId::snare], std::make_unique<Snare> (snapshot));
    hiHat = place (drums[(size_t) DrumId::hiHat], std::make_unique<HiHat> (snapshot));
    wood = place (drums[(size_t) DrumId::wood], std::make_unique<Wood> (snapshot));

    for (auto drum : allDrums)
    {
        if (drums[(size_t) drum] == nullptr)
            drums[(size_t) drum] = makeDrum (drum, snapshot);

        drums[(size_t) drum]->setResetCounter (&nonFiniteResets);
    }

    applySilenceLimits();
}

void Engine::prepare (double sampleRate, int maximumBlockSize, const OutputLayout& layout, OutputRouting::Mode mode)
{
    routing.update (layout, mode);
    applySilenceLimits();
    preparedBlockSize = maximumBlockSize;

    globalEffects.prepare ({ sampleRate, (juce::uint32) preparedBlockSize, (juce::uint32) routing.getMainChannels() });

    for (auto drum : allDrums)
    {
        auto& d = getDrum (drum);
        d.prepareToPlay (sampleRate, preparedBlockSize, routing.getDrumChannels (drum));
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
        getDrum (drum).setSilenceLimit (routing.isInMainMix (drum) ? globalEffects.getVoiceSilenceLimit() : nullptr);
}

void Engine::updateNoteMap() noexcept
{
    if (values.getVersion() == noteMapVersion && noteMapIsSet)
        return;

    noteMapVersion = values.getVersion();
    noteMapIsSet = true;
    listeningChannel = (int) values.setting (settings::midiChannel);

    bool changed = false;

    for (auto drum : allDrums)
    {
        const auto d = (size_t) drum;
        const auto note = (int) values.play (drum, play::triggerNote);
        const auto group = (int) values.play (drum, play::chokeGroup);
        changed = changed || note != mappedTriggerNotes[d] || group != mappedChokeGroups[d];
        mappedTriggerNotes[d] = note;
        mappedChokeGroups[d] = group;
    }

    if (! changed)
        return;

    drumsOnNote.fill (0);
    drumsChokedByNote.fill (0);

    for (auto drum : allDrums)
    {
        const auto group = mappedChokeGroups[(size_t) drum];
        auto& mates = groupMates[(size_t) drum];
        mates = 0;

        if (group > 0)
            for (auto other : allDrums)
                if (other != drum && mappedChokeGroups[(size_t) other] == group)
                    mates |= 1u << (unsigned) other;
    }

    // A drum's other notes (toms, the pedal hat, a second cymbal) keep their
    // distance from its trigger note; a note moved past the MIDI range is dropped.
    for (auto drum : allDrums)
    {
        const auto& description = describe (drum);
        const auto shift = mappedTriggerNotes[(size_t) drum] - description.note;
        noteShifts[(size_t) drum] = shift;

        for (int i = 0; i < description.numNotes; ++i)
        {
            const auto note = description.notes[(size_t) i] + shift;

            if (note >= 0 && note < 128)
                drumsOnNote[(size_t) note] |= 1u << (unsigned) drum;
        }
    }

    // A note-on chokes every drum in the groups of the drums it plays, but not
    // a drum it plays itself (two drums on one note layer).
    for (size_t note = 0; note < 128; ++note)
        for (auto drum : allDrums)
            if ((drumsOnNote[note] >> (unsigned) drum) & 1u)
                drumsChokedByNote[note] |= groupMates[(size_t) drum] & ~drumsOnNote[note];
}

bool Engine::listensTo (const juce::MidiMessageMetadata& event) const noexcept
{
    // Channel messages on another channel than the one chosen are ignored.
    return event.numBytes == 3 && (listeningChannel == 0 || (event.data[0] & 0x0f) + 1 == listeningChannel);
}

void Engine::process (juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    updateNoteMap();

    // The triggers pressed since the last block, all taken before any drum
    // renders, so that each chokes its group whatever the drums' order.
    triggeredDrums = 0;
    // (Most blocks have none, which one look tells; an exchange is a locked instruction.)
    if (anyTriggerPending.load (std::memory_order_relaxed)
        && anyTriggerPending.exchange (false, std::memory_order_acq_rel))
        for (auto drum : allDrums)
            if (pendingTriggers[(size_t) drum].exchange (0, std::memory_order_acq_rel) != 0)
                triggeredDrums |= 1u << (unsigned) drum;

    // The drums this block's note-ons play or choke: an idle drum with neither is skipped.
    juce::uint32 hitDrums = triggeredDrums;
    for (const auto event : midi)
    {
        if (listensTo (event) && (event.data[0] & 0xf0) == 0x90 && event.data[2] > 0)
        {
            const auto note = event.data[1] & 0x7f;
            hitDrums |= drumsOnNote[(size_t) note];

            const auto count = (lastNoteReceived.load (std::memory_order_relaxed) >> 8) + 1;
            lastNoteReceived.store ((count << 8) | (juce::uint32) note, std::memory_order_release);
        }
    }

    // Each drum renders into its own output when that is enabled, else into the main mix.
    // An idle drum with no hit writes nothing (a sleeping one may still move on inside).
    bool anyDrumSounded = false;

    for (auto drum : allDrums)
    {
        const auto bit = 1u << (unsigned) drum;
        auto& d = getDrum (drum);

        if ((hitDrums & bit) == 0 && d.canSkipBlock())
            continue;

        // Asleep, with no event or press to take, a drum only moves on inside
        // and writes nothing, wherever it is routed.
        if ((hitDrums & bit) == 0 && triggeredDrums == 0 && midi.isEmpty() && d.isIdle())
        {
            d.render (buffer, 0, buffer.getNumSamples());
            continue;
        }

        anyDrumSounded = anyDrumSounded || (hitDrums & bit) != 0 || ! d.isIdle();
        auto target = routing.targetFor (drum, buffer);
        renderDrumBlock (drum, target, midi);
        routing.copyToMain (drum, buffer);
    }

    triggeredDrums = 0;

    runGlobalChain (buffer, ! anyDrumSounded);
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
    updateNoteMap();
    triggeredDrums =
        pendingTriggers[(size_t) drum].exchange (0, std::memory_order_acq_rel) != 0 ? 1u << (unsigned) drum : 0u;
    renderDrumBlock (drum, target, midi);
    triggeredDrums = 0;
}

void Engine::renderDrumBlock (DrumId drum, juce::AudioBuffer<float>& target, const juce::MidiBuffer& midi)
{
    auto& d = getDrum (drum);
    const auto& description = describe (drum);
    const auto bit = 1u << (unsigned) drum;
    const auto numSamples = target.getNumSamples();
    int position = 0;

    // However many presses came since the last block (while audio was stopped,
    // perhaps), the drum plays once: a burst of hits at one sample would only
    // be one louder hit. A trigger in the drum's choke group chokes it at the
    // block's start, as its note would.
    if ((triggeredDrums & groupMates[(size_t) drum]) != 0)
        d.choke();

    if ((triggeredDrums & bit) != 0)
        noteOn (drum, 1, description.note, 1.0f);

    // The drum renders up to each of its own events and takes the event there,
    // so every event acts at its own sample, and other drums' events never
    // split or reach it.
    for (const auto event : midi)
    {
        if (! listensTo (event))
            continue;

        const auto status = event.data[0] & 0xf0;
        const auto channel = (event.data[0] & 0x0f) + 1;
        const auto note = event.data[1] & 0x7f;
        const auto isNote = status == 0x90 || status == 0x80;
        const auto isOwnNote = isNote && (drumsOnNote[(size_t) note] & bit) != 0;
        const auto isAllOff = status == 0xb0 && (event.data[1] == 123 || event.data[1] == 120);
        const auto isChoke = status == 0x90 && event.data[2] > 0 && (drumsChokedByNote[(size_t) note] & bit) != 0;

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
            // As juce::MidiMessage::getFloatVelocity. The drum hears the note
            // where it sits in its own layout.
            noteOn (drum, channel, note - noteShifts[(size_t) drum], (float) event.data[2] * (1.0f / 127.0f));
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

void Engine::runGlobalChain (juce::AudioBuffer<float>& buffer, bool mainIsSilence)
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
        const auto ran = globalEffects.process (context, mainIsSilence);

        // A NaN or infinity would stay in the echo and filter for good: clear
        // the chain and let this slice be silence. (Silence the chain slept
        // through is still silence.)
        if ((ran || ! mainIsSilence) && ! isFinite (block))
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
    anyTriggerPending.store (true, std::memory_order_release);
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
    // The kick's and the hi-hat's holds come before their decays.
    const auto hold =
        (double) std::max (settings.get (DrumId::kick, kick::hold), settings.get (DrumId::hiHat, hiHat::hold));
    double longestRing = 0.0, repeats = 0.0;

    for (const auto& d : drums)
    {
        const auto tail = d->getTail (settings);
        longestRing = juce::jmax (longestRing, tail.ringSeconds);
        repeats += tail.repeatSeconds;
    }

    const auto globalEcho =
        MultiStageDelay::echoSeconds (settings.global (global::delay), settings.global (global::delayLevel),
                                      (int) settings.global (global::delayFeedback));

    return juce::jmin (maximumTail, envelopeAllowance + hold + longestRing + repeats + globalEcho);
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
    for (auto drum : allDrums)
        getDrum (drum).setNoiseSeed (Drum::noiseSeedFor (drum, seed));
}
} // namespace brakka
