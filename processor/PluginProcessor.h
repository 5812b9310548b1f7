#pragma once

#include "engine/Engine.h"
#include "instrument/KitMorph.h"
#include "kits/CurrentKit.h"
#include "kits/KitB.h"
#include "processor/DrumKitControls.h"
#include "processor/ParameterSource.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace brakka
{
class EditHistory;

/** The plug-in: the thin shell between the host and the engine. It owns the
    parameters, reads them into a snapshot once per block, hands the block to
    the engine, and keeps the saved state and the current kit. The editor
    reaches it through DrumKitControls. */
class BrakkaAudioProcessor final
    : public juce::AudioProcessor
    , public DrumKitControls
{
public:
    static constexpr const char* treeType = "Parameters";
    static constexpr int numLayoutParameters = brakka::numLayoutParameters;

    /** Where the LV2's drums play when the host maps every port: "Copies" (each
        drum's pair carries a copy, the main pair the whole kit) or "Separate"
        (each drum only on its pair, as in the VST3). Not automatable. */
    static constexpr const char* drumOutputsId = "DRUM_OUTPUTS";

    BrakkaAudioProcessor();
    ~BrakkaAudioProcessor() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return BRAKKA_PRODUCT_NAME; }

    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override;

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** How the drums and the global chain do their work (both savings on by
        default; the sound is the same). For tests and comparisons. */
    void setRenderOptions (RenderOptions options) { engine.setRenderOptions (options); }

    /** Moves the kit's noise seed (see Engine::seedNoise). */
    void seedNoise (juce::int64 seed) { engine.seedNoise (seed); }

    /** True once every drum and the global chain have gone quiet and stopped working. */
    bool isIdle() const { return engine.isIdle(); }

    /** Chooses kit B, which "Kit Morph" blends towards, or none (nullptr: the
        morph then plays A whatever its amount). Its values are resolved as a
        kit load resolves them. Never on the audio thread. */
    void setKitB (const Kit* kit) override;

    /** Kit B with every kit value, or nothing. */
    std::optional<Kit> getKitB() const override { return kitB.get(); }

    /** The editor's undo and redo, kept while the instance lives, so closing
        the window loses nothing. Made on first use. Message thread only. */
    EditHistory& getEditHistory() override;

    // DrumKitControls
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept override { return parameters; }
    void triggerDrum (DrumId drum) noexcept override { engine.trigger (drum); }
    juce::uint32 getHitCount (DrumId drum) const noexcept override { return engine.getHitCount (drum); }
    float getLastHitVelocity (DrumId drum) const noexcept override { return engine.getLastHitVelocity (drum); }
    ReceivedNote getLastNoteReceived() const noexcept override { return engine.getLastNoteReceived(); }
    bool hasOwnOutput (DrumId drum) const override;
    float getEditorScale() const override;
    void setEditorScale (float scale) override;
    CurrentKit& getCurrentKit() noexcept override { return currentKit; }
    void loadKit (const Kit& kit) override { currentKit.load (kit, parameters); }
    void setParameterValues (const std::map<juce::String, float>& values) override
    {
        setParametersAsGestures (parameters, values);
    }

    /** Rates outside this range leave the processor unprepared and silent. */
    static constexpr double minimumSampleRate = 8000.0;
    static constexpr double maximumSampleRate = 768000.0;
    static bool isUsableSampleRate (double sampleRate) noexcept;

    /** The MIDI note that plays a drum. */
    static int noteOf (DrumId drum) noexcept { return describe (drum).note; }

    /** Where each drum plays, as read from the bus layout at the last preparation. */
    const OutputRouting& getRouting() const noexcept { return engine.getRouting(); }

    /** The engine, for tests and benchmarks that examine or time one drum or
        the global chain alone. Not for the editor, and never from another
        thread while audio runs. */
    Engine& getEngine() noexcept { return engine; }

    /** Brings the snapshot the drums read up to the parameters (kit A blended
        towards kit B), as a block does. */
    void readParameters() noexcept { readSnapshot(); }

    /** What the drums play now (kit A blended towards kit B), as of the last block. */
    const ParameterSnapshot& getPlayedSettings() const noexcept { return snapshot; }

    /** Parameter values a host set to NaN or infinity, played as their defaults. */
    juce::uint32 getNonFiniteParameters() const noexcept
    {
        return nonFiniteParameters.load (std::memory_order_relaxed);
    }

    juce::AudioProcessorValueTreeState parameters;

private:
    /** The main stereo output, then one stereo output per drum, off by default. */
    static BusesProperties makeBuses();
    OutputRouting::Mode routingModeFor (const ParameterSnapshot&) const noexcept;

    /** Reads the parameters (kit A) and blends them towards kit B into the
        snapshot the drums play. Returns how many values were not finite. */
    int readSnapshot() noexcept;

    ParameterSource parameterSource;
    ParameterSnapshot parameterValues; // kit A, as the parameters hold it
    KitMorph kitMorph;
    ParameterSnapshot snapshot; // what plays: A blended towards B
    Engine engine;
    CurrentKit currentKit;
    juce::CriticalSection kitBLock; // one writer of B at a time
    KitB kitB;
    std::unique_ptr<EditHistory> editHistory;
    bool prepared = false;
    std::atomic<float> editorScale { 0.0f };
    std::atomic<juce::uint32> nonFiniteParameters { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrakkaAudioProcessor)
};
} // namespace brakka
