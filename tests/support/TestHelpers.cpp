/*
 * Plays notes through the drum processor offline and measures the audio that comes back, so tests
 * can state expectations as numbers. Rig owns a processor and feeds it block by block through
 * processBlock, while renderAlone goes round that path and renders one drum in a single call. The
 * buffers they return go to the analysis functions, which read samples without changing them and
 * mostly share one rule for where a range ends. The parameter helpers all start from
 * allParameters, and the kit-related ones narrow it with isKitParameter. A Rig must be prepared
 * before it renders; its constructor does that, and prepare can be called again for another rate,
 * layout or block size.
 */
#include "support/TestHelpers.h"

#include "instrument/FiniteParameter.h"
#include "kits/Kits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#if defined(__SSE2__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

using namespace brakka;

namespace brakka::test
{
// Only the exact text "true" counts: CI=1 or CI=TRUE gives false, as does an unset variable, which
// is tested first because getenv then returns null.
bool runningUnderCi()
{
    const auto* ci = std::getenv ("CI");
    return ci != nullptr && juce::String (ci) == "true";
}

Rig::Rig (double sampleRate, int numChannels, int blockSize) : proc (std::make_unique<BrakkaAudioProcessor>())
{
    prepare (sampleRate, numChannels, blockSize);
}

void Rig::prepare (double sampleRate, int numChannels, int blockSize)
{
    rate = sampleRate;
    channels = numChannels;
    block = blockSize;
    position = 0;

    auto layout = proc->getBusesLayout();
    layout.outputBuses.getReference (0) =
        numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    // The layout goes in before prepareToPlay so that the processor prepares for the channel count
    // that render will hand it.
    proc->setBusesLayout (layout);
    // prepareToPlay does not itself record the rate and block size in the JUCE base class; this
    // call does, so getSampleRate() and getBlockSize() agree with what is being prepared.
    proc->setRateAndBufferSizeDetails (sampleRate, blockSize);
    proc->prepareToPlay (sampleRate, blockSize);
}

void Rig::setParameter (const juce::String& id, float value)
{
    auto* p = proc->parameters.getParameter (id);
    jassert (p != nullptr);
    // Hosts and JUCE set parameters on a 0 to 1 scale, so the value is converted from the
    // parameter's own units first.
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

float Rig::getParameter (const juce::String& id) const { return proc->parameters.getRawParameterValue (id)->load(); }

// Note positions count from the start of each call, while the processor keeps its state between
// calls, so a tail can be followed over several renders. The last block may be short: 1000 samples
// at a block size of 512 are played as 512 and then 488.
juce::AudioBuffer<float> Rig::render (int numSamples, const std::vector<NoteEvent>& notes)
{
    juce::AudioBuffer<float> out (channels, numSamples);
    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;

    for (int pos = 0; pos < numSamples; pos += block)
    {
        const auto n = std::min (block, numSamples - pos);
        // Shrinks to the short last block without reallocating; the processor must see exactly n
        // samples, or it would run past the requested length.
        buffer.setSize (channels, n, false, false, true);
        // Stale data in the host buffer must never reach the output.
        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.123f, n);

        fillBlockMidi (midi, notes, pos, n);

        proc->processBlock (buffer, midi);

        for (int ch = 0; ch < channels; ++ch)
            out.copyFrom (ch, pos, buffer, ch, 0, n);
    }

    position += numSamples;
    return out;
}

// The window is half open, so a note on a block boundary is sent once: with blocks of 512, sample
// 512 is left out of the first block and lands at offset 0 of the second. Whatever the buffer held
// before is dropped.
void fillBlockMidi (juce::MidiBuffer& midi, const std::vector<NoteEvent>& notes, int blockStart, int blockSize)
{
    midi.clear();
    for (const auto& e : notes)
        if (e.sample >= blockStart && e.sample < blockStart + blockSize)
            midi.addEvent (e.velocity > 0.0f ? juce::MidiMessage::noteOn (1, e.note, e.velocity)
                                             : juce::MidiMessage::noteOff (1, e.note),
                           e.sample - blockStart);
}

juce::AudioBuffer<float> Rig::renderNote (int note, float velocity, int numSamples)
{
    return render (numSamples, { { 0, note, velocity } });
}

juce::AudioBuffer<float> renderAlone (BrakkaAudioProcessor& p, DrumId drum, int numChannels, int numSamples,
                                      const std::vector<NoteEvent>& notes)
{
    juce::AudioBuffer<float> out (numChannels, numSamples);
    // A new juce::AudioBuffer holds uninitialised samples, so it is cleared before the drum is
    // rendered into it.
    out.clear();
    juce::MidiBuffer midi;

    // The whole render is one block starting at 0, so a note's absolute sample is also its offset.
    for (const auto& e : notes)
        midi.addEvent (e.velocity > 0.0f ? juce::MidiMessage::noteOn (1, e.note, e.velocity)
                                         : juce::MidiMessage::noteOff (1, e.note),
                       e.sample);

    renderDrum (p, drum, out, midi);
    return out;
}

void expectParameterDefinitions (BrakkaAudioProcessor& p, std::initializer_list<ParameterDefinition> rows)
{
    for (const auto& r : rows)
    {
        auto* param = p.parameters.getParameter (r.id);
        // A missing id ends this function at once, leaving later rows unchecked, because the lines
        // below dereference the pointer.
        ASSERT_NE (param, nullptr) << r.id;
        const auto& range = param->getNormalisableRange();
        EXPECT_EQ (param->getName (100), r.name);
        EXPECT_FLOAT_EQ (range.start, r.min) << r.id;
        EXPECT_FLOAT_EQ (range.end, r.max) << r.id;
        EXPECT_FLOAT_EQ (range.interval, r.interval) << r.id;
        EXPECT_FLOAT_EQ (range.skew, r.skew) << r.id;
        // getDefaultValue() is on the 0 to 1 scale, while the table gives defaults in the
        // parameter's own units.
        EXPECT_FLOAT_EQ (range.convertFrom0to1 (param->getDefaultValue()), r.defaultValue) << r.id;
        EXPECT_EQ (param->getVersionHint(), 1) << r.id;
        // Whole numbers behave as juce::AudioParameterInt towards hosts.
        auto* finite = dynamic_cast<brakka::FiniteParameter*> (param);
        ASSERT_NE (finite, nullptr) << r.id;
        EXPECT_EQ (finite->getKind() == brakka::FiniteParameter::Kind::whole, r.isInt) << r.id;
        // A whole-number range includes both ends, so 0 to 3 must report 4 steps; other parameters
        // must report JUCE's default count.
        EXPECT_EQ (param->getNumSteps(),
                   r.isInt ? (int) (r.max - r.min) + 1 : juce::AudioProcessor::getDefaultNumParameterSteps())
            << r.id;
    }
}

std::vector<juce::RangedAudioParameter*> allParameters (BrakkaAudioProcessor& p)
{
    std::vector<juce::RangedAudioParameter*> result;
    for (auto* param : p.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
            result.push_back (ranged);
    return result;
}

// A negative end means the end of the buffer, and a larger one is cut to its length. The start is
// not adjusted, so callers must pass one that is not negative.
static int resolveEnd (const juce::AudioBuffer<float>& b, int end)
{
    return end < 0 ? b.getNumSamples() : std::min (end, b.getNumSamples());
}

// Looks at all channels and gives 0 for an empty range. A NaN fails the comparison inside std::max
// and leaves m as it was, so use allFinite to detect one.
float peak (const juce::AudioBuffer<float>& b, int start, int end)
{
    end = resolveEnd (b, end);
    float m = 0.0f;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = start; i < end; ++i)
            m = std::max (m, std::abs (b.getSample (ch, i)));
    return m;
}

float rms (const juce::AudioBuffer<float>& b, int channel, int start, int end)
{
    end = resolveEnd (b, end);
    // An empty range would otherwise divide by zero.
    if (end <= start)
        return 0.0f;
    double sum = 0.0;
    for (int i = start; i < end; ++i)
        sum += (double) b.getSample (channel, i) * b.getSample (channel, i);
    return (float) std::sqrt (sum / (end - start));
}

bool allFinite (const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (ch, i)))
                return false;
    return true;
}

