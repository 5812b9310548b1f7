#include "KitFile.h"

#include "state/Numbers.h"
#include "state/SafeXml.h"

namespace brakka
{
namespace
{
const juce::Identifier rootTag { "BrakkaKit" }, parameterTag { "Parameter" };
const juce::Identifier formatAttribute { "format" }, nameAttribute { "name" }, descriptionAttribute { "description" },
    idAttribute { "id" }, valueAttribute { "value" };

// The shortest decimal text that reads back as the same float, so a saved kit
// opens with exactly the values it was saved with.
juce::String shortestText (float value)
{
    for (int places = 0; places < 12; ++places)
    {
        const juce::String text ((double) value, places);
        double back = 0.0;

        if (parseFiniteNumber (text, back) && juce::exactlyEqual ((float) back, value))
            return text;
    }

    return juce::String ((double) value, 9, true);
}

// "MAJOR.MINOR" (or "MAJOR"), both whole numbers; false for anything else.
bool parseFormatVersion (const juce::String& text, int& major)
{
    const auto majorText = text.upToFirstOccurrenceOf (".", false, false);
    const auto minorText = text.containsChar ('.') ? text.fromFirstOccurrenceOf (".", false, false) : "0";

    auto isWholeNumber = [] (const juce::String& t)
    { return t.isNotEmpty() && t.length() <= 6 && t.containsOnly ("0123456789"); };

    if (! isWholeNumber (majorText) || ! isWholeNumber (minorText))
        return false;

    major = majorText.getIntValue();
    return true;
}
} // namespace

juce::String kitToXmlText (const Kit& kit)
{
    juce::XmlElement root (rootTag);
    root.setAttribute (formatAttribute, juce::String (kitFormatMajor) + "." + juce::String (kitFormatMinor));
    root.setAttribute (nameAttribute, kit.name);
    root.setAttribute (descriptionAttribute, kit.description);

    for (const auto& [id, value] : kit.values)
    {
        // The playing controls (trigger notes, choke groups, velocity, variation)
        // and the drums' appended sound parameters, which all come after the
        // older sound, are written only where they differ from their defaults,
        // which a reader takes for any it is not given: a kit played as it
        // always was writes the same file as before they existed.
        const auto index = findParameterIndex (id);
        if (index >= firstPlayParameter
            && juce::exactlyEqual (value, allParameterEntries()[(size_t) index].declaration->defaultValue))
            continue;

        auto* child = root.createNewChildElement (parameterTag);
        child->setAttribute (idAttribute, id);
        child->setAttribute (valueAttribute, shortestText (value));
    }

    juce::XmlElement::TextFormat format;
    format.lineWrapLength = 1000; // each element on one line, however long its description
    return root.toString (format);
}

bool parseKitText (const char* text, size_t numBytes, const juce::AudioProcessorValueTreeState& tree, Kit& kit,
                   juce::String& whyRefused)
{
    // Only the attribute names a kit file uses are kept; see parseRestrictedXml.
    static const juce::StringArray kitAttributes { formatAttribute.toString(), nameAttribute.toString(),
                                                   descriptionAttribute.toString(), idAttribute.toString(),
                                                   valueAttribute.toString() };
    juce::String whyNotXml;
    const auto xml = parseRestrictedXml (text, numBytes, whyNotXml, &kitAttributes);

    if (xml == nullptr)
    {
        whyRefused = "not a kit file (" + whyNotXml + ")";
        return false;
    }

    if (! xml->hasTagName (rootTag.toString()))
    {
        whyRefused =
            "not a kit file (its root element is <" + xml->getTagName() + ">, not <" + rootTag.toString() + ">)";
        return false;
    }

    int major = 0;
    const auto format = xml->getStringAttribute (formatAttribute);

    if (! parseFormatVersion (format, major) || major < 1)
    {
        whyRefused = "not a kit file (no valid format version)";
        return false;
    }

    if (major > kitFormatMajor)
    {
        whyRefused = "made by a newer version of Brakka (kit format " + format + "; this version reads format "
                     + juce::String (kitFormatMajor) + ")";
        return false;
    }

    Kit result;
    result.name = xml->getStringAttribute (nameAttribute).trim();
    result.description = xml->getStringAttribute (descriptionAttribute).trim();

    for (auto* child : xml->getChildWithTagNameIterator (parameterTag.toString()))
    {
        const auto id = child->getStringAttribute (idAttribute);
        auto* param = tree.getParameter (id);
        double value = 0.0;

        // The first value given for a parameter counts; later copies are ignored.
        if (param == nullptr || ! isKitParameter (id) || result.values.count (id) != 0
            || ! parseFiniteNumber (child->getStringAttribute (valueAttribute), value))
            continue;

        const auto& range = param->getNormalisableRange();
        result.values[id] = (float) juce::jlimit ((double) range.start, (double) range.end, value);
    }

    kit = std::move (result);
    return true;
}

bool readKitFile (const juce::File& file, const juce::AudioProcessorValueTreeState& tree, Kit& kit,
                  juce::String& whyRefused)
{
    if (! file.existsAsFile())
    {
        whyRefused = "no such file";
        return false;
    }

    if (file.getSize() > (juce::int64) maxXmlBytes)
    {
        whyRefused = "not a kit file (larger than 1 MiB)";
        return false;
    }

    juce::MemoryBlock data;

    if (! file.loadFileAsData (data))
    {
        whyRefused = "the file cannot be read";
        return false;
    }

    Kit read;

    if (! parseKitText (static_cast<const char*> (data.getData()), data.getSize(), tree, read, whyRefused))
        return false;

    if (read.name.isEmpty())
        read.name = file.getFileNameWithoutExtension();

    read.origin = KitOrigin::file (file);

    kit = std::move (read);
    return true;
}

bool writeKitFile (const juce::File& file, const Kit& kit, juce::String& whyFailed)
{
    const auto folder = file.getParentDirectory();

    if (! folder.isDirectory())
    {
        if (const auto made = folder.createDirectory(); made.failed())
        {
            whyFailed = "cannot create the folder " + folder.getFullPathName() + ": " + made.getErrorMessage();
            return false;
        }
    }

    // A move onto an empty folder can succeed and lose the folder.
    if (file.isDirectory())
    {
        whyFailed = "cannot replace " + file.getFullPathName() + " (a folder of that name is in the way)";
        return false;
    }

    // The temporary file sits in the same folder, so the final move is a rename.
    const auto temporary =
        folder.getNonexistentChildFile ("." + file.getFileNameWithoutExtension() + "-saving", ".tmp", false);
    const auto text = kitToXmlText (kit).toStdString();

    {
        juce::FileOutputStream out (temporary);

        if (! out.openedOk())
        {
            whyFailed = "cannot write in " + folder.getFullPathName() + ": " + out.getStatus().getErrorMessage();
            return false;
        }

        const auto written = out.write (text.data(), text.size());
        out.flush();

        if (! written || out.getStatus().failed())
        {
            whyFailed = "cannot write " + temporary.getFullPathName() + ": " + out.getStatus().getErrorMessage();
            out.truncate();
            temporary.deleteFile();
            return false;
        }
    }

    // A rename within one folder: the target is either the old file or the new one.
    if (! temporary.replaceFileIn (file))
    {
        temporary.deleteFile();
        whyFailed = "cannot replace " + file.getFullPathName() + " (is it read-only?)";
        return false;
    }

    return true;
}
} // namespace brakka
