/*
 * Builds MIDI grooves in code or reads them from a file, plays them through an audio processor
 * faster than real time, and writes the resulting audio as WAV. The sequences carry timestamps in
 * seconds, which renderOffline turns into sample offsets inside each block. A render prepares the
 * processor, feeds it block by block while collecting the output, and releases it at the end.
 * deliverParameterValues shares that preparation and the buffer sizing, and is meant to run before
 * a render. Failures in the file functions come back as false with a message in error.
 */
#include "OfflineRender.h"

#include <juce_audio_formats/juce_audio_formats.h>

using namespace brakka;

namespace brakka
{
juce::MidiMessageSequence makeDemoGroove (int bars, double bpm)
{
    juce::MidiMessageSequence seq;
    // Four sixteenths to a beat: at 120 BPM this is 60 / 120 / 4 = 0.125 s.
    const auto sixteenth = 60.0 / bpm / 4.0;

    auto hit = [&seq] (int note, double time, float velocity)
    {
        // The note-off follows after a fixed 0.05 s whatever the tempo. Up to 300 BPM that is no
        // longer than a sixteenth, so a note repeated on the next step is released before or as it
        // starts again.
        seq.addEvent (juce::MidiMessage::noteOn (10, note, velocity), time);
        seq.addEvent (juce::MidiMessage::noteOff (10, note), time + 0.05);
    };

    for (int bar = 0; bar < bars; ++bar)
    {
        for (int step = 0; step < 16; ++step)
        {
            const auto t = (bar * 16 + step) * sixteenth;

            if (step % 4 == 0)
                hit (36, t, 1.0f);

            if (step == 4 || step == 12)
                hit (38, t, 0.9f);

            hit (42, t, step % 2 == 0 ? 0.8f : 0.5f);

            if (step == 14)
                hit (43, t, 0.7f);
        }
    }

    // Links each note-on to its note-off once all events are in.
    seq.updateMatchedPairs();
    return seq;
}

juce::MidiMessageSequence makeFullGroove (double bpm)
{
    juce::MidiMessageSequence seq;
    const auto sixteenth = 60.0 / bpm / 4.0;

    auto hit = [&seq] (int note, double time, float velocity)
    {
        seq.addEvent (juce::MidiMessage::noteOn (10, note, velocity), time);
        seq.addEvent (juce::MidiMessage::noteOff (10, note), time + 0.05);
    };

    // Four bars: kick, clap and rim with sixteenth hats and an open hat, a
    // cowbell, the ride in the middle bars, a crash on the first beat and a
    // tom fill to end.
    for (int bar = 0; bar < 4; ++bar)
    {
        // The last bar gives its second half to the toms, so kick, clap and hats below test this
        // to make room.
        const auto fill = bar == 3;

        for (int step = 0; step < 16; ++step)
        {
            const auto t = (bar * 16 + step) * sixteenth;

            // Steps 0 and 6 sound in every bar and step 10 in bars 1 and 3 only, so the fill bar
            // keeps kicks on 0, 6 and 10.
            if (step == 0 || step == 6 || (step == 8 && ! fill) || (step == 10 && bar % 2 == 1))
                hit (36, t, 1.0f);

            if (step == 4 || (step == 12 && ! fill))
                hit (39, t, 0.9f);

            if (step == 3 || step == 11)
                hit (37, t, 0.6f);

            if (! fill || step < 8)
            {
                // One hat note per step: 46 or 44 takes the place of 42, never joins it. In the
                // fill bar step 14 is not reached, so 46 stays out there.
                if (step == 14)
                    hit (46, t, 0.7f);
                else if (bar == 2 && step == 10)
                    hit (44, t, 0.6f);
                else
                    hit (42, t, step % 2 == 0 ? 0.8f : 0.5f);
            }

            if ((bar == 0 || bar == 2) && (step == 2 || step == 9))
                hit (56, t, 0.6f);

            if ((bar == 1 || bar == 2) && step % 4 == 0)
                hit (step == 0 ? 59 : 51, t, 0.6f);

            if (bar == 0 && step == 0)
                hit (49, t, 0.9f);

            if (fill && step >= 8)
            {
                // One entry for each of steps 8 to 15; the table's length must match the condition
                // above.
                constexpr int toms[] = { 50, 50, 48, 48, 47, 45, 41, 41 };
                hit (toms[step - 8], t, step % 2 == 0 ? 0.9f : 0.7f);
            }

            if (bar == 1 && step == 7)
                hit (43, t, 0.6f);

            if (bar == 2 && step == 15)
                hit (38, t, 0.5f);
        }
    }

    // The crash again on the last bar's end, as the fill lands.
    hit (57, 4 * 16 * sixteenth - sixteenth, 0.8f);

    seq.updateMatchedPairs();
    return seq;
}

juce::MidiMessageSequence makeDenseGroove (double bpm)
{
    juce::MidiMessageSequence seq;
    const auto sixteenth = 60.0 / bpm / 4.0;

    auto hit = [&seq] (int note, double time)
    {
        seq.addEvent (juce::MidiMessage::noteOn (10, note, 1.0f), time);
        seq.addEvent (juce::MidiMessage::noteOff (10, note), time + 0.05);
    };

    for (int bar = 0; bar < 4; ++bar)
    {
        for (int step = 0; step < 16; ++step)
        {
            const auto t = (bar * 16 + step) * sixteenth;

            if (step % 2 == 0)
                hit (36, t);
            if (step == 4 || step == 12 || step == 14)
                hit (38, t);
            if (step == 4 || step == 12)
                hit (39, t);
            if (step % 4 == 3)
                hit (37, t);
            // Open on the off-beat eighths; the closed hat and the pedal choke it.
            hit (step % 4 == 2 ? 46 : (step == 15 ? 44 : 42), t);
            if (step == 0)
                hit (bar % 2 == 0 ? 49 : 57, t);
            if (step % 4 == 0)
                hit (step == 8 ? 59 : 51, t);
            if (step == 2 || step == 10)
                hit (56, t);
            if (step == 6 || step == 14)
                hit (43, t);
            // Steps 9, 11, 13 and 15 give offsets 0 to 3, and adding the bar shifts the run by one
            // tom each time: bar 0 plays 50, 48, 47, 45 and bar 3 plays 45, 41, 50, 48. Over the
            // four bars every entry is used.
            if (step >= 9 && step % 2 == 1)
            {
                constexpr int toms[] = { 50, 48, 47, 45, 41 };
                hit (toms[(bar + (step - 9) / 2) % 5], t);
            }
        }
    }

    seq.updateMatchedPairs();
    return seq;
}

juce::MidiMessageSequence withVelocity (const juce::MidiMessageSequence& sequence, int velocity)
{
    // Works on a copy, so the caller's sequence keeps its velocities.
    juce::MidiMessageSequence result (sequence);

    // JUCE takes velocity as 0 to 1, hence the division. The lower limit is 1 because a note-on
    // with velocity 0 means note-off.
    for (auto* event : result)
        if (event->message.isNoteOn())
            event->message.setVelocity ((float) juce::jlimit (1, 127, velocity) / 127.0f);

    return result;
}

bool loadMidiFile (const juce::File& file, juce::MidiMessageSequence& result, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "MIDI file not found: " + file.getFullPathName();
        return false;
    }

