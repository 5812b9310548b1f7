#include "PluginProcessor.h"

#include "../dsp/NonFinite.h"
#include "../editor/PluginEditor.h"
#include "../voices/HiHat.h"
#include "../voices/Kick.h"
#include "../voices/Snare.h"
#include "../voices/Wood.h"
#include "SynthSound.h"
#include "SafeXml.h"
#include "StateSanitiser.h"

#include <cmath>

namespace
{
bool isFinite (const juce::dsp::AudioBlock<float>& block) noexcept
{
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        if (brakka::containsNonFinite (block.getChannelPointer (ch), (int) block.getNumSamples()))
            return false;

    return true;
}
} // namespace

BrakkaAudioProcessor::BrakkaAudioProcessor()
    : juce::AudioProcessor (makeBuses()),
      parameters (*this, nullptr, treeType, createParameterLayout()),
      globalEffects (parameters),
      drumOutputsParam (brakka::rawParameter (parameters, drumOutputsId))
{
    kickSynth.addSound (new SynthSound());
    kickSynth.addVoice (new Kick (parameters));

    snareSynth.addSound (new SynthSound());
    snareSynth.addVoice (new Snare (parameters));

    hiHatSynth.addSound (new SynthSound());
    hiHatSynth.addVoice (new HiHat (parameters));

    woodSynth.addSound (new SynthSound());
    woodSynth.addVoice (new Wood (parameters));

    // Voices count their resets after a non-finite output here.
    for (auto* synth : { &kickSynth, &snareSynth, &hiHatSynth, &woodSynth })
        for (int i = 0; i < synth->getNumVoices(); ++i)
            if (auto* voice = dynamic_cast<DrumVoice*> (synth->getVoice (i)))
                voice->setResetCounter (&nonFiniteResets);

    applyRouting();

    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            guardedParameters.push_back ({ parameters.getRawParameterValue (ranged->getParameterID()),
                                           ranged->convertFrom0to1 (ranged->getDefaultValue()) });
}

BrakkaAudioProcessor::~BrakkaAudioProcessor() = default;

juce::AudioProcessor::BusesProperties BrakkaAudioProcessor::makeBuses()
{
    auto buses = BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true);

    for (const auto* name : OutputRouting::busNames)
        buses = buses.withOutput (name, juce::AudioChannelSet::stereo(), false);

    return buses;
}

juce::AudioProcessorValueTreeState::ParameterLayout BrakkaAudioProcessor::createParameterLayout()
{
    std::vector<std::unique_ptr<juce::RangedAudioParameter>> all;

    for (auto* makeList : { &createKickParameters, &createSnareParameters, &createHiHatParameters,
                            &createWoodParameters, &createGlobalEffectsParameters })
        for (auto& p : makeList())
            all.push_back (std::move (p));

    all.push_back (brakka::makeChoiceParameter (drumOutputsId, "Drum Outputs", { "Copies", "Separate" }, 0, false));

    return { std::make_move_iterator (all.begin()), std::make_move_iterator (all.end()) };
}

void BrakkaAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // A rate the DSP cannot work at (reverb lines of no length, echo lines of
    // gigabytes) or no block size leaves the processor unprepared: silent
    // until a usable preparation comes.
    if (! isUsableSampleRate (sampleRate) || maximumExpectedSamplesPerBlock < 1)
    {
        preparedBlockSize = 0;
        return;
    }

    applyRouting();
    preparedBlockSize = maximumExpectedSamplesPerBlock;

    globalEffects.prepare ({ sampleRate, (juce::uint32) preparedBlockSize, (juce::uint32) routing.getMainChannels() });

    for (auto* synth : { &kickSynth, &snareSynth, &hiHatSynth, &woodSynth })
        synth->setCurrentPlaybackSampleRate (sampleRate);

    int drum = 0;

    for (auto* synth : { &kickSynth, &snareSynth, &hiHatSynth, &woodSynth })
    {
        for (int i = 0; i < synth->getNumVoices(); ++i)
            if (auto* voice = dynamic_cast<DrumVoice*> (synth->getVoice (i)))
            {
                voice->prepareToPlay (sampleRate, preparedBlockSize, routing.getDrumChannels (drum));
                // A host that deactivated and reactivates the plug-in hears nothing from before.
                voice->silence();
            }

        ++drum;
    }
}