#if defined(__SSE2__) || defined(_M_X64)
// MXCSR: flush-to-zero (bit 15), denormals-are-zero (bit 6), and the sticky
// denormal-operand flag (bit 1).
namespace
{
constexpr unsigned int flushBits = (1u << 15) | (1u << 6);
constexpr unsigned int denormalOperandFlag = 1u << 1;
} // namespace

DenormalWatch::DenormalWatch() : savedState (_mm_getcsr())
{
    // The sticky flag is cleared as well, so a denormal met before the watch began is not
    // reported.
    _mm_setcsr (savedState & ~(flushBits | denormalOperandFlag));
}

// Puts back the whole register, so the flush settings that were in force before the watch apply
// again.
DenormalWatch::~DenormalWatch() { _mm_setcsr (savedState); }
bool DenormalWatch::isSupported() noexcept { return true; }
bool DenormalWatch::sawDenormal() const noexcept { return (_mm_getcsr() & denormalOperandFlag) != 0; }
#else
DenormalWatch::DenormalWatch() = default;
DenormalWatch::~DenormalWatch() = default;
bool DenormalWatch::isSupported() noexcept { return false; }
// Here false means only that nothing was watched, so tests have to ask isSupported() first.
bool DenormalWatch::sawDenormal() const noexcept { return false; }
#endif

