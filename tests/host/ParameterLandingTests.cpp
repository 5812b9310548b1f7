// Values set through the built VST3 and LV2 land as they do in process: the
// same settings, the same notes, the same output. And what an LV2 host sees
// of the parameters: control ports for the automatable ones.

#include "PluginHost.h"
#include "offline/OfflineRender.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using namespace brakka;
using namespace brakka::test;

namespace
{
struct Setting
{
    const char* id;
    float value;
};

struct Note
{
    double time;
    int note;
    float velocity;
    int channel = 1;
};

// One case: settings made before playing, and the notes that show them.
struct LandingCase
{
    const char* what;
    std::vector<Setting> settings;
    std::vector<Note> notes;
};

// The wood block and the cowbell have no noise in them, so their renders match
// sample for sample between instances; the other drums draw noise afresh.
const std::vector<Note> oneWood { { 0.0, 43, 1.0f } };

// Every kind of parameter: skewed ranges at their ends and inside, levels at
// 0, whole-number steps, choices, the playing controls, and the settings
// hosts do not automate (patch parameters in the LV2, not ports). Brakka has
// no on/off parameter.
const LandingCase landingCases[] = {
    { "skewed float at its minimum", { { "GLOBAL_CUTOFF", 1.0f } }, oneWood },
    { "skewed float inside", { { "GLOBAL_CUTOFF", 100.0f } }, oneWood },
    { "skewed float, the drum's own", { { "WOOD_CUTOFF", 500.0f } }, oneWood },
    { "level at 0", { { "WOOD_LEVEL", 0.0f } }, oneWood },
    { "level at 0, a drum with noise", { { "KICK_LEVEL", 0.0f } }, { { 0.0, 36, 1.0f } } },
    { "linear float at its maximum", { { "WOOD_DECAY", 0.5f }, { "WOOD_REVERB", 1.0f } }, oneWood },
    { "resonance and saturation, which glide",
      { { "GLOBAL_RES", 1.0f }, { "GLOBAL_SATURATION_LEVEL", 1.0f } },
      oneWood },
    { "whole-number steps",
      { { "WOOD_NOTE", 67.0f },
        { "GLOBAL_DELAY_FEEDBACK", 4.0f },
        { "GLOBAL_DELAY", 0.05f },
        { "GLOBAL_DELAY_LEVEL", 0.5f } },
      oneWood },
    { "choice: a cowbell chokes the wood block in their group",
      { { "WOOD_CHOKE", 2.0f }, { "COWBELL_CHOKE", 2.0f } },
      { { 0.0, 43, 1.0f }, { 0.05, 56, 1.0f } } },
    { "playing controls",
      { { "WOOD_VELOCITY", 1.0f }, { "WOOD_VEL_TONE", 1.0f }, { "WOOD_VARIATION", 1.0f } },
      { { 0.0, 43, 0.3f }, { 0.2, 43, 0.7f }, { 0.4, 43, 1.0f } } },
    { "not automatable: trigger note", { { "WOOD_TRIGGER_NOTE", 40.0f } }, { { 0.0, 40, 1.0f } } },
    { "not automatable: a choice (MIDI channel)",
      { { "MIDI_CHANNEL", 2.0f } },
      { { 0.0, 43, 1.0f, 1 }, { 0.2, 56, 1.0f, 2 } } },
};

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

juce::AudioBuffer<float> renderCase (juce::AudioProcessor& processor, const LandingCase& c, bool withSettings)
{
    BrakkaAudioProcessor reference;

    if (withSettings)
    {
        for (const auto& s : c.settings)
        {
            auto* hosted = findHostedParameter (processor, s.id);
            auto* own = reference.parameters.getParameter (s.id);
            EXPECT_NE (hosted, nullptr) << s.id;
            if (hosted != nullptr && own != nullptr)
                setHostedValue (*hosted, *own, s.value);
        }
    }

    RenderSettings settings;
    settings.sampleRate = sampleRate;
    settings.blockSize = blockSize;
    settings.lengthSeconds = -1.0; // to the last note
    settings.tailSeconds = 0.8;

    juce::MidiMessageSequence sequence;
    for (const auto& n : c.notes)
        sequence.addEvent (juce::MidiMessage::noteOn (n.channel, n.note, n.velocity), n.time);

    deliverParameterValues (processor, settings);
    return renderOffline (processor, sequence, settings);
}

float decibels (float gain) { return juce::Decibels::gainToDecibels (gain, -400.0f); }

LoadedPlugin loadBinary (const char* path)
{
    juce::String error;
    auto plugin = loadPluginBinary (juce::File (path), sampleRate, blockSize, error);
    EXPECT_TRUE (plugin) << error;
    return plugin;
}
} // namespace

