#pragma once

// Renders of the processor block by block with hits on block starts, and the
// settings the efficiency and golden tests play them with.

#include "processor/PluginProcessor.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace brakka::test
{
struct Hit
{
    double seconds;
    int note;
    float velocity;
};

using Settings = std::vector<std::pair<const char*, float>>;

// The hi-hat echo on, the reverbs at their defaults, the global chain filtering.
inline const Settings drumEffects { { "HIHAT_DELAY", 0.12f },
                                    { "HIHAT_DELAY_LEVEL", 0.6f },
                                    { "HIHAT_DELAY_FEEDBACK", 3.0f },
                                    { "GLOBAL_CUTOFF", 9000.0f },
                                    { "KICK_DRIVE", 3.0f } };

// All of that and the global echo and saturation, which can raise a steady residue.
inline const Settings everything { { "HIHAT_DELAY", 0.12f },
                                   { "HIHAT_DELAY_LEVEL", 0.6f },
                                   { "HIHAT_DELAY_FEEDBACK", 3.0f },
                                   { "GLOBAL_CUTOFF", 9000.0f },
                                   { "KICK_DRIVE", 3.0f },
                                   { "GLOBAL_DELAY", 0.2f },
                                   { "GLOBAL_DELAY_LEVEL", 0.3f },
                                   { "GLOBAL_DELAY_FEEDBACK", 2.0f },
                                   { "GLOBAL_SATURATION_LEVEL", 0.3f },
                                   { "SNARE_REVERB", 0.5f } };

// A processor with given options and settings (its noise repeats from every preparation).
inline std::unique_ptr<BrakkaAudioProcessor> makeProcessor (RenderOptions options, int channels, double rate, int block,
                                                            const Settings& settings = everything)
{
    auto p = std::make_unique<BrakkaAudioProcessor>();
    auto layout = p->getBusesLayout();
    layout.outputBuses.getReference (0) =
        channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    p->setBusesLayout (layout);
    p->setRenderOptions (options);

    for (auto [id, v] : settings)
    {
        auto* param = p->parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (v));
    }

    p->prepareToPlay (rate, block);
    return p;
}

/** Renders the hits over the given length, calling between (if set) at each
    block start so a test can act in the middle of a render. */
inline juce::AudioBuffer<float> render (BrakkaAudioProcessor& p, const std::vector<Hit>& hits, double seconds,
                                        double rate, int block, const std::function<void (int)>& between = {})
{
    const auto total = (int) (seconds * rate);
    const auto channels = p.getTotalNumOutputChannels();
    juce::AudioBuffer<float> out (channels, total), buffer (channels, block);
    juce::MidiBuffer midi;

    for (int pos = 0; pos < total; pos += block)
    {
        const auto n = std::min (block, total - pos);
        if (between)
            between (pos);

        buffer.setSize (channels, n, false, false, true);
        buffer.clear();
        midi.clear();
        // Hits land on block starts: a sleeping voice makes no noise draws, and
        // the noise is reseeded at every note, so both renders match.
        for (const auto& h : hits)
        {
            const auto at = (int) (h.seconds * rate) / block * block;
            if (at == pos)
                midi.addEvent (juce::MidiMessage::noteOn (1, h.note, h.velocity), 0);
        }
        p.processBlock (buffer, midi);
        for (int ch = 0; ch < channels; ++ch)
            out.copyFrom (ch, pos, buffer, ch, 0, n);
    }
    return out;
}

inline std::vector<Hit> groove (double start, int bars)
{
    std::vector<Hit> hits;
    for (int step = 0; step < bars * 16; ++step)
    {
        const auto t = start + step * 0.125;
        if (step % 4 == 0)
            hits.push_back ({ t, 36, 1.0f });
        if (step % 8 == 4)
            hits.push_back ({ t, 38, 0.9f });
        if (step % 16 == 14)
            hits.push_back ({ t, 43, 0.7f });
        hits.push_back ({ t, 42, step % 2 == 0 ? 0.8f : 0.5f });
    }
    return hits;
}
} // namespace brakka::test