    juce::FileInputStream stream (file);

    if (! stream.openedOk())
    {
        error = "cannot open MIDI file: " + file.getFullPathName();
        return false;
    }

    juce::MidiFile midi;

    // A time format of 0 leaves no tick length, and the conversion to seconds divides by it.
    if (! midi.readFrom (stream) || midi.getTimeFormat() == 0)
    {
        error = "not a readable standard MIDI file: " + file.getFullPathName();
        return false;
    }

    // Must come before the tracks are merged, since it needs the file's tempo events and ticks. Up
    // to here result is untouched, so a failed load leaves the caller's sequence as it was.
    midi.convertTimestampTicksToSeconds();
    result.clear();

    for (int t = 0; t < midi.getNumTracks(); ++t)
        result.addSequence (*midi.getTrack (t), 0.0);

    result.updateMatchedPairs();
    return true;
}

void prepareForRender (juce::AudioProcessor& processor, const RenderSettings& settings)
{
    const auto sr = settings.sampleRate;

    // Ask for the output layout through the buses, which a hosted plug-in
    // hears about too; fall back to the plain channel counts otherwise.
    auto layout = processor.getBusesLayout();
    bool layoutSet = false;

    if (! layout.outputBuses.isEmpty())
    {
        // Only the first output bus changes; the others keep the layout the processor already has.
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::canonicalChannelSet (settings.numChannels);
        layoutSet = processor.setBusesLayout (layout);
    }

    if (! layoutSet)
        processor.setPlayConfigDetails (processor.getTotalNumInputChannels(), settings.numChannels, sr,
                                        settings.blockSize);

    // A layout set through the buses carries no rate or block size, so they are given here. The
    // non-realtime flag also precedes prepareToPlay, so the processor can take it into account
    // there.
    processor.setRateAndBufferSizeDetails (sr, settings.blockSize);
    processor.setNonRealtime (true);
    processor.prepareToPlay (sr, settings.blockSize);
}

