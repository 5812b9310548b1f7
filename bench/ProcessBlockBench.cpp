// How fast BrakkaAudioProcessor::processBlock runs at 48 kHz stereo.
//
// Each case builds and prepares one processor before its timed loop, renders
// any lead-in it needs there too, and then cycles through MIDI buffers built in
// advance. A host may empty the MIDI buffer it is handed (JUCE's VST3 hosting
// refills it with the plug-in's MIDI output, which is nothing), so every
// processBlock gets a fresh copy of its block's events; the copy is a few
// bytes into storage reserved before timing. Every playing case then checks,
// outside the timing, that it played the groove: its output must have the
// energy of the same notes rendered in process, or the case fails. "rtf" is seconds
// of audio rendered per second of CPU time (the loop does not use real time,
// so time lost to other processes on a busy machine is not counted).

#include "PluginHost.h"
#include "dsp/LeanReverb.h"
#include "effects/GlobalEffects.h"
#include "engine/HiHat.h"
#include "engine/Kick.h"
#include "engine/Snare.h"
#include "engine/Wood.h"
#include "offline/OfflineRender.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

using namespace brakka;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int numChannels = 2;
constexpr double bpm = 120.0;
// Two bars at 120 BPM: 192000 samples, a whole number of 64-, 128- and 512-sample blocks.
constexpr int loopBars = 2;
constexpr int loopSamples = (int) (loopBars * 4 * 60.0 / bpm * sampleRate);
constexpr double noteLength = 0.05;

enum class Pattern
{
    none,
    kick, // every beat
    snare, // on 2 and 4
    hiHat, // every 16th
    wood, // every beat
    groove // 16th hi-hats, kick on the beats, snare on 2 and 4, wood block once a bar
};

struct Case
{
    const char* name;
    Pattern pattern;
    bool echo; // the global echo on
    bool afterTails; // play the groove first, then measure silence once every tail has died
    std::vector<int> blockSizes;
    bool savings = true; // shared mono paths and silence detection; off measures the plain chains
};

juce::MidiMessageSequence makePattern (Pattern pattern)
{
    if (pattern == Pattern::groove)
        return brakka::makeDemoGroove (loopBars, bpm);

    struct Hits
    {
        int note, firstStep, everySteps;
        float velocity;
    };

    Hits hits {};

    switch (pattern)
    {
        case Pattern::kick:
            hits = { 36, 0, 4, 1.0f };
            break;
        case Pattern::snare:
            hits = { 38, 4, 8, 0.9f };
            break;
        case Pattern::hiHat:
            hits = { 42, 0, 1, 0.8f };
            break;
        case Pattern::wood:
            hits = { 43, 0, 4, 0.7f };
            break;
        case Pattern::none:
        case Pattern::groove:
            return {};
    }

    juce::MidiMessageSequence seq;
    const auto sixteenth = 60.0 / bpm / 4.0;

    for (int step = hits.firstStep; step < loopBars * 16; step += hits.everySteps)
    {
        seq.addEvent (juce::MidiMessage::noteOn (10, hits.note, hits.velocity), step * sixteenth);
        seq.addEvent (juce::MidiMessage::noteOff (10, hits.note), step * sixteenth + noteLength);
    }

    seq.updateMatchedPairs();
    return seq;
}

/** One MIDI buffer per block of the loop, with each event at its offset in its block. */
std::vector<juce::MidiBuffer> makeBlocks (const juce::MidiMessageSequence& seq, int blockSize,
                                          int lengthInSamples = loopSamples)
{
    std::vector<juce::MidiBuffer> blocks ((size_t) (lengthInSamples / blockSize));

    for (const auto* event : seq)
    {
        const auto& msg = event->message;

        if (! msg.isNoteOnOrOff())
            continue;

        const auto sample = (int) std::floor (msg.getTimeStamp() * sampleRate) % lengthInSamples;
        blocks[(size_t) (sample / blockSize)].addEvent (msg, sample % blockSize);
    }

    return blocks;
}

