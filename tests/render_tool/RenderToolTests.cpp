// Runs the built brakka-render as a child process, as a user would.

#include "instrument/Drums.h"

#include <cstring>
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// Only stderr is kept, so a test can ask for silence after success and for a single line after a
// refusal.
struct Run
{
    int exitCode;
    juce::String errors; // what the tool wrote to stderr
};

Run runTool (const juce::StringArray& args)
{
    juce::StringArray command { BRAKKA_RENDER_EXE };
    command.addArray (args);

    juce::ChildProcess child;
    // This text has no line break at its end, so a tool that could not be started fails the
    // one-line check in the rejection test instead of passing as a refusal.
    if (! child.start (command, juce::ChildProcess::wantStdErr))
        return { -1, "could not start " BRAKKA_RENDER_EXE };

    // Drained before the wait, since a child stuck on a full pipe would not exit.
    auto errors = child.readAllProcessOutput();
    child.waitForProcessToFinish (60000);
    return { (int) child.getExitCode(), errors };
}

// A fresh, empty folder per test that is removed afterwards.
struct RenderTool : ::testing::Test
{
    // Used only for its unique name: nothing exists there until the constructor makes a folder of
    // it. The destructor body runs before the members go, so the folder is already gone when
    // TemporaryFile tries to delete its path.
    juce::TemporaryFile tempFolder;
    juce::File dir;

    RenderTool()
    {
        dir = tempFolder.getFile();
        dir.createDirectory();
    }

    ~RenderTool() override { dir.deleteRecursively(); }

    juce::String path (const char* name) const { return dir.getChildFile (name).getFullPathName(); }

    // Hidden files count too: a half-written ".partial" must not stay behind.
    int numFiles() const
    {
        // Counts the top level only, where a folder counts as one entry, so a stray directory
        // shows up as well as a stray file.
        return dir.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no)
            .size();
    }
};
} // namespace

TEST_F (RenderTool, RejectsBadInputsWithOneLineAndNoWav)
{
    dir.getChildFile ("notes.txt").replaceWithText ("these are not MIDI events\n");
    dir.getChildFile ("bare.xml").replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Parameters/>");
    {
        // A damaged state that hangs JUCE's XML parser, and one of another plug-in.
        juce::MemoryOutputStream hang, other;
        // Both texts get the framing that JUCE's getXmlFromBinary reads: an int, the length in
        // bytes, then the text with its closing zero. That way they are refused for their XML and
        // not for a broken frame, unlike bare.xml above.
        for (auto [out, text] : { std::pair (&hang, "<Parameters><?x?>7</Parameters>"),
                                  std::pair (&other, "<Other><PARAM id=\"KICK_DECAY\" value=\"0.5\"/></Other>") })
        {
            out->writeInt (0x21324356);
            out->writeInt ((int) std::strlen (text));
            out->writeString (text);
        }
        dir.getChildFile ("hang.state").replaceWithData (hang.getData(), hang.getDataSize());
        dir.getChildFile ("other.state").replaceWithData (other.getData(), other.getDataSize());
    }
    // Taken after the input files are in place, so anything beyond this count was left by the
    // tool.
    const auto filesBefore = numFiles();
    const auto out = path ("out.wav");

    struct Case
    {
        const char* what;
        juce::StringArray args;
    };

    // Several values sit just past an edge, such as 7999 and 384001, whose neighbours 8000 and
    // 384000 must be accepted in AcceptsNumbersAtTheirBounds. "1-2" and "e" are made only of
    // characters that a number may contain, so a check of characters alone would let them through.
    // The oversized render asks for 384000 * (3600 + 3600) = 2,764,800,000 samples, more than a
    // signed 32-bit int can count.
    const Case cases[] = {
        { "missing MIDI file", { "--midi", path ("missing.mid") } },
        { "missing MIDI file as positional", { path ("missing.mid") } },
        { "file that is not MIDI", { "--midi", path ("notes.txt") } },
        { "unknown parameter", { "--set", "KICK_NOPE=0.5" } },
        { "value above the range", { "--set", "WOOD_NOTE=80" } },
        { "value below the range", { "--set", "KICK_DECAY=0" } },
        { "value not a number", { "--set", "KICK_DECAY=loud" } },
        { "value with junk after the number", { "--set", "KICK_DECAY=1-2" } },
        { "value that is only an exponent mark", { "--set", "KICK_DECAY=e" } },
        { "sample rate 0", { "--sample-rate", "0" } },
        { "sample rate negative", { "--sample-rate", "-48000" } },
        { "sample rate with junk after the number", { "--sample-rate", "48000-2" } },
        { "sample rate that is only an exponent mark", { "--sample-rate", "e" } },
        { "sample rate below 8 kHz", { "--sample-rate", "7999" } },
        { "sample rate above 384 kHz", { "--sample-rate", "384001" } },
        { "sample rate infinite", { "--sample-rate", "1e999" } },
        { "length that is not a number", { "--length", "1-2" } },
        { "more samples than one render holds", { "--sample-rate", "384000", "--length", "3600", "--tail", "3600" } },
        { "state file that is not a state", { "--state-in", path ("notes.txt") } },
        { "state file of bare XML", { "--state-in", path ("bare.xml") } },
        { "state file that hangs JUCE's XML parser", { "--state-in", path ("hang.state") } },
        { "state file of another plug-in", { "--state-in", path ("other.state") } },
        { "block size 0", { "--block", "0" } },
        { "block size negative", { "--block", "-64" } },
        { "block size not whole", { "--block", "12.5" } },
        { "velocity 0", { "--velocity", "0" } },
        { "velocity above 127", { "--velocity", "128" } },
        { "velocity not whole", { "--velocity", "64.5" } },
        { "groove that does not exist", { "--groove", "sparse" } },
        { "missing state file", { "--state-in", path ("missing.state") } },
        { "state file that cannot be written", { "--state-out", path ("no/such/folder/out.state") } },
        { "unknown option", { "--loudness", "11" } },
    };

    for (const auto& c : cases)
    {
        // The case's own options come last, so they win over these.
        juce::StringArray args { "--out", out, "--length", "0.1", "--tail", "0" };
        args.addArray (c.args);
        const auto run = runTool (args);

        EXPECT_NE (run.exitCode, 0) << c.what;
        EXPECT_TRUE (run.errors.isNotEmpty()) << c.what;
        // These two checks together mean exactly one line: the text ends in a line break, and once
        // that is trimmed no other is left inside.
        EXPECT_TRUE (run.errors.endsWithChar ('\n')) << c.what << ": " << run.errors;
        EXPECT_EQ (run.errors.trimEnd().indexOfAnyOf ("\r\n"), -1) << c.what << ": " << run.errors;
        EXPECT_FALSE (juce::File (out).exists()) << c.what;
        // The folder is shared by all cases, so something left behind by one also fails the cases
        // after it; the first one named is the one to look at.
        EXPECT_EQ (numFiles(), filesBefore) << c.what << ": something was left behind";
    }
}

