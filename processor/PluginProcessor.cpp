#include "PluginProcessor.h"

#include "../editor/PluginEditor.h"
#include "../voices/HiHat.h"
#include "../voices/Kick.h"
#include "../voices/Snare.h"
#include "../voices/Wood.h"
#include "SynthSound.h"
#include "SafeXml.h"
#include "StateSanitiser.h"

#include <cmath>

BrakkaAudioProcessor::BrakkaAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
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

    // Voices count as silent against a limit that follows the global chain's gain.
    for (auto* synth : { &kickSynth, &snareSynth, &hiHatSynth, &woodSynth })
        for (int i = 0; i < synth->getNumVoices(); ++i)
            if (auto* voice = dynamic_cast<DrumVoice*> (synth->getVoice (i)))
                voice->setSilenceLimit (globalEffects.getVoiceSilenceLimit());
}

BrakkaAudioProcessor::~BrakkaAudioProcessor() = default;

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
    const auto numChannels = getTotalNumOutputChannels();
    preparedBlockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);

    globalEffects.prepare ({ sampleRate, (juce::uint32) preparedBlockSize, (juce::uint32) numChannels });

    for (auto* synth : { &kickSynth, &snareSynth, &hiHatSynth, &woodSynth })
        synth->setCurrentPlaybackSampleRate (sampleRate);

    for (auto* synth : { &kickSynth, &snareSynth, &hiHatSynth, &woodSynth })
        for (int i = 0; i < synth->getNumVoices(); ++i)
            if (auto* voice = dynamic_cast<DrumVoice*> (synth->getVoice (i)))
                voice->prepareToPlay (sampleRate, preparedBlockSize, numChannels);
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
const juce::Identifier editorScaleProperty { "editorScale" };
} // namespace

float BrakkaAudioProcessor::getEditorScale() const
{
    const auto value = (double) parameters.state.getProperty (editorScaleProperty, 0.0);
    return std::isfinite (value) && value > 0.0 ? (float) value : 0.0f;
}

void BrakkaAudioProcessor::setEditorScale (float scale)
{
    parameters.state.setProperty (editorScaleProperty, scale, nullptr);
}

void BrakkaAudioProcessor::releaseResources()
{
}

bool BrakkaAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto& out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

void BrakkaAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    for (auto ch = getTotalNumInputChannels(); ch < getTotalNumOutputChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());

    if (preparedBlockSize == 0)
        return;

    for (auto* synth : { &kickSynth, &snareSynth, &hiHatSynth, &woodSynth })
        synth->renderNextBlock (buffer, midi, 0, buffer.getNumSamples());

    // The chain was sized for the prepared block; a longer host block is run in slices.
    juce::dsp::AudioBlock<float> whole (buffer);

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
    {
        currentKit.addToState (*xml);
        copyXmlToBinary (*xml, destData);
    }
}

std::unique_ptr<juce::XmlElement> BrakkaAudioProcessor::readSavedState (const void* data, int sizeInBytes)
{
    // Read here rather than by getXmlFromBinary, so the text only ever meets
    // our own parser: JUCE's can hang on damaged input.
    juce::String whyRefused;
    auto xml = brakka::parseRestrictedXmlFromBinary (data, sizeInBytes, whyRefused);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (treeType))
        return nullptr;

    return xml;
}

void BrakkaAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = readSavedState (data, sizeInBytes);

    if (xml == nullptr)
        return;

    const auto kitName = brakka::CurrentKit::takeKitNameFromState (*xml);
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
    currentKit.restored (kitName, parameters);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrakkaAudioProcessor();
}