ParameterValues parameterValues (BrakkaAudioProcessor& p)
{
    ParameterValues v;
    for (auto* param : allParameters (p))
        v[param->getParameterID()] = p.parameters.getRawParameterValue (param->getParameterID())->load();
    return v;
}

std::vector<juce::RangedAudioParameter*> soundParameters (BrakkaAudioProcessor& p)
{
    auto all = allParameters (p);
    all.erase (std::remove_if (all.begin(), all.end(),
                               [] (auto* param) { return ! brakka::isKitParameter (param->getParameterID()); }),
               all.end());
    return all;
}

ParameterValues kitParameterValues (BrakkaAudioProcessor& p)
{
    auto v = parameterValues (p);
    // Erasing from a map invalidates only the erased iterator, and erase returns the next one, so
    // the loop can go on from there.
    for (auto it = v.begin(); it != v.end();)
        it = brakka::isKitParameter (it->first) ? std::next (it) : v.erase (it);
    return v;
}

ParameterValues withLaterDrumsSilent (ParameterValues values)
{
    for (const auto* id : { "RIM_LEVEL", "CLAP_LEVEL", "TOM_LEVEL", "OPENHAT_LEVEL", "CRASH_LEVEL", "RIDE_LEVEL",
                            "COWBELL_LEVEL", "OPENHAT_CHOKE" })
        values[id] = 0.0f;
    return values;
}

// The length excludes the closing zero byte: a text of 5 bytes gives 4 + 4 + 5 + 1 = 14 bytes with
// 5 as the length. The text is copied as raw bytes, so malformed input arrives unaltered.
juce::MemoryBlock wrapStateBytes (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Samples form the outer loop, so the result is the earliest index on whichever channel sounds
// first. The level must exceed the threshold, not just equal it; -1 means nothing did.
int firstNonSilent (const juce::AudioBuffer<float>& b, float threshold)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            if (std::abs (b.getSample (ch, i)) > threshold)
                return i;
    return -1;
}

int lastNonSilent (const juce::AudioBuffer<float>& b, float threshold)
{
    for (int i = b.getNumSamples(); --i >= 0;)
        for (int ch = 0; ch < b.getNumChannels(); ++ch)
            if (std::abs (b.getSample (ch, i)) > threshold)
                return i;
    return -1;
}

// Divides whole periods by the time between the first and last rising crossing, so partial periods
// at the ends do not count. At 44100 Hz, crossings at 100, 541 and 982 make 2 periods in 882
// samples, which is 100 Hz. Fewer than two crossings give 0.
double zeroCrossingFrequency (const juce::AudioBuffer<float>& b, double sampleRate, int start, int end)
{
    end = resolveEnd (b, end);
    int first = -1, last = -1, count = 0;
    for (int i = start + 1; i < end; ++i)
    {
        if (b.getSample (0, i - 1) < 0.0f && b.getSample (0, i) >= 0.0f)
        {
            if (first < 0)
                first = i;
            else
                ++count;
            last = i;
        }
    }
    if (count == 0)
        return 0.0;
    return sampleRate * count / (double) (last - first);
}

// Correlates with a cosine and sine at exactly hz, which need not fall on a bin of the range's
// length. The range needs at least two samples, since the window divides by n - 1.
double toneMagnitude (const juce::AudioBuffer<float>& b, double sampleRate, double hz, int start, int end)
{
    end = resolveEnd (b, end);
    const auto n = end - start;
    double re = 0.0, im = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const auto w = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * i / (n - 1));
        const auto x = (double) b.getSample (0, start + i) * w;
        const auto ph = 2.0 * juce::MathConstants<double>::pi * hz * i / sampleRate;
        re += x * std::cos (ph);
        im -= x * std::sin (ph);
    }
    // The Hann window sums to about n / 2 and a sine puts half its amplitude at hz, so this
    // scaling returns roughly the amplitude: 0.5 over 1000 samples sums to about 125, and 125 * 2
    // / 500 = 0.5.
    return std::sqrt (re * re + im * im) * 2.0 / (n * 0.5);
}

