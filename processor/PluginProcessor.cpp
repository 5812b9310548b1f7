#include "PluginProcessor.h"

#include "../editor/PluginEditor.h"
#include "../voices/HiHat.h"
#include "../voices/Kick.h"
#include "../voices/Snare.h"
#include "../voices/Wood.h"
#include "SynthSound.h"
#include "StateSanitiser.h"

#include <cmath>

BrakkaAudioProcessor::BrakkaAudioProcessor()
    : juce::AudioProcessor (makeBuses()),
      parameters (*this, nullptr, treeType, createParameterLayout()),
      globalEffects (parameters)
{
    kickSynth.addSound (new SynthSound());
    kickSynth.addVoice (new Kick (parameters));

    snareSynth.addSound (new SynthSound());
    snareSynth.addVoice (new Snare (parameters));

    hiHatSynth.addSound (new SynthSound());
    hiHatSynth.addVoice (new HiHat (parameters));

    woodSynth.addSound (new SynthSound());
    woodSynth.addVoice (new Wood (parameters));

    applyRouting();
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

    return { std::make_move_iterator (all.begin()), std::make_move_iterator (all.end()) };
}

void BrakkaAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    applyRouting();
    preparedBlockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);

    globalEffects.prepare ({ sampleRate, (juce::uint32) preparedBlockSize, (juce::uint32) routing.getMainChannels() });

    for (auto* synth : { &kickSynth, &snareSynth, &hiHatSynth, &woodSynth })
        synth->setCurrentPlaybackSampleRate (sampleRate);

    int drum = 0;

    for (auto* synth : { &kickSynth, &snareSynth, &hiHatSynth, &woodSynth })
    {
        for (int i = 0; i < synth->getNumVoices(); ++i)
            if (auto* voice = dynamic_cast<DrumVoice*> (synth->getVoice (i)))
                voice->prepareToPlay (sampleRate, preparedBlockSize, routing.getDrumChannels (drum));

        ++drum;
    }
}

void BrakkaAudioProcessor::applyRouting()
{
    // An LV2 host cannot choose the layout (every bus is enabled), so there each
    // drum's own output is a copy and the main output keeps the whole kit.
    routing.update (getBusesLayout(),
                    wrapperType == wrapperType_LV2 ? OutputRouting::Mode::copy : OutputRouting::Mode::exclusive);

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

    for (auto ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    if (preparedBlockSize == 0)
        return;

    // Each drum renders into its own output when that is enabled, else into the main mix.
    int drum = 0;

    for (auto* synth : { &kickSynth, &snareSynth, &hiHatSynth, &woodSynth })
    {
        auto target = routing.targetFor (drum, buffer);
        synth->renderNextBlock (target, midi, 0, buffer.getNumSamples());
        routing.copyToMain (drum++, buffer);
    }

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
        copyXmlToBinary (*xml, destData);
}

void BrakkaAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (treeType))
        return;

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
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrakkaAudioProcessor();
}
