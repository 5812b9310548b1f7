#pragma once

#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>
#include <vector>

/** Skips a test that needs an X display when there is none, except under CI
    (CI=true), where a missing display must fail the run instead of hiding
    the test. */
#define BRAKKA_REQUIRE_DISPLAY(available)                                          \
    if (! (available))                                                             \
    {                                                                              \
        if (brakka::test::runningUnderCi())                                        \
            FAIL() << "no X display, and CI=true needs every display test to run"; \
        else                                                                       \
            GTEST_SKIP() << "no X display";                                        \
    }

namespace brakka::test
{
/** True when the environment says CI=true. */
bool runningUnderCi();

/** Counts the heap allocations and releases made on the constructing thread
    while it lives: operator new and delete, and also malloc, calloc, realloc
    and free where seesCAllocations() says so (glibc, or a sanitizer build). */
class AllocationCounter final
{
public:
    AllocationCounter();
    ~AllocationCounter();
    long count() const;
    static bool seesCAllocations();
};

/** Watches for arithmetic on denormal numbers on this thread while it lives,
    with flush-to-zero and denormals-are-zero switched off, so code that makes
    denormals shows it instead of having them flushed away. Reads the
    processor's sticky denormal-operand flag; unsupported off x86. */
class DenormalWatch final
{
public:
    DenormalWatch();
    ~DenormalWatch();

    static bool isSupported() noexcept;

    /** True once any operation on this thread has read a denormal. */
    bool sawDenormal() const noexcept;

private:
    unsigned int savedState = 0;
};

struct NoteEvent
{
    int sample; // absolute sample position in the render
    int note;
    float velocity; // 0 makes a note-off
};

/** The notes that fall in one block, at their offsets in it (channel 1). */
void fillBlockMidi (juce::MidiBuffer& midi, const std::vector<NoteEvent>& notes, int blockStart, int blockSize);

/** A processor prepared for offline rendering, with helpers to set parameters
    in their own units and to render a span of samples with notes in it. */
class Rig final
{
public:
    explicit Rig (double sampleRate = 44100.0, int numChannels = 2, int blockSize = 512);

    void setParameter (const juce::String& id, float value);
    float getParameter (const juce::String& id) const;

    /** Renders numSamples from the current position, block by block. */
    juce::AudioBuffer<float> render (int numSamples, const std::vector<NoteEvent>& notes = {});

    /** Renders with the note-ons given relative to the start of this call. */
    juce::AudioBuffer<float> renderNote (int note, float velocity, int numSamples);

    void prepare (double sampleRate, int numChannels, int blockSize);

    BrakkaAudioProcessor& processor() { return *proc; }
    double sampleRate() const { return rate; }
    int blockSize() const { return block; }
    int numChannels() const { return channels; }

private:
    std::unique_ptr<BrakkaAudioProcessor> proc;
    double rate;
    int channels;
    int block;
    long position = 0;
};

/** Renders one drum as processBlock does, its events at their exact samples. */
inline void renderDrum (BrakkaAudioProcessor& p, DrumId drum, juce::AudioBuffer<float>& buffer,
                        const juce::MidiBuffer& midi)
{
    p.readParameters();
    p.getEngine().renderDrum (drum, buffer, midi);
}

/** Starts a hit on one drum at once, as its note-on would, with the
    parameters as they are now. */
inline void startHitNow (BrakkaAudioProcessor& p, DrumId drum, float velocity)
{
    p.readParameters();
    p.getEngine().getDrum (drum).startHit (velocity);
}

/** Renders one drum of the processor alone into a fresh buffer, so no other
    drum and no global effect mixes in, as processBlock renders it. Notes are
    positioned within this call. */
juce::AudioBuffer<float> renderAlone (BrakkaAudioProcessor& p, DrumId drum, int numChannels, int numSamples,
                                      const std::vector<NoteEvent>& notes = {});

/** One row of a section's parameter table. */
struct ParameterDefinition
{
    const char* id;
    const char* name;
    float min, max, interval, skew, defaultValue;
    bool isInt = false;
};

/** Checks every row against the processor's parameter of that id: name,
    range, default, version hint and whether it is an int parameter. */
void expectParameterDefinitions (BrakkaAudioProcessor& p, std::initializer_list<ParameterDefinition> rows);

/** Every parameter's current value in its own units, by identifier. */
using ParameterValues = std::map<juce::String, float>;
ParameterValues parameterValues (BrakkaAudioProcessor& p);

/** The values of the parameters kits carry (every one but the plug-in's own settings). */
ParameterValues kitParameterValues (BrakkaAudioProcessor& p);

/** The values with the Level of every drum added after the first four at 0,
    and the open hat in no choke group: what a state or kit from before those
    drums loads as. */
ParameterValues withLaterDrumsSilent (ParameterValues values);

/** Every parameter of the layout, as (id, range) for sweeps. */
std::vector<juce::RangedAudioParameter*> allParameters (BrakkaAudioProcessor& p);

/** The sound's parameters: all but the plug-in's own settings, which no kit carries. */
std::vector<juce::RangedAudioParameter*> soundParameters (BrakkaAudioProcessor& p);

// Analysis helpers over one channel (or all channels where stated).
float peak (const juce::AudioBuffer<float>& b, int start = 0, int end = -1);
float rms (const juce::AudioBuffer<float>& b, int channel, int start = 0, int end = -1);
bool allFinite (const juce::AudioBuffer<float>& b);
int firstNonSilent (const juce::AudioBuffer<float>& b, float threshold = 0.0f);
int lastNonSilent (const juce::AudioBuffer<float>& b, float threshold = 0.0f);
/** Estimated frequency from rising zero crossings between start and end on channel 0. */
double zeroCrossingFrequency (const juce::AudioBuffer<float>& b, double sampleRate, int start, int end);
/** Magnitude of the DFT bin nearest to hz over [start, end) of channel 0, Hann-windowed. */
double toneMagnitude (const juce::AudioBuffer<float>& b, double sampleRate, double hz, int start, int end);
float maxAbsDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

/** Checks the level glides' criterion on channel 0: `glided` is the hit of
    `steady` (played at gain `steadyGain` throughout) with its gain thrown
    from `before` to `after` at sample `edge`; their ratio must go in a
    straight line from one to the other over `glideSamples`, from a block
    before the edge on, within 2 % of `steadyGain`. Samples near the steady
    hit's zero crossings are left out; more than a glide's worth must remain. */
void expectStraightGlide (const juce::AudioBuffer<float>& steady, const juce::AudioBuffer<float>& glided, int edge,
                          int blockSize, double glideSamples, float steadyGain, float before, float after,
                          const juce::String& what);

/** A render's energy spectrum (channel 0) from one transform of the whole render: the
    energy (the integral of the square over time) per bin, so sums over a band
    are comparable between rates. */
struct Spectrum
{
    std::vector<double> energy;
    double binHz = 0.0;

    Spectrum (const juce::AudioBuffer<float>& audio, double rate);

    /** The energy between two frequencies, a bin counted where its centre falls. */
    double between (double lowHz, double highHz) const;

    /** The energy-weighted mean frequency. */
    double centroid() const;
};

/** A saved state around raw text, as the framework wraps it (magic, length,
    text, zero byte); the text need not be valid UTF-8. */
juce::MemoryBlock wrapStateBytes (const std::string& text);

/** Runs the message loop for a while, delivering pending async updates. */
void pumpMessages (int milliseconds = 50);
} // namespace brakka::test
