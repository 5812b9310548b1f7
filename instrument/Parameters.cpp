/*
 * Builds the table that gives each parameter its index in the layout, and answers questions about
 * parameters from it. allParameterEntries fills the table once, on first use; findParameterIndex
 * turns it into a map from ID to index, and findDeclaration and isKitParameter go through that
 * map. A drum's own sound parameters are found the other way round: layoutIndexOf computes their
 * places, so it must agree with the order in which the table is filled here.
 */
#include "Parameters.h"

#include "FiniteParameter.h"

#include <array>
#include <map>

namespace brakka
{
const std::vector<ParameterEntry>& allParameterEntries()
{
    static const std::vector<ParameterEntry> entries = []
    {
        // The order of the blocks below is the layout itself: moving one shifts the index of
        // whatever follows it.
        std::vector<ParameterEntry> all;

        const auto addDrum = [&all] (DrumId drum)
        {
            const auto& d = describe (drum);
            // The index is the size before the push, so an entry's index is also its position in
            // the vector.
            for (int i = 0; i < d.numFirstParameters; ++i)
                all.push_back ({ &d.parameters[i], drum, (int) all.size() });
        };

        for (int d = 0; d < numDrumsBeforeGlobal; ++d)
            addDrum (allDrums[(size_t) d]);

        for (int i = 0; i < global::numGlobalParameters; ++i)
            all.push_back ({ &globalParameters()[i], std::nullopt, (int) all.size() });

        // The global parameters sit between two runs of drums; this run continues where the first
        // loop stopped.
        for (int d = numDrumsBeforeGlobal; d < numDrums; ++d)
            addDrum (allDrums[(size_t) d]);

        for (auto drum : allDrums)
            for (int i = 0; i < play::numPlayParameters; ++i)
                all.push_back ({ &playParameters (drum)[i], drum, (int) all.size() });

        for (int i = 0; i < settings::numSettingsParameters; ++i)
            all.push_back ({ &settingsParameters()[i], std::nullopt, (int) all.size() });

        // Each section of appended parameters lays the drums' blocks out one
        // after another; a drum numbers its appended ones on through them.
        std::array<int, numDrums> listed {};
        const auto addSection = [&] (const std::array<int, numDrums>& counts)
        {
            for (auto drum : allDrums)
            {
                const auto& d = describe (drum);
                // A reference, so the count carries over to the next section. A drum with 2
                // parameters in one section and 3 in the next lists appended[0] and [1], then [2]
                // to [4].
                auto& first = listed[(size_t) drum];

                for (int i = first; i < first + counts[(size_t) drum]; ++i)
                    all.push_back ({ &d.appended[i], drum, (int) all.size() });

                first += counts[(size_t) drum];
            }
        };

        addSection (appendedCounts);
        // The morph parameters must start exactly here, so a wrong count shows up in debug builds
        // before they are added.
        jassert ((int) all.size() == numParametersBeforeMorph);

        for (int i = 0; i < morph::numMorphParameters; ++i)
            all.push_back ({ &morphParameters()[i], std::nullopt, (int) all.size() });

        addSection (laterCounts);
        addSection (newerCounts);
        addSection (latestCounts);

        jassert ((int) all.size() == numLayoutParameters);
        return all;
    }();

    return entries;
}

std::vector<ParameterEntry> soundParameterEntries (DrumId drum)
{
    const auto& d = describe (drum);
    std::vector<ParameterEntry> entries;

    for (int i = 0; i < numSoundParameters (d); ++i)
        entries.push_back (allParameterEntries()[(size_t) layoutIndexOf (drum, i)]);

    return entries;
}

int findParameterIndex (const juce::String& id)
{
    static const std::map<juce::String, int> indices = []
    {
        std::map<juce::String, int> m;
        // Should two entries share an ID, the later one's index would win.
        for (const auto& e : allParameterEntries())
            m[e.declaration->id] = e.index;
        return m;
    }();

    const auto found = indices.find (id);
    return found != indices.end() ? found->second : -1;
}

const ParameterDeclaration* findDeclaration (const juce::String& id)
{
    const auto index = findParameterIndex (id);
    return index >= 0 ? allParameterEntries()[(size_t) index].declaration : nullptr;
}

bool isKitParameter (const juce::String& id)
{
    const auto* declaration = findDeclaration (id);
    return declaration != nullptr && declaration->inKits;
}

juce::StringArray parametersZeroedForDrumsMissingFrom (const std::function<bool (const juce::String& id)>& names)
{
    juce::StringArray zeroed;

    for (auto drum : allDrums)
    {
        const auto& d = describe (drum);

        if (! d.silentWhenAbsent)
            continue;

        bool named = false;
        // One named sound parameter is enough to count the drum as present, so the search stops
        // there. Playing controls are not asked about.
        for (int i = 0; i < numSoundParameters (d) && ! named; ++i)
            named = names (soundParameter (d, i).id);

        if (! named)
        {
            zeroed.add (d.parameters[d.levelParameter].id);
            zeroed.add (playParameters (drum)[play::chokeGroup].id);
        }
    }

    return zeroed;
}
} // namespace brakka
