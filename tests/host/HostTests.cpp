// What a host sees: the built VST3 and LV2 bundles, loaded through JUCE's
// plug-in hosting and played like a DAW plays them.

#include "PluginHost.h"
#include "offline/OfflineRender.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <string_view>

using namespace brakka;
using namespace brakka::test;

namespace
{
// The format text is more than a label: several tests compare it with "VST3" or "LV2" to choose
// what they expect, and it ends each test's name. Changing its spelling silently changes those
// branches.
struct Binary
{
    const char* format;
    const char* path;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Binary. Without it a failing test would print the parameter as raw bytes.
std::ostream& operator<< (std::ostream& os, const Binary& b) { return os << b.format; }

const Binary binaries[] = { { "VST3", BRAKKA_VST3_BUNDLE }, { "LV2", BRAKKA_LV2_BUNDLE } };

// Each test is run once per bundle and loads its own instances. Parameters are reached by the
// plug-in's own ids and in its own units, so a test need not know how a format numbers or scales
// them.
class HostedPlugin : public ::testing::TestWithParam<Binary>
{
protected:
    // A function that returns a value cannot use ASSERT, so a failed load is only recorded here
    // and the empty result still goes back. Callers must assert on it before they dereference it.
    brakka::LoadedPlugin load (double rate = 48000.0, int block = 512)
    {
        juce::String error;
        auto plugin = brakka::loadPluginBinary (juce::File (GetParam().path), rate, block, error);
        EXPECT_TRUE (plugin) << error;
        return plugin;
    }

    // Takes the value in the parameter's own units and lets the parameter turn its text into the 0
    // to 1 value a host sends: 3000 goes in as "3000.000000". A missing id ends only this helper;
    // the calling test runs on with the failure recorded.
    static void setOwn (juce::AudioProcessor& p, const juce::String& id, float value)
    {
        auto* param = brakka::findHostedParameter (p, id);
        ASSERT_NE (param, nullptr) << id;
        param->setValueNotifyingHost (param->getValueForText (juce::String (value, 6)));
    }

    // The reverse of setOwn: the host's 0 to 1 value is shown as text and the number read from
    // that. An unknown id gives -12345, far from the values the tests compare with, so the
    // comparison fails instead of crashing.
    static float getOwn (juce::AudioProcessor& p, const juce::String& id)
    {
        auto* param = brakka::findHostedParameter (p, id);
        return param == nullptr ? -12345.0f : param->getText (param->getValue(), 64).getFloatValue();
    }