TEST_F (RenderTool, WritesFloatWav)
{
    struct Case
    {
        // Kept as text because it serves both as the argument and as part of the file name.
        const char* channels;
        int expectedChannels;
    };

    for (const auto& c : { Case { "2", 2 }, Case { "1", 1 } })
    {
        const auto out = dir.getChildFile (juce::String ("groove") + c.channels + ".wav");
        const auto run = runTool ({ "--out", out.getFullPathName(), "--sample-rate", "44100", "--block", "300",
                                    "--channels", c.channels, "--length", "2", "--tail", "0.5", "--quiet" });
        ASSERT_EQ (run.exitCode, 0) << run.errors;
        // With --quiet a successful run writes nothing at all to stderr.
        EXPECT_TRUE (run.errors.isEmpty()) << run.errors;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (out.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_TRUE (reader->usesFloatingPointData);
        EXPECT_EQ (reader->bitsPerSample, 32u);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ ((int) reader->numChannels, c.expectedChannels);
        // (2 + 0.5) * 44100 = 110250, which is 367.5 blocks of 300. The exact length shows that
        // the last, half-filled block is cut and not rounded up.
        EXPECT_EQ (reader->lengthInSamples, 110250);

        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        // No MIDI file and no groove are named, so this also shows that the tool plays something
        // audible by default.
        EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples()), 0.05f);
    }
}

TEST_F (RenderTool, AcceptsNumbersAtTheirBounds)
{
    // The first two are the lowest and highest rates allowed. The others show that an exponent and
    // surrounding spaces are fine, although a lone "e" is refused elsewhere.
    const char* const rates[] = { "8000", "384000", "4.41e4", " 48000 " };

    for (auto* rate : rates)
    {
        const auto out = dir.getChildFile ("bounds.wav");
        const auto run = runTool ({ "--out", out.getFullPathName(), "--sample-rate", rate, "--length", "0.05", "--tail",
                                    "0", "--quiet", "--set", "KICK_DECAY=5e-1" });
        EXPECT_EQ (run.exitCode, 0) << rate << ": " << run.errors;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (out.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr) << rate;
        // The expected rate comes from the same text: "4.41e4" gives 44100, and " 48000 " is
        // trimmed to 48000.
        EXPECT_EQ (reader->sampleRate, juce::String (rate).trim().getDoubleValue()) << rate;
        // The reader holds the file open, and Windows does not delete an open file, so it has to
        // go first. Deleting the WAV makes each rate prove that it wrote its own.
        reader.reset();
        out.deleteFile();
    }
}