TEST (ParameterLanding, ValuesSetBeforePlayingSoundTheSameInProcessAndThroughTheVst3AndTheLv2)
{
    auto vst3 = loadBinary (BRAKKA_VST3_BUNDLE);
    auto lv2 = loadBinary (BRAKKA_LV2_BUNDLE);
    ASSERT_TRUE (vst3 && lv2);

    for (const auto& c : landingCases)
    {
        SCOPED_TRACE (c.what);

        // A fresh instance each time, so no case inherits another's settings.
        BrakkaAudioProcessor inProcess, untouched;
        auto vst3Instance = loadBinary (BRAKKA_VST3_BUNDLE);
        auto lv2Instance = loadBinary (BRAKKA_LV2_BUNDLE);
        ASSERT_TRUE (vst3Instance && lv2Instance);

        const auto expected = renderCase (inProcess, c, true);
        const auto atDefaults = renderCase (untouched, c, false);
        const auto throughVst3 = renderCase (*vst3Instance, c, true);
        const auto throughLv2 = renderCase (*lv2Instance, c, true);

        // The case is worth its place: the settings change the sound.
        EXPECT_GT (decibels (maxAbsDifference (expected, atDefaults)), -40.0f);
        EXPECT_TRUE (allFinite (throughVst3) && allFinite (throughLv2));

        const auto vst3Difference = decibels (maxAbsDifference (throughVst3, expected));
        const auto lv2Difference = decibels (maxAbsDifference (throughLv2, expected));
        EXPECT_LT (vst3Difference, -90.0f) << "VST3";
        EXPECT_LT (lv2Difference, -90.0f) << "LV2";
        std::printf ("%-55s peak %7.1f dBFS, VST3 off by %7.1f dB, LV2 by %7.1f dB\n", c.what,
                     (double) decibels (peak (expected)), (double) vst3Difference, (double) lv2Difference);
    }
}

// Saved through JUCE's LV2 hosting from the LV2 as it was before its control
// ports (brakka-render --plugin Brakka.lv2 --state-out), with these values.
const Setting savedBeforePorts[] = { { "WOOD_CUTOFF", 500.0f },
                                     { "GLOBAL_CUTOFF", 300.0f },
                                     { "WOOD_NOTE", 67.0f },
                                     { "WOOD_REVERB", 0.8f } };

TEST (Lv2Ports, AStateSavedBeforeThePortsExistedRestoresAndSoundsAsItWasSaved)
{
    juce::MemoryBlock state;
    ASSERT_TRUE (juce::File (BRAKKA_HOST_TEST_DATA).getChildFile ("lv2-state-before-ports.ttl").loadFileAsData (state));

    auto lv2 = loadBinary (BRAKKA_LV2_BUNDLE);
    ASSERT_TRUE (lv2);
    lv2->setStateInformation (state.getData(), (int) state.getSize());

    // The ports start at their defaults, which must not override the state.
    const LandingCase c { "restored", {}, oneWood };
    const auto restored = renderCase (*lv2, c, false);

    BrakkaAudioProcessor inProcess;
    for (const auto& s : savedBeforePorts)
        setHostedValue (*inProcess.parameters.getParameter (s.id), *inProcess.parameters.getParameter (s.id), s.value);

    const auto expected = renderCase (inProcess, c, false);
    EXPECT_GT (peak (expected), 0.01f);
    EXPECT_LT (decibels (maxAbsDifference (restored, expected)), -90.0f);

    // The host's controls, read from the ports, show their defaults until
    // moved: such a state holds no port values, and a plug-in cannot write
    // its input ports.
}

