// brakka-snapshot: opens the editor off-screen on a fresh processor and writes
// a PNG of it. Needs an X display (a virtual one such as Xvfb will do).

#include "editor/PluginEditor.h"
#include "offline/KitDice.h"
#include "processor/PluginProcessor.h"
#include "state/Numbers.h"
#include "state/StateSanitiser.h"

#include <iostream>

using namespace brakka;

namespace
{
constexpr const char* usage =
    "usage: brakka-snapshot [--scale S] [--select DRUM] [--show-value PARAMETER_ID] [--dice SEED] [output.png]\n"
    "                        (default: brakka-editor.png)\n"
    "  --scale S                 window scale, 0.75 to 2 (default 1)\n"
    "  --select DRUM             the drum whose knobs show, by name (\"Snare\"; default the first)\n"
    "  --show-value ID           show that knob's value in its caption, as when the mouse is over it\n"
    "  --dice SEED               the Default kit after a throw of the whole kit's dice with that seed\n";

template <typename Type>
void forEachChildOfType (juce::Component& parent, const std::function<void (Type&)>& action)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* c = dynamic_cast<Type*> (child))
            action (*c);
        forEachChildOfType<Type> (*child, action);
    }
}
} // namespace

int main (int argc, char* argv[])
{
    juce::String outPath = "brakka-editor.png", showValueOf, selectName, diceSeed;
    double scale = 1.0;

    for (int i = 1; i < argc; ++i)
    {
        const auto a = juce::String::fromUTF8 (argv[i]);
        const auto hasNext = i + 1 < argc;

        if (a == "--help" || a == "-h")
        {
            std::cout << usage;
            return 0;
        }

        if (a == "--scale" && hasNext)
        {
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
        else if (a.startsWith ("-"))
        {
            std::cerr << usage;
            return 2;
        }
        else
            outPath = a;
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    BrakkaAudioProcessor processor;
    processor.setEditorScale ((float) scale);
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
        processor.setParameterValues (
            throwDice (currentValues (processor.parameters), std::nullopt, diceSeed.getLargeIntValue(), scratch));
        if (auto* window = dynamic_cast<BrakkaAudioProcessorEditor*> (editor.get()))
            window->getKitBar().refresh();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    }

    if (showValueOf.isNotEmpty())
    {
        auto* parameter = processor.parameters.getParameter (showValueOf);
        if (parameter == nullptr)
        {
            std::cerr << "brakka-snapshot: error: unknown parameter " << showValueOf << "\n";
            return 2;
        }

        // Away from the default, so the picture shows a moved knob.
        parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 0.7f : 0.3f);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        forEachChildOfType<LabeledSlider> (*editor, [&] (LabeledSlider& knob)
        {
            if (knob.getParameterId() == showValueOf)
                knob.setAlwaysShowValue (true);
        });
    }

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    editor.reset();

    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (outPath);
    file.getParentDirectory().createDirectory();
    juce::TemporaryFile temp (file);

    {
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
