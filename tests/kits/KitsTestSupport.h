#pragma once

#include "kits/KitFile.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <map>

namespace brakka::test
{
using Values = ParameterValues;

/** Moves every parameter to a legal value away from its default. */
inline void moveAwayFromDefaults (BrakkaAudioProcessor& p)
{
    for (auto* param : allParameters (p))
        param->setValueNotifyingHost (param->getDefaultValue() < 0.5f ? 0.8f : 0.2f);
}

/** A folder of its own under the temporary folder, removed afterwards. */
class TemporaryFolder final
{
public:
    TemporaryFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("brakka-kits-test-" + juce::Uuid().toString(), {}, false))
    {
        folder.createDirectory();
    }

    ~TemporaryFolder() { folder.deleteRecursively(); }

    const juce::File folder;

    JUCE_DECLARE_NON_COPYABLE (TemporaryFolder)
};
} // namespace brakka::test