    // Renders a single full-velocity note-on at time zero, with no note-off. The sequence length
    // is set to zero and the wanted duration goes in as the tail.
    static juce::AudioBuffer<float> play (juce::AudioProcessor& p, int note, double seconds, int channels = 2,
                                          double rate = 48000.0, int block = 512)
    {
        juce::MidiMessageSequence seq;
        seq.addEvent (juce::MidiMessage::noteOn (1, note, 1.0f), 0.0);
        brakka::RenderSettings settings;
        settings.sampleRate = rate;
        settings.blockSize = block;
        settings.numChannels = channels;
        settings.lengthSeconds = 0.0;
        settings.tailSeconds = seconds;
        return brakka::renderOffline (p, seq, settings);
    }
};
} // namespace

// Both the description that came with the load and the live instance are asked, since a host can
// list a plug-in from the first and run the second.
TEST_P (HostedPlugin, IdentityIsAnInstrumentWithMidiInput)
{
    auto plugin = load();
    ASSERT_TRUE (plugin);
    EXPECT_EQ (plugin.description.name, "Brakka");
    EXPECT_EQ (plugin.description.manufacturerName, "Velloran Audio");
    EXPECT_TRUE (plugin.description.isInstrument);
    EXPECT_EQ (plugin.description.numInputChannels, 0);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_EQ (plugin->getName(), "Brakka");
}

TEST_P (HostedPlugin, PublishesTheFortyTwoParametersWithRangesAndDefaults)
{
    auto plugin = load();
    ASSERT_TRUE (plugin);
    // An instance compiled into the test serves as the reference. It is not prepared or played;
    // only its parameter list is read and compared with what comes through the wrapper.
    BrakkaAudioProcessor reference;
    const auto ours = allParameters (reference);
    const auto& theirs = plugin->getParameters();

    // The 42 parameters, plus at most the wrapper's bypass.
    int mapped = 0, extra = 0;
    std::vector<juce::String> order;
    for (auto* p : theirs)
    {
        // An empty id marks a parameter that is not the plug-in's own. It is counted apart so that
        // it disturbs neither the order nor the total.
        const auto id = brakka::ownParameterId (*p);
        if (id.isEmpty())
        {
            ++extra;
            continue;
        }
        ++mapped;
        order.push_back (id);

        auto* own = reference.parameters.getParameter (id);
        // LV2 has no way to say a parameter is not for automation.
        if (juce::String (GetParam().format) == "VST3")
            EXPECT_EQ (p->isAutomatable(), own->isAutomatable()) << id;
        EXPECT_EQ (p->getName (256), own->getName (256));

        // A choice shows its names.
        if (own->isDiscrete())
        {
            // Both ends and the default are compared as text. The numeric checks below would mean
            // nothing for a choice's name, hence the continue.
            for (auto v : { 0.0f, 1.0f, own->getDefaultValue() })
                EXPECT_EQ (p->getText (v, 64), own->getText (v, 64)) << id;
            continue;
        }

        // Range and default, read back as the plug-in's own numbers.
        const auto& range = own->getNormalisableRange();
        // A thousandth of the range, but at least 0.001, because the value has been through text
        // and the wrapper's scaling. A range 5000 wide allows 5; one from 0 to 1 allows 0.001.
        const auto tolerance = 1e-3f * std::max (1.0f, range.end - range.start);
        EXPECT_NEAR (p->getText (0.0f, 64).getFloatValue(), range.start, tolerance) << id;
        EXPECT_NEAR (p->getText (1.0f, 64).getFloatValue(), range.end, tolerance) << id;
        // The ends of a range agree whatever curve lies between them. The default usually lies
        // inside, so this also shows a wrapper that bends the scale differently.
        EXPECT_NEAR (p->getText (p->getDefaultValue(), 64).getFloatValue(),
                     range.convertFrom0to1 (own->getDefaultValue()), tolerance)
            << id;
    }

    EXPECT_EQ (mapped, BrakkaAudioProcessor::numLayoutParameters);
    EXPECT_LE (extra, 1);

    // VST3 keeps the layout order; LV2 hosts list by URI, so only the set is fixed there.
    std::vector<juce::String> expected;
    for (auto* p : ours)
        expected.push_back (p->getParameterID());
    if (juce::String (GetParam().format) == "VST3")
        EXPECT_EQ (order, expected);
    // Sorting both lists drops the order but keeps duplicates, so a missing, repeated or foreign
    // id still makes them differ.
    std::sort (order.begin(), order.end());
    std::sort (expected.begin(), expected.end());
    EXPECT_EQ (order, expected);
}

TEST_P (HostedPlugin, EachDrumNoteSoundsAndOtherNotesStaySilent)
{
    auto plugin = load();
    ASSERT_TRUE (plugin);

    for (int note : { 36, 37, 38, 39, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 56, 57, 59 })
        EXPECT_GT (peak (play (*plugin, note, 0.3)), 0.01f) << "note " << note;

    // 35 and 60 lie just outside the notes above, 40 and 52 in gaps between them. The same
    // instance has just played every drum, so exact zero also demands that no earlier tail leaks
    // into a new render.
    for (int note : { 35, 40, 52, 60 })
        EXPECT_EQ (peak (play (*plugin, note, 0.3)), 0.0f) << "note " << note;
}

TEST_P (HostedPlugin, StateSavedByTheHostRestoresIntoAFreshInstance)
{
    auto first = load();
    ASSERT_TRUE (first);
    const std::pair<const char*, float> changes[] = { { "WOOD_NOTE", 67.0f },  { "WOOD_DECAY", 0.4f },
                                                      { "WOOD_SHAPE", 2.0f },  { "WOOD_CUTOFF", 3000.0f },
                                                      { "WOOD_REVERB", 0.5f }, { "KICK_DECAY", 0.6f },
                                                      { "GLOBAL_RES", 0.3f },  { "HIHAT_DELAY_FEEDBACK", 4.0f },
                                                      { "SNARE_NOTE", 40.0f } };
    for (auto [id, v] : changes)
        setOwn (*first, id, v);

    // LV2 delivers parameter changes with the audio, as a real session would:
    // let a block run before saving and after restoring.
    play (*first, 0, 0.01);

    juce::MemoryBlock state;
    first->getStateInformation (state);

    // The new instance has had none of the setOwn calls, so the changed values can reach it only
    // through the saved state.
    auto second = load();
    ASSERT_TRUE (second);
    second->setStateInformation (state.getData(), (int) state.getSize());
    play (*second, 0, 0.01);

    // The tolerance grows with the value but not below 0.001: the cutoff of 3000 may be off by 3,
    // the decay of 0.4 by 0.001.
    for (auto [id, v] : changes)
        EXPECT_NEAR (getOwn (*second, id), v, 1e-3f * std::max (1.0f, std::abs (v))) << id;

    // The wood block has no noise in it, so its renders must match sample for sample.
    const auto a = play (*first, 43, 0.5);
    const auto b = play (*second, 43, 0.5);
    // Two silent renders would also be equal, so the sound is checked before the difference.
    EXPECT_GT (peak (a), 0.01f);
    EXPECT_EQ (maxAbsDifference (a, b), 0.0f);
}

// A bounce of a project gives the same file every time: the noise of every
// drum starts over when the host prepares the plug-in.
TEST_P (HostedPlugin, TwoBouncesOfOneGrooveAreIdentical)
{
    auto first = load();
    auto second = load();
    ASSERT_TRUE (first && second);

    const auto groove = brakka::makeFullGroove();
    brakka::RenderSettings settings;
    settings.tailSeconds = 1.0;

    // The second instance renders only after the first has done so twice. A difference in "again"
    // points to something kept between renders, one in "fresh" to something that varies between
    // instances.
    const auto a = brakka::renderOffline (*first, groove, settings);
    const auto again = brakka::renderOffline (*first, groove, settings);
    const auto fresh = brakka::renderOffline (*second, groove, settings);

    ASSERT_GT (peak (a), 0.1f);
    EXPECT_EQ (maxAbsDifference (a, again), 0.0f) << "same instance";
    EXPECT_EQ (maxAbsDifference (a, fresh), 0.0f) << "fresh instance";
}

TEST_P (HostedPlugin, MonoAndStereoLayouts)
{
    auto plugin = load();
    ASSERT_TRUE (plugin);

    // An LV2 bundle publishes fixed ports (stereo here), so mono exists only for VST3.
    const bool isLv2 = juce::String (GetParam().format) == "LV2";

    for (int channels : { 1, 2 })
    {
        if (channels == 1 && isLv2)
        {
            // Only asks whether mono would be accepted. The copy is changed and the plug-in's own
            // layout stays as it was.
            auto mono = plugin->getBusesLayout();
            mono.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
            EXPECT_FALSE (plugin->checkBusesLayoutSupported (mono));
            continue;
        }

        const auto out = play (*plugin, 36, 0.3, channels);
        // Read after the render, so it shows that the requested channel count really became the
        // plug-in's layout, and did not just shape the returned buffer.
        EXPECT_EQ (plugin->getTotalNumOutputChannels(), channels);
        EXPECT_GT (peak (out), 0.01f) << channels;
        EXPECT_TRUE (allFinite (out));
    }

    auto layout = plugin->getBusesLayout();
    layout.outputBuses.getReference (0) = juce::AudioChannelSet::create5point1();
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layout));
}