/** Audio seconds and samples rendered per CPU second, and the block size. */
void reportRate (benchmark::State& state, int blockSize)
{
    const auto samples = (double) state.iterations() * blockSize;
    state.counters["rtf"] = benchmark::Counter (samples / sampleRate, benchmark::Counter::kIsRate);
    state.counters["samples_per_s"] = benchmark::Counter (samples, benchmark::Counter::kIsRate);
    state.counters["block_size"] = blockSize;
}

void setParameter (BrakkaAudioProcessor& processor, const char* id, float value)
{
    auto* param = processor.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

/** The events of one block, copied afresh for every processBlock. */
struct FreshEvents
{
    FreshEvents() { copy.ensureSize (4096); }

    juce::MidiBuffer& of (const juce::MidiBuffer& events)
    {
        copy.clear();
        copy.addEvents (events, 0, -1, 0);
        return copy;
    }

    juce::MidiBuffer copy;
};

void render (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer,
             const std::vector<juce::MidiBuffer>& blocks, int numBlocks, double* sumOfSquares = nullptr)
{
    FreshEvents fresh;

    for (int i = 0; i < numBlocks; ++i)
    {
        processor.processBlock (buffer, fresh.of (blocks[(size_t) i % blocks.size()]));

        if (sumOfSquares != nullptr)
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int s = 0; s < buffer.getNumSamples(); ++s)
                    *sumOfSquares += (double) buffer.getSample (ch, s) * buffer.getSample (ch, s);
    }
}

/** RMS in dBFS of one loop of the blocks, after one loop to settle. */
double loopLevel (juce::AudioProcessor& processor, const std::vector<juce::MidiBuffer>& blocks, int blockSize)
{
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    const auto loopBlocks = loopSamples / blockSize;
    double sum = 0.0;
    render (processor, buffer, blocks, loopBlocks);
    render (processor, buffer, blocks, loopBlocks, &sum);
    return juce::Decibels::gainToDecibels (std::sqrt (sum / ((double) loopSamples * numChannels)), -200.0);
}

void setParameter (BrakkaAudioProcessor& processor, const char* id, float value);

/** The level the same notes reach in a fresh processor in process. */
double referenceLevel (const std::vector<juce::MidiBuffer>& blocks, int blockSize, bool echo)
{
    BrakkaAudioProcessor reference;
    reference.setRateAndBufferSizeDetails (sampleRate, blockSize);

    if (echo)
    {
        setParameter (reference, "GLOBAL_DELAY_LEVEL", 0.3f);
        setParameter (reference, "GLOBAL_DELAY", 0.25f);
        setParameter (reference, "GLOBAL_DELAY_FEEDBACK", 3.0f);
    }

    reference.prepareToPlay (sampleRate, blockSize);
    return loopLevel (reference, blocks, blockSize);
}

/** Fails the case, loudly, unless it played what the reference plays. */
bool playedTheNotes (benchmark::State& state, juce::AudioProcessor& processor,
                     const std::vector<juce::MidiBuffer>& blocks, int blockSize, bool echo)
{
    const auto measured = loopLevel (processor, blocks, blockSize);
    const auto expected = referenceLevel (blocks, blockSize, echo);
    state.counters["level_dbfs"] = measured;

    if (std::abs (measured - expected) <= 1.0)
        return true;

    const auto message = juce::String ("played at ") + juce::String (measured, 1) + " dBFS, the notes in process give "
                         + juce::String (expected, 1) + " dBFS: the case did not measure the groove";
    std::fprintf (stderr, "benchmark case failed: %s\n", message.toRawUTF8());
    state.SkipWithError (message.toRawUTF8());
    return false;
}