OutputRouting::Mode BrakkaAudioProcessor::routingModeNow() const noexcept
{
    // An LV2 host cannot choose the layout (every bus is enabled), so there
    // each drum's own output is a copy and the main output keeps the whole
    // kit, unless the user asks for the drums apart. A VST3 host switches
    // each output on by itself: a drum on its own output leaves the main mix.
    const auto separate = drumOutputsParam.load (std::memory_order_relaxed) >= 0.5f;
    return wrapperType == wrapperType_LV2 && ! separate ? OutputRouting::Mode::copy : OutputRouting::Mode::exclusive;
}

void BrakkaAudioProcessor::applyRouting()
{
    routing.update (getBusesLayout(), routingModeNow());
    applySilenceLimits();
}

void BrakkaAudioProcessor::applySilenceLimits()
{
    // Voices in the main mix count as silent against a limit that follows the
    // global chain's gain; a voice on its own output has no chain after it.
    int drum = 0;

    for (auto* synth : { &kickSynth, &snareSynth, &hiHatSynth, &woodSynth })
    {
        for (int i = 0; i < synth->getNumVoices(); ++i)
            if (auto* voice = dynamic_cast<DrumVoice*> (synth->getVoice (i)))
                voice->setSilenceLimit (routing.isInMainMix (drum) ? globalEffects.getVoiceSilenceLimit() : nullptr);

        ++drum;
    }
}

void BrakkaAudioProcessor::setRenderOptions (RenderOptions options)
{
    globalEffects.setRenderOptions (options);

    for (auto* synth : { &kickSynth, &snareSynth, &hiHatSynth, &woodSynth })
        for (int i = 0; i < synth->getNumVoices(); ++i)
            if (auto* voice = dynamic_cast<DrumVoice*> (synth->getVoice (i)))
                voice->setRenderOptions (options);
}

void BrakkaAudioProcessor::seedNoise (juce::int64 seed)
{
    juce::int64 n = 0;

    for (auto* synth : { &kickSynth, &snareSynth, &hiHatSynth, &woodSynth })
        for (int i = 0; i < synth->getNumVoices(); ++i)
            if (auto* voice = dynamic_cast<DrumVoice*> (synth->getVoice (i)))
                voice->setRepeatableNoise (seed + 100000 * ++n);
}

bool BrakkaAudioProcessor::isIdle() const
{
    for (auto* synth : { &kickSynth, &snareSynth, &hiHatSynth, &woodSynth })
        for (int i = 0; i < synth->getNumVoices(); ++i)
            if (auto* voice = dynamic_cast<const DrumVoice*> (synth->getVoice (i)))
                if (voice->isVoiceActive() && ! voice->isSleeping())
                    return false;

    return globalEffects.isSleeping();
}

namespace
{
const juce::Identifier editorScaleAttribute { "editorScale" };
} // namespace

float BrakkaAudioProcessor::getEditorScale() const { return editorScale.load (std::memory_order_relaxed); }

void BrakkaAudioProcessor::setEditorScale (float scale)
{
    editorScale.store (std::isfinite (scale) && scale > 0.0f ? scale : 0.0f, std::memory_order_relaxed);
}

void BrakkaAudioProcessor::releaseResources()
{
}

bool BrakkaAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (! OutputRouting::isLayoutSupported (layouts))
        return false;

    // The standalone app plays the main output alone.
    if (wrapperType == wrapperType_Standalone)
        return ! OutputRouting::hasDrumOutputs (layouts);

    return true;
}

void BrakkaAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    // There are no inputs: every channel the host hands over is an output
    // (and a host may hand over fewer than the layout has).
    buffer.clear();

    if (preparedBlockSize == 0)
        return;

    replaceNonFiniteParameters();

    // "Drum Outputs" may change between blocks; the channels stay as prepared.
    if (const auto mode = routingModeNow(); mode != routing.getMode())
    {
        routing.setMode (mode);
        applySilenceLimits();
    }

    // Each drum renders into its own output when that is enabled, else into the main mix.
    for (auto drum : { Drum::kick, Drum::snare, Drum::hiHat, Drum::wood })
    {
        auto target = routing.targetFor ((int) drum, buffer);
        renderDrum (drum, target, midi);
        routing.copyToMain ((int) drum, buffer);
    }

    runGlobalChain (buffer);
}

