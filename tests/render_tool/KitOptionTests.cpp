// brakka-render's kit options, run as a child process.

#include "kits/KitFile.h"
#include "offline/KitDice.h"
#include "support/TestHelpers.h"
#include <juce_audio_formats/juce_audio_formats.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

using namespace brakka;

namespace
{
// What one run left behind. A child that never started is reported as -1, which is nonzero like a
// refusal, so it is the check on the text that tells the two apart.
struct Output
{
    int exitCode;
    juce::String text; // stdout and stderr together
};

Output run (const juce::StringArray& args)
{
    // The program comes first and each argument stays its own element, so a value with a space in
    // it, such as "dub echo", reaches the tool as one argument.
    juce::StringArray command { BRAKKA_RENDER_EXE };
    command.addArray (args);

    juce::ChildProcess child;
    if (! child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return { -1, "could not start " BRAKKA_RENDER_EXE };

    // Reading lasts until the child closes its output, so it has to come before the wait: a child
    // blocked on a full pipe would never finish. The exit code is asked for last because it means
    // nothing while the process still runs.
    auto text = child.readAllProcessOutput();
    child.waitForProcessToFinish (60000);
    return { (int) child.getExitCode(), text };
}

// googletest builds a new fixture for each test, so each test gets its own folder, and deleting it
// in the destructor clears it even after a failed assertion.
struct KitOption : ::testing::Test
{
    KitOption() { dir.createDirectory(); }
    ~KitOption() override { dir.deleteRecursively(); }

    juce::String path (const char* name) const { return dir.getChildFile (name).getFullPathName(); }

    // The values a state written by the tool holds.
    std::map<juce::String, float> stateValues (const char* name) const
    {
        // The file is read back through a fresh processor instead of being parsed here, so the
        // values are those a host would get on loading the state.
        juce::MemoryBlock block;
        dir.getChildFile (name).loadFileAsData (block);
        BrakkaAudioProcessor p;
        p.setStateInformation (block.getData(), (int) block.getSize());

        std::map<juce::String, float> v;
        // getValue() runs from 0 to 1, and convertFrom0to1 turns it into the parameter's own
        // units, so a test can compare with the 7 it passed to --set. Other parameters are left
        // out to make the map comparable with a resolved kit.
        for (auto* param : brakka::test::allParameters (p))
            if (brakka::isKitParameter (param->getParameterID()))
                v[param->getParameterID()] = param->convertFrom0to1 (param->getValue());
        return v;
    }

    // This only picks a name; the constructor creates the folder. The Uuid keeps test processes
    // that run side by side out of each other's files.
    const juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                               .getNonexistentChildFile ("brakka-render-kits-" + juce::Uuid().toString(), {}, false);
};
} // namespace

TEST_F (KitOption, ListKitsNamesAndDescribesEveryFactoryKit)
{
    const auto out = run ({ "--list-kits" });
    EXPECT_EQ (out.exitCode, 0) << out.text;

    // Without trim() the last line break would yield one more, empty line: "A\nB\n" splits into
    // three. The count must match before lines are paired with kits by index, and it also shows
    // that each kit takes exactly one line.
    const auto lines = juce::StringArray::fromLines (out.text.trim());
    ASSERT_EQ (lines.size(), (int) brakka::getFactoryKits().size());

    for (size_t i = 0; i < brakka::getFactoryKits().size(); ++i)
    {
        const auto& kit = brakka::getFactoryKits()[i];
        EXPECT_TRUE (lines[(int) i].startsWith (kit.name)) << lines[(int) i];
        EXPECT_TRUE (lines[(int) i].endsWith (kit.description)) << lines[(int) i];
    }
}

TEST_F (KitOption, RendersWithAFactoryKitOrAKitFileAndSetsStillWin)
{
    const auto& dub = *brakka::findFactoryKit ("Dub Echo");
    BrakkaAudioProcessor reference;
    const auto dubValues = brakka::resolveKitValues (dub, reference.parameters);

    // By name, in any letter case; --set applies on top of the kit.
    auto out = run ({ "--quiet", "--length", "0", "--tail", "0.1", "--kit", "dub echo", "--set", "KICK_DRIVE=7",
                      "--out", path ("a.wav"), "--state-out", path ("a.state") });
    // Fatal, because everything below reads the state this run should have written.
    ASSERT_EQ (out.exitCode, 0) << out.text;
    auto expected = dubValues;
    // The whole maps are compared, exactly, so a --set that disturbed a second parameter, or a
    // value that changed on its way through the state, fails here too.
    expected["KICK_DRIVE"] = 7.0f;
    EXPECT_EQ (stateValues ("a.state"), expected);

    // The state names the kit it started from, marked as changed since.
    juce::MemoryBlock block;
    // stateValues hands back numbers only, so the state is loaded once more to look at the kit.
    // KICK_DRIVE=7 is what makes it count as modified.
    dir.getChildFile ("a.state").loadFileAsData (block);
    BrakkaAudioProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (restored.getCurrentKit().getName(), "Dub Echo");
    EXPECT_TRUE (restored.getCurrentKit().isModified (restored.parameters));

    // From a file, whose missing values take their defaults.
    const auto kitFile = dir.getChildFile ("sparse.brakkakit");
    kitFile.replaceWithText (
        "<BrakkaKit format=\"1.0\" name=\"Sparse\"><Parameter id=\"HIHAT_DECAY\" value=\"0.5\"/></BrakkaKit>");
    out = run ({ "--quiet", "--length", "0", "--tail", "0.1", "--kit", kitFile.getFullPathName(), "--out",
                 path ("b.wav"), "--state-out", path ("b.state") });
    ASSERT_EQ (out.exitCode, 0) << out.text;
    const auto values = stateValues ("b.state");
    EXPECT_FLOAT_EQ (values.at ("HIHAT_DECAY"), 0.5f);
    // The file says nothing about KICK_DECAY, so 0.25 is the parameter's default, written out as a
    // number; a new default has to be entered here as well.
    EXPECT_FLOAT_EQ (values.at ("KICK_DECAY"), 0.25f);
}

TEST_F (KitOption, UnknownOrBadKitsFailWithoutWritingAWav)
{
    // Well-formed XML with the wrong root element, so the refusal must come from what the file
    // holds and not from a parse error.
    const auto notAKit = dir.getChildFile ("notes.brakkakit");
    notAKit.replaceWithText ("<Parameters/>");

    // 200,000 children in under a mebibyte once took half a minute to read.
    const auto crowded = dir.getChildFile ("crowded.brakkakit");
    // Each child takes 4 bytes, which makes 800,000 bytes plus the wrapper, less than the
    // 1,048,576 of a mebibyte. A limit on file size at that mark would let it through, so the
    // refusal expected below is about the number of elements.
    std::string children;
    for (int i = 0; i < 200000; ++i)
        children += "<a/>";
    crowded.replaceWithText ("<BrakkaKit format=\"1.0\" name=\"Crowded\">" + juce::String (children) + "</BrakkaKit>");

    for (const auto& [kit, message] :
         { std::pair<juce::String, const char*> { "No Such Kit", "no factory kit or kit file named No Such Kit" },
           { notAKit.getFullPathName(), "not a kit file" },
           { crowded.getFullPathName(), "too many elements" } })
    {
        SCOPED_TRACE (kit);
        const auto out = run ({ "--quiet", "--length", "0", "--tail", "0.1", "--kit", kit, "--out", path ("x.wav") });
        EXPECT_NE (out.exitCode, 0);
        // The message pins the reason: a run that failed over something else would also exit
        // nonzero and leave no WAV.
        EXPECT_TRUE (out.text.contains (message)) << out.text;
        EXPECT_FALSE (dir.getChildFile ("x.wav").exists());
    }

    // The option stands last with no value after it.
    EXPECT_NE (run ({ "--kit" }).exitCode, 0);
}

namespace
{
// Reads a whole WAV as floats. If no reader can be made the buffer stays empty, so a caller has to
// check that it got samples before trusting a comparison.
juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    // release() gives the stream to the reader, which deletes it; the true has it deleted as well
    // when the data is not a WAV.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    juce::AudioBuffer<float> audio;