void processBlockBenchmark (benchmark::State& state, const Case& c)
{
    const auto blockSize = (int) state.range (0);

    auto processor = std::make_unique<BrakkaAudioProcessor>();
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->setRenderOptions ({ c.savings, c.savings });

    if (c.echo)
    {
        setParameter (*processor, "GLOBAL_DELAY_LEVEL", 0.3f);
        setParameter (*processor, "GLOBAL_DELAY", 0.25f);
        setParameter (*processor, "GLOBAL_DELAY_FEEDBACK", 3.0f);
    }

    processor->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    const auto loopBlocks = loopSamples / blockSize;
    std::vector<juce::MidiBuffer> blocks;

    if (c.afterTails)
    {
        auto groove = makeBlocks (makePattern (Pattern::groove), blockSize);
        render (*processor, buffer, groove, loopBlocks);

        // Silence until every tail has died: with the savings on, until every
        // voice and the global chain have gone to sleep (at most a minute);
        // without them, for the processor's own tail estimate plus a second.
        blocks.resize (1);
        const auto maxBlocks = (int) (60.0 * sampleRate / blockSize);
        const auto tailBlocks = (int) std::ceil ((processor->getTailLengthSeconds() + 1.0) * sampleRate / blockSize);
        int rendered = 0;

        while (rendered < (c.savings ? maxBlocks : tailBlocks) && ! (c.savings && processor->isIdle()))
        {
            processor->processBlock (buffer, blocks[0]);
            ++rendered;
        }

        // With the echo on the snare may stay awake (see the case list); the
        // case then measures what is left, and says so.
        state.counters["idle"] = processor->isIdle() ? 1.0 : 0.0;

        state.counters["seconds_to_idle"] = rendered * blockSize / sampleRate;
    }
    else if (c.pattern == Pattern::none)
    {
        blocks.resize (1);
    }
    else
    {
        blocks = makeBlocks (makePattern (c.pattern), blockSize);
        // One loop first, so voices, reverbs and delay lines are in their steady state.
        render (*processor, buffer, blocks, loopBlocks);
    }

    size_t next = 0;
    FreshEvents fresh;

    for (auto _ : state)
    {
        processor->processBlock (buffer, fresh.of (blocks[next]));

        if (++next == blocks.size())
            next = 0;
    }

    // A copy: Google Benchmark 1.9 (Debian 13) deprecates DoNotOptimize of a const reference.
    auto lastSample = buffer.getReadPointer (0)[0];
    benchmark::DoNotOptimize (lastSample);

    if (c.pattern != Pattern::none && ! playedTheNotes (state, *processor, blocks, blockSize, c.echo))
        return;

    reportRate (state, blockSize);
}

// These cases time the parts of one groove block on their own, to show where
// the cost goes: each drum as processBlock renders it, and the global chain on
// the drums' mix.
enum class Part
{
    kick,
    snare,
    hiHat,
    wood,
    globalChain
};

void partBenchmark (benchmark::State& state, Part part)
{
    const auto blockSize = (int) state.range (0);
    // processBlock flushes denormals; these cases call the parts directly.
    juce::ScopedNoDenormals noDenormals;

    auto processor = std::make_unique<BrakkaAudioProcessor>();
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    setParameter (*processor, "GLOBAL_DELAY_LEVEL", 0.3f);
    setParameter (*processor, "GLOBAL_DELAY", 0.25f);
    setParameter (*processor, "GLOBAL_DELAY_FEEDBACK", 3.0f);
    processor->prepareToPlay (sampleRate, blockSize);

    const auto drum = part == Part::kick    ? DrumId::kick
                      : part == Part::snare ? DrumId::snare
                      : part == Part::hiHat ? DrumId::hiHat
                                            : DrumId::wood;
    const auto isDrum = part != Part::globalChain;

    auto blocks = makeBlocks (makePattern (Pattern::groove), blockSize);
    const auto loopBlocks = loopSamples / blockSize;
    juce::AudioBuffer<float> buffer (numChannels, blockSize);

    // The drums of one loop without the global chain, as its input, so that it
    // works on real signal; rendering them also brings the voices to their steady state.
    juce::AudioBuffer<float> drumMix (numChannels, loopSamples);

    for (int i = 0; i < loopBlocks; ++i)
    {
        buffer.clear();

        for (auto d : { DrumId::kick, DrumId::snare, DrumId::hiHat, DrumId::wood })
        {
            processor->readParameters();
            processor->getEngine().renderDrum (d, buffer, blocks[(size_t) i]);
        }

        for (int ch = 0; ch < numChannels; ++ch)
            drumMix.copyFrom (ch, i * blockSize, buffer, ch, 0, blockSize);
    }

    auto runGlobalChain = [&] (int blockIndex)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            buffer.copyFrom (ch, 0, drumMix, ch, blockIndex * blockSize, blockSize);

        juce::dsp::AudioBlock<float> audio (buffer);
        processor->getEngine().getGlobalEffects().updateParameters();
        processor->getEngine().getGlobalEffects().process (juce::dsp::ProcessContextReplacing<float> (audio));
    };

    if (! isDrum)
        for (int i = 0; i < loopBlocks; ++i)
            runGlobalChain (i);

    int next = 0;
    FreshEvents fresh;

    for (auto _ : state)
    {
        if (isDrum)
        {
            buffer.clear(); // as processBlock does before the drums
            processor->readParameters();
            processor->getEngine().renderDrum (drum, buffer, fresh.of (blocks[(size_t) next]));
        }
        else
        {
            runGlobalChain (next);
        }

        if (++next == loopBlocks)
            next = 0;
    }

    auto lastSample = buffer.getReadPointer (0)[0];
    benchmark::DoNotOptimize (lastSample);

    reportRate (state, blockSize);
}

