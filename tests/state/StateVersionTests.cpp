// The saved state across versions: a state saved before kits existed restores
// exactly, new states carry a version and the kit's name, and a parameter a
// state leaves out takes its default.

#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <map>

using namespace brakka;
using namespace brakka::test;

namespace
{
void moveAway (BrakkaAudioProcessor& p)
{
    for (auto* param : allParameters (p))
        param->setValueNotifyingHost (param->getDefaultValue() < 0.5f ? 0.9f : 0.1f);
}

std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& state)
{
    return juce::parseXML (
        juce::String::fromUTF8 (static_cast<const char*> (state.getData()) + 8, (int) state.getSize() - 9));
}

juce::MemoryBlock wrap (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

void expectGoldenValues (BrakkaAudioProcessor& p);

// The values the golden state was saved with, by the build before kits.
const std::map<juce::String, float> goldenValues {
    { "KICK_DECAY", 0.42f },
    { "KICK_SHAPE", 2.7f },
    { "KICK_LEVEL", 0.63f },
    { "KICK_DRIVE", 4.0f },
    { "KICK_NOISE", 0.0375f },
    { "KICK_NOTE", 29.0f },
    { "KICK_IMPACT", 0.2125f },
    { "KICK_FM", 0.318f },
    { "SNARE_DECAY", 0.17f },
    { "SNARE_SHAPE", 3.4f },
    { "SNARE_LEVEL", 0.47f },
    { "SNARE_DRIVE", 6.0f },
    { "SNARE_NOISE", 0.1234f },
    { "SNARE_REVERB", 0.58f },
    { "SNARE_REVERB_SIZE", 0.76f },
    { "SNARE_GATE_THRESHOLD", -22.5f },
    { "SNARE_NOTE", 41.0f },
    { "SNARE_IMPACT", 0.0123f },
    { "SNARE_FM", 0.777f },
    { "HIHAT_DECAY", 0.33f },
    { "HIHAT_LEVEL", 0.44f },
    { "HIHAT_SHAPE", 4.2f },
    { "HIHAT_DRIVE", 3.0f },
    { "HIHAT_NOISE", 0.55f },
    { "HIHAT_DELAY", 0.37f },
    { "HIHAT_DELAY_LEVEL", 0.28f },
    { "HIHAT_DELAY_FEEDBACK", 7.0f },
    { "WOOD_DECAY", 0.09f },
    { "WOOD_SHAPE", 1.8f },
    { "WOOD_LEVEL", 0.71f },
    { "WOOD_CUTOFF", 3210.0f },
    { "WOOD_FM_RATIO_M1", 7.5f },
    { "WOOD_FM_RATIO_M2", 2.0f },
    { "WOOD_REVERB", 0.12f },
    { "WOOD_REVERB_SIZE", 0.88f },
    { "WOOD_NOTE", 67.0f },
    { "GLOBAL_DELAY", 0.25f },
    { "GLOBAL_DELAY_LEVEL", 0.19f },
    { "GLOBAL_DELAY_FEEDBACK", 3.0f },
    { "GLOBAL_CUTOFF", 8765.0f },
    { "GLOBAL_RES", 0.23f },
    { "GLOBAL_SATURATION_LEVEL", 0.41f },
};
// The golden values, every parameter added since at its default, and the
// drums added since silent.
void expectGoldenValues (BrakkaAudioProcessor& p)
{
    BrakkaAudioProcessor fresh;
    const auto defaults = withLaterDrumsSilent (parameterValues (fresh));
    const auto values = parameterValues (p);
    ASSERT_EQ (values.size(), defaults.size());

    for (const auto& [id, value] : values)
    {
        const auto golden = goldenValues.find (id);
        EXPECT_FLOAT_EQ (value, golden != goldenValues.end() ? golden->second : defaults.at (id)) << id;
    }
}
} // namespace

TEST (StateVersion, StateSavedBeforeKitsRestoresToTheSameValues)
{
    juce::MemoryBlock golden;
    ASSERT_TRUE (juce::File (BRAKKA_GOLDEN_DIR).getChildFile ("state-before-kits.vc2").loadFileAsData (golden));

    // It has neither a version nor a kit name: the format before kits.
    const auto xml = xmlOf (golden);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumAttributes(), 0);

    BrakkaAudioProcessor p;
    moveAway (p);
    restore (p, golden);
    expectGoldenValues (p);
    EXPECT_EQ (p.getCurrentKit().getName(), "");
    EXPECT_FALSE (p.getCurrentKit().isModified (p.parameters));

    // Saved again, it carries the version and restores the same.
    BrakkaAudioProcessor again;
    restore (again, save (p));
    expectGoldenValues (again);
    EXPECT_EQ (parameterValues (again), parameterValues (p));
}

TEST (StateVersion, StateCarriesTheVersionAndTheKitName)
{
    BrakkaAudioProcessor source;
    source.loadKit (*brakka::findFactoryKit ("Dub Echo"));
    auto xml = xmlOf (save (source));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("stateVersion"), 2);
    EXPECT_EQ (xml->getStringAttribute ("kit"), "Dub Echo");

    // Restored, the name comes back unmodified; the attributes stay out of the tree.
    BrakkaAudioProcessor target;
    restore (target, wrap (*xml));
    EXPECT_EQ (target.getCurrentKit().getName(), "Dub Echo");
    EXPECT_FALSE (target.getCurrentKit().isModified (target.parameters));
    EXPECT_EQ (parameterValues (target), parameterValues (source));
    EXPECT_FALSE (target.parameters.copyState().hasProperty ("kit"));

    // A factory kit saved with a knob moved still shows as modified when reopened.
    source.parameters.getParameter ("KICK_DECAY")->setValueNotifyingHost (0.9f);
    restore (target, save (source));
    EXPECT_EQ (target.getCurrentKit().getName(), "Dub Echo");
    EXPECT_TRUE (target.getCurrentKit().isModified (target.parameters));

    // A user kit's name and file come back as they were saved.
    xml->setAttribute ("kit", "My Own Kit");
    xml->setAttribute ("kitOrigin", "file:/kits/My Own Kit.brakkakit");
    restore (target, wrap (*xml));
    EXPECT_EQ (target.getCurrentKit().getName(), "My Own Kit");
    EXPECT_EQ (target.getCurrentKit().getOrigin().toString(), "file:/kits/My Own Kit.brakkakit");
    EXPECT_FALSE (target.getCurrentKit().isModified (target.parameters));

    // A state from before kits were told apart by origin names its kit only:
    // a factory kit's name counts as that kit.
    xml->removeAttribute ("kitOrigin");
    xml->setAttribute ("kit", "Dub Echo");
    restore (target, wrap (*xml));
    EXPECT_EQ (target.getCurrentKit().getOrigin(), brakka::findFactoryKit ("Dub Echo")->origin);
}

TEST (StateVersion, AParameterTheStateLeavesOutTakesItsDefault)
{
    BrakkaAudioProcessor source, target, fresh;
    moveAway (source);
    moveAway (target);

    // A state from a build that knew fewer parameters.
    auto xml = xmlOf (save (source));
    ASSERT_NE (xml, nullptr);
    for (auto* id : { "KICK_DECAY", "GLOBAL_RES" })
        xml->removeChildElement (xml->getChildByAttribute ("id", id), true);

    restore (target, wrap (*xml));
    auto expected = parameterValues (source);
    const auto defaults = parameterValues (fresh);
    expected["KICK_DECAY"] = defaults.at ("KICK_DECAY");
    expected["GLOBAL_RES"] = defaults.at ("GLOBAL_RES");
    EXPECT_EQ (parameterValues (target), expected);
}
