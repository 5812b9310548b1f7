// brakka-snapshot: opens the editor off-screen on a fresh processor and writes
// a PNG of it. Needs an X display (a virtual one such as Xvfb will do).

#include "editor/EditHistory.h"
#include "editor/PluginEditor.h"
#include "offline/KitDice.h"
#include "processor/PluginProcessor.h"
#include "state/Numbers.h"
#include "state/StateSanitiser.h"

#include <iostream>

using namespace brakka;

namespace
{
// Goes to stdout with exit code 0 for --help, and to stderr with exit code 2 for an option main
// cannot take. The ranges and defaults quoted here repeat literals in main, so change both
// together.
constexpr const char* usage =
    "usage: brakka-snapshot [--scale S] [--select DRUM] [--show-value PARAMETER_ID] [--dice SEED]\n"
    "                       [--kit NAME] [--kit-b NAME] [--morph V] [--match FILE | --matching FILE]\n"
    "                       [output.png]\n"
    "                        (default: brakka-editor.png)\n"
    "  --scale S                 window scale, 0.75 to 2 (default 1)\n"
    "  --select DRUM             the drum whose knobs show, by name (\"Snare\"; default the first)\n"
    "  --show-value ID           show that knob's value in its caption, as when the mouse is over it\n"
    "  --dice SEED               the Default kit after a throw of the whole kit's dice with that seed\n"
    "  --kit NAME                load a factory kit as kit A, from the kit bar\n"
    "  --kit-b NAME              choose a factory kit as kit B, from the kit bar\n"
    "  --morph V                 move the kit morph to V (0 to 1), as a step the editor can undo\n"
    "  --match FILE              match the selected drum to the hit in FILE (a short search) first\n"
    "  --matching FILE           show that drum's match to FILE under way, its progress bar\n";

// Walks the tree depth first and calls action on a match before looking beneath it; parent itself
// is not tested. Type cannot be deduced from a lambda, so callers name it.
template <typename Type>
void forEachChildOfType (juce::Component& parent, const std::function<void (Type&)>& action)
{
    // Iterates the live child list, so action must not add or remove components.
    for (auto* child : parent.getChildren())
    {
        if (auto* c = dynamic_cast<Type*> (child))
            action (*c);
        // Descends whether or not the child matched, so matches nested at any depth are found.
        forEachChildOfType<Type> (*child, action);
    }
}
} // namespace

