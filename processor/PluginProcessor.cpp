#include "PluginProcessor.h"

#include "editor/EditHistory.h"
#include "editor/PluginEditor.h"
#include "instrument/FiniteParameter.h"
#include "state/SavedState.h"
#include "state/StateSanitiser.h"

#include <cmath>

namespace brakka
{
namespace
{
bool isMonoOrStereo (const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}

// Main output mono or stereo; each drum output stereo, mono or off.
bool isLayoutSupported (const juce::AudioProcessor::BusesLayout& layout)
{
    if (layout.outputBuses.isEmpty() || layout.outputBuses.size() > 1 + numDrums
        || ! isMonoOrStereo (layout.outputBuses.getReference (0)))
        return false;

    for (int bus = 1; bus < layout.outputBuses.size(); ++bus)
        if (const auto& set = layout.outputBuses.getReference (bus); ! set.isDisabled() && ! isMonoOrStereo (set))
            return false;

    return true;
}

bool hasDrumOutputs (const juce::AudioProcessor::BusesLayout& layout)
{
    for (int bus = 1; bus < layout.outputBuses.size(); ++bus)
        if (! layout.outputBuses.getReference (bus).isDisabled())
            return true;

    return false;
}

// The engine's view of the buses: the main output first, then a bus per drum in drum order.
OutputLayout outputLayoutOf (const juce::AudioProcessor::BusesLayout& layout)
{
    OutputLayout outputs;
    outputs.mainChannels = layout.outputBuses.isEmpty() ? 0 : layout.outputBuses.getReference (0).size();

    for (size_t drum = 0; drum < outputs.drumChannels.size(); ++drum)
        if (const auto bus = 1 + (int) drum; bus < layout.outputBuses.size())
            outputs.drumChannels[drum] = layout.outputBuses.getReference (bus).size();

    return outputs;
}
} // namespace

BrakkaAudioProcessor::BrakkaAudioProcessor()
    : juce::AudioProcessor (makeBuses())
    , parameters (*this, nullptr, treeType, createParameterLayout())
    , parameterSource (parameters)
    , engine (snapshot)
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
    engine.prepare (sampleRate, maximumExpectedSamplesPerBlock, outputLayoutOf (getBusesLayout()),
                    routingModeFor (snapshot));
}

void BrakkaAudioProcessor::releaseResources() {}

bool BrakkaAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (! isLayoutSupported (layouts))
        return false;

    // The standalone app plays the main output alone.
    if (wrapperType == wrapperType_Standalone)
        return ! hasDrumOutputs (layouts);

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

bool BrakkaAudioProcessor::hasOwnOutput (DrumId drum) const
{
    // The drums' outputs follow the main one, in drum order; a format without
    // them (the standalone) has the main output only.
    const auto* bus = getBus (false, 1 + (int) drum);
    return bus != nullptr && bus->isEnabled();
}

juce::AudioProcessorEditor* BrakkaAudioProcessor::createEditor()
{
    return new BrakkaAudioProcessorEditor (*this, *this);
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

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new brakka::BrakkaAudioProcessor(); }