TEST_P (HostedPlugin, AnyRateAndBlockSizeIncludingChangingBlocks)
{
    auto plugin = load();
    ASSERT_TRUE (plugin);
    // A fixed seed gives the same block sizes and note positions on every run, so a failing call
    // can be reproduced.
    juce::Random random (1234);

    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (int block : { 1, 64, 480, 4096 })
        {
            const auto out = play (*plugin, 36, 0.15, 2, rate, block);
            EXPECT_TRUE (allFinite (out)) << rate << " Hz, " << block;
            EXPECT_GT (peak (out), 0.01f) << rate << " Hz, " << block;
        }

        // Prepared for 4096, then every call a different size.
        plugin->prepareToPlay (rate, 4096);
        juce::AudioBuffer<float> buffer (2, 4096);
        juce::MidiBuffer midi;
        float loudest = 0.0f;
        for (int call = 0; call < 200; ++call)
        {
            // Gives 1 to 4096: no empty block, and none larger than the size promised to
            // prepareToPlay.
            const auto n = 1 + random.nextInt (4096);
            // The last argument keeps the existing allocation when the size shrinks. The old
            // contents are not kept in any useful form, so the clear that follows is needed.
            buffer.setSize (2, n, false, false, true);
            buffer.clear();
            midi.clear();
            // Calls 0, 20, 40 and 60 send notes 36, 38, 40 and 42, then call 80 starts again at
            // 36. Most calls carry no note, so loudness is judged over the whole run and not per
            // call.
            if (call % 20 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 36 + 2 * (call / 20 % 4), 1.0f), random.nextInt (n));
            plugin->processBlock (buffer, midi);
            ASSERT_TRUE (allFinite (buffer)) << "call " << call << ", " << n << " samples";
            loudest = std::max (loudest, peak (buffer));
        }
        EXPECT_GT (loudest, 0.01f);
        plugin->releaseResources();
    }
}