// One stereo reverb on a snare-like burst every half second, 128-sample blocks:
// JUCE's reverb against LeanReverb, which computes the same output.
template <typename ReverbType>
void reverbBenchmark (benchmark::State& state)
{
    constexpr int blockSize = 128;
    juce::ScopedNoDenormals noDenormals;
    ReverbType reverb;
    reverb.setSampleRate (sampleRate);
    juce::Reverb::Parameters p;
    p.roomSize = 0.3f;
    p.wetLevel = 0.3f;
    p.dryLevel = 0.7f;
    reverb.setParameters (p);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::Random random (1);
    int block = 0;

    for (auto _ : state)
    {
        const auto burst = (block++ % 188) < 4;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, burst ? random.nextFloat() - 0.5f : 0.0f);

        reverb.processStereo (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);
    }

    auto lastSample = buffer.getReadPointer (0)[0];
    benchmark::DoNotOptimize (lastSample);
    reportRate (state, blockSize);
}

// The built VST3, loaded through JUCE's hosting as a DAW loads it. The path
// comes from the build, or from BRAKKA_VST3 at run time.
juce::File vst3Bundle()
{
    if (const auto* env = std::getenv ("BRAKKA_VST3"))
        return juce::File (env);
#ifdef BRAKKA_VST3_BUNDLE
    return juce::File (BRAKKA_VST3_BUNDLE);
#else
    return {};
#endif
}

void setHosted (juce::AudioProcessor& p, const char* id, float value)
{
    if (auto* param = brakka::findHostedParameter (p, id))
        param->setValueNotifyingHost (param->getValueForText (juce::String (value)));
}

/** Either the processor in process or the loaded binary, set up for the groove
    with the global echo on. */
struct Player
{
    Player (bool throughBinary, int blockSize, bool savings = true)
    {
        if (throughBinary)
        {
            juce::String error;
            hosted = brakka::loadPluginBinary (vst3Bundle(), sampleRate, blockSize, error);
            if (! hosted)
            {
                problem = error;
                return;
            }
        }
        else
        {
            own = std::make_unique<BrakkaAudioProcessor>();
            own->setRenderOptions ({ savings, savings });
        }

        auto& p = processor();
        auto layout = p.getBusesLayout();
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();
        p.setBusesLayout (layout);
        p.setRateAndBufferSizeDetails (sampleRate, blockSize);
        setHosted (p, "GLOBAL_DELAY_LEVEL", 0.3f);
        setHosted (p, "GLOBAL_DELAY", 0.25f);
        setHosted (p, "GLOBAL_DELAY_FEEDBACK", 3.0f);
        p.prepareToPlay (sampleRate, blockSize);
    }

    juce::AudioProcessor& processor() { return hosted ? static_cast<juce::AudioProcessor&> (*hosted) : *own; }

    std::unique_ptr<BrakkaAudioProcessor> own;
    brakka::LoadedPlugin hosted;
    juce::String problem;
};