    if (reader != nullptr)
    {
        audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    }

    return audio;
}
} // namespace

// --kit-b chooses B and KIT_MORPH blends: at 1 the render is B's, at 0 A's,
// and the state written names B with its values.
TEST_F (KitOption, KitBAndTheMorphRenderAAtZeroAndBAtOne)
{
    const juce::StringArray common { "--quiet", "--groove", "full", "--length", "2", "--tail", "0.2" };
    // Each render shares the same groove and lengths, so the kit options are the only cause of a
    // difference. The check on the exit code is not fatal because googletest's fatal assertions
    // cannot be used in a function that returns a value.
    auto render = [&] (const char* name, juce::StringArray extra)
    {
        auto args = common;
        args.addArray (extra);
        args.addArray ({ "--out", path (name) });
        const auto out = run (args);
        EXPECT_EQ (out.exitCode, 0) << out.text;
        return readWav (dir.getChildFile (name));
    };

    const auto a = render ("a.wav", { "--kit", "Tight Dry" });
    const auto b = render ("b.wav", { "--kit", "Deep Long" });
    // KIT_MORPH is not set here, so a match with A also shows that it rests at 0.
    const auto atZero = render ("zero.wav", { "--kit", "Tight Dry", "--kit-b", "Deep Long" });
    const auto atOne = render ("one.wav", { "--kit", "Tight Dry", "--kit-b", "deep long", "--set", "KIT_MORPH=1",
                                            "--state-out", path ("one.state") });
    const auto between =
        render ("half.wav", { "--kit", "Tight Dry", "--kit-b", "Deep Long", "--set", "KIT_MORPH=0.5" });

    // Two empty buffers would prove nothing about the blend.
    ASSERT_GT (a.getNumSamples(), 0);
    // Both ends must match sample for sample, without a tolerance, while the halfway render has to
    // be clearly apart from both. A morph stuck at either end would fail one of the last two
    // checks.
    EXPECT_EQ (brakka::test::maxAbsDifference (atZero, a), 0.0f);
    EXPECT_EQ (brakka::test::maxAbsDifference (atOne, b), 0.0f);
    EXPECT_GT (brakka::test::maxAbsDifference (between, a), 0.01f);
    EXPECT_GT (brakka::test::maxAbsDifference (between, b), 0.01f);

    juce::MemoryBlock block;
    dir.getChildFile ("one.state").loadFileAsData (block);
    BrakkaAudioProcessor restored;
    restored.setStateInformation (block.getData(), (int) block.getSize());
    ASSERT_TRUE (restored.getKitB().has_value());
    // The command line said "deep long"; the state keeps the kit's own spelling.
    EXPECT_EQ (restored.getKitB()->name, "Deep Long");
    EXPECT_EQ (restored.getKitB()->values,
               brakka::resolveKitValues (*brakka::findFactoryKit ("Deep Long"), restored.parameters));
}

