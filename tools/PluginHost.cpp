/*
 * Loads a built VST3 or LV2 bundle through JUCE's hosting and translates between the parameters a
 * host sees and those of Brakka's own layout. Loading picks the format by file extension, lets it
 * describe the bundle and creates an instance from the first description. After that, a hosted
 * parameter is matched to an identifier of ours, and a value in our units is turned into the
 * normalised value that kind of host expects.
 */
#include "PluginHost.h"

#include "processor/PluginProcessor.h"

#include <cstdlib>

using namespace brakka;

namespace brakka
{
namespace
{
// The URI an LV2 bundle declares for its plug-in, read from its manifest.
juce::String readLv2Uri (const juce::File& bundle)
{
    // A manifest that cannot be read gives empty text, so the loop ends at once with an empty
    // result.
    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
    int searchFrom = 0;

    while (true)
    {
        const auto open = manifest.indexOfChar (searchFrom, '<');
        if (open < 0)
            return {};
        const auto close = manifest.indexOfChar (open, '>');
        if (close < 0)
            return {};

        const auto uri = manifest.substring (open + 1, close);
        // The URI counts only when the plug-in type follows it directly. In "@prefix lv2: <...> ."
        // a full stop follows, so that one is passed over; "<urn:x> a lv2:Plugin" returns urn:x.
        const auto rest = manifest.substring (close + 1).trimStart();

        if (rest.startsWith ("a lv2:Plugin") || rest.startsWith ("a <http://lv2plug.in/ns/lv2core#Plugin>"))
            return uri;

        searchFrom = close + 1;
    }
}

// lilv keeps the first plug-in it meets for a URI, and JUCE always scans the
// user's ~/.lv2 first. Point HOME elsewhere while the format starts, so an
// installed copy cannot shadow the bundle asked for. Only Linux and the BSDs
// look for LV2 plug-ins under HOME.
class ScopedHomeRedirect final
{
public:
#if JUCE_LINUX || JUCE_BSD
    ScopedHomeRedirect()
    {
        // Copied before setenv changes the variable, since the pointer from getenv may not stay
        // valid after that.
        if (const auto* home = std::getenv ("HOME"))
            previous = home;
        temp = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brakka-host", "");
        temp.createDirectory();
        setenv ("HOME", temp.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedHomeRedirect()
    {
        // An empty previous stands for a HOME that was not set, so the variable is removed again.
        // HOME is put back before the temporary folder goes.
        if (previous.isNotEmpty())
            setenv ("HOME", previous.toRawUTF8(), 1);
        else
            unsetenv ("HOME");
        temp.deleteRecursively();
    }
#else
    ScopedHomeRedirect() = default;
#endif

private:
    juce::String previous;
    juce::File temp;
};
} // namespace

LoadedPlugin loadPluginBinary (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error)
{
    LoadedPlugin result;

    if (! bundle.exists())
    {
        error = "no such plug-in: " + bundle.getFullPathName();
        return result;
    }

    const auto extension = bundle.getFileExtension().toLowerCase();
    juce::OwnedArray<juce::PluginDescription> found;
    result.formats = std::make_unique<juce::AudioPluginFormatManager>();

    if (extension == ".vst3")
    {
        auto* vst3 = new juce::VST3PluginFormat();
        // The manager takes ownership of the format; the raw pointer is valid as long as
        // result.formats lives.
        result.formats->addFormat (vst3);
        vst3->findAllTypesForFile (found, bundle.getFullPathName());
    }
    else if (extension == ".lv2")
    {
        const auto uri = readLv2Uri (bundle);

        if (uri.isEmpty())
        {
            error = "not an LV2 plug-in bundle (no plug-in in manifest.ttl): " + bundle.getFullPathName();
            return {};
        }

        // Declared outside the block so that it outlives the redirect: HOME is restored before the
        // bundle itself is searched for.
        juce::LV2PluginFormat* lv2 = nullptr;
        {
            const ScopedHomeRedirect redirect;
            lv2 = new juce::LV2PluginFormat();
            result.formats->addFormat (lv2);
        }

        // The search looks for bundles inside a folder, hence the parent. LV2 identifies a plug-in
        // by URI, so the next call asks for that and not for the path.
        lv2->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false, false);
        lv2->findAllTypesForFile (found, uri);
    }
    else
    {
        error = "not a plug-in (expected a .vst3 or .lv2 bundle): " + bundle.getFullPathName();
        return {};
    }

    if (found.isEmpty())
    {
        error = "no plug-in found in " + bundle.getFullPathName();
        return {};
    }

    // Copied, because found deletes its descriptions when this function returns. Of several
    // plug-ins in a bundle, the first is used.
    result.description = *found.getFirst();
    juce::String loadError;
    result.instance = result.formats->createPluginInstance (result.description, sampleRate, blockSize, loadError);

    if (result.instance == nullptr)
    {
        error = "the plug-in failed to load: " + (loadError.isNotEmpty() ? loadError : bundle.getFullPathName());
        return {};
    }

    return result;
}

juce::String ownParameterId (const juce::AudioProcessorParameter& hosted)
{
    // Name to identifier for every parameter of our layout.
    static const auto layout = []
    {
        std::vector<std::pair<juce::String, juce::String>> namesAndIds;
        // Built once, on the first call, and gone when the lambda ends; the table keeps its own
        // strings.
        BrakkaAudioProcessor reference;
        for (auto* p : reference.getParameters())
            if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p))
                namesAndIds.emplace_back (withId->getName (256), withId->getParameterID());
        return namesAndIds;
    }();

    const auto name = hosted.getName (256);
    juce::String hostId;
    if (auto* h = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&hosted))
        hostId = h->getParameterID();

    // Any one of the three matches is enough. The colon stops partial matches: for LEVEL,
    // "urn:x:LEVEL" fits but "urn:x:KICK_LEVEL" does not.
    for (const auto& [ownName, ownId] : layout)
        if (ownName == name || hostId == ownId || hostId.endsWith (":" + ownId))
            return ownId;

    return {};
}

float hostNormalisedValue (const juce::AudioProcessorParameter& hosted, const juce::RangedAudioParameter& own,
                           float value)
{
    // JUCE's LV2 hosting names a port parameter "sym:" and a patch parameter "des:".
    const auto* withId = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&hosted);
    // Stays empty for a parameter in process, which then takes our own normalisation below.
    const auto hostId = withId != nullptr ? withId->getParameterID() : juce::String();

    if (! hostId.startsWith ("sym:") && ! hostId.startsWith ("des:"))
        return own.convertTo0to1 (value);

    // A choice goes by its name: the host maps names to its scale points.
    if (hosted.isDiscrete() && ! hosted.getAllValueStrings().isEmpty())
        return hosted.getValueForText (own.getText (own.convertTo0to1 (value), 1024));

    // Leaves out the skew: 515 in a range of 20 to 2000 gives 495 / 1980 = 0.25.
    const auto& range = own.getNormalisableRange();
    return juce::jlimit (0.0f, 1.0f, (value - range.start) / (range.end - range.start));
}

void setHostedValue (juce::AudioProcessorParameter& hosted, const juce::RangedAudioParameter& own, float value)
{
    hosted.setValueNotifyingHost (hostNormalisedValue (hosted, own, value));
}

juce::AudioProcessorParameter* findHostedParameter (juce::AudioProcessor& processor, const juce::String& id)
{
    // Each parameter is translated to our identifier and compared; the first match is returned.
    for (auto* p : processor.getParameters())
        if (ownParameterId (*p) == id)
            return p;

    return nullptr;
}
} // namespace brakka