void grooveBenchmark (benchmark::State& state, bool throughBinary, bool wholeKit)
{
    const auto blockSize = (int) state.range (0);
    Player player (throughBinary, blockSize);

    if (player.problem.isNotEmpty())
    {
        state.SkipWithError (player.problem.toRawUTF8());
        return;
    }

    auto& p = player.processor();
    // The whole kit's groove is four bars, every drum in it.
    auto blocks = wholeKit ? makeBlocks (brakka::makeFullGroove (bpm), blockSize, 2 * loopSamples)
                           : makeBlocks (makePattern (Pattern::groove), blockSize);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);

    render (p, buffer, blocks, (int) blocks.size()); // one loop first, for the steady state

    size_t next = 0;
    FreshEvents fresh;

    for (auto _ : state)
    {
        p.processBlock (buffer, fresh.of (blocks[next]));

        if (++next == blocks.size())
            next = 0;
    }

    if (! playedTheNotes (state, p, blocks, blockSize, true))
        return;

    reportRate (state, blockSize);
}

// The whole kit's groove with "Kit Morph" automated: moved every block, from 0
// to 1 and back over the loop, towards a B of the same sound but for its
// tones (so the level and the work stay the groove's). The blend is made
// every block.
void morphingGrooveBenchmark (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    Player player (false, blockSize);
    auto& p = *player.own;

    auto b = brakka::captureKit (p.parameters, "B");
    for (auto& [id, value] : b.values)
        if (id.endsWith ("_TONE"))
            value *= 0.9f;
    p.setKitB (&b);

    auto blocks = makeBlocks (brakka::makeFullGroove (bpm), blockSize, 2 * loopSamples);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    auto* morph = p.parameters.getParameter ("KIT_MORPH");
    const auto half = (float) blocks.size() / 2.0f;

    render (p, buffer, blocks, (int) blocks.size());

    size_t next = 0;
    FreshEvents fresh;

    for (auto _ : state)
    {
        morph->setValueNotifyingHost (1.0f - std::abs ((float) next - half) / half);
        p.processBlock (buffer, fresh.of (blocks[next]));

        if (++next == blocks.size())
            next = 0;
    }

    morph->setValueNotifyingHost (0.0f);
    if (! playedTheNotes (state, p, blocks, blockSize, true))
        return;

    reportRate (state, blockSize);
}

double threadCpuMicroseconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1.0e6 + (double) t.tv_nsec * 1.0e-3;
}

// Sixty seconds of the groove in 64-sample blocks, each block timed on its own.
// Reports the slowest block as a fraction of its deadline (64 / 48000 s), by
// the thread's CPU time and by the wall clock.
//
// The minute is played several times over (the groove repeats every 4 s, so
// block i of every pass does the same work). "worst_fraction_of_deadline" is the
// slowest block of the median pass, as measured. On a shared machine that is
// mostly a moment when the machine stalled, so "steady_worst_fraction" takes
// each block's fastest pass first and then the slowest block: the worst block
// the plug-in's own work makes, with random stalls filtered out. The first
// pass's slowest block is reported too, for costs paid once after preparation.
void worstBlockBenchmark (benchmark::State& state, bool throughBinary, bool savings)
{
    constexpr int blockSize = 64;
    constexpr double seconds = 60.0;
    constexpr int passes = 5;
    const auto deadlineUs = blockSize / sampleRate * 1.0e6;

    Player player (throughBinary, blockSize, savings);

    if (player.problem.isNotEmpty())
    {
        state.SkipWithError (player.problem.toRawUTF8());
        return;
    }

    auto& p = player.processor();
    auto blocks = makeBlocks (makePattern (Pattern::groove), blockSize);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    const auto numBlocks = (int) (seconds * sampleRate / blockSize);

    std::vector<double> fastest ((size_t) numBlocks, 1.0e30);
    std::vector<double> passWorstCpu, passWorstWall;
    double totalCpu = 0.0;
    FreshEvents fresh;

    for (auto _ : state)
    {
        for (int pass = 0; pass < passes; ++pass)
        {
            double worstCpu = 0.0, worstWall = 0.0;

            for (int i = 0; i < numBlocks; ++i)
            {
                auto& events = fresh.of (blocks[(size_t) i % blocks.size()]); // before the clocks start
                const auto wall0 = std::chrono::steady_clock::now();
                const auto cpu0 = threadCpuMicroseconds();
                p.processBlock (buffer, events);
                const auto cpu = threadCpuMicroseconds() - cpu0;
                const auto wall =
                    std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - wall0).count();

                worstCpu = std::max (worstCpu, cpu);
                worstWall = std::max (worstWall, wall);
                fastest[(size_t) i] = std::min (fastest[(size_t) i], cpu);
                totalCpu += cpu;
            }

            passWorstCpu.push_back (worstCpu);
            passWorstWall.push_back (worstWall);
        }
    }

    if (! playedTheNotes (state, p, blocks, blockSize, true))
        return;

    auto median = [] (std::vector<double> v)
    {
        std::sort (v.begin(), v.end());
        return v[v.size() / 2];
    };

    const auto steadyWorst = std::max_element (fastest.begin(), fastest.end());
    const auto steadyIndex = (size_t) std::distance (fastest.begin(), steadyWorst);

    // The first pass alone: any one-time cost after preparation shows here.
    state.counters["first_pass_worst_fraction"] = passWorstCpu.front() / deadlineUs;
    state.counters["worst_block_us"] = median (passWorstCpu);
    state.counters["worst_fraction_of_deadline"] = median (passWorstCpu) / deadlineUs;
    state.counters["worst_wall_fraction_of_deadline"] = median (passWorstWall) / deadlineUs;
    state.counters["steady_worst_us"] = *steadyWorst;
    state.counters["steady_worst_fraction"] = *steadyWorst / deadlineUs;
    state.counters["steady_worst_has_midi"] = blocks[steadyIndex % blocks.size()].isEmpty() ? 0.0 : 1.0;
    state.counters["mean_fraction_of_deadline"] =
        totalCpu / ((double) numBlocks * passes * (double) state.iterations()) / deadlineUs;
    state.counters["block_size"] = blockSize;
}