TEST_P (HostedPlugin, StaysFiniteWhileEveryParameterIsAutomatedAtRandom)
{
    auto plugin = load (48000.0, 256);
    ASSERT_TRUE (plugin);
    plugin->prepareToPlay (48000.0, 256);

    juce::Random random (99);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    const auto groove = brakka::makeDemoGroove (4);
    const auto& params = plugin->getParameters();

    // 1500 blocks of 256 samples at 48 kHz make exactly 8 seconds.
    for (int block = 0; block < 1500; ++block)
    {
        // Only the plug-in's own parameters are moved. A wrapper's bypass is left alone, since
        // switching it on would take the processing under test out of the path.
        for (auto* p : params)
            if (brakka::ownParameterId (*p).isNotEmpty())
                p->setValue (random.nextFloat());

        midi.clear();
        // Each block covers 256 samples, about 5.3 ms. The window includes its start but not its
        // end, so a note at the end is left to the next block. Notes found are sent at sample 0,
        // wherever in the window they fell.
        const auto t0 = block * 256 / 48000.0, t1 = (block + 1) * 256 / 48000.0;
        for (auto* e : groove)
            if (e->message.isNoteOn() && e->message.getTimeStamp() >= std::fmod (t0, 8.0)
                && e->message.getTimeStamp() < std::fmod (t0, 8.0) + (t1 - t0))
                midi.addEvent (e->message, 0);

        buffer.clear();
        // Made anew just before each processBlock and read just after it, so a report belongs to
        // that block.
        const DenormalWatch watch; // the output is flushed; this sees the work inside
        plugin->processBlock (buffer, midi);
        ASSERT_TRUE (allFinite (buffer)) << "block " << block;
        ASSERT_FALSE (watch.sawDenormal()) << "block " << block;
    }
}

