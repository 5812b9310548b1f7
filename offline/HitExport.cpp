/*
 * Turns a kit's parameter values into a folder of WAV files, one rendered hit per drum, and an SFZ
 * text that maps notes to them. exportHits drives it: it renders the drums one after another
 * through the same scratch processor, writes each hit, and writes the SFZ last, when the samples
 * it names are in place. Audio and text agree because both take their file names from hitFileName
 * and their notes from triggerNoteOf.
 */
#include "HitExport.h"

#include "OfflineRender.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <vector>

namespace brakka
{
namespace
{
// A value set may leave parameters out: a missing id falls back to its declared default, and an
// undeclared one to 0.
float valueOf (const ParameterValues& values, const char* id)
{
    if (const auto found = values.find (id); found != values.end())
        return found->second;

    const auto* declaration = findDeclaration (id);
    return declaration != nullptr ? declaration->defaultValue : 0.0f;
}

// The two trims must stay separate and in this order: 10.000000 becomes "10." and then "10", while
// one trim of both characters would leave "1".
juce::String sfzNumber (double value)
{
    // Enough digits for a gain or a velocity curve point, no exponent.
    return juce::String (value, 6).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}
} // namespace

int triggerNoteOf (const ParameterValues& values, DrumId drum)
{
    return juce::roundToInt (valueOf (values, playParameters (drum)[play::triggerNote].id));
}

// The drum's notes move together with its trigger note: if d.note is 36 and the trigger is 38,
// each goes up by 2. Notes pushed outside 0 to 127 are dropped, so the list can come back short or
// empty.
juce::Array<int> notesOf (const ParameterValues& values, DrumId drum)
{
    const auto& d = describe (drum);
    const auto shift = triggerNoteOf (values, drum) - d.note;
    juce::Array<int> notes;

    for (int i = 0; i < d.numNotes; ++i)
        if (const auto note = d.notes[(size_t) i] + shift; note >= 0 && note < 128)
            notes.add (note);

    return notes;
}

// Plays one note at velocity 127 and returns the audio up to the last sample above the silence
// threshold in any channel. It overwrites the scratch processor's values and leaves it released,
// so scratch must not be playing elsewhere.
juce::AudioBuffer<float> renderHit (const ParameterValues& values, DrumId drum, const HitSettings& settings,
                                    BrakkaAudioProcessor& scratch)
{
    setValuesDirectly (scratch, values);

    RenderSettings render;
    render.sampleRate = settings.sampleRate;
    render.blockSize = settings.blockSize;
    render.numChannels = settings.numChannels;
    prepareForRender (scratch, render);

    const auto rate = settings.sampleRate;
    const auto maxSamples = (int) std::ceil (maximumHitSeconds * rate);
    const auto quietSamples = (int) std::ceil (hitQuietSeconds * rate);
    const auto noteOffAt = (int) std::round (hitNoteSeconds * rate);
    // The second argument lowers JUCE's floor from -100 dB, at or below which the gain would be 0.
    const auto threshold = juce::Decibels::decibelsToGain (hitSilenceDecibels, -200.0f);
    const auto channels = settings.numChannels;
    const auto note = triggerNoteOf (values, drum);

    // processBlock needs room for all the processor's outputs, even when fewer channels are kept.
    juce::AudioBuffer<float> block (juce::jmax (channels, scratch.getTotalNumOutputChannels()), settings.blockSize);
    std::vector<std::vector<float>> taken ((size_t) channels);
    juce::MidiBuffer midi;
    int lastLoud = -1;

    for (int pos = 0; pos < maxSamples;)
    {
        const auto n = juce::jmin (settings.blockSize, maxSamples - pos);
        block.setSize (block.getNumChannels(), n, false, false, true);
        block.clear();
        midi.clear();

        if (pos == 0)
            midi.addEvent (juce::MidiMessage::noteOn (10, note, (juce::uint8) 127), 0);
        // The note-off falls in exactly one block, at its offset there: with blocks of 512 and
        // noteOffAt 4800, it goes into the block starting at 4608, at sample 192.
        if (noteOffAt >= pos && noteOffAt < pos + n)
            midi.addEvent (juce::MidiMessage::noteOff (10, note), noteOffAt - pos);

        scratch.processBlock (block, midi);

        for (int ch = 0; ch < channels; ++ch)
        {
            const auto* samples = block.getReadPointer (ch);
            auto& into = taken[(size_t) ch];
            into.insert (into.end(), samples, samples + n);

            // Scanning backwards, the first sample over the threshold is the channel's last loud
            // one in this block.
            for (int i = n; --i >= 0;)
                if (std::abs (samples[i]) > threshold)
                {
                    lastLoud = juce::jmax (lastLoud, pos + i);
                    break;
                }
        }

        pos += n;

        // Stops only once the note-off has been sent. The quiet stretch counts from the last loud
        // sample, or from the start if there was none (lastLoud is -1).
        if (pos > noteOffAt && (scratch.isIdle() || pos - (lastLoud + 1) >= quietSamples))
            break;
    }

    scratch.releaseResources();

    // A silent hit still gives one sample, so the buffer is never empty.
    const auto length = juce::jmax (1, lastLoud + 1);
    juce::AudioBuffer<float> hit (channels, length);

    for (int ch = 0; ch < channels; ++ch)
        hit.copyFrom (ch, 0, taken[(size_t) ch].data(), length);

    return hit;
}

// Drum names must differ in more than the dropped characters, or two drums would share a file.
juce::String hitFileName (DrumId drum)
{
    // As the render tool names a drum's output (--multi-out).
    return juce::String (describe (drum).name)
               .retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-")
           + ".wav";
}

juce::String makeSfz (const ParameterValues& values, const juce::String& kitName)
{
    juce::String sfz;
    sfz << "// " << kitName << ": each drum's hit at velocity 127, from " << BRAKKA_PRODUCT_NAME << " "
        << BRAKKA_VERSION_STRING << "\n"
        << "// The drums play their samples whole, whatever the note-off, and the choke groups cut each other.\n\n"
        << "<global> loop_mode=one_shot\n";

    for (auto drum : allDrums)
    {
        const auto& d = describe (drum);
        const auto* controls = playParameters (drum);
        const auto notes = notesOf (values, drum);

        if (notes.isEmpty())
            continue;

        sfz << "\n<group> // " << d.title << "\n";

        // The level follows velocity as v^(1.25 a), a the drum's velocity amount.
        const auto amount = valueOf (values, controls[play::velocity].id);

        // Without a velocity amount, each velocity plays at the sample's full gain.
        if (amount <= 0.0f)
        {
            sfz << "amp_veltrack=0\n";
        }
        else
        {
            // The curve's points are at 1, 8, 16 and so on to 120, then 127. With an amount of 1,
            // velocity 64 gives (64/127)^1.25, about 0.42; 127 gives 1, the level the sample was
            // rendered at.
            for (int velocity = 1; velocity <= 127; velocity = velocity == 1 ? 8 : juce::jmin (127, velocity + 8))
            {
                sfz << "amp_velcurve_" << velocity << "="
                    << sfzNumber (std::pow ((double) velocity / 127.0, 1.25 * (double) amount))
                    << (velocity == 127 ? "\n" : " ");
                // The step sticks at 127, so the loop's own condition would never end it.
                if (velocity == 127)
                    break;
            }
        }

        // Naming its own group in off_by makes a group cut itself as well as the other drums
        // sharing the number; 0 means no choking.
        if (const auto group = juce::roundToInt (valueOf (values, controls[play::chokeGroup].id)); group > 0)
            sfz << "group=" << group << " off_by=" << group << "\n";

        // Three toms ring at once.
        if (drum == DrumId::tom)
            sfz << "polyphony=3\n";

        const auto trigger = triggerNoteOf (values, drum);

        for (auto note : notes)
        {
            // With the trigger at 45, a tom region on 47 plays the sample two semitones up. The
            // other drums sound the same on each of their notes.
            sfz << "<region> sample=" << hitFileName (drum) << " lokey=" << note << " hikey=" << note;

            // Only the toms tune by note: each sits where its note puts it,
            // from the hit played on the trigger note.
            if (drum == DrumId::tom)
                sfz << " pitch_keycenter=" << trigger;
            else
                sfz << " pitch_keycenter=" << note << " pitch_keytrack=0";

            sfz << "\n";
        }
    }

    return sfz;
}

// Returns the files written, the SFZ last, or an empty array with the reason in error. Returning
// false from progress after a drum stops the export.
juce::Array<juce::File> exportHits (const ParameterValues& values, const juce::String& kitName,
                                    const juce::File& folder, const HitSettings& settings,
                                    BrakkaAudioProcessor& scratch, juce::String& error,
                                    const std::function<bool (double)>& progress)
{
    juce::Array<juce::File> written;
    // Removes the files finished so far, so a failed or stopped export doesn't leave a partial set
    // of hits behind.
    const auto fail = [&written, &error] (const juce::String& why)
    {
        for (const auto& file : written)
            file.deleteFile();
        error = why;
        return juce::Array<juce::File>();
    };

    if (! folder.isDirectory() && ! folder.createDirectory())
        return fail ("cannot make the folder " + folder.getFullPathName());

    for (auto drum : allDrums)
    {
        const auto hit = renderHit (values, drum, settings, scratch);
        const auto file = folder.getChildFile (hitFileName (drum));

        if (! writeWavFile (file, hit, settings.sampleRate, error, 24))
            return fail (error);

        written.add (file);

        // Dividing by numDrums + 1 keeps the last step for the SFZ: with 9 drums, the first
        // reports 0.1 and the last 0.9.
        if (progress && ! progress ((double) ((int) drum + 1) / (double) (numDrums + 1)))
            return fail ("the export was stopped");
    }

    const auto name = juce::File::createLegalFileName (kitName.isNotEmpty() ? kitName : juce::String ("Brakka"));
    const auto sfzFile = folder.getChildFile (name + ".sfz");
    const auto partial = sfzFile.getSiblingFile ("." + sfzFile.getFileName() + ".partial");

    // Writing to a hidden sibling and then moving it means the final name never holds a
    // half-written text.
    if (! partial.replaceWithText (makeSfz (values, name), false, false, "\n") || ! partial.moveFileTo (sfzFile))
    {
        partial.deleteFile();
        return fail ("cannot write " + sfzFile.getFullPathName());
    }

    written.add (sfzFile);

    // The answer is ignored here, as everything is already written.
    if (progress)
        progress (1.0);

    return written;
}
} // namespace brakka