// The control for the case above: a fixed piece of arithmetic about as long as
// a groove block, timed the same way over as many blocks. Its slowest block
// shows what the machine alone adds to a block (interrupts, a stolen core);
// none of that is the plug-in's work.
void controlBlockBenchmark (benchmark::State& state)
{
    constexpr double seconds = 60.0;
    constexpr int passes = 5;
    constexpr int blockSize = 64;
    const auto deadlineUs = blockSize / sampleRate * 1.0e6;
    const auto numBlocks = (int) (seconds * sampleRate / blockSize);

    // One serial chain of integer steps, each held by the optimiser barrier.
    auto work = [] (int steps)
    {
        unsigned int h = 1;
        for (int i = 0; i < steps; ++i)
        {
            h = h * 1664525u + 1013904223u;
            benchmark::DoNotOptimize (h);
        }
    };

    // Scale the chain to about 15 µs, the order of a groove block.
    int steps = 1000;
    for (int round = 0; round < 5; ++round)
    {
        const auto t0 = threadCpuMicroseconds();
        for (int i = 0; i < 100; ++i)
            work (steps);
        const auto perBlock = (threadCpuMicroseconds() - t0) / 100.0;
        steps = juce::jmax (1, (int) (steps * 15.0 / juce::jmax (0.01, perBlock)));
    }

    std::vector<double> fastest ((size_t) numBlocks, 1.0e30), passWorst;
    double total = 0.0;

    for (auto _ : state)
        for (int pass = 0; pass < passes; ++pass)
        {
            double worst = 0.0;

            for (int i = 0; i < numBlocks; ++i)
            {
                const auto t0 = threadCpuMicroseconds();
                work (steps);
                const auto t = threadCpuMicroseconds() - t0;
                worst = std::max (worst, t);
                fastest[(size_t) i] = std::min (fastest[(size_t) i], t);
                total += t;
            }

            passWorst.push_back (worst);
        }

    std::sort (passWorst.begin(), passWorst.end());
    state.counters["worst_fraction_of_deadline"] = passWorst[passWorst.size() / 2] / deadlineUs;
    state.counters["steady_worst_fraction"] = *std::max_element (fastest.begin(), fastest.end()) / deadlineUs;
    state.counters["mean_fraction_of_deadline"] =
        total / ((double) numBlocks * passes * (double) state.iterations()) / deadlineUs;
}