TEST_P (HostedPlugin, DrumOutputsAreListedAndEachCarriesItsDrumOnceEnabled)
{
    auto plugin = load();
    ASSERT_TRUE (plugin);
    const bool isLv2 = juce::String (GetParam().format) == "LV2";

    // Listed in bus order, which the rest of the test relies on: the index here is the bus number,
    // and two channels per bus follow from it.
    const char* names[] = { "Output", "Kick", "Snare",    "HiHat", "Wood", "Rim",
                            "Clap",   "Tom",  "Open Hat", "Crash", "Ride", "Cowbell" };
    constexpr int numBuses = (int) std::size (names);
    ASSERT_EQ (plugin->getBusCount (false), numBuses);

    for (int bus = 0; bus < numBuses; ++bus)
    {
        EXPECT_EQ (plugin->getBus (false, bus)->getName(), names[bus]);
        // Only the main output is on until the host asks for more.
        EXPECT_EQ (plugin->getBus (false, bus)->isEnabled(), bus == 0) << names[bus];
    }

    auto layout = plugin->getBusesLayout();
    auto refused = layout;
    refused.outputBuses.getReference (1) = juce::AudioChannelSet::create5point1();
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (refused));

    // A bus that is off has an empty channel set, so giving it stereo is what switches it on. The
    // main output keeps the layout it had.
    for (int bus = 1; bus < numBuses; ++bus)
        layout.outputBuses.getReference (bus) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE (plugin->setBusesLayout (layout));
    ASSERT_EQ (plugin->getTotalNumOutputChannels(), 2 * numBuses);

    // In the order of the names after "Output": notes[drum] belongs on bus drum + 1. Index 4 is
    // note 37, expected on bus 5, "Rim", which is channels 10 and 11.
    const int notes[] = { 36, 38, 42, 43, 37, 39, 45, 46, 49, 51, 56 };

    for (int drum = 0; drum < numBuses - 1; ++drum)
    {
        juce::MidiMessageSequence seq;
        seq.addEvent (juce::MidiMessage::noteOn (1, notes[drum], 1.0f), 0.0);
        brakka::RenderSettings settings;
        settings.lengthSeconds = 0.0;
        settings.tailSeconds = 0.3;
        // Asks for the channels of all buses in one buffer, not just the main pair. The channel
        // count is asserted below before busPeak indexes into it.
        settings.everyBus = true;
        const auto all = brakka::renderOffline (*plugin, seq, settings);
        ASSERT_EQ (all.getNumChannels(), 2 * numBuses);
        ASSERT_TRUE (allFinite (all));

        auto busPeak = [&] (int bus)
        {
            float m = 0.0f;
            for (int ch = 2 * bus; ch < 2 * bus + 2; ++ch)
                m = std::max (m, all.getMagnitude (ch, 0, all.getNumSamples()));
            return m;
        };

        for (int bus = 1; bus < numBuses; ++bus)
        {
            // Other buses must be exactly zero, not just quiet. One instance plays all the drums
            // in turn, so a tail left from the previous drum would fail here as well.
            if (bus == drum + 1)
                EXPECT_GT (busPeak (bus), 0.01f) << names[bus];
            else
                EXPECT_EQ (busPeak (bus), 0.0f) << names[drum + 1] << " heard on " << names[bus];
        }

        // The VST3 takes the drum out of the main mix. An LV2 host cannot choose
        // which buses are on, so there the main output keeps the whole kit.
        if (isLv2)
            EXPECT_GT (busPeak (0), 0.01f) << names[drum + 1];
        else
            EXPECT_EQ (busPeak (0), 0.0f) << names[drum + 1];
    }
}

