// brakka-render: renders MIDI (or the built-in groove) through Brakka offline
// and writes a 32-bit float WAV. No audio device is opened.

#include "offline/OfflineRender.h"
#include "state/SavedState.h"
#if BRAKKA_HAVE_MATCH
#include "MatchCommand.h"
#endif
#include "PluginHost.h"
#include "kits/KitFile.h"
#include "offline/HitExport.h"
#include "processor/PluginProcessor.h"
#include "state/Numbers.h"
#include "state/SafeXml.h"
#include "state/StateSanitiser.h"

#include <cstdio>
#include <iostream>
#include <limits>

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
#include <unistd.h>
#endif
#include <map>
#include <optional>

using namespace brakka;

namespace
{
// What the command line asked for. An empty path or kit name means the option was not given, and
// main tests for that before each step.
struct Options
{
    brakka::RenderSettings render;
    juce::String midiPath, outPath = "brakka-render.wav", stateIn, stateOut, pluginPath, kit, kitB, exportHits;
    // Optional rather than a number with a special value, because 0 and negative numbers are valid
    // seeds.
    std::optional<juce::int64> randomiseSeed;
    // Identifier and text, in the order given. Main applies them in that order, so the last of two
    // for the same parameter wins.
    std::vector<std::pair<juce::String, juce::String>> sets;
    bool quiet = false;
    bool listParams = false;
    bool listKits = false;
    bool version = false;
    bool multiOut = false;
    juce::String groove = "basic";
    int velocity = 0; // 0: as the MIDI plays
};

// The text --help prints. Defaults and limits are written out by hand here, so a change in Options
// or parseArguments needs one here too.
constexpr const char* usage =
    "usage: brakka-render [options] [midi-file]\n"
    "  --midi FILE            standard MIDI file to play (default: the built-in groove)\n"
    "  --groove basic|full|dense\n"
    "                         the built-in groove: the first four drums (default), four\n"
    "                         bars that play every drum, or four bars of dense playing\n"
    "  --velocity N           play every note at velocity N (1 to 127)\n"
    "  --out FILE             output WAV, 32-bit float (default: brakka-render.wav)\n"
    "  --sample-rate HZ       sample rate (default 48000)\n"
    "  --block N              block size in samples (default 512)\n"
    "  --channels 1|2         mono or stereo output (default 2)\n"
    "  --length SECONDS       render length before the tail (default: the MIDI's length)\n"
    "  --tail SECONDS         extra time after the length (default 2)\n"
    "  --kit NAME|FILE        start from a factory kit or a .brakkakit file (before any --set)\n"
    "  --kit-b NAME|FILE      kit B, which KIT_MORPH blends towards (in process only)\n"
    "  --list-kits            print the factory kits with their descriptions and exit\n"
    "  --randomise SEED       throw the whole kit's dice (after --kit, before any --set): the\n"
    "                         same seed gives the same kit, which stays under full scale\n"
    "  --export-hits DIR      write each drum's hit at velocity 127 as a 24-bit WAV into DIR,\n"
    "                         and DIR/<kit>.sfz mapping them to their notes, instead of a render\n"
    "  --set ID=VALUE         set a parameter by identifier, in its own units (repeatable)\n"
    "  --state-in FILE        restore a saved state before rendering\n"
    "  --state-out FILE       write the state after rendering\n"
    "  --plugin PATH          render through a built .vst3 or .lv2 bundle instead of in process\n"
    "  --multi-out            enable the drum outputs and write one WAV per output bus, named\n"
    "                         after the bus: OUT-Output.wav (main), OUT-Kick.wav, OUT-Snare.wav, ...\n"
    "  --list-params          print the parameters and exit\n"
    "  --quiet                no progress output\n"
    "  --version              print the version and the JUCE version it was built with\n"
    "\n"
    "usage: brakka-render --match HIT --drum NAME|auto --kit-out FILE [options]\n"
    "  sets a drum to sound like a recorded hit (WAV or AIFF) and writes the kit\n"
    "  --drum NAME|auto       kick, snare, hihat, wood, rim, clap, tom, openhat, crash,\n"
    "                         ride, cowbell, or auto: every drum, keeping the closest\n"
    "  --kit BASE             the kit to start from (default: Default)\n"
    "  --seed N               the search's seed (default 1): the same seed, the same kit\n"
    "  --budget SECONDS       time for the search (default 30, or 60 with auto)\n"
    "  --kit-out FILE         the kit file to write, with the matched drum\n"
    "  --out FILE             also render the matched hit to a WAV\n"
    "  --quiet                no progress bar\n";

// Returns the code so that main can end with "return fail (...)". The default 1 is for a run that
// fails; main passes 2 when the command line is refused by parseArguments or asks for a matcher
// that was not built in.
int fail (const juce::String& message, int code = 1)
{
    std::cerr << "brakka-render: error: " << message << "\n";
    return code;
}

// The whole text as one finite number: "1-2", "e" or "12abc" are refused.
bool parseNumber (const juce::String& text, double& value) { return brakka::parseFiniteNumber (text, value); }

// An optional minus and up to 18 digits: any such number fits a 64-bit seed.
bool isWholeNumber (const juce::String& text)
{
    // Only one minus is taken off: "-5" leaves "5" and passes, "--5" leaves "-5" and fails on the
    // digits, and "-" alone leaves nothing and fails as empty.
    const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;
    return digits.isNotEmpty() && digits.length() <= 18 && digits.containsOnly ("0123456789");
}

// Limits for --sample-rate, both inclusive. The message in parseArguments repeats them as text.
constexpr double minSampleRate = 8000.0, maxSampleRate = 384000.0;

// Every render fits in one buffer whose sample count is an int.
bool fitsInOneBuffer (double seconds, double sampleRate)
{
    // Compared as doubles, because converting a sample count that is too large to int first would
    // overflow. 7200 s at 384000 Hz is 2764800000 samples, above the limit of 2147483647; at
    // 192000 Hz it is 1382400000 and fits.
    return std::ceil (seconds * sampleRate) <= (double) std::numeric_limits<int>::max();
}

// Returns an empty string on success, otherwise the error.
juce::String parseArguments (const juce::StringArray& args, Options& o)
{
    // One pass from left to right, stopping at the first error. An option given twice keeps its
    // last value, except --set, which collects.
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        // Takes the argument after the option as its value and moves i past it. The value is not
        // checked for a leading dash, which is what lets "--randomise -5" through.
        auto next = [&] (juce::String& into) -> bool
        {
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };

        juce::String v;
        double number = 0.0;

        // Not an error but a marker that main compares with before it treats other text as a
        // message. An error further left on the line is reported first.
        if (a == "--help" || a == "-h")
            return "help";
        if (a == "--quiet" || a == "-q")
            o.quiet = true;
        else if (a == "--version")
            o.version = true;
        else if (a == "--list-params")
            o.listParams = true;
        else if (a == "--list-kits")
            o.listKits = true;
        else if (a == "--kit")
        {
            if (! next (o.kit) || o.kit.trim().isEmpty())
                return "--kit needs a factory kit's name or a kit file";
        }
        else if (a == "--kit-b")
        {
            if (! next (o.kitB) || o.kitB.trim().isEmpty())
                return "--kit-b needs a factory kit's name or a kit file";
        }
        else if (a == "--randomise" || a == "--randomize")
        {
            if (! next (v) || ! isWholeNumber (v.trim()))
                return "--randomise needs a whole number as its seed";
            // The check above limits the text to 18 digits, so the conversion to 64 bits cannot
            // overflow.
            o.randomiseSeed = v.trim().getLargeIntValue();
        }
        else if (a == "--export-hits")
        {
            if (! next (o.exportHits) || o.exportHits.trim().isEmpty())
                return "--export-hits needs a folder";
        }
        else if (a == "--multi-out")
            o.multiOut = true;
        else if (a == "--groove")
        {
            if (! next (v) || (v != "basic" && v != "full" && v != "dense"))
                return "--groove needs basic, full or dense";
            o.groove = v;
        }
        else if (a == "--velocity")
        {
            // The order of the tests matters: number is only meaningful once parseNumber has
            // succeeded. 100.5 lies in the range but fails the comparison with its floor.
            if (! next (v) || ! parseNumber (v, number) || number < 1.0 || number > 127.0
                || number != std::floor (number))
                return "--velocity must be a whole number from 1 to 127";
            // Never 0 here, so 0 remains free to mean that the notes keep their own velocities.
            o.velocity = (int) number;
        }
        else if (a == "--plugin")
        {
            if (! next (o.pluginPath))
                return "--plugin needs a .vst3 or .lv2 bundle";
        }
        else if (a == "--midi")
        {
            if (! next (o.midiPath))
                return "--midi needs a file";
        }
        else if (a == "--out" || a == "-o")
        {
            if (! next (o.outPath))
                return "--out needs a file";
        }
        else if (a == "--state-in")
        {
            if (! next (o.stateIn))
                return "--state-in needs a file";
        }
        else if (a == "--state-out")
        {
            if (! next (o.stateOut))
                return "--state-out needs a file";
        }
        else if (a == "--sample-rate" || a == "--sr")
        {
            if (! next (v) || ! parseNumber (v, number) || number < minSampleRate || number > maxSampleRate)
                return "--sample-rate must be a number of Hz from 8000 to 384000";
            o.render.sampleRate = number;
        }
        else if (a == "--block")
        {
            // At least 1, since a render cannot advance with empty blocks, and whole, so that the
            // cast below loses nothing.
            if (! next (v) || ! parseNumber (v, number) || number < 1.0 || number != std::floor (number)
                || number > 65536.0)
                return "--block must be a whole number from 1 to 65536";
            o.render.blockSize = (int) number;
        }
        else if (a == "--channels")
        {
            // Compared as text, so only exactly "1" or "2" passes and getIntValue has nothing
            // doubtful to convert.
            if (! next (v) || (v != "1" && v != "2"))
                return "--channels must be 1 or 2";
            o.render.numChannels = v.getIntValue();
        }
        else if (a == "--length")
        {
            if (! next (v) || ! parseNumber (v, number) || number < 0.0 || number > 3600.0)
                return "--length must be a number of seconds from 0 to 3600";
            // Zero is a valid length. Only a negative value, which cannot be given here, makes
            // main fall back on the length of the MIDI.
            o.render.lengthSeconds = number;
        }
        else if (a == "--tail")
        {
            if (! next (v) || ! parseNumber (v, number) || number < 0.0 || number > 3600.0)
                return "--tail must be a number of seconds from 0 to 3600";
            o.render.tailSeconds = number;
        }
        else if (a == "--set")
        {
            if (! next (v) || ! v.containsChar ('='))
                return "--set needs ID=VALUE";
            // Split at the first equals sign and trimmed: "A = 5" gives A and 5, and "A=b=c" gives
            // A and b=c. The identifier and the number are checked in main, where the layout and
            // its ranges are at hand.
            o.sets.emplace_back (v.upToFirstOccurrenceOf ("=", false, false).trim(),
                                 v.fromFirstOccurrenceOf ("=", false, false).trim());
        }
        else if (a.startsWith ("-"))
            return "unknown option " + a;
        else if (o.midiPath.isEmpty())
            o.midiPath = a;
        else
            return "more than one MIDI file given";
    }