const std::vector<Case>& cases()
{
    static const std::vector<Case> all {
        { "idle", Pattern::none, false, false, { 64, 128, 512 } },
        { "kick_every_beat", Pattern::kick, false, false, { 64, 128, 512 } },
        { "groove_with_echo", Pattern::groove, true, false, { 128 } },
        { "snare_on_2_and_4", Pattern::snare, false, false, { 128 } },
        { "hihat_16ths", Pattern::hiHat, false, false, { 128 } },
        { "wood_every_beat", Pattern::wood, false, false, { 128 } },
        // The global echo off here: with it on, its gain lifts the snare reverb's
        // steady residue over the silence limit and the snare never sleeps.
        { "idle_after_tails", Pattern::none, false, true, { 128 } },
        { "idle_after_tails_echo_on", Pattern::none, true, true, { 128 } },
        // The same chains with the shared mono paths and silence detection off.
        { "groove_with_echo_plain", Pattern::groove, true, false, { 128 }, false },
        { "idle_after_tails_plain", Pattern::none, false, true, { 128 }, false },
    };
    return all;
}
} // namespace

int main (int argc, char** argv)
{
    // The parameter tree expects JUCE's message machinery to exist.
    juce::ScopedJuceInitialiser_GUI juceInit;

    // For counting instructions: a fixed number of timed blocks in one run of
    // the case, so two counts differ only in those (scripts/count-instructions.py).
    const auto fixedBlocks = juce::SystemStats::getEnvironmentVariable ("BRAKKA_BENCH_BLOCKS", {}).getLargeIntValue();

    for (const auto& c : cases())
    {
        auto* bench = benchmark::RegisterBenchmark ((juce::String ("processBlock/") + c.name).toRawUTF8(),
                                                    processBlockBenchmark, c);
        for (auto size : c.blockSizes)
            bench->Arg (size);

        bench->Unit (benchmark::kMicrosecond);

        if (fixedBlocks > 0)
            bench->Iterations ((benchmark::IterationCount) fixedBlocks);
    }

    const std::pair<const char*, Part> parts[] { { "groove_part/kick_voice", Part::kick },
                                                 { "groove_part/snare_voice", Part::snare },
                                                 { "groove_part/hihat_voice", Part::hiHat },
                                                 { "groove_part/wood_voice", Part::wood },
                                                 { "groove_part/global_chain", Part::globalChain } };

    for (const auto& [name, part] : parts)
        benchmark::RegisterBenchmark (name, partBenchmark, part)->Arg (128)->Unit (benchmark::kMicrosecond);

    benchmark::RegisterBenchmark ("reverb/juce", reverbBenchmark<juce::Reverb>)->Unit (benchmark::kMicrosecond);
    benchmark::RegisterBenchmark ("reverb/lean", reverbBenchmark<LeanReverb>)->Unit (benchmark::kMicrosecond);

    for (bool binary : { false, true })
    {
        const auto where = juce::String (binary ? "vst3" : "in_process");
        benchmark::RegisterBenchmark (("groove/" + where).toRawUTF8(), grooveBenchmark, binary, false)
            ->Arg (128)
            ->Unit (benchmark::kMicrosecond);
        benchmark::RegisterBenchmark (("full_groove/" + where).toRawUTF8(), grooveBenchmark, binary, true)
            ->Arg (128)
            ->Unit (benchmark::kMicrosecond);
        benchmark::RegisterBenchmark (("worst_block_60s/" + where).toRawUTF8(), worstBlockBenchmark, binary, true)
            ->Iterations (1)
            ->Unit (benchmark::kMillisecond);
    }

    // Counted with --steady, as the full groove in process is.
    for (auto* steadyCase :
         { benchmark::RegisterBenchmark ("full_groove_morphing/in_process", morphingGrooveBenchmark),
           benchmark::RegisterBenchmark ("full_groove_steady/in_process", grooveBenchmark, false, true) })
    {
        steadyCase->Arg (128)->Unit (benchmark::kMicrosecond);

        if (fixedBlocks > 0)
            steadyCase->Iterations ((benchmark::IterationCount) fixedBlocks);
    }

    benchmark::RegisterBenchmark ("worst_block_60s/in_process_plain", worstBlockBenchmark, false, false)
        ->Iterations (1)
        ->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("worst_block_60s/control_fixed_work", controlBlockBenchmark)
        ->Iterations (1)
        ->Unit (benchmark::kMillisecond);

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