// Options are gathered first and then applied in a fixed order, whatever their order on the
// command line: drum, dice, kits, morph, match, shown value. Later steps build on earlier ones.
// Returns 0 on success, 2 when an option cannot be acted on, and 1 when the editor, the finished
// match or the output file fails.
int main (int argc, char* argv[])
{
    // An empty string means the option was not given.
    juce::String outPath = "brakka-editor.png", showValueOf, selectName, diceSeed, kitA, kitB;
    juce::File matchFile;
    bool matchToEnd = false;
    // Lies outside the accepted 0 to 1, so it marks "not given" while --morph 0 still counts as a
    // request.
    double morph = -1.0;
    double scale = 1.0;

    for (int i = 1; i < argc; ++i)
    {
        const auto a = juce::String::fromUTF8 (argv[i]);
        // A value option that comes last fails its own test and falls through to the "-" branch,
        // which prints the usage.
        const auto hasNext = i + 1 < argc;

        if (a == "--help" || a == "-h")
        {
            std::cout << usage;
            return 0;
        }

        if (a == "--scale" && hasNext)
        {
            // The ++i consumes the value here, so a value with a leading dash, such as -1, is
            // judged as a number and not as an option.
            if (! brakka::parseFiniteNumber (juce::String::fromUTF8 (argv[++i]), scale) || scale < 0.75 || scale > 2.0)
            {
                std::cerr << "brakka-snapshot: error: --scale must be a number from 0.75 to 2\n";
                return 2;
            }
        }
        else if (a == "--select" && hasNext)
            selectName = juce::String::fromUTF8 (argv[++i]);
        else if (a == "--dice" && hasNext)
            diceSeed = juce::String::fromUTF8 (argv[++i]);
        else if (a == "--show-value" && hasNext)
            showValueOf = juce::String::fromUTF8 (argv[++i]);
        else if ((a == "--match" || a == "--matching") && hasNext)
        {
            // A relative path is taken from the working directory; an absolute one is kept as it
            // is. If both match options appear, the last one decides the file and the mode.
            matchFile = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[++i]));
            matchToEnd = a == "--match";
        }
        else if (a == "--kit" && hasNext)
            kitA = juce::String::fromUTF8 (argv[++i]);
        else if (a == "--kit-b" && hasNext)
            kitB = juce::String::fromUTF8 (argv[++i]);
        else if (a == "--morph" && hasNext)
        {
            if (! brakka::parseFiniteNumber (juce::String::fromUTF8 (argv[++i]), morph) || morph < 0.0 || morph > 1.0)
            {
                std::cerr << "brakka-snapshot: error: --morph must be a number from 0 to 1\n";
                return 2;
            }
        }
        else if (a.startsWith ("-"))
        {
            std::cerr << usage;
            return 2;
        }
        else
            outPath = a;
    }

    // Must outlive the processor and the editor, so it is declared before them. Parsing is already
    // over, so --help and malformed options return without starting the GUI.
    juce::ScopedJuceInitialiser_GUI juceInit;
    BrakkaAudioProcessor processor;
    processor.setEditorScale ((float) scale);
    // The caller owns the editor. Being declared after the processor, it is destroyed first on
    // each early return too.
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

    if (editor == nullptr)
    {
        std::cerr << "brakka-snapshot: error: the processor made no editor\n";
        return 1;
    }

    if (selectName.isNotEmpty())
    {
        auto* window = dynamic_cast<BrakkaAudioProcessorEditor*> (editor.get());
        bool found = false;

        for (auto drum : allDrums)
            if (selectName.equalsIgnoreCase (describe (drum).name) && window != nullptr)
            {
                window->selectDrum (drum);
                found = true;
            }

        if (! found)
        {
            std::cerr << "brakka-snapshot: error: no drum named " << selectName << "\n";
            return 2;
        }
    }

    if (diceSeed.isNotEmpty())
    {
        // As the kit bar's die does, with a given seed instead of a fresh one.
        processor.loadKit (*findFactoryKit ("Default"));
        BrakkaAudioProcessor scratch;
        // The values are read after the Default kit is loaded, so the throw starts from that kit.
        processor.setParameterValues (
            throwDice (currentValues (processor.parameters), std::nullopt, diceSeed.getLargeIntValue(), scratch));
        if (auto* window = dynamic_cast<BrakkaAudioProcessorEditor*> (editor.get()))
            window->getKitBar().refresh();
        // Nothing else runs the message loop in this program, so updates queued by the changes
        // above are delivered only while it is pumped like this.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    if (auto* window = dynamic_cast<BrakkaAudioProcessorEditor*> (editor.get()))
    {
        // Through the kit bar, as the user chooses them, so the history holds them.
        auto& bar = window->getKitBar();
        // Kept for the whole block because found points into it.
        const auto entries = bar.listKits();

        for (const auto& [kitName, isB] : { std::pair { kitA, false }, { kitB, true } })
        {
            if (kitName.isEmpty())
                continue;

            const auto name = kitName; // a lambda cannot capture a structured binding before C++20
            const auto found = std::find_if (entries.begin(), entries.end(),
                                             [&name] (const auto& e) { return e.name.equalsIgnoreCase (name); });
            // Must come before found is dereferenced below.
            if (found == entries.end())
            {
                std::cerr << "brakka-snapshot: error: no kit named " << name << "\n";
                return 2;
            }

            isB ? bar.chooseKitB (&*found) : bar.load (*found);
        }

        if (morph >= 0.0)
            processor.getEditHistory().perform (
                [&]
                {
                    // The host call expects a normalised value, and morph was already checked to
                    // be from 0 to 1, so it goes in unconverted.
                    auto* parameter = processor.parameters.getParameter ("KIT_MORPH");
                    parameter->beginChangeGesture();
                    parameter->setValueNotifyingHost ((float) morph);
                    parameter->endChangeGesture();
                });

        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        bar.refresh();
    }

    // A default-constructed File means no match was asked for.
    if (matchFile != juce::File())
    {
#if BRAKKA_HAVE_MATCHER
        auto* window = dynamic_cast<BrakkaAudioProcessorEditor*> (editor.get());
        auto& match = window->getSampleMatch (window->getSelectedDrum());
        // Set before start, so that a message raised there already goes to stderr.
        match.showMessage = [] (const juce::String&, const juce::String& text)
        { std::cerr << "brakka-snapshot: error: " << text << "\n"; };
        // A short search to its end (Revert and the distance show), or a
        // default one caught under way (the progress bar).
        match.options.budgetSeconds = matchToEnd ? 3.0 : 30.0;
        match.options.stopAtDeadline = false;
        if (! match.start (matchFile))
            return 2;
        // With --matching the wait ends after 2.5 s, well inside the 30 s budget, so the search is
        // caught running. With --match the 3 s search gets up to 120 s to finish.
        const auto until = juce::Time::getMillisecondCounter() + (matchToEnd ? 120000u : 2500u);
        // Dispatches in 20 ms slices, so messages keep flowing while isBusy and the time limit are
        // checked again and again.
        while (match.isBusy() && juce::Time::getMillisecondCounter() < until)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        // An empty result means failure only for --match; --matching expects an unfinished search.
        if (matchToEnd && match.getResultText().isEmpty())
            return 1;
        window->getKitBar().refresh();
#else
        std::cerr << "brakka-snapshot: error: this build has no matcher\n";
        return 2;
#endif
    }

    if (showValueOf.isNotEmpty())
    {
        // The ID must match exactly, unlike drum and kit names, which ignore case.
        auto* parameter = processor.parameters.getParameter (showValueOf);
        if (parameter == nullptr)
        {
            std::cerr << "brakka-snapshot: error: unknown parameter " << showValueOf << "\n";
            return 2;
        }

        // Away from the default, so the picture shows a moved knob.
        parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 0.7f : 0.3f);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        // A parameter without a LabeledSlider is no error: its value has moved, but no caption
        // changes.
        forEachChildOfType<LabeledSlider> (*editor,
                                           [&] (LabeledSlider& knob)
                                           {
                                               if (knob.getParameterId() == showValueOf)
                                                   knob.setAlwaysShowValue (true);
                                           });
    }

    // At factor 1 the picture has the editor's own size in pixels.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    editor.reset();

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (outPath);
    file.getParentDirectory().createDirectory();
    // The picture is written to a temporary file beside the target, so a failed write leaves an
    // earlier picture intact.
    juce::TemporaryFile temp (file);

    {
        // The enclosing block closes the stream before the temporary file replaces the target.
        juce::FileOutputStream out (temp.getFile());
        juce::PNGImageFormat png;

        if (! out.openedOk() || ! png.writeImageToStream (image, out))
        {
            std::cerr << "brakka-snapshot: error: cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
    }

    if (! temp.overwriteTargetFileWithTemporary())
    {
        std::cerr << "brakka-snapshot: error: cannot write " << file.getFullPathName() << "\n";
        return 1;
    }

    std::cout << "wrote " << file.getFullPathName() << " (" << image.getWidth() << " x " << image.getHeight() << ")\n";
    return 0;
}