TEST_F (KitOption, ABadKitBFailsWithoutWritingAWav)
{
    for (const auto& [args, message] :
         { std::pair<juce::StringArray, const char*> { { "--kit-b", "No Such Kit" },
                                                       "no factory kit or kit file named No Such Kit" },
           { { "--kit-b", "Deep Long", "--plugin", "/nonexistent.vst3" }, "in process only" },
           { { "--kit-b" }, "--kit-b needs" },
           { { "--set", "KIT_MORPH=2" }, "outside" } })
    {
        SCOPED_TRACE (args.joinIntoString (" "));
        // The case's options go last for a reason: the bare --kit-b must end the command line, or
        // the next option would stand where its value belongs.
        juce::StringArray all { "--quiet", "--length", "0", "--tail", "0.1", "--out", path ("x.wav") };
        all.addArray (args);
        const auto out = run (all);
        EXPECT_NE (out.exitCode, 0);
        EXPECT_TRUE (out.text.contains (message)) << out.text;
        EXPECT_FALSE (dir.getChildFile ("x.wav").exists());
    }
}

// The dice come after the kit and before every --set, wherever they stand on
// the command line, and a seed gives the same kit in every run.
TEST_F (KitOption, RandomiseThrowsTheKitsDiceAfterTheKitAndBeforeTheSets)
{
    // Runs the tool with the given options and returns the kit values of the state it wrote. Only
    // the state file needs a name of its own, since the WAV is not looked at.
    const auto throwWith = [this] (const juce::StringArray& args, const char* state)
    {
        juce::StringArray all { "--quiet", "--length",     "0",           "--tail",    "0.1",
                                "--out",   path ("d.wav"), "--state-out", path (state) };
        all.addArray (args);
        const auto out = run (all);
        EXPECT_EQ (out.exitCode, 0) << out.text;
        return stateValues (state);
    };

    // The same three options in opposite order. Equal maps show that position does not matter, and
    // the 7 that survives shows that the dice did not overwrite the --set.
    const auto first = throwWith ({ "--set", "KICK_DRIVE=7", "--randomise", "17", "--kit", "Dub Echo" }, "a.state");
    const auto again = throwWith ({ "--kit", "Dub Echo", "--randomise", "17", "--set", "KICK_DRIVE=7" }, "b.state");
    const auto other = throwWith ({ "--kit", "Dub Echo", "--randomise", "18" }, "c.state");

    EXPECT_EQ (first, again);
    EXPECT_FLOAT_EQ (first.at ("KICK_DRIVE"), 7.0f);
    EXPECT_NE (first.at ("KICK_DECAY"), other.at ("KICK_DECAY"));

    // What the library throws from the same kit and seed.
    BrakkaAudioProcessor p, scratch;
    p.loadKit (*brakka::findFactoryKit ("Dub Echo"));
    // Seed 18 is the run without a --set, so each of its values can be compared with the library's
    // and none has to be excepted.
    const auto thrown = brakka::throwDice (brakka::currentValues (p.parameters), std::nullopt, 18, scratch);
    for (const auto& [id, value] : other)
        EXPECT_FLOAT_EQ (value, thrown.at (id)) << id;

    // A letter, a fraction, nothing, a lone sign, a number with a tail, and twenty nines, which is
    // more than 64 bits can hold. Exit code 2 is checked exactly, so a tool that failed to start
    // (-1) does not pass.
    for (const auto* bad : { "x", "1.5", "", "-", "1-2", "99999999999999999999" })
    {
        const auto out = run ({ "--randomise", bad });
        EXPECT_EQ (out.exitCode, 2) << bad;
        EXPECT_TRUE (out.text.contains ("--randomise needs a whole number")) << out.text;
    }
}