namespace
{
int bufferChannels (const juce::AudioProcessor& processor, const RenderSettings& settings)
{
    // processBlock reads inputs and writes outputs in one buffer, so it needs the larger count.
    // The requested channels are included because renderOffline copies that many even if the
    // processor has fewer.
    return juce::jmax (processor.getTotalNumOutputChannels(), processor.getTotalNumInputChannels(),
                       settings.numChannels);
}
} // namespace

void deliverParameterValues (juce::AudioProcessor& processor, const RenderSettings& settings)
{
    prepareForRender (processor, settings);

    juce::AudioBuffer<float> block (bufferChannels (processor, settings), settings.blockSize);
    block.clear();
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);

    processor.releaseResources();
}

juce::AudioBuffer<float> renderOffline (juce::AudioProcessor& processor, const juce::MidiMessageSequence& sequence,
                                        const RenderSettings& settings, const std::function<void (double)>& progress)
{
    const auto sr = settings.sampleRate;
    const auto length = settings.lengthSeconds >= 0.0 ? settings.lengthSeconds : sequence.getEndTime();
    // Rounded up so the last fraction of a sample is kept; a negative tail counts as none. The
    // full groove at 120 BPM ends at 7.925 s, so with a 1 s tail at 48 kHz it takes about 428400
    // samples.
    const auto totalSamples = (int) std::ceil ((length + juce::jmax (0.0, settings.tailSeconds)) * sr);

    prepareForRender (processor, settings);

    // Read after the preparation, which may change the processor's channel count.
    const auto outChannels = settings.everyBus ? processor.getTotalNumOutputChannels() : settings.numChannels;
    juce::AudioBuffer<float> out (outChannels, juce::jmax (0, totalSamples));
    out.clear();

    juce::AudioBuffer<float> block (bufferChannels (processor, settings), settings.blockSize);
    juce::MidiBuffer midi;
    // Runs on across blocks, so no event is sent twice; this relies on the sequence being in time
    // order.
    int nextEvent = 0;

    for (int pos = 0; pos < totalSamples; pos += settings.blockSize)
    {
        // The last block may be shorter: 1000 samples in blocks of 512 give 512, then 488. The
        // resize keeps the allocated memory.
        const auto n = juce::jmin (settings.blockSize, totalSamples - pos);
        block.setSize (block.getNumChannels(), n, false, false, true);
        block.clear();
        midi.clear();

        const auto blockEnd = (double) (pos + n) / sr;

        for (; nextEvent < sequence.getNumEvents(); ++nextEvent)
        {
            const auto& msg = sequence.getEventPointer (nextEvent)->message;
            const auto time = msg.getTimeStamp();

            // An event for a later block waits there. One past the length is never sent and holds
            // back all that follow, while one exactly at the length still counts, so a sequence's
            // final note-off is not lost.
            if (time >= blockEnd || time > length)
                break;

            // Other messages, such as tempo events from a file, are passed over. A note at 0.125 s
            // and 48 kHz is sample 6000, offset 368 in the block starting at 5632; the limit
            // catches rounding at block edges.
            if (msg.isNoteOnOrOff() || msg.isController() || msg.isPitchWheel())
                midi.addEvent (msg, juce::jlimit (0, n - 1, (int) std::floor (time * sr) - pos));
        }

        processor.processBlock (block, midi);

        for (int ch = 0; ch < outChannels; ++ch)
            out.copyFrom (ch, pos, block, ch, 0, n);

        if (progress)
            progress ((double) (pos + n) / (double) totalSamples);
    }

    processor.releaseResources();
    return out;
}

bool writeWavFile (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate,
                   juce::String& error, int bitsPerSample)
{
    // Write next to the target, then move into place, so a failure leaves no half file.
    const auto temp = file.getSiblingFile ("." + file.getFileName() + ".partial");
    // A FileOutputStream appends to an existing file, so leftovers from an interrupted write must
    // go first.
    temp.deleteFile();

    {
        // The enclosing scope destroys the writer, which completes the header and closes the file,
        // before the move below.
        auto stream = std::make_unique<juce::FileOutputStream> (temp);

        if (! stream->openedOk())
        {
            error = "cannot write " + file.getFullPathName();
            return false;
        }

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
            stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bitsPerSample, {}, 0));

        if (writer == nullptr)
        {
            temp.deleteFile();
            error = "cannot create a WAV writer for " + file.getFullPathName();
            return false;
        }

        stream.release(); // the writer owns it now

        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        {
            // Closes the file before it is deleted, as some platforms refuse to delete an open
            // one.
            writer.reset();
            temp.deleteFile();
            error = "failed while writing " + file.getFullPathName();
            return false;
        }
    }

    // Replaces a file already at the target, which stays untouched until this point.
    if (! temp.moveFileTo (file))
    {
        temp.deleteFile();
        error = "cannot move the rendered file into place: " + file.getFullPathName();
        return false;
    }

    return true;
}
} // namespace brakka