    // B is no parameter: a host has no way to hand it to a loaded plug-in.
    if (o.kitB.isNotEmpty() && o.pluginPath.isNotEmpty())
        return "--kit-b renders in process only, not through --plugin";

    return {};
}

// Our own layout: identifier, name and range of every parameter.
const juce::RangedAudioParameter* layoutParameter (BrakkaAudioProcessor& reference, const juce::String& id)
{
    // Returns nullptr for an identifier that is not in the layout; callers test for it or fall
    // back on what the host reports.
    return reference.parameters.getParameter (id);
}

// Whether the bytes are a state this processor could have written: our own
// format in process, or that of the host format the plug-in is loaded through.
bool isSavedState (const juce::MemoryBlock& state, const brakka::LoadedPlugin& hosted)
{
    // The readers below take an int, so the size is capped instead of wrapping to a negative
    // number.
    const auto size = (int) juce::jmin (state.getSize(), (size_t) std::numeric_limits<int>::max());

    // With no plug-in loaded, the bytes must be readable as our own state with our tree type.
    if (! hosted)
        return SavedState::read (state.getData(), size, BrakkaAudioProcessor::treeType) != nullptr;

    const auto format = hosted.description.pluginFormatName;

    if (format == "VST3")
    {
        // JUCE's VST3 hosting keeps the component's state in the same wrapping.
        juce::String why;
        const auto xml = brakka::parseRestrictedXmlFromBinary (state.getData(), size, why);
        return xml != nullptr && xml->hasTagName ("VST3PluginState");
    }

    // LV2 hosting keeps a Turtle document naming the plug-in's saved state.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (state.getData()), size);
    // The bytes must be valid UTF-8 throughout as well as contain the marker, so a binary file
    // that happens to include the text is still refused.
    return juce::CharPointer_UTF8::isValidString (static_cast<const char*> (state.getData()), size)
           && text.contains ("/savedState");
}

