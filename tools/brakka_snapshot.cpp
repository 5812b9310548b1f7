// brakka-snapshot: opens the editor off-screen on a fresh processor and writes
// a PNG of it. Needs an X display (a virtual one such as Xvfb will do).

#include "processor/PluginProcessor.h"

#include <iostream>

int main (int argc, char* argv[])
{
    const juce::String usage = "usage: brakka-snapshot [output.png]  (default: brakka-editor.png)";
    juce::String outPath = "brakka-editor.png";

    if (argc > 2)
    {
        std::cerr << usage << "\n";
        return 2;
    }

    if (argc == 2)
    {
        outPath = juce::String::fromUTF8 (argv[1]);
        if (outPath == "--help" || outPath == "-h")
        {
            std::cout << usage << "\n";
            return 0;
        }
    }

    juce::ScopedJuceInitialiser_GUI juceInit;
    BrakkaAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());

    if (editor == nullptr)
    {
        std::cerr << "brakka-snapshot: error: the processor made no editor\n";
        return 1;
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
