#pragma once

#include "../effects/GlobalEffects.h"
#include "CurrentKit.h"
#include "DrumKitControls.h"
#include "DrumSynthesiser.h"
#include "OutputRouting.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

/** The plug-in: one synthesiser per drum, each fed only its own drum's notes at
    their exact sample positions, all into the same buffer, then the global
    chain over the sum. Only the audio thread touches the synthesisers; the
    editor reaches the processor through DrumKitControls. */
class BrakkaAudioProcessor final : public juce::AudioProcessor, public DrumKitControls
{
public:
    static constexpr const char* treeType = "Parameters";
    static constexpr int numParameters = 43;

    /** Where the LV2's drums play when the host maps every port: "Copies" (each
        drum's pair carries a copy, the main pair the whole kit) or "Separate"
        (each drum only on its pair, as in the VST3). Not automatable. */
    static constexpr const char* drumOutputsId = "DRUM_OUTPUTS";

    BrakkaAudioProcessor();
    ~BrakkaAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return BRAKKA_PRODUCT_NAME; }

    /** Name, version and the framework version this build was made with. */
    static juce::String getAboutText()
    {
        return juce::String (BRAKKA_PRODUCT_NAME) + " " + BRAKKA_VERSION_STRING + " by Velloran Audio, built on "
               + juce::SystemStats::getJUCEVersion();
    }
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

    /** The XML of a saved state, or nullptr for anything that is not one.
        Never hands the text to a general XML parser. */
    static std::unique_ptr<juce::XmlElement> readSavedState (const void* data, int sizeInBytes);

    /** How the voices and the global chain do their work (both savings on by
        default; the sound is the same). For tests and comparisons. */
    void setRenderOptions (RenderOptions options);

    /** Makes every hit's noise repeatable, for renders that must match. */
    void seedNoise (juce::int64 seed);

    /** True once every voice and the global chain have gone quiet and stopped working. */
    bool isIdle() const;

    /** The editor's window scale, kept in the saved state beside the parameters
        (0 when the state holds none). Safe from any thread. */
    float getEditorScale() const;
    void setEditorScale (float scale);

    /** Sets every parameter from the kit as host gestures. Message thread only. */
    void loadKit (const brakka::Kit& kit) { currentKit.load (kit, parameters); }

    /** Which kit was loaded last, and whether a knob has moved since. Message thread only. */
    brakka::CurrentKit& getCurrentKit() noexcept { return currentKit; }

    // DrumKitControls
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept override { return parameters; }
    void triggerDrum (Drum drum) noexcept override;
    juce::uint32 getHitCount (Drum drum) const noexcept override;
    float getLastHitVelocity (Drum drum) const noexcept override;

    /** Rates outside this range leave the processor unprepared and silent. */
    static constexpr double minimumSampleRate = 8000.0;
    static constexpr double maximumSampleRate = 768000.0;
    static bool isUsableSampleRate (double sampleRate) noexcept;

    /** The MIDI note that plays a drum. */
    static int noteOf (Drum drum) noexcept;

    /** Where each drum plays, as read from the bus layout at the last preparation. */
    const OutputRouting& getRouting() const noexcept { return routing; }

    juce::AudioProcessorValueTreeState parameters;

private:
    friend struct BrakkaAudioProcessorInternals;

    /** The main stereo output, then the four drum outputs: stereo, off by default. */
    static BusesProperties makeBuses();
    void applyRouting();
    OutputRouting::Mode routingModeNow() const noexcept;
    void applySilenceLimits();

    juce::Synthesiser& synthFor (Drum drum) noexcept;
    void startPendingTriggers (Drum drum);
    void countHit (Drum drum, float velocity) noexcept;
    void renderDrum (Drum drum, juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& midi);
    void replaceNonFiniteParameters() noexcept;
    void runGlobalChain (juce::AudioBuffer<float>& buffer);

    DrumSynthesiser kickSynth;
    DrumSynthesiser snareSynth;
    DrumSynthesiser hiHatSynth;
    DrumSynthesiser woodSynth;
    GlobalEffects globalEffects;
    brakka::CurrentKit currentKit;

    int preparedBlockSize = 0;
    OutputRouting routing;
    const juce::MidiBuffer noMidi;
    std::array<std::atomic<juce::uint32>, numDrums> pendingTriggers {};
    std::array<std::atomic<juce::uint32>, numDrums> hitCounts {};
    std::array<std::atomic<float>, numDrums> lastHitVelocities {};
    std::atomic<juce::uint32> nonFiniteResets { 0 };
    std::atomic<float> editorScale { 0.0f };
    std::atomic<float>& drumOutputsParam;

    struct GuardedParameter
    {
        std::atomic<float>* value;
        float fallback; // the default, in the parameter's own units
    };

    std::vector<GuardedParameter> guardedParameters; // every parameter, filled once at construction
    std::atomic<juce::uint32> nonFiniteParameters { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrakkaAudioProcessor)
};