// Prints one line for each parameter of the target, which is either the reference itself or a
// hosted plug-in. The reference supplies the identifiers' ranges in both cases.
void listParameters (juce::AudioProcessor& target, BrakkaAudioProcessor& reference)
{
    const auto& params = target.getParameters();

    for (int index = 0; index < params.size(); ++index)
    {
        auto* param = params[index];
        auto id = brakka::ownParameterId (*param);
        // Stays at 0 to 1 for a parameter that is not in our layout, such as one a host adds; that
        // one is listed under the host's own identifier.
        juce::NormalisableRange<float> range (0.0f, 1.0f);

        if (const auto* own = layoutParameter (reference, id))
            range = own->getNormalisableRange();
        else if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (param))
            id = hosted->getParameterID();

        // In process the normalised values map through our ranges; a host may
        // normalise differently (LV2 is linear), so hosted values are shown as
        // the plug-in's own text for them.
        const bool inProcess = dynamic_cast<juce::RangedAudioParameter*> (param) != nullptr;
        // For a range of 20 to 2000 without skew, a normalised 0.25 is shown as 515 in process.
        // The %g columns for the range come from our layout even when the value is the plug-in's
        // text.
        auto show = [&] (float normalised)
        { return inProcess ? juce::String (range.convertFrom0to1 (normalised)) : param->getText (normalised, 64); };

        std::printf ("%2d  %-24s %-26s [%g .. %g]  default %s  value %s (%s)\n", index, id.toRawUTF8(),
                     param->getName (64).toRawUTF8(), (double) range.start, (double) range.end,
                     show (param->getDefaultValue()).toRawUTF8(), show (param->getValue()).toRawUTF8(),
                     param->getCurrentValueAsText().toRawUTF8());
    }
}
// Enables every output bus after the main one, with the main output's channel count.
bool enableDrumOutputs (juce::AudioProcessor& processor, int numChannels)
{
    // A copy: nothing changes in the processor until setBusesLayout accepts the whole layout.
    auto layout = processor.getBusesLayout();

    // With a single output bus there is nothing to enable, and the caller reports that as an
    // error.
    if (layout.outputBuses.size() < 2)
        return false;

    // Starts at 1 to leave the main output as it is. One channel gives mono buses, two give
    // stereo.
    for (int bus = 1; bus < layout.outputBuses.size(); ++bus)
        layout.outputBuses.getReference (bus) = juce::AudioChannelSet::canonicalChannelSet (numChannels);

    return processor.setBusesLayout (layout);
}