namespace
{
// Reads the VST3 bus information straight from the component, as a VST3 host sees it.
struct Vst3Buses final : juce::ExtensionsVisitor
{
    // JUCE calls this during getExtensions, and only for a hosted VST3. For another format the
    // list would simply stay empty.
    void visitVST3Client (const VST3Client& client) override
    {
        auto* component = client.getIComponentPtr();
        const auto count = component->getBusCount (Steinberg::Vst::kAudio, Steinberg::Vst::kOutput);

        for (Steinberg::int32 i = 0; i < count; ++i)
        {
            Steinberg::Vst::BusInfo info {};
            component->getBusInfo (Steinberg::Vst::kAudio, Steinberg::Vst::kOutput, i, info);
            buses.push_back (info);
        }
    }

    std::vector<Steinberg::Vst::BusInfo> buses;
};
} // namespace

// A plain TEST, because main and auxiliary bus types and the default-active flag are VST3 notions
// with nothing to compare in the LV2 bundle.
TEST (HostedVst3, DrumOutputsAreAuxiliaryBusesOffByDefault)
{
    juce::String error;
    auto plugin = brakka::loadPluginBinary (juce::File (BRAKKA_VST3_BUNDLE), 48000.0, 512, error);
    ASSERT_TRUE (plugin) << error;

    Vst3Buses visitor;
    plugin->getExtensions (visitor);
    // Must stop the test on failure: with an empty list the loop below would check nothing and
    // pass.
    ASSERT_EQ (visitor.buses.size(), 12u);

    for (size_t i = 0; i < visitor.buses.size(); ++i)
    {
        const auto& info = visitor.buses[i];
        EXPECT_EQ (info.busType, i == 0 ? Steinberg::Vst::kMain : Steinberg::Vst::kAux) << i;
        EXPECT_EQ ((info.flags & Steinberg::Vst::BusInfo::kDefaultActive) != 0, i == 0) << i;
        EXPECT_EQ (info.channelCount, 2) << i;
    }
}

TEST_P (HostedPlugin, EditorOpensAndClosesUnderX)
{
    BRAKKA_REQUIRE_DISPLAY (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr);

    auto plugin = load();
    ASSERT_TRUE (plugin);
    ASSERT_TRUE (plugin->hasEditor());

    // The second round shows that the editor can be opened again on an instance whose first editor
    // has been destroyed.
    for (int round = 0; round < 2; ++round)
    {
        // createEditorIfNeeded hands back the current editor if there is one, so the first must be
        // gone before the next round. Held inside the loop, it is also destroyed before the
        // plug-in if an assertion returns early.
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);
        // No message loop runs during a test, so queued window and paint messages are handled only
        // while this pumps them.
        pumpMessages (200);
        EXPECT_GT (editor->getWidth(), 0);
        EXPECT_GT (editor->getHeight(), 0);
        editor.reset();
        pumpMessages (50);
    }
}

// Ends each test name with the format, as in MonoAndStereoLayouts/VST3; GoogleTest needs these
// suffixes to be unique. The suite is expanded when the tests are registered at start-up, so a
// TEST_P written below this line is included too.
INSTANTIATE_TEST_SUITE_P (Binaries, HostedPlugin, ::testing::ValuesIn (binaries),
                          [] (const auto& info) { return std::string (info.param.format); });

// The shipped binaries carry the framework version they were built on, which
// the editor reports in its title.
TEST_P (HostedPlugin, BinaryIsBuiltOnJuce806)
{
    const auto bundle = juce::File (GetParam().path);
    // Searches all subfolders, as a bundle keeps its library some levels down. The assertion after
    // it matters because a loop over no files would pass.
    const auto libraries = bundle.findChildFiles (juce::File::findFiles, true, "*.so");
    ASSERT_FALSE (libraries.isEmpty()) << bundle.getFullPathName();

    for (const auto& library : libraries)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (library.loadFileAsData (bytes));
        // The length is given explicitly because a binary holds zero bytes, at which a C string
        // would end. The view borrows from bytes and is valid only within this pass of the loop.
        const std::string_view text (static_cast<const char*> (bytes.getData()), bytes.getSize());
        EXPECT_NE (text.find ("JUCE v8.0.6"), std::string_view::npos) << library.getFullPathName();
    }
}