void BrakkaAudioProcessor::replaceNonFiniteParameters() noexcept
{
    // A broken host can set a parameter to NaN or infinity. Neither may reach
    // the DSP: JUCE's ladder filter indexes a table with what it is given, so
    // a NaN there is undefined behaviour before any output check could see it.
    for (const auto& guarded : guardedParameters)
        if (! std::isfinite (guarded.value->load (std::memory_order_relaxed)))
        {
            guarded.value->store (guarded.fallback, std::memory_order_relaxed);
            nonFiniteParameters.fetch_add (1, std::memory_order_relaxed);
        }
}

bool BrakkaAudioProcessor::isUsableSampleRate (double sampleRate) noexcept
{
    return std::isfinite (sampleRate) && sampleRate >= minimumSampleRate && sampleRate <= maximumSampleRate;
}

int BrakkaAudioProcessor::noteOf (Drum drum) noexcept
{
    switch (drum)
    {
        case Drum::kick:  return Kick::midiNote;
        case Drum::snare: return Snare::midiNote;
        case Drum::hiHat: return HiHat::midiNote;
        case Drum::wood:  return Wood::midiNote;
    }

    return -1;
}

juce::Synthesiser& BrakkaAudioProcessor::synthFor (Drum drum) noexcept
{
    switch (drum)
    {
        case Drum::kick:  return kickSynth;
        case Drum::snare: return snareSynth;
        case Drum::hiHat: return hiHatSynth;
        case Drum::wood:  return woodSynth;
    }

    return kickSynth;
}

void BrakkaAudioProcessor::triggerDrum (Drum drum) noexcept
{
    pendingTriggers[(size_t) drum].fetch_add (1, std::memory_order_release);
}

juce::uint32 BrakkaAudioProcessor::getHitCount (Drum drum) const noexcept
{
    return hitCounts[(size_t) drum].load (std::memory_order_acquire);
}

float BrakkaAudioProcessor::getLastHitVelocity (Drum drum) const noexcept
{
    return lastHitVelocities[(size_t) drum].load (std::memory_order_relaxed);
}

void BrakkaAudioProcessor::countHit (Drum drum, float velocity) noexcept
{
    lastHitVelocities[(size_t) drum].store (velocity, std::memory_order_relaxed);
    hitCounts[(size_t) drum].fetch_add (1, std::memory_order_release);
}

void BrakkaAudioProcessor::startPendingTriggers (Drum drum)
{
    // However many presses came since the last block (while audio was stopped,
    // perhaps), the drum plays once: a burst of hits at one sample would only
    // be one louder hit.
    if (pendingTriggers[(size_t) drum].exchange (0, std::memory_order_acq_rel) == 0)
        return;

    synthFor (drum).noteOn (1, noteOf (drum), 1.0f);
    countHit (drum, 1.0f);
}

void BrakkaAudioProcessor::renderDrum (Drum drum, juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi)
{
    // The synthesiser gets no MIDI of its own: the block is rendered up to each
    // of this drum's events, and the event is applied there, so every event
    // takes effect at its own sample and other drums' events never split or
    // reach this drum.
    auto& synth = synthFor (drum);
    const auto note = noteOf (drum);
    const auto numSamples = buffer.getNumSamples();
    int position = 0;

    startPendingTriggers (drum);

    for (const auto event : midi)
    {
        if (event.numBytes != 3)
            continue;

        const auto status = event.data[0] & 0xf0;
        const auto channel = (event.data[0] & 0x0f) + 1;
        const auto isOwnNote = (status == 0x90 || status == 0x80) && event.data[1] == note;
        const auto isAllOff = status == 0xb0 && (event.data[1] == 123 || event.data[1] == 120);

        if (! isOwnNote && ! isAllOff)
            continue;

        const auto at = juce::jlimit (position, numSamples, event.samplePosition);

        if (at > position)
            synth.renderNextBlock (buffer, noMidi, position, at - position);

        position = at;
        // As juce::MidiMessage::getFloatVelocity.
        const auto velocity = (float) event.data[2] * (1.0f / 127.0f);

        if (isAllOff)
        {
            synth.allNotesOff (channel, true);
        }
        else if (status == 0x90 && event.data[2] > 0)
        {
            synth.noteOn (channel, note, velocity);
            countHit (drum, velocity);
        }
        else
        {
            synth.noteOff (channel, note, velocity, true);
        }
    }

    if (position < numSamples)
        synth.renderNextBlock (buffer, noMidi, position, numSamples - position);
}