// Writes each enabled output bus of a render of every bus to OUT-<bus name>.wav.
// Returns the files written, or none (and no file left behind) on failure.
juce::Array<juce::File> writeBusFiles (juce::AudioProcessor& processor, const juce::File& out,
                                       const juce::AudioBuffer<float>& audio, double sampleRate, juce::String& error)
{
    juce::Array<juce::File> written;

    for (int bus = 0; bus < processor.getBusCount (false); ++bus)
    {
        const auto* b = processor.getBus (false, bus);
        const auto count = b->getNumberOfChannels();

        // A disabled bus has no channels, so it gets no file.
        if (count == 0)
            continue;

        // The render holds the channels of all buses side by side. With a stereo main bus and a
        // stereo second bus, the second one starts at channel 2.
        const auto first = processor.getChannelIndexInProcessBlockBuffer (false, bus, 0);
        juce::AudioBuffer<float> channels (count, audio.getNumSamples());
        for (int ch = 0; ch < count; ++ch)
            channels.copyFrom (ch, 0, audio, first + ch, 0, audio.getNumSamples());

        // Keeps only characters that are plain in file names: a bus named "Open Hat" written
        // beside out.wav becomes out-OpenHat.wav.
        const auto name =
            b->getName().retainCharacters ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-");
        const auto file = out.getSiblingFile (out.getFileNameWithoutExtension() + "-" + name + ".wav");

        if (! brakka::writeWavFile (file, channels, sampleRate, error))
        {
            // Removes the buses already written, so that the empty result means no partial set
            // remains. The error text is the one writeWavFile set.
            for (const auto& done : written)
                done.deleteFile();
            return {};
        }

        written.add (file);
    }

    return written;
}

