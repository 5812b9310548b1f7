/*
 * Runs a search that sets one drum of a kit to sound like a recorded hit, and writes the result as
 * a kit file. The arguments are parsed first, then the hit and the base kit are loaded into a
 * processor, whose parameters are read into a snapshot for the search. The values found go back
 * into that same processor, and the new kit is captured from it, so the kit must be loaded before
 * the snapshot and the values set before the capture. Bad input returns 2 before any file is
 * written; a failed write returns 1.
 */
#include "MatchCommand.h"

#include "kits/KitFile.h"
#include "match/Distance.h"
#include "match/HitFile.h"
#include "match/Matcher.h"
#include "offline/OfflineRender.h"
#include "processor/PluginProcessor.h"
#include "state/Numbers.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
#include <unistd.h>
#endif

namespace brakka
{
namespace
{
// Empty strings mean not given: out may stay empty, which skips the WAV, while parse refuses an
// empty hit value, drum or kitOut.
struct MatchArguments
{
    juce::String hit, drum, kit = "Default", kitOut, out;
    std::uint64_t seed = 1;
    double budget = -1.0; // below 0: 30 s for one drum, 60 s for auto
    bool quiet = false;
};

int badInput (const juce::String& message)
{
    std::cerr << "brakka-render: error: " << message << "\n";
    return 2;
}

// Returns an empty string on success, otherwise the message for badInput. Fields whose options are
// absent keep the defaults of MatchArguments.
juce::String parse (const juce::StringArray& args, MatchArguments& m)
{
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        const auto next = [&] (juce::String& into)
        {
            // An option at the end of the line has no value to take; otherwise ++i consumes the
            // value, so the loop does not read it as an option.
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        juce::String v;
        double number = 0.0;

        if (a == "--match")
        {
            if (! next (m.hit) || m.hit.isEmpty())
                return "--match needs an audio file of one hit";
        }
        else if (a == "--drum")
        {
            if (! next (m.drum))
                return "--drum needs a drum's name or auto";
        }
        else if (a == "--kit")
        {
            if (! next (m.kit) || m.kit.trim().isEmpty())
                return "--kit needs a factory kit's name or a kit file";
        }
        else if (a == "--kit-out")
        {
            if (! next (m.kitOut) || m.kitOut.isEmpty())
                return "--kit-out needs a file";
        }
        else if (a == "--out")
        {
            if (! next (m.out) || m.out.isEmpty())
                return "--out needs a file";
        }
        else if (a == "--seed")
        {
            // The limit of 9.0e15 lies just under 2^53, so a double holds every whole number up to
            // it exactly and the cast below changes nothing.
            if (! next (v) || ! parseFiniteNumber (v, number) || number < 0.0 || number > 9.0e15
                || number != std::floor (number))
                return "--seed must be a whole number from 0";
            m.seed = (std::uint64_t) number;
        }
        else if (a == "--budget")
        {
            if (! next (v) || ! parseFiniteNumber (v, number) || number <= 0.0 || number > 3600.0)
                return "--budget must be a number of seconds above 0 (at most 3600)";
            m.budget = number;
        }
        else if (a == "--quiet" || a == "-q")
        {
            m.quiet = true;
        }
        else
        {
            return "unknown option for --match: " + a;
        }
    }

    // Checked after the loop, so the options may come in any order.
    if (m.drum.isEmpty())
        return "--match needs --drum NAME or --drum auto";
    if (m.kitOut.isEmpty())
        return "--match needs --kit-out FILE";

    return {};
}

/** A bar on a terminal, redrawn as the fraction moves on a whole percent. */
class ProgressBar final
{
public:
    explicit ProgressBar (bool show)
    {
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
        // The bar goes to stderr, so it is descriptor 2 that must be a terminal; a redirected
        // stderr gets no bar.
        shown = show && isatty (2) != 0;
#else
        shown = false;
        juce::ignoreUnused (show);
#endif
    }

    void update (double fraction)
    {
        if (! shown)
            return;

        // Keeps the test of last, its update and the drawing together when calls come from
        // different threads.
        const std::lock_guard<std::mutex> lock (mutex);
        const auto percent = juce::jlimit (0, 100, (int) (fraction * 100.0));

        // The bar only moves forward. Since last starts at -1, 0 % is drawn too.
        if (percent <= last)
            return;

        last = percent;
        constexpr int width = 40;
        // Integer division rounds down: 37 % gives 1480 / 100 = 14 filled cells and 26 blank ones.
        const auto filled = percent * width / 100;
        std::fprintf (stderr, "\rmatching [%s%s] %3d %%", std::string ((size_t) filled, '#').c_str(),
                      std::string ((size_t) (width - filled), ' ').c_str(), percent);
        std::fflush (stderr);
    }