TEST_F (KitOption, ExportHitsWritesAWavPerDrumAndTheKitsSfz)
{
    auto out = run ({ "--quiet", "--kit", "Tight Dry", "--sample-rate", "44100", "--export-hits", path ("hits") });
    ASSERT_EQ (out.exitCode, 0) << out.text;

    const auto hits = dir.getChildFile ("hits");
    EXPECT_TRUE (hits.getChildFile ("Tight Dry.sfz").existsAsFile());
    EXPECT_FALSE (dir.getChildFile ("brakka-render.wav").exists()) << "the hits instead of a render";

    juce::WavAudioFormat wav;
    for (const auto* name :
         { "Kick", "Snare", "HiHat", "Wood", "Rim", "Clap", "Tom", "OpenHat", "Crash", "Ride", "Cowbell" })
    {
        SCOPED_TRACE (name);
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (hits.getChildFile (juce::String (name) + ".wav").createInputStream().release(), true));
        // Fatal, since the lines below use the reader. The drum names are also the file names,
        // with "OpenHat" in one word.
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->sampleRate, 44100.0);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ (reader->numChannels, 2u);
    }

    // It renders in process, alone.
    for (const auto& args :
         { juce::StringArray { "--export-hits", path ("x"), "--plugin", path ("none.vst3") },
           juce::StringArray { "--export-hits", path ("x"), "--multi-out" }, juce::StringArray { "--export-hits" } })
    {
        out = run (args);
        EXPECT_NE (out.exitCode, 0) << args.joinIntoString (" ");
        // A refused export must not even create its folder.
        EXPECT_FALSE (dir.getChildFile ("x").exists());
    }
}