// Writes the state after the run when asked to; false when it cannot.
bool writeStateOut (juce::AudioProcessor& processor, const juce::String& path)
{
    // No --state-out counts as success, so callers need no test of their own.
    if (path.isEmpty())
        return true;

    juce::MemoryBlock state;
    // Asks the processor that rendered. For a hosted plug-in the bytes are therefore in the host
    // format's wrapping, the form isSavedState expects when they are read back through the same
    // format.
    processor.getStateInformation (state);
    return juce::File::getCurrentWorkingDirectory().getChildFile (path).replaceWithData (state.getData(),
                                                                                         state.getSize());
}

/** Writes the state after a run's files; when it cannot, removes them, so a
    failed run leaves no WAV behind. */
bool writeStateOrRemove (juce::AudioProcessor& processor, const juce::String& path,
                         const juce::Array<juce::File>& written)
{
    // Also true when no state was asked for, in which case the files stay.
    if (writeStateOut (processor, path))
        return true;

    for (const auto& file : written)
        file.deleteFile();

    return false;
}
} // namespace

// Answers the requests that need no processor first. Then it applies the saved state, the kit, kit
// B, the dice and each --set in that order, later steps overriding earlier ones, and finally lists
// the parameters, exports the hits or renders.
int main (int argc, char* argv[])
{
    juce::StringArray args;
    // Starts at 1 to leave out the program's own name.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

#if BRAKKA_HAVE_MATCH
    // Decided before parseArguments runs, because matching has its own parser: --drum or --budget
    // would be unknown options here.
    if (brakka::isMatchCommand (args))
        return brakka::runMatchCommand (args);
#else
    if (args.contains ("--match"))
        return fail ("this build has no matcher (it was built without NLopt)", 2);
#endif

    Options o;
    const auto parseError = parseArguments (args, o);

    // Must come before the general test below, which would report "help" as an error.
    if (parseError == "help")
    {
        std::cout << usage;
        return 0;
    }

    if (parseError.isNotEmpty())
        return fail (parseError + " (see --help)", 2);

    // This and --list-kits return before JUCE is initialised and a processor is built, as neither
    // needs them.
    if (o.version)
    {
        std::cout << BrakkaAudioProcessor::getAboutText() << "\n";
        return 0;
    }

    if (o.listKits)
    {
        for (const auto& kit : brakka::getFactoryKits())
            std::printf ("%-18s %s\n", kit.name.toRawUTF8(), kit.description.toRawUTF8());
        return 0;
    }

    // Declared before the processors so that it is destroyed after them.
    juce::ScopedJuceInitialiser_GUI juceInit;
    // Built even when a plug-in is hosted: it then supplies identifiers, ranges and kit values,
    // while the plug-in does the rendering. In process it does both.
    BrakkaAudioProcessor reference;
    brakka::LoadedPlugin hosted;

    if (o.pluginPath.isNotEmpty())
    {
        juce::String error;
        // Loaded with the render's sample rate and block size. A failed load gives an empty
        // result, which tests as false.
        hosted = brakka::loadPluginBinary (juce::File::getCurrentWorkingDirectory().getChildFile (o.pluginPath),
                                           o.render.sampleRate, o.render.blockSize, error);
        if (! hosted)
            return fail (error);
    }

    // From here on the code works on one processor, whichever it is. The cast gives both branches
    // of the choice the same type.
    juce::AudioProcessor& processor = hosted ? static_cast<juce::AudioProcessor&> (*hosted) : reference;

    if (o.stateIn.isNotEmpty())
    {
        juce::MemoryBlock state;
        if (! juce::File::getCurrentWorkingDirectory().getChildFile (o.stateIn).loadFileAsData (state))
            return fail ("cannot read state file " + o.stateIn);
        // Tested first because setStateInformation returns nothing, so a file it could not use
        // would otherwise go unnoticed.
        if (! isSavedState (state, hosted))
            return fail ("not a saved state of " + juce::String (BRAKKA_PRODUCT_NAME)
                         + (hosted ? " hosted as " + hosted.description.pluginFormatName : juce::String()) + ": "
                         + o.stateIn);
        processor.setStateInformation (state.getData(), (int) state.getSize());
    }

    // A file that exists wins over a factory kit of the same name.
    auto findKit = [&reference] (const juce::String& nameOrFile, brakka::Kit& kit) -> juce::String
    {
        // An absolute path is used as it is; anything else is looked up from the working
        // directory. An empty return value means that kit was filled in.
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (nameOrFile);

        if (file.existsAsFile())
        {
            juce::String why;
            if (! brakka::readKitFile (file, reference.parameters, kit, why))
                return "cannot use kit " + nameOrFile + ": " + why;
        }
        else if (const auto* factory = brakka::findFactoryKit (nameOrFile))
            kit = *factory;
        else
            return "no factory kit or kit file named " + nameOrFile + " (see --list-kits)";

        return {};
    };

    if (o.kit.isNotEmpty())
    {
        brakka::Kit kit;
        if (const auto error = findKit (o.kit, kit); error.isNotEmpty())
            return fail (error);

        // In process, the kit is loaded as the editor loads it, so a saved
        // state names it; a hosted plug-in is told each value.
        if (! hosted)
        {
            reference.loadKit (kit);
        }
        else
        {
            // The dice start from the kit's values in process too.
            reference.loadKit (kit);

            for (const auto& [id, value] : brakka::resolveKitValues (kit, reference.parameters))
            {
                // Looked up on both sides: the plug-in's parameter receives the value, and ours
                // tells setHostedValue how to convert it.
                auto* param = brakka::findHostedParameter (processor, id);
                const auto* own = layoutParameter (reference, id);
                if (param == nullptr || own == nullptr)
                    return fail ("the plug-in has no parameter " + id);

                brakka::setHostedValue (*param, *own, value);
            }
        }
    }

    if (o.kitB.isNotEmpty())
    {
        brakka::Kit kit;
        if (const auto error = findKit (o.kitB, kit); error.isNotEmpty())
            return fail (error);

        // Goes to the reference, which is the processor that renders here, since parseArguments
        // refuses --kit-b together with --plugin.
        reference.setKitB (&kit);
    }

    if (o.randomiseSeed.has_value())
    {
        // The dice are thrown in process, from the values the kit (or the
        // state, in process) left, and a hosted plug-in is told the result.
        BrakkaAudioProcessor scratch;
        // Taken before anything is set, so the values thrown can be compared with where they
        // started.
        const auto before = brakka::currentValues (reference.parameters);
        const auto thrown = brakka::throwDice (before, std::nullopt, *o.randomiseSeed, scratch);

        for (const auto& [id, value] : thrown)
        {
            // A value the dice left alone is not sent again.
            if (juce::exactlyEqual (before.at (id), value))
                continue;

            auto* param = brakka::findHostedParameter (processor, id);
            const auto* own = layoutParameter (reference, id);
            if (param == nullptr || own == nullptr)
                return fail ("the plug-in has no parameter " + id);

            brakka::setHostedValue (*param, *own, value);
            // Keeps the reference in step with the plug-in. In process the two are the same object
            // and the line above has already set it.
            if (hosted)
                brakka::setHostedValue (*reference.parameters.getParameter (id), *own, value);
        }
    }

    for (const auto& [id, text] : o.sets)
    {
        const auto* own = layoutParameter (reference, id);
        auto* param = brakka::findHostedParameter (processor, id);
        if (own == nullptr || param == nullptr)
            return fail ("unknown parameter " + id);

        double value = 0.0;
        const auto& range = own->getNormalisableRange();
        // The text must be one finite number in the parameter's own units; a choice is therefore
        // set by number, not by name.
        if (! parseNumber (text, value))
            return fail ("value for " + id + " is not a number: " + text);
        // Both ends are allowed. A value outside is refused rather than clamped, so a typing
        // mistake does not quietly change the sound.
        if (value < range.start || value > range.end)
            return fail ("value " + text + " for " + id + " is outside " + juce::String (range.start) + " .. "
                         + juce::String (range.end));

        brakka::setHostedValue (*param, *own, (float) value);
    }

    // After all the settings, so the listing shows the values a render would start from. It also
    // comes before the export and the render, neither of which runs.
    if (o.listParams)
    {
        listParameters (processor, reference);
        return 0;
    }

    if (o.exportHits.isNotEmpty())
    {
        // The export takes its values from the reference, which does not follow --set or
        // --state-in when a plug-in is hosted.
        if (hosted)
            return fail ("--export-hits renders in process, not through --plugin");
        if (o.multiOut || o.midiPath.isNotEmpty())
            return fail ("--export-hits writes the hits alone: no MIDI file and no --multi-out");

        brakka::HitSettings settings;
        settings.sampleRate = o.render.sampleRate;
        settings.numChannels = o.render.numChannels;
        settings.blockSize = o.render.blockSize;

        const auto kitName = reference.getCurrentKit().getName();
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (o.exportHits);
        BrakkaAudioProcessor scratch;
        juce::String error;
        // Gets the values and a processor of its own to work with, not the reference, which the
        // state is written from afterwards. A kit without a name is exported as Brakka.
        const auto written = brakka::exportHits (brakka::currentValues (reference.parameters),
                                                 kitName.isNotEmpty() ? kitName : juce::String ("Brakka"), folder,
                                                 settings, scratch, error);
        // An empty list is the sign of failure, with the reason in error.
        if (written.isEmpty())
            return fail (error);

        if (! writeStateOrRemove (processor, o.stateOut, written))
            return fail ("cannot write state file " + o.stateOut);

        if (! o.quiet)
            for (const auto& file : written)
                std::cout << "wrote " << file.getFullPathName() << "\n";

        return 0;
    }

    // An LV2 takes values only while it runs, after its preparation: let it
    // take them before the render prepares it again.
    if (hosted)
        brakka::deliverParameterValues (processor, o.render);

    juce::MidiMessageSequence sequence;
    // A MIDI file takes the place of the built-in groove, so --groove has no effect beside it.
    if (o.midiPath.isNotEmpty())
    {
        juce::String error;
        if (! brakka::loadMidiFile (juce::File::getCurrentWorkingDirectory().getChildFile (o.midiPath), sequence,
                                    error))
            return fail (error);
    }
    else
    {
        sequence = o.groove == "full"    ? brakka::makeFullGroove()
                   : o.groove == "dense" ? brakka::makeDenseGroove()
                                         : brakka::makeDemoGroove();
    }

    // Applied to the finished sequence, so it works on a file and a groove alike.
    if (o.velocity > 0)
        sequence = brakka::withVelocity (sequence, o.velocity);

    // A length below 0 stands for not given. With --length 0 only the tail is rendered.
    const auto length = o.render.lengthSeconds >= 0.0 ? o.render.lengthSeconds : sequence.getEndTime();
    // Checked before the render allocates its buffer. The tail counts too: 10 s and the tail of 2
    // s at 48000 Hz make 576000 samples.
    if (! fitsInOneBuffer (length + o.render.tailSeconds, o.render.sampleRate))
        return fail ("the render is too long: " + juce::String (length + o.render.tailSeconds) + " s at "
                     + juce::String (o.render.sampleRate) + " Hz is more samples than one render holds");

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    const bool toTerminal = isatty (2) != 0;
#else
    const bool toTerminal = false; // no progress bar where a terminal cannot be told apart
#endif
    const bool showProgress = ! o.quiet && toTerminal;
    int lastShown = -1;
    auto progress = [&] (double fraction)
    {
        if (! showProgress)
            return;
        const auto percent = (int) (fraction * 100.0);
        // Many blocks fall within the same percent; the bar is redrawn only when the number
        // changes.
        if (percent == lastShown)
            return;
        lastShown = percent;
        // Each of the 25 cells stands for 4 %, rounded down: 50 % fills 12 and 100 % fills all 25.
        const auto filled = percent / 4;
        std::fprintf (stderr, "\r[%s%s] %3d%%", std::string ((size_t) filled, '#').c_str(),
                      std::string ((size_t) (25 - filled), ' ').c_str(), percent);
        if (percent >= 100)
            std::fprintf (stderr, "\n");
    };

    if (o.multiOut)
    {
        // Has to come before the render, as the layout decides which channels the processor fills.
        if (! enableDrumOutputs (processor, o.render.numChannels))
            return fail ("the plug-in does not offer separate drum outputs");
        // Asks for a buffer with the channels of every bus, which writeBusFiles needs in order to
        // find each bus by its channel index.
        o.render.everyBus = true;
    }

    const auto audio = brakka::renderOffline (processor, sequence, o.render, progress);

    juce::String error;
    const auto outFile = juce::File::getCurrentWorkingDirectory().getChildFile (o.outPath);
    juce::Array<juce::File> written;

    // Either way written stays empty on failure, so one test below covers both cases.
    if (o.multiOut)
        written = writeBusFiles (processor, outFile, audio, o.render.sampleRate, error);
    else if (brakka::writeWavFile (outFile, audio, o.render.sampleRate, error))
        written.add (outFile);

    if (written.isEmpty())
        return fail (error);

    // Comes after the render, so the state is the one the run left behind. If it cannot be saved,
    // the WAV files just written are removed.
    if (! writeStateOrRemove (processor, o.stateOut, written))
        return fail ("cannot write state file " + o.stateOut);

    // With --multi-out the channel count is left out, because the buffer's count is the sum over
    // all buses and not that of one file.
    if (! o.quiet)
        for (const auto& file : written)
            std::cout << "wrote " << file.getFullPathName() << " (" << audio.getNumSamples() << " samples, "
                      << (o.multiOut ? juce::String() : juce::String (audio.getNumChannels()) + " channels, ")
                      << o.render.sampleRate << " Hz)\n";

    return 0;
}