TEST (Lv2Ports, EveryAutomatableParameterIsAControlPortAndTheOthersStayPatchParameters)
{
    auto lv2 = loadBinary (BRAKKA_LV2_BUNDLE);
    ASSERT_TRUE (lv2);
    BrakkaAudioProcessor reference;

    int ports = 0, patches = 0, others = 0;

    for (auto* p : lv2->getParameters())
    {
        // The host's own bypass, from the "enabled" port.
        const auto id = ownParameterId (*p);
        if (id.isEmpty())
        {
            ++others;
            continue;
        }

        const auto* own = reference.parameters.getParameter (id);
        const auto hostId = dynamic_cast<juce::HostedAudioProcessorParameter&> (*p).getParameterID();

        // JUCE's LV2 hosting names a control port's parameter after its symbol.
        if (own->isAutomatable())
        {
            EXPECT_EQ (hostId, "sym:" + id);
            ++ports;

            // A port of whole numbers keeps the steps.
            if (! own->isDiscrete() && own->getNumSteps() != juce::AudioProcessor::getDefaultNumParameterSteps())
                EXPECT_EQ (p->getNumSteps(), own->getNumSteps()) << id;
        }
        else
        {
            EXPECT_TRUE (hostId.startsWith ("des:")) << hostId;
            ++patches;
        }

        // Choices keep their names, port or not.
        if (own->isDiscrete())
        {
            EXPECT_TRUE (p->isDiscrete()) << id;
            EXPECT_EQ (p->getAllValueStrings(), own->getAllValueStrings()) << id;
        }
    }

    int automatable = 0;
    for (auto* p : allParameters (reference))
        automatable += p->isAutomatable() ? 1 : 0;

    EXPECT_EQ (ports, automatable);
    EXPECT_EQ (ports + patches, BrakkaAudioProcessor::numLayoutParameters);
    EXPECT_LE (others, 1);
}

TEST (Lv2Ports, TheDescriptionGivesRangesUnitsAndKindsFromTheParameters)
{
    const auto dsp = juce::File (BRAKKA_LV2_BUNDLE).getChildFile ("dsp.ttl").loadFileAsString();
    ASSERT_TRUE (dsp.isNotEmpty());

    // One port's block, from its symbol to the end of its node.
    const auto port = [&] (const char* symbol)
    {
        const auto start = dsp.indexOf ("lv2:symbol \"" + juce::String (symbol) + "\"");
        return start < 0 ? juce::String() : dsp.substring (start, dsp.indexOf (start, "\n\t]"));
    };

    const auto cutoff = port ("GLOBAL_CUTOFF");
    EXPECT_TRUE (cutoff.contains ("lv2:default 20000 ;")) << cutoff;
    EXPECT_TRUE (cutoff.contains ("lv2:minimum 1 ;")) << cutoff;
    EXPECT_TRUE (cutoff.contains ("lv2:maximum 20000 ;")) << cutoff;
    EXPECT_TRUE (cutoff.contains ("pprop:logarithmic")) << cutoff;
    EXPECT_TRUE (cutoff.contains ("units:unit units:hz")) << cutoff;

    EXPECT_TRUE (port ("KICK_DECAY").contains ("units:unit units:s"));
    EXPECT_TRUE (port ("KICK_LEVEL").contains ("lv2:default 0.5 ;"));
    EXPECT_FALSE (port ("KICK_LEVEL").contains ("logarithmic")); // it reaches 0
    EXPECT_TRUE (port ("GLOBAL_DELAY_FEEDBACK").contains ("lv2:portProperty lv2:integer ;"));

    const auto choke = port ("KICK_CHOKE");
    EXPECT_TRUE (choke.contains ("lv2:portProperty lv2:enumeration , lv2:integer ;")) << choke;
    EXPECT_TRUE (choke.contains ("rdfs:label \"None\"")) << choke;

    // The settings hosts do not automate have no port; every parameter keeps its URI.
    EXPECT_TRUE (port ("KICK_TRIGGER_NOTE").isEmpty());
    EXPECT_TRUE (port ("DRUM_OUTPUTS").isEmpty());
    EXPECT_TRUE (dsp.contains ("plug:KICK_TRIGGER_NOTE\n\ta lv2:Parameter"));
    EXPECT_TRUE (dsp.contains ("plug:GLOBAL_CUTOFF\n\ta lv2:Parameter"));
}
