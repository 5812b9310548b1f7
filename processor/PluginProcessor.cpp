#include "PluginProcessor.h"

#include "editor/EditHistory.h"
#include "editor/PluginEditor.h"
#include "state/SavedState.h"
#include "state/StateSanitiser.h"

#include <cmath>

namespace brakka
{
BrakkaAudioProcessor::BrakkaAudioProcessor()
    : juce::AudioProcessor (makeBuses()),
      parameters (*this, nullptr, treeType, createParameterLayout()),
      parameterSource (parameters),
      engine (snapshot)
{
}

BrakkaAudioProcessor::~BrakkaAudioProcessor() = default;

juce::AudioProcessor::BusesProperties BrakkaAudioProcessor::makeBuses()
{
    auto buses = BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true);

    for (auto drum : allDrums)
        buses = buses.withOutput (describe (drum).name, juce::AudioChannelSet::stereo(), false);

    return buses;
}

OutputRouting::Mode BrakkaAudioProcessor::routingModeFor (const ParameterSnapshot& settings) const noexcept
{
    // An LV2 host cannot choose the layout (every bus is enabled), so there
    // each drum's own output is a copy and the main output keeps the whole
    // kit, unless the user asks for the drums apart. A VST3 host switches
    // each output on by itself: a drum on its own output leaves the main mix.
    const auto separate = settings.global (global::drumOutputs) >= 0.5f;
    return wrapperType == wrapperType_LV2 && ! separate ? OutputRouting::Mode::copy : OutputRouting::Mode::exclusive;
}

void BrakkaAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // A rate the DSP cannot work at (reverb lines of no length, echo lines of
    // gigabytes) or no block size leaves the processor unprepared: silent
    // until a usable preparation comes.
    prepared = isUsableSampleRate (sampleRate) && maximumExpectedSamplesPerBlock >= 1;

    if (! prepared)
        return;

    // The drums start from the settings as they are now.
    readSnapshot();
    engine.prepare (sampleRate, maximumExpectedSamplesPerBlock, getBusesLayout(), routingModeFor (snapshot));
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

    if (! prepared)
        return;

    if (const auto replaced = readSnapshot(); replaced > 0)
        nonFiniteParameters.fetch_add ((juce::uint32) replaced, std::memory_order_relaxed);

    // "Drum Outputs" may change between blocks; the channels stay as prepared.
    engine.setRoutingMode (routingModeFor (snapshot));
    engine.process (buffer, midi);
}

int BrakkaAudioProcessor::readSnapshot() noexcept
{
    const auto replaced = parameterSource.read (parameterValues);
    kitMorph.apply (parameterValues, snapshot);
    return replaced;
}

void BrakkaAudioProcessor::setKitB (const Kit* kit)
{
    const juce::ScopedLock sl (kitBLock);

    if (kit == nullptr)
    {
        kitB.clear();
        kitMorph.setB (nullptr);
        return;
    }

    kitB.set (*kit, parameters);
    const auto values = KitB::valuesByIndex (*kitB.get());
    kitMorph.setB (&values);
}

EditHistory& BrakkaAudioProcessor::getEditHistory()
{
    if (editHistory == nullptr)
        editHistory = std::make_unique<EditHistory> (*this);

    return *editHistory;
}

bool BrakkaAudioProcessor::isUsableSampleRate (double sampleRate) noexcept
{
    return std::isfinite (sampleRate) && sampleRate >= minimumSampleRate && sampleRate <= maximumSampleRate;
}

float BrakkaAudioProcessor::getEditorScale() const { return editorScale.load (std::memory_order_relaxed); }

void BrakkaAudioProcessor::setEditorScale (float scale)
{
    editorScale.store (std::isfinite (scale) && scale > 0.0f ? scale : 0.0f, std::memory_order_relaxed);
}

juce::AudioProcessorEditor* BrakkaAudioProcessor::createEditor()
{
    return new BrakkaAudioProcessorEditor (*this);
}

double BrakkaAudioProcessor::getTailLengthSeconds() const
{
    // Read from the parameters as they are now, on whatever thread asks.
    ParameterSnapshot a, played;
    parameterSource.read (a);
    kitMorph.applyElsewhere (a, played);
    return engine.getTailSeconds (played);
}

void BrakkaAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();

    if (auto xml = state.createXml())
    {
        if (const auto scale = getEditorScale(); scale > 0.0f)
            xml->setAttribute (SavedState::editorScaleAttribute, scale);

        currentKit.addToState (*xml);
        kitB.addToState (*xml);
        copyXmlToBinary (*xml, destData);
    }
}

void BrakkaAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto xml = SavedState::read (data, sizeInBytes, treeType);

    if (xml == nullptr)
        return;

    const auto savedKit = CurrentKit::takeKitFromState (*xml);
    const auto savedKitB = KitB::takeFromState (*xml);
    setEditorScale (SavedState::takeEditorScale (*xml));
    sanitiseParameterXml (*xml, parameters);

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

    // A state without a B (every one from before the morph) plays A alone.
    setKitB (savedKitB ? &*savedKitB : nullptr);
}
} // namespace brakka

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new brakka::BrakkaAudioProcessor();
}
