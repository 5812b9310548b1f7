#include "EditorSettings.h"

#include "state/Numbers.h"

namespace brakka
{
namespace
{
juce::File& settingsFile()
{
    static juce::File file = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                 .getChildFile ("Velloran Audio")
                                 .getChildFile ("Brakka")
                                 .getChildFile ("Brakka.settings");
    return file;
}

constexpr const char* scaleKey = "editorScale";
} // namespace

// One "key=value" line per setting: small, and read without any general parser.
float EditorSettings::getDefaultScale()
{
    const auto file = settingsFile();
    if (! file.existsAsFile() || file.getSize() > 4096)
        return 1.0f;

    juce::StringArray lines;
    file.readLines (lines);

    for (const auto& line : lines)
    {
        double value = 0.0;
        if (line.upToFirstOccurrenceOf ("=", false, false).trim() == scaleKey
            && parseFiniteNumber (line.fromFirstOccurrenceOf ("=", false, false), value) && value > 0.0)
            return (float) value;
    }

    return 1.0f;
}

void EditorSettings::setDefaultScale (float scale)
{
    const auto file = settingsFile();
    file.getParentDirectory().createDirectory();
    // Written beside the old file and moved into place, so a failed write keeps it.
    juce::TemporaryFile temp (file);
    if (temp.getFile().replaceWithText (juce::String (scaleKey) + "=" + juce::String (scale, 4) + "\n"))
        temp.overwriteTargetFileWithTemporary();
}

juce::File EditorSettings::getFile() { return settingsFile(); }

void EditorSettings::setFile (const juce::File& file) { settingsFile() = file; }
} // namespace brakka