void BrakkaAudioProcessor::runGlobalChain (juce::AudioBuffer<float>& buffer)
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

juce::AudioProcessorEditor* BrakkaAudioProcessor::createEditor()
{
    return new BrakkaAudioProcessorEditor (*this);
}

double BrakkaAudioProcessor::getTailLengthSeconds() const
{
    auto value = [this] (const char* id) { return parameters.getRawParameterValue (id)->load(); };

    // Each echo whose level is above 0 repeats for delay time × active stages.
    auto echoTail = [&] (const char* time, const char* level, const char* stages)
    {
        if (value (level) <= 0.0f)
            return 0.0;

        return (double) value (time) * juce::jlimit (1, 10, (int) value (stages));
    };

    // A Freeverb-style comb loop of about 35 ms with feedback size × 0.28 + 0.7
    // falls by 60 dB after ln(0.001) / ln(feedback) loops.
    auto reverbTail = [&] (const char* size)
    {
        const auto feedback = (double) value (size) * 0.28 + 0.7;
        return 0.035 * std::log (0.001) / std::log (feedback);
    };

    // The longest envelope (kick and hi-hat decay reach 1 s) plus the limiters' release.
    constexpr double envelopeAllowance = 1.1;
    constexpr double maximumTail = 30.0;

    const auto tail = envelopeAllowance
                      + juce::jmax (reverbTail (SnareIds::reverbSize), reverbTail (WoodIds::reverbSize))
                      + echoTail (HiHatIds::delay, HiHatIds::delayLevel, HiHatIds::delayFeedback)
                      + echoTail (GlobalIds::delay, GlobalIds::delayLevel, GlobalIds::delayFeedback);

    return juce::jmin (maximumTail, tail);
}

void BrakkaAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();

    if (auto xml = state.createXml())
    {
        if (const auto scale = getEditorScale(); scale > 0.0f)
            xml->setAttribute (editorScaleAttribute, scale);

        currentKit.addToState (*xml);
        copyXmlToBinary (*xml, destData);
    }
}

std::unique_ptr<juce::XmlElement> BrakkaAudioProcessor::readSavedState (const void* data, int sizeInBytes)
{
    // Read here rather than by getXmlFromBinary, so the text only ever meets
    // our own parser: JUCE's can hang on damaged input.
    // Only the attribute names a state uses are kept; see parseRestrictedXml.
    static const juce::StringArray stateAttributes { "id", "value", editorScaleAttribute.toString(),
                                                     brakka::CurrentKit::stateVersionAttribute,
                                                     brakka::CurrentKit::kitNameAttribute,
                                                     brakka::CurrentKit::kitOriginAttribute };
    juce::String whyRefused;
    auto xml = brakka::parseRestrictedXmlFromBinary (data, sizeInBytes, whyRefused, &stateAttributes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (treeType))
        return nullptr;

    return xml;
}

void BrakkaAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = readSavedState (data, sizeInBytes);

    if (xml == nullptr)
        return;

    const auto savedKit = brakka::CurrentKit::takeKitFromState (*xml);

    // The editor's size: read by the strict number reader, kept outside the tree.
    double scale = 0.0;
    const auto hasScale = xml->hasAttribute (editorScaleAttribute)
                          && brakka::parseFiniteNumber (xml->getStringAttribute (editorScaleAttribute), scale);
    setEditorScale (hasScale ? (float) scale : 0.0f);
    xml->removeAttribute (editorScaleAttribute);

    brakka::sanitiseParameterXml (*xml, parameters);

    auto restored = juce::ValueTree::fromXml (*xml);

    // A root spelt in another letter case is accepted, but kept as "Parameters".
    if (! restored.hasType (treeType))
    {
        juce::ValueTree renamed (treeType);
        renamed.copyPropertiesAndChildrenFrom (restored, nullptr);
        restored = renamed;
    }

    parameters.replaceState (restored);
    currentKit.restored (savedKit, parameters);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrakkaAudioProcessor();
}