Spectrum::Spectrum (const juce::AudioBuffer<float>& audio, double rate)
{
    const auto length = audio.getNumSamples();
    int order = 1;
    // Rounds up to a power of two for the FFT: 1000 samples take order 10, a size of 1024, and the
    // rest stays zero.
    while ((1 << order) < length)
        ++order;

    const auto size = 1 << order;
    juce::dsp::FFT fft (order);
    // JUCE's frequency-only transform works in place and needs room for twice the size.
    std::vector<float> data ((size_t) (2 * size), 0.0f);
    std::copy (audio.getReadPointer (0), audio.getReadPointer (0) + length, data.begin());
    fft.performFrequencyOnlyForwardTransform (data.data(), true);

    binHz = rate / size;
    // Keeps the bins below half the rate; the factor 2 below stands for their mirror images, and
    // dividing by the rate turns a sum over samples into an integral over time.
    energy.resize ((size_t) size / 2);

    // Parseval: the sum of squares is the bins' squared magnitudes over the size.
    for (size_t k = 0; k < energy.size(); ++k)
        energy[k] = 2.0 * (double) data[k] * (double) data[k] / ((double) size * rate);
}

// Takes bins from lowHz up to but not including highHz, so adjoining bands never count a bin
// twice. With bins 10 Hz apart, 95 to 120 covers those at 100 and 110. lowHz must not be negative.
double Spectrum::between (double lowHz, double highHz) const
{
    double sum = 0.0;
    const auto first = (size_t) std::ceil (lowHz / binHz);
    const auto last = std::min (energy.size(), (size_t) std::ceil (highHz / binHz));

    for (auto k = first; k < last; ++k)
        sum += energy[k];

    return sum;
}

double Spectrum::centroid() const
{
    double weighted = 0.0, total = 0.0;

    for (size_t k = 0; k < energy.size(); ++k)
    {
        weighted += (double) k * binHz * energy[k];
        total += energy[k];
    }

    // Silence has no centroid and gives 0 instead of dividing by zero.
    return total > 0.0 ? weighted / total : 0.0;
}

// Compares only the channels and samples both buffers have, so a difference in size does not show
// in the result.
float maxAbsDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float m = 0.0f;
    for (int ch = 0; ch < std::min (a.getNumChannels(), b.getNumChannels()); ++ch)
        for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
            m = std::max (m, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return m;
}
// Has to be called on the message thread, as it runs that thread's dispatch loop.
void pumpMessages (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }
// Both buffers must reach from one block before the edge to two glides after it, so the steady
// gain on either side of the ramp is checked too.
void expectStraightGlide (const juce::AudioBuffer<float>& steady, const juce::AudioBuffer<float>& glided, int edge,
                          int blockSize, double glideSamples, float steadyGain, float before, float after,
                          const juce::String& what)
{
    const auto loudest = peak (steady, edge, edge + (int) glideSamples);
    ASSERT_GT (loudest, 0.001f) << what << ": the hit has died before the edge";
    int compared = 0;

    for (int i = edge - blockSize; i < edge + 2 * (int) glideSamples; ++i)
    {
        const auto reference = steady.getSample (0, i);
        if (std::abs (reference) < 0.05f * loudest)
            continue; // too near a zero crossing to divide by

        // The edge sample already takes the first step. Over 100 samples from 1 to 0.5, the gain
        // is 0.995 at the edge, 0.75 at edge + 49 and 0.5 from edge + 99 on.
        const auto progress = juce::jlimit (0.0, 1.0, (i - edge + 1) / glideSamples);
        const auto expected = before + (after - before) * (float) progress;
        // The steady hit already carries steadyGain, so the ratio is multiplied by it to get the
        // absolute gain that before and after are given in.
        const auto gain = glided.getSample (0, i) / reference * steadyGain;
        ASSERT_NEAR (gain, expected, 0.02f * steadyGain)
            << what << " from " << before << " to " << after << ", " << (i - edge) << " samples after the edge";
        ++compared;
    }

    // Without this, a hit with nearly all its samples skipped would pass with hardly anything
    // compared.
    EXPECT_GT (compared, (int) glideSamples) << what;
}
} // namespace brakka::test
