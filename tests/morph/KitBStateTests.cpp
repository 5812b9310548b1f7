// Kit B in the saved state: saved with the project beside the parameters,
// restored exactly, absent from every older state, and read with the same
// care as the rest of the state. Kit files stay one sound.

#include "kits/KitFile.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

using namespace brakka;
using namespace brakka::test;

namespace
{
juce::MemoryBlock stateOf (BrakkaAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restore (BrakkaAudioProcessor& p, const juce::MemoryBlock& state)
{
    p.setStateInformation (state.getData(), (int) state.getSize());
}

juce::String textOf (const juce::MemoryBlock& state)
{
    return juce::String::fromUTF8 (static_cast<const char*> (state.getData()) + 8, (int) state.getSize() - 9);
}

// A state of today with the text of the B element put in at the end of its root.
juce::MemoryBlock withKitBText (const juce::String& element)
{
    BrakkaAudioProcessor p;
    auto text = textOf (stateOf (p));
    text = text.replace ("</Parameters>", element + "</Parameters>");
    return wrapStateBytes (text.toStdString());
}
} // namespace

TEST (KitBState, BsNameOriginAndValuesRestoreExactlyAndPlayTheSame)
{
    BrakkaAudioProcessor saved;
    saved.loadKit (*findFactoryKit ("Tight Dry"));

    // A kit file's values, some off the parameters' steps, as B.
    auto b = *findFactoryKit ("Deep Long");
    b.name = "Mine";
    b.origin = KitOrigin::file (juce::File ("/kits/Mine.brakkakit"));
    b.values["KICK_DECAY"] = 0.8123f;
    b.values["TOM_TUNE"] = 97.3f;
    saved.setKitB (&b);
    auto* morph = saved.parameters.getParameter ("KIT_MORPH");
    morph->setValueNotifyingHost (0.6f);

    BrakkaAudioProcessor restored;
    restore (restored, stateOf (saved));

    const auto before = saved.getKitB(), after = restored.getKitB();
    ASSERT_TRUE (before.has_value() && after.has_value());
    EXPECT_EQ (after->name, "Mine");
    EXPECT_EQ (after->origin, b.origin);
    EXPECT_EQ (after->values, before->values);
    EXPECT_EQ (parameterValues (restored), parameterValues (saved));

    Rig one (48000.0, 2, 256), two (48000.0, 2, 256);
    restore (one.processor(), stateOf (saved));
    restore (two.processor(), stateOf (restored));
    const std::vector<NoteEvent> notes { { 0, 36, 1.0f }, { 3000, 38, 0.8f }, { 6000, 45, 1.0f } };
    const auto a1 = one.render (24000, notes), a2 = two.render (24000, notes);
    EXPECT_EQ (maxAbsDifference (a1, a2), 0.0f);
}

// A state without B, as every state from before it, restores with none: a
// processor that had one plays the state as it was saved.
TEST (KitBState, AStateWithoutBRestoresWithNone)
{
    BrakkaAudioProcessor withB;
    withB.setKitB (findFactoryKit ("Deep Long"));
    withB.parameters.getParameter ("KIT_MORPH")->setValueNotifyingHost (1.0f);

    BrakkaAudioProcessor plain;
    const auto state = stateOf (plain);
    EXPECT_FALSE (textOf (state).contains ("KitB"));

    restore (withB, state);
    EXPECT_FALSE (withB.getKitB().has_value());
    EXPECT_EQ (parameterValues (withB), parameterValues (plain));

    juce::MemoryBlock golden;
    ASSERT_TRUE (juce::File (BRAKKA_GOLDEN_DIR).getChildFile ("state-before-kits.vc2").loadFileAsData (golden));
    withB.setKitB (findFactoryKit ("Deep Long"));
    restore (withB, golden);
    EXPECT_FALSE (withB.getKitB().has_value());
}

// B's values are read as kit values: clamped, numbers only, kit parameters
// only, the rest at their defaults; the element never reaches the
// parameters, whatever it carries.
TEST (KitBState, DamagedValuesInBAreMadeSafeAndNeverReachTheParameters)
{
    BrakkaAudioProcessor p, fresh;
    restore (p, withKitBText ("<KitB kit=\"Odd\" kitOrigin=\"factory:Deep Long\" id=\"KICK_DECAY\" value=\"0.9\">"
                              "<PARAM id=\"KICK_DECAY\" value=\"99\"/>"
                              "<PARAM id=\"SNARE_DECAY\" value=\"nan\"/>"
                              "<PARAM id=\"HIHAT_DECAY\" value=\"1e300\"/>"
                              "<PARAM id=\"KIT_MORPH\" value=\"1\"/>"
                              "<PARAM id=\"DRUM_OUTPUTS\" value=\"1\"/>"
                              "<PARAM id=\"NOT_A_PARAMETER\" value=\"1\"/>"
                              "<PARAM id=\"WOOD_DECAY\" value=\"0.1\"><PARAM id=\"KICK_NOTE\" value=\"30\"/></PARAM>"
                              "</KitB>"));

    EXPECT_EQ (parameterValues (p), parameterValues (fresh));

    const auto b = p.getKitB();
    ASSERT_TRUE (b.has_value());
    EXPECT_EQ (b->name, "Odd");
    EXPECT_EQ (b->values.at ("KICK_DECAY"), 1.0f);
    EXPECT_EQ (b->values.at ("SNARE_DECAY"), 0.25f);
    EXPECT_EQ (b->values.at ("HIHAT_DECAY"), 1.0f);
    EXPECT_EQ (b->values.at ("WOOD_DECAY"), 0.1f);
    EXPECT_EQ (b->values.at ("KICK_NOTE"), 33.0f);
    EXPECT_EQ (b->values.count ("KIT_MORPH"), 0u);
    EXPECT_EQ (b->values.count ("DRUM_OUTPUTS"), 0u);
    EXPECT_EQ (b->values.count ("NOT_A_PARAMETER"), 0u);
    // Naming none of a later drum's values, B plays that drum silent, as an old kit does.
    EXPECT_EQ (b->values.at ("RIM_LEVEL"), 0.0f);
}

// A kit saved while a B is chosen and the morph is on holds the parameters
// (kit A) alone: no morph, no B.
TEST (KitBState, AKitFileStaysOneSound)
{
    BrakkaAudioProcessor p;
    p.setKitB (findFactoryKit ("Deep Long"));
    p.parameters.getParameter ("KIT_MORPH")->setValueNotifyingHost (0.7f);

    const auto kit = captureKit (p.parameters, "Saved");
    EXPECT_EQ (kit.values.count ("KIT_MORPH"), 0u);
    const auto text = kitToXmlText (kit);
    EXPECT_FALSE (text.contains ("KIT_MORPH"));
    EXPECT_FALSE (text.contains ("KitB"));

    // And loading a kit leaves the morph and B where they were.
    p.loadKit (*findFactoryKit ("Dub Echo"));
    EXPECT_FLOAT_EQ (p.parameters.getParameter ("KIT_MORPH")->getValue(), 0.7f);
    EXPECT_EQ (p.getKitB()->name, "Deep Long");
}
