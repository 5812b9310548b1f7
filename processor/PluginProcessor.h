#pragma once

#include "../effects/GlobalEffects.h"
#include "OutputRouting.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in: one synthesiser per drum, all fed the same MIDI and the same
    buffer, then the global chain over the sum. */
class BrakkaAudioProcessor final : public juce::AudioProcessor
{
public:
    static constexpr const char* treeType = "Parameters";
    static constexpr int numParameters = 42;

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

    /** How the voices and the global chain do their work (both savings on by
        default; the sound is the same). For tests and comparisons. */
    void setRenderOptions (RenderOptions options);

    /** Makes every hit's noise repeatable, for renders that must match. */
    void seedNoise (juce::int64 seed);

    /** True once every voice and the global chain have gone quiet and stopped working. */
    bool isIdle() const;

    juce::AudioProcessorValueTreeState parameters;
    juce::Synthesiser kickSynth;
    juce::Synthesiser snareSynth;
    juce::Synthesiser hiHatSynth;
    juce::Synthesiser woodSynth;
    GlobalEffects globalEffects;

    /** Where each drum plays, as read from the bus layout at the last preparation. */
    const OutputRouting& getRouting() const noexcept { return routing; }

private:
    /** The main stereo output, then the four drum outputs: stereo, off by default. */
    static BusesProperties makeBuses();
    void applyRouting();

    int preparedBlockSize = 0;
    OutputRouting routing;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrakkaAudioProcessor)
};
