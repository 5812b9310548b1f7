// brakka-render --match as a user runs it: bad input gets one line, exit
// code 2 and no file; a match writes a kit and the hit it plays.

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
// The outcome of one run: exitCode is the tool's own, or -1 when it could not be started, a value
// no test accepts.
struct Run
{
    int exitCode;
    juce::String output;
};

// Blocks until the tool has ended its output. Stdout and stderr come back as one string, so the
// checks on the text hold whichever stream a message went to.
Run runTool (const juce::StringArray& args)
{
    juce::StringArray command { BRAKKA_RENDER_EXE };
    command.addArray (args);
    juce::ChildProcess child;

    if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "could not start " BRAKKA_RENDER_EXE };

    // Read before waiting: a child that fills the pipe stalls until someone reads it. The 60 s
    // limit therefore starts only once the output has ended.
    auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (60000);
    return { (int) child.getExitCode(), output };
}

struct MatchTool : ::testing::Test
{
    juce::TemporaryFile temp;
    // Built from temp, so temp must stay declared above it. temp only picks an unused name; the
    // constructor makes a directory there.
    juce::File dir = temp.getFile();
    juce::File hits { BRAKKA_MATCH_HITS };

    MatchTool() { dir.createDirectory(); }
    // Runs before temp's own destructor, which tries to delete the same path and could not remove
    // a directory that still has files in it.
    ~MatchTool() override { dir.deleteRecursively(); }

    juce::String path (const char* name) const { return dir.getChildFile (name).getFullPathName(); }
    juce::String hit (const char* name) const { return hits.getChildFile (name).getFullPathName(); }
    // Counts direct children only, and not their contents: a file overwritten in place leaves the
    // number as it was.
    int numFiles() const { return dir.getNumberOfChildFiles (juce::File::findFilesAndDirectories); }
};
} // namespace

TEST_F (MatchTool, RefusesBadInputWithOneLineAndWritesNothing)
{
    dir.getChildFile ("text.wav").replaceWithText ("not audio");
    {
        // A silent WAV.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream (dir.getChildFile ("silent.wav").createOutputStream());
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 1, 16, {}, 0));
        // The writer now owns the stream and deletes it, so letting go here prevents a second
        // delete. The end of the block destroys the writer, which completes the file before the
        // tool opens it.
        stream.release();
        juce::AudioBuffer<float> zeros (1, 4800);
        zeros.clear();
        writer->writeFromAudioSampleBuffer (zeros, 0, 4800);
    }
    // Zero bytes long, so there is no header to recognise; setReadOnly takes away writing, not
    // reading.
    dir.getChildFile ("unreadable.wav").create();
    dir.getChildFile ("unreadable.wav").setReadOnly (true);
    // Taken once the three inputs exist, so it is 3, and one file left by the tool would make it
    // 4.
    const auto before = numFiles();
    const auto snare = hit ("walter-odington__garage-city-snare-snappy.wav");

    const std::vector<std::pair<juce::StringArray, const char*>> cases {
        { { "--match", path ("missing.wav"), "--drum", "snare" }, "no such file" },
        { { "--match", path ("text.wav"), "--drum", "snare" }, "not an audio file" },
        { { "--match", path ("unreadable.wav"), "--drum", "snare" }, "not an audio file" },
        { { "--match", path ("silent.wav"), "--drum", "snare" }, "silent" },
        { { "--match", snare, "--drum", "bongo" }, "unknown drum" },
        { { "--match", snare }, "--drum" },
        { { "--match", snare, "--drum", "snare", "--kit", "No Such Kit" }, "no factory kit" },
        { { "--match", snare, "--drum", "snare", "--budget", "0" }, "--budget" },
        { { "--match", snare, "--drum", "snare", "--seed", "-1" }, "--seed" },
    };

    for (const auto& [args, why] : cases)
    {
        auto withOut = args;
        // The case with only --match and its file has two arguments and runs as it stands. The
        // others get both output paths inside dir, where a file written despite the refusal would
        // be counted.
        if (! withOut.contains ("--kit-out") && args.size() != 2)
            withOut.addArray ({ "--kit-out", path ("out.brakkakit"), "--out", path ("out.wav") });

        const auto run = runTool (withOut);
        EXPECT_EQ (run.exitCode, 2) << why << ": " << run.output;
        EXPECT_TRUE (run.output.contains (why)) << run.output;
        // trim() drops the newline that ends the message, so one found here starts a second line.
        // Empty output would pass this check but fails the one before.
        EXPECT_EQ (run.output.trim().indexOfChar ('\n'), -1) << "more than one line: " << run.output;
        EXPECT_EQ (numFiles(), before) << why;
    }
}

TEST_F (MatchTool, WritesTheKitAndTheHitAndSaysHowClose)
{
    // The drum is given with a space, yet reported as "HiHat" below.
    const auto run = runTool ({ "--match", hit ("cbeeching__hat-light.wav"), "--drum", "Hi Hat", "--budget", "2",
                                "--kit-out", path ("hat.brakkakit"), "--out", path ("hat.wav"), "--quiet" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("drum: HiHat")) << run.output;
    EXPECT_TRUE (run.output.contains ("distance: ")) << run.output;
    EXPECT_TRUE (run.output.contains ("closest factory kit: ")) << run.output;
    EXPECT_FALSE (run.output.contains ("matching [")) << "a bar with --quiet";

    // A missing file loads as an empty string, so the checks below fail without a crash.
    const auto kit = dir.getChildFile ("hat.brakkakit").loadFileAsString();
    EXPECT_TRUE (kit.contains ("HIHAT_DECAY"));
    EXPECT_TRUE (kit.contains ("KICK_DECAY")) << "the rest of the kit is written too";
    EXPECT_GT (dir.getChildFile ("hat.wav").getSize(), 1000);
}

TEST_F (MatchTool, MatchesTheFirstOfSeveralHitsAndSaysSo)
{
    // Two decaying 150 Hz hits half a second apart.
    juce::AudioBuffer<float> two (1, 48000);
    for (int i = 0; i < 48000; ++i)
    {
        // Starts again at 0 when i reaches 24000. By then the envelope is down to exp (-10), about
        // 0.00005, so the second hit rises out of near silence.
        const auto t = (double) (i % 24000) / 48000.0;
        two.setSample (
            0, i, (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 150.0 * t) * std::exp (-t / 0.05)));
    }
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream (dir.getChildFile ("two.wav").createOutputStream());
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), 48000.0, 1, 24, {}, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer (two, 0, two.getNumSamples());
    }

    // No --out here: the kit alone can be asked for. The notice about several hits must appear
    // even with --quiet.
    const auto run = runTool ({ "--match", path ("two.wav"), "--drum", "tom", "--budget", "0.5", "--kit-out",
                                path ("tom.brakkakit"), "--quiet" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("more than one hit")) << run.output;
    EXPECT_TRUE (dir.getChildFile ("tom.brakkakit").existsAsFile());
}