TEST_F (RenderTool, MultiOutWritesOneWavPerBusNamedAfterIt)
{
    for (const auto* channels : { "2", "1" })
    {
        const auto stem = juce::String ("groove") + channels;
        const auto run = runTool ({ "--out", path ((stem + ".wav").toRawUTF8()), "--multi-out", "--channels", channels,
                                    "--groove", "full", "--length", "8", "--tail", "0.5", "--quiet" });
        ASSERT_EQ (run.exitCode, 0) << run.errors;
        // With --multi-out the given name is only a stem, and no mix is written under it.
        EXPECT_FALSE (dir.getChildFile (stem + ".wav").exists());

        for (const auto* bus : { "Output", "Kick", "Snare", "HiHat", "Wood", "Rim", "Clap", "Tom", "Open Hat", "Crash",
                                 "Ride", "Cowbell" })
        {
            // Named after the bus, without spaces: "Open Hat" writes OUT-OpenHat.wav.
            const auto file = dir.getChildFile (stem + "-" + juce::String (bus).removeCharacters (" ") + ".wav");
            ASSERT_TRUE (file.existsAsFile()) << file.getFileName();
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatReader> reader (
                wav.createReaderFor (file.createInputStream().release(), true));
            ASSERT_NE (reader, nullptr) << file.getFileName();
            EXPECT_EQ ((int) reader->numChannels, juce::String (channels).getIntValue()) << bus;
            // (8 + 0.5) * 48000 = 408000. No --sample-rate is passed, so this also fixes the
            // default at 48 kHz.
            EXPECT_EQ (reader->lengthInSamples, 408000) << bus;

            juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
            reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
            // The groove has to hit each drum at least once within its 8 seconds, or that drum's
            // file would be silent and fail below.
            const auto peak = audio.getMagnitude (0, audio.getNumSamples());

            // Every drum plays on its own output, so the main one has nothing left.
            if (juce::String (bus) == "Output")
                EXPECT_EQ (peak, 0.0f);
            else
                EXPECT_GT (peak, 0.05f) << bus;
        }
    }

    // Two runs, each with the main output and one file per drum: 24 for the 11 drums listed above.
    // The total also catches extra files, which the loop over known names would not see.
    EXPECT_EQ (numFiles(), 2 * (1 + brakka::numDrums));
}

TEST_F (RenderTool, StateOutThenInKeepsTheExactBytes)
{
    const auto first = dir.getChildFile ("first.state");
    const auto second = dir.getChildFile ("second.state");

    auto run =
        runTool ({ "--out", path ("a.wav"), "--length", "0.1", "--tail", "0", "--quiet", "--set", "WOOD_NOTE=67",
                   "--set", "KICK_DECAY=0.5", "--set", "GLOBAL_CUTOFF=1234", "--state-out", first.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.errors;

    // The second run takes its settings from the first state alone, without a --set, and saves
    // them straight away.
    run = runTool ({ "--out", path ("b.wav"), "--length", "0.1", "--tail", "0", "--quiet", "--state-in",
                     first.getFullPathName(), "--state-out", second.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.errors;

    juce::MemoryBlock a, b;
    ASSERT_TRUE (first.loadFileAsData (a));
    ASSERT_TRUE (second.loadFileAsData (b));
    // Compared as bytes, so neither a value that drifts in the last digit nor anything that
    // differs from run to run may get into a state.
    EXPECT_EQ (a, b);

    // Equal files alone would also come from a tool that ignored --set in both runs, so the values
    // themselves are looked up here.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (a.getData(), (int) a.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByAttribute ("id", "WOOD_NOTE")->getDoubleAttribute ("value"), 67.0);
    EXPECT_EQ (xml->getChildByAttribute ("id", "GLOBAL_CUTOFF")->getDoubleAttribute ("value"), 1234.0);
}

// Needs no folder, hence a plain TEST. It starts the process itself because runTool collects
// stderr, while the version is printed to stdout.
TEST (RenderToolVersion, NamesTheProductAndJuce806)
{
    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray { BRAKKA_RENDER_EXE, "--version" }, juce::ChildProcess::wantStdOut));
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (10000);
    EXPECT_EQ (child.getExitCode(), 0u);
    // The closing space ends the version number, so "1.0.01" would not match. Both version strings
    // are written out and have to follow an upgrade.
    EXPECT_TRUE (output.startsWith ("Brakka 1.0.0 ")) << output;
    EXPECT_TRUE (output.contains ("JUCE v8.0.6")) << output;
}
