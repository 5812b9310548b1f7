// What a DAW's track does to the built plug-in, without the DAW: Ardour 7.3's
// way of driving a VST3 on a track with strict I/O, replayed on the raw VST3
// interfaces, and its block sizes for both formats. The sanitizer build runs
// these against a plug-in built with AddressSanitizer, so any write outside a
// buffer shows.

#include "PluginHost.h"
#include "offline/OfflineRender.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstevents.h>

#include <vector>

using namespace brakka;
using namespace brakka::test;
namespace sv = Steinberg::Vst;

namespace
{
constexpr int numOutputBuses = 5;
constexpr int period = 1024;

// The note-ons of one block, as a host hands them to process().
class EventList final : public sv::IEventList
{
public:
    void add (int sampleOffset, int note, float velocity)
    {
        sv::Event e {};
        e.type = sv::Event::kNoteOnEvent;
        e.sampleOffset = sampleOffset;
        e.noteOn.channel = 0;
        e.noteOn.pitch = (Steinberg::int16) note;
        e.noteOn.velocity = velocity;
        e.noteOn.noteId = -1;
        events.push_back (e);
    }

    void clear() { events.clear(); }

    Steinberg::int32 PLUGIN_API getEventCount() override { return (Steinberg::int32) events.size(); }

    Steinberg::tresult PLUGIN_API getEvent (Steinberg::int32 index, sv::Event& e) override
    {
        if (index < 0 || index >= (Steinberg::int32) events.size())
            return Steinberg::kInvalidArgument;
        e = events[(size_t) index];
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API addEvent (sv::Event& e) override
    {
        events.push_back (e);
        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual (iid, sv::IEventList::iid)
            || Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::FUnknown::iid))
        {
            *obj = this;
            return Steinberg::kResultOk;
        }

        *obj = nullptr;
        return Steinberg::kNoInterface;
    }

    // Lives on the test's stack for the whole run.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    std::vector<sv::Event> events;
};

struct RawVst3 final : juce::ExtensionsVisitor
{
    void visitVST3Client (const VST3Client& client) override
    {
        component = client.getIComponentPtr();
        component->queryInterface (sv::IAudioProcessor::iid, (void**) &processor);
    }

    sv::IComponent* component = nullptr;
    sv::IAudioProcessor* processor = nullptr;
};
} // namespace

TEST (DawConditions, Vst3BusesSwitchedOnTheAudioThreadWithEmptyBusesHandedChannels)
{
    juce::String error;
    auto plugin = brakka::loadPluginBinary (juce::File (BRAKKA_VST3_BUNDLE), 48000.0, period, error);
    ASSERT_TRUE (plugin) << error;
    plugin->releaseResources();

    RawVst3 raw;
    plugin->getExtensions (raw);
    ASSERT_NE (raw.processor, nullptr);
    auto& component = *raw.component;
    auto& processor = *raw.processor;

    // Ardour 7.3 activates every bus at load time, then, on a strict-I/O track,
    // switches the drum buses off (and a silent cycle back on) from its audio
    // thread whenever the mapping it runs with changes.
    sv::ProcessSetup setup { sv::kRealtime, sv::kSample32, period, 48000.0 };
    ASSERT_EQ (processor.setupProcessing (setup), Steinberg::kResultOk);

    const auto setDrumBuses = [&] (bool on)
    {
        processor.setProcessing (false);
        component.setActive (false);
        component.activateBus (sv::kEvent, sv::kInput, 0, true);
        component.activateBus (sv::kAudio, sv::kOutput, 0, true);

        std::vector<sv::SpeakerArrangement> arrangements (numOutputBuses, on ? sv::SpeakerArr::kStereo : 0);
        arrangements[0] = sv::SpeakerArr::kStereo;

        for (int bus = 1; bus < numOutputBuses; ++bus)
            component.activateBus (sv::kAudio, sv::kOutput, bus, on);

        processor.setBusArrangements (nullptr, 0, arrangements.data(), numOutputBuses);
        component.setActive (true);
        processor.setProcessing (true);
    };

    // The main pair's buffers, and one scratch buffer that every other channel
    // points at, as Ardour's unmapped outputs do.
    std::vector<float> left (period), right (period), scratch (period);
    std::vector<std::vector<float*>> pointers (numOutputBuses);
    std::vector<sv::AudioBusBuffers> outputs (numOutputBuses);
    EventList events;
    float mainPeak = 0.0f;

    for (int cycle = 0; cycle < 200; ++cycle)
    {
        const auto allMapped = cycle % 5 == 0; // Ardour's silent cycles map every output
        if (cycle == 0 || allMapped || cycle % 5 == 1)
            setDrumBuses (allMapped);

        for (int bus = 0; bus < numOutputBuses; ++bus)
        {
            pointers[(size_t) bus] = bus == 0 ? std::vector<float*> { left.data(), right.data() }
                                              : std::vector<float*> { scratch.data(), scratch.data() };
            outputs[(size_t) bus] = {};
            // Every bus is handed two channels, the switched-off ones too.
            outputs[(size_t) bus].numChannels = 2;
            outputs[(size_t) bus].channelBuffers32 = pointers[(size_t) bus].data();
        }

        events.clear();
        if (cycle % 3 == 0)
            for (auto note : { 36, 38, 42, 43 })
                events.add (cycle % period, note, 0.9f);

        // The period, or less of it, as at the end of a range.
        sv::ProcessData data {};
        data.processMode = sv::kOffline;
        data.symbolicSampleSize = sv::kSample32;
        data.numSamples = cycle % 7 == 6 ? period / 3 : period;
        data.numOutputs = numOutputBuses;
        data.outputs = outputs.data();
        data.inputEvents = &events;

        ASSERT_EQ (processor.process (data), Steinberg::kResultOk) << cycle;

        for (int i = 0; i < data.numSamples; ++i)
        {
            ASSERT_TRUE (std::isfinite (left[(size_t) i]) && std::isfinite (right[(size_t) i])) << cycle;
            mainPeak = std::max (mainPeak, std::abs (left[(size_t) i]));
        }
    }

    EXPECT_GT (mainPeak, 0.05f) << "the main pair carried the kit";
    processor.setProcessing (false);
    component.setActive (false);
}

TEST (DawConditions, BothFormatsPlayPeriodsFarBelowTheMaximumTheyWereGiven)
{
    // An LV2 host may promise blocks of up to 8192 samples and then run one
    // period at a time; a range's end brings a shorter block.
    for (const auto* bundle : { BRAKKA_VST3_BUNDLE, BRAKKA_LV2_BUNDLE })
    {
        juce::String error;
        auto plugin = brakka::loadPluginBinary (juce::File (bundle), 48000.0, 8192, error);
        ASSERT_TRUE (plugin) << error;
        plugin->enableAllBuses();
        plugin->prepareToPlay (48000.0, 8192);

        juce::AudioBuffer<float> buffer (plugin->getTotalNumOutputChannels(), period);
        juce::MidiBuffer midi;
        float peakSeen = 0.0f;

        for (int cycle = 0; cycle < 100; ++cycle)
        {
            const auto n = cycle % 9 == 8 ? 17 : period;
            midi.clear();
            if (cycle % 4 == 0)
                for (auto note : { 36, 38, 42, 43 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, 0.9f), cycle % n);

            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);
            block.clear();
            plugin->processBlock (block, midi);
            ASSERT_TRUE (allFinite (block)) << bundle << ", cycle " << cycle;
            peakSeen = std::max (peakSeen, peak (block));
        }

        EXPECT_GT (peakSeen, 0.05f) << bundle;
        plugin->releaseResources();
    }
}