    void finish()
    {
        // Ends the bar's line only if a bar was drawn.
        if (shown && last >= 0)
            std::fprintf (stderr, "\n");
    }

private:
    bool shown = false;
    int last = -1;
    std::mutex mutex;
};
} // namespace

bool isMatchCommand (const juce::StringArray& args) { return args.contains ("--match"); }

int runMatchCommand (const juce::StringArray& args)
{
    MatchArguments m;

    if (const auto error = parse (args, m); error.isNotEmpty())
        return badInput (error + " (see --help)");

    // Stays empty for auto, which later picks matchAnyDrum and the longer default budget.
    std::optional<DrumId> drum;

    if (m.drum.trim().toLowerCase() != "auto")
    {
        drum = match::findDrumByName (m.drum);

        if (! drum)
        {
            // Lists the names without spaces and in lower case, so "Open Hat" would appear as
            // openhat.
            juce::StringArray names;
            for (auto d : allDrums)
                names.add (juce::String (describe (d).name).removeCharacters (" ").toLowerCase());
            return badInput ("unknown drum " + m.drum + " (one of " + names.joinIntoString (", ") + ", or auto)");
        }
    }

    // Must exist before the processor is built and outlive it; being declared earlier, it is
    // destroyed later.
    juce::ScopedJuceInitialiser_GUI juceInit;
    const auto cwd = juce::File::getCurrentWorkingDirectory();

    match::Hit hit;
    juce::String error;

    if (! match::loadHit (cwd.getChildFile (m.hit), hit, error))
        return badInput (error);

    // The base kit, loaded as the editor loads it.
    BrakkaAudioProcessor processor;
    Kit kit;
    // A file that exists wins over a factory kit of the same name. An absolute path is used as it
    // is, a relative one from the working directory.
    const auto kitFile = cwd.getChildFile (m.kit);

    if (kitFile.existsAsFile())
    {
        if (! readKitFile (kitFile, processor.parameters, kit, error))
            return badInput ("cannot use kit " + m.kit + ": " + error);
    }
    else if (const auto* factory = findFactoryKit (m.kit))
        kit = *factory;
    else
        return badInput ("no factory kit or kit file named " + m.kit + " (see --list-kits)");

    processor.loadKit (kit);
    ParameterSnapshot base;
    ParameterSource (processor.parameters).read (base);

    if (hit.trimmed)
        std::cerr << "brakka-render: note: the file holds more than one hit; matching the first\n";

    match::MatchOptions options;
    options.seed = m.seed;
    // Without --budget m.budget is still -1, so the default applies.
    options.budgetSeconds = m.budget > 0.0 ? m.budget : (drum ? 30.0 : 60.0);
    ProgressBar bar (! m.quiet);
    // The callback holds a reference to bar, which therefore has to live until the search returns.
    options.progress = [&bar] (double f) { bar.update (f); };

    const auto started = std::chrono::steady_clock::now();
    const auto result =
        drum ? match::matchDrum (hit.samples, *drum, base, options) : match::matchAnyDrum (hit.samples, base, options);
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count();
    // Shows 100 % whatever fraction the search reported last, before finish ends the line.
    bar.update (1.0);
    bar.finish();

    const auto factory = match::closestFactoryKit (hit.samples, drum);

    // The matched drum's sound and level into the kit; everything else as it was.
    const auto& description = describe (result.drum);

    // Uses result.drum rather than drum, which is empty for auto. The values are in the
    // parameters' own units, so each is converted to 0 to 1 before it is set.
    for (int p = 0; p < numSoundParameters (description); ++p)
    {
        const auto& declaration = soundParameter (description, p);

        if (auto* param = processor.parameters.getParameter (declaration.id))
            param->setValueNotifyingHost (param->convertTo0to1 (result.values.get (result.drum, p)));
    }

    const auto hitName = cwd.getChildFile (m.hit).getFileNameWithoutExtension();
    // Reads the parameters just set. A base kit named Default and a hit snare.wav give the name
    // "Default + snare".
    const auto matched = captureKit (processor.parameters, kit.name + " + " + hitName,
                                     juce::String (description.name) + " matched to " + hitName);

    if (! writeKitFile (cwd.getChildFile (m.kitOut), matched, error))
    {
        std::cerr << "brakka-render: error: cannot write " << m.kitOut << ": " << error << "\n";
        return 1;
    }

    if (m.out.isNotEmpty())
    {
        // Two seconds' worth of samples at the analysis rate, written as a single channel.
        const auto audio = match::renderHit (result.drum, result.values, (int) (2.0 * match::analysisRate));
        juce::AudioBuffer<float> buffer (1, (int) audio.size());
        buffer.copyFrom (0, 0, audio.data(), (int) audio.size());

        if (! writeWavFile (cwd.getChildFile (m.out), buffer, match::analysisRate, error))
        {
            std::cerr << "brakka-render: error: " << error << "\n";
            return 1;
        }
    }

    std::printf ("drum: %s\n", description.name);
    std::printf ("distance: %.2f dB\n", (double) result.distance);
    std::printf ("closest factory kit: %s (%s), %.2f dB\n", factory.kit.toRawUTF8(), describe (factory.drum).name,
                 (double) factory.distance);

    if (result.levelAtLimit)
        std::printf ("note: the hit is louder than the drum plays at its highest level\n");

    // Only the timing depends on --quiet; the lines above are printed either way.
    if (! m.quiet)
        std::printf ("time: %.1f s, %d renders\n", seconds, result.evaluations);

    return 0;
}
} // namespace brakka
